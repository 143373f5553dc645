// The scout camera: its steering rates, its wait for the hero to stand
// still, and its zoom.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/fighter.h"
#include "behaviour/camera/camera.h"
#include "behaviour/camera/camera_subjects.h"
#include "behaviour/camera/scout_camera.h"
#include "tests/support/camera_fixture.h"

namespace {

constexpr float pi = 3.14159265f;

TEST(scout_steering, held_keys_accelerate_up_to_pi_and_the_other_way_stops_first) {
    // One press at zoom 1 changes a rate by a, which is pi/6. The eight presses of the second row
    // would sum to 8a, or 4pi/3, so its expected pi holds only if the rate is clamped. After {2,
    // 2} the opposite code 6 gives -a, not a: the old rate is dropped before the new press counts.
    const float a = 3.0f * pi / 18.0f;
    const struct {
        float zoom;
        std::vector<int32_t> codes;
        float yaw_rate, pitch_rate;
    } cases[] = {
        {1.0f, {2}, a, 0.0f},
        {1.0f, {2, 2, 2, 2, 2, 2, 2, 2}, pi, 0.0f},
        {1.0f, {2, 2, 9}, 0.0f, 0.0f},
        {1.0f, {2, 2, 6}, -a, 0.0f},
        {1.0f, {6, 6, 6, 6, 6, 6, 6}, -pi, 0.0f},
        {1.0f, {0, 0}, 0.0f, -2.0f * a},
        {1.0f, {0, 0, 4}, 0.0f, a},
        {1.0f, {4, 10}, 0.0f, 0.0f},
        {4.0f, {2}, a / 4.0f, 0.0f},
        {1.0f, {1, 3, 5, 7, 8, 11, -1}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Rates build up from press to press, so each row needs a fresh camera.
        scout_camera s;
        s.zoom = c.zoom;
        for (int32_t code : c.codes) s.steer(code);
        EXPECT_NEAR(s.yaw_rate, c.yaw_rate, 1e-5f) << c.codes.size() << " codes at zoom " << c.zoom;
        EXPECT_NEAR(s.pitch_rate, c.pitch_rate, 1e-5f) << c.codes.size() << " codes at zoom " << c.zoom;
    }
    scout_camera s;
    // Five calls are more than there are levels, so both loops also check that the level stops at
    // its end, 2 and then 0.
    for (int i = 0; i < 5; ++i) s.zoom_in();
    EXPECT_EQ(s.zoom_level, 2);
    for (int i = 0; i < 5; ++i) s.zoom_out();
    EXPECT_EQ(s.zoom_level, 0);
}

class scout_camera_test : public test_support::camera_level_test {
protected:
    void SetUp() override {
        camera_level_test::SetUp();
        hero_ = &load("the_hero", 3);
        test_support::place_subject(*hero_, {0.0f, 97.0f, -200.0f}, 0.0f, {0.0f, 0.0f, 150.0f}, arena());
        camera_object.start_play(reference());
        scout_ = static_cast<scout_camera*>(camera_object.intelligence_at(camera::scout_index));
    }
    // Elements 6 to 8 are negated because the camera looks down its own negative z axis.
    static vec3 viewing_axis() {
        const auto& m = camera_object.rotation.m;
        return {-m[6], -m[7], -m[8]};
    }
    fighter* hero_ = nullptr;
    scout_camera* scout_ = nullptr;
};

TEST_F(scout_camera_test, it_looks_along_the_facing_until_the_hero_stands_then_turns_as_steered) {
    ASSERT_EQ(camera_object.set_intelligence(camera::scout_index, reference()), camera::scout_index);
    EXPECT_EQ(hero_->attributes->hidden, 1);
    for (int i = 0; i < 6; ++i) {
        scout_->steer(2);
        camera_object.step(reference());
        EXPECT_EQ(scout_->settled, 0);
        EXPECT_NEAR(viewing_axis().z, 1.0f, 1e-3f) << "steering is ignored while the hero runs";
    }
    // A speed of 5 is slow enough to count as standing, so the next step settles the camera and
    // steering begins to work.
    hero_->velocity = {0.0f, 0.0f, 5.0f};
    camera_object.step(reference());
    EXPECT_EQ(scout_->settled, 1);
    // Code 9 zeroes the yaw rate, so nothing from the six ignored presses can add to the turn
    // measured here.
    scout_->steer(9);
    for (int i = 0; i < 6; ++i) {
        scout_->steer(2);
        camera_object.step(reference());
    }
    EXPECT_GT(scout_->yaw, 0.0f);
    EXPECT_GT(std::fabs(viewing_axis().x), 0.2f) << "the view has turned";
    // Read before zooming: the focal distance becomes this value times the zoom, and leaving the
    // scout camera must bring back exactly this value. Two zoom_in calls reach level 2, whose zoom
    // is 4.
    const float focal = scout_->saved_focal_distance;
    scout_->zoom_in();
    scout_->zoom_in();
    for (int i = 0; i < 60; ++i) camera_object.step(reference());
    EXPECT_FLOAT_EQ(scout_->zoom, 4.0f) << "eased to the level, no overshoot";
    EXPECT_FLOAT_EQ(camera_object.focal_distance(), focal * 4.0f);
    ASSERT_EQ(camera_object.set_intelligence(camera::plom_index, reference()), camera::plom_index);
    EXPECT_EQ(camera_object.focal_distance(), focal);
    EXPECT_EQ(hero_->attributes->hidden, 0);
}

}  // namespace
