// The sample level's sky panorama loads from the generated data through
// the sky itself and joins up where the turn closes.
#include <gtest/gtest.h>

#include <string>

#include "base/data_file.h"
#include "render/palette_manager.h"
#include "render/sky.h"
#include "tests/support/data_fixture.h"

namespace {

class sample_sky_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        const std::string root = std::string(TALVANE_BINARY_DIR) + "/data/";
        set_data_root_only(root.c_str());
        take_pack_roots();
    }
    void TearDown() override {
        sky_object.release(colour_black);
        data_set_test::TearDown();
    }
};

TEST_F(sample_sky_test, the_panorama_loads_and_wraps_around) {
    sky_object.load("courtyard\\courtyard_sky.ban");
    ASSERT_TRUE(sky_object.has_panorama());
    const uint8_t* p = sky_object.pixels.get();
    int32_t seam_differs = 0;
    for (int32_t y = 0; y < sky::panorama_height; ++y) {
        const uint8_t* row = p + y * sky::panorama_width;
        for (int32_t x = 0; x < sky::panorama_width; ++x) ASSERT_NE(row[x], 0) << x << "," << y;
        // Dithering aside, the last column runs on into the first.
        seam_differs += row[0] / 16 != row[sky::panorama_width - 1] / 16 ? 1 : 0;
    }
    EXPECT_LT(seam_differs, 20);
    // Sky above, ground below.
    EXPECT_NE(p[10 * sky::panorama_width] / 16, p[390 * sky::panorama_width] / 16);
}

}  // namespace
