// Golden frames: small scenes drawn headless through the whole pipeline into
// 8-bit frames and compared by hash with frames checked by eye. A frame that
// differs is written as a BMP beside the test's output and named in the
// failure.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/golden_scenes.h"

namespace {

using test_support::golden_scene;
using test_support::render_frame;
using test_support::test_colour;

class golden_frame : public ::testing::TestWithParam<golden_scene> {
protected:
    void SetUp() override { test_support::reset_golden_scene_state(); }
    void TearDown() override { test_support::end_golden_scene(); }
};

TEST_P(golden_frame, matches_the_frame_checked_by_eye) {
    const golden_scene& s = GetParam();
    render_frame frame(test_support::golden_frame_width, test_support::golden_frame_height);
    frame.fill(test_colour(3, 6));
    frame.begin_frame();
    s.draw(frame);
    const uint64_t got = frame.hash();
    if (got != s.hash) {
        const std::string file = frame.write_bmp(std::string("golden_") + s.name + ".bmp");
        ADD_FAILURE() << s.name << ": frame hash 0x" << std::hex << got << " (written to " << file << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(scenes, golden_frame, ::testing::ValuesIn(test_support::golden_scenes()),
                         [](const ::testing::TestParamInfo<golden_scene>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
