// The sample level's lever in the hall, swung by its .vue: the handle turns
// about its axle from one stop to the other as the track says while the
// plinth stays where it stands, the animation ends by itself, and a golden
// strip (with its animated GIF) shows the swing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/math/so3.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "tests/support/strip_movie.h"
#include "tools/writers/sample_lever.h"
#include "world/animation.h"
#include "world/fixture.h"
#include "world/level_env.h"

namespace {

namespace lever = writers::sample_lever;

class lever_animation : public test_support::courtyard_view_test {
protected:
    void SetUp() override {
        courtyard_view_test::SetUp();
        the_animation_list().clear();
        handle_ = world.get_fixture(lever::handle_model, 1);
        base_ = world.get_fixture(lever::base_model, 1);
        ASSERT_NE(handle_, nullptr);
        ASSERT_NE(base_, nullptr);
        auto a = std::make_unique<animation>();
        a->load("courtyard\\lever.vue", "lever_pull", 0);
        swing_ = the_animation_list().add(std::move(a), 0);
    }
    void TearDown() override {
        the_animation_list().clear();
        courtyard_view_test::TearDown();
    }
    // The handle's rod in the world, from the axle toward the grip.
    vec3 rod() const {
        vec3 out{};
        handle_->polygonal_body::orientation.transform(0.0f, std::cos(lever::rest_lean), std::sin(lever::rest_lean),
                                                       out);
        return out;
    }
    fixture* handle_ = nullptr;
    fixture* base_ = nullptr;
    animation* swing_ = nullptr;
};

TEST_F(lever_animation, the_handle_swings_about_its_axle_by_the_track_and_the_plinth_stays) {
    const vec3 pivot = handle_->polygonal_body::position;
    const vec3 plinth = base_->polygonal_body::position;
    EXPECT_NEAR(vec3::length(pivot - lever::pivot_position()), 0.0f, 0.01f);
    swing_->play();
    ASSERT_EQ(swing_->playing, 1);
    ASSERT_EQ(swing_->objects.size(), 1u);
    EXPECT_EQ(swing_->objects[0]->driven_fixture, handle_);
    int32_t frames = 0;
    while (swing_->playing != 0 && frames < 100) {
        the_animation_list().update_all();
        ++frames;
        const int32_t f = std::min(swing_->current_frame, lever::frame_count - 1);
        const float lean = lever::lean_at(f);
        const vec3 r = rod();
        EXPECT_NEAR(r.x, 0.0f, 1e-3f) << f;
        EXPECT_NEAR(r.y, std::cos(lean), 0.02f) << f;
        EXPECT_NEAR(r.z, std::sin(lean), 0.02f) << f;
        EXPECT_NEAR(vec3::length(handle_->polygonal_body::position - pivot), 0.0f, 1e-3f) << f;
    }
    // Played to its last frame and ended there, pulled over.
    EXPECT_EQ(frames, lever::frame_count);
    EXPECT_EQ(swing_->playing, 0);
    EXPECT_NEAR(rod().z, std::sin(lever::pulled_lean), 0.02f);
    EXPECT_NEAR(vec3::length(base_->polygonal_body::position - plinth), 0.0f, 1e-6f);
}

TEST_F(lever_animation, golden_strip_of_the_lever_swinging_in_the_hall) {
    colour_the_level();
    constexpr int32_t panel_width = 160, panel_height = 160;
    const int32_t shown[] = {0, 4, 6, 8, 10, 15};
    constexpr int32_t panels = static_cast<int32_t>(std::size(shown));
    std::vector<uint8_t> strip(static_cast<size_t>(panel_width * panels * panel_height));
    swing_->play();
    int32_t frame = 0;
    for (int32_t k = 0; k < panels; ++k) {
        while (frame < shown[k]) {
            the_animation_list().update_all();
            ++frame;
        }
        // From the hall's middle, looking across at the lever beside the
        // lift.
        const std::vector<uint8_t> panel =
            draw({80.0f, 62.0f, 860.0f}, {192, 0, 8}, {}, panel_width, panel_height);
        ASSERT_EQ(panel.size(), static_cast<size_t>(panel_width * panel_height));
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                strip[static_cast<size_t>(y * panel_width * panels + k * panel_width + x)] =
                    panel[static_cast<size_t>(y * panel_width + x)];
    }
    test_support::write_strip_gif("golden_lever_swing", strip, panel_width, panel_height, panels, palette, 12);
    EXPECT_TRUE(test_support::matches_golden_frame("golden_lever_swing", strip, panel_width * panels, panel_height,
                                                   palette, 0x7b426051f713baeeull));
}

}  // namespace
