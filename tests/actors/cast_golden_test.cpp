// The arena's cast as the cast loads it from the sample set, hero and orc on
// two of the courtyard's start positions; and the hero's sword arm driven
// joint by joint against its hard limits, as a strip of frames. Each frame
// is compared by hash and written as a BMP when it differs.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "world/floor.h"

namespace {

class cast_golden_frame : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        colour_the_level();
    }
    // AI brains: the player's moves are not part of this scene.
    fighter* load(const char* name, int32_t start) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = start;
        fighter* f = cast_.load(name, 3, &reference_, p);
        // Until the gait bends the knees, stand the straight legs on the
        // floor at the height the attribute file gives.
        f->snap_to_floor();
        f->update_state();
        f->pose_limbs();
        f->update_limb_transforms();
        return f;
    }
};

TEST_F(cast_golden_frame, the_arena_cast_stands_on_two_start_positions) {
    fighter* hero = load("the_hero", 0);
    fighter* orc = load("orc", 1);
    EXPECT_EQ(cast_.hero(), hero);
    EXPECT_EQ(hero->room(), arena());
    EXPECT_EQ(orc->room(), arena());
    const std::vector<uint8_t> pixels = draw({-200.0f, 170.0f, 250.0f}, {224, 0, 8}, {hero, orc});
    EXPECT_TRUE(test_support::matches_golden_frame("golden_arena_cast", pixels, width, height, palette,
                                                   0x8c14a50f310c23ddull));
}

TEST_F(cast_golden_frame, the_hero_s_sword_arm_swept_against_its_hard_limits) {
    fighter* hero = load("the_hero", 0);
    hero->teleport(0.0f, hero->position_.y, 150.0f);
    arm_control& arm = hero->arm_controls[0];
    // Joint targets beyond every stop: each joint ends at its hard limit.
    struct pose {
        float shoulder_x, shoulder_y, shoulder_z, elbow, wrist_x;
    };
    const pose poses[] = {
        {0, 0, 0, 0, 0},          {200, 0, 0, 0, 0},         {200, 0, 0, -200, 0},
        {200, 200, 0, -200, 0},   {200, -200, 0, -200, 0},   {0, 0, 200, -200, 200},
    };
    constexpr int32_t panel_width = 160, panel_height = 200;
    constexpr int32_t panels = static_cast<int32_t>(std::size(poses));
    std::vector<uint8_t> strip(static_cast<size_t>(panel_width * panels * panel_height));
    servo_clamp_targets = 0;
    for (int32_t k = 0; k < panels; ++k) {
        const pose& p = poses[k];
        arm.shoulder_x.servo.target = p.shoulder_x;
        arm.shoulder_y.servo.target = p.shoulder_y;
        arm.shoulder_z.servo.target = p.shoulder_z;
        arm.elbow.servo.target = p.elbow;
        arm.wrist_x.servo.target = p.wrist_x;
        for (int32_t step = 0; step < 60; ++step) {
            for (int32_t row : {limb_row::torso, limb_row::neck}) hero->set_limb_orientation(row, so3{});
            arm.step_joints();
            hero->apply_arm_pose(0);
            hero->pose_limbs();
            hero->update_limb_transforms();
        }
        for (const auto& [target, s] : {std::pair{p.shoulder_x, &arm.shoulder_x.servo}, std::pair{p.elbow, &arm.elbow.servo},
                                        std::pair{p.shoulder_y, &arm.shoulder_y.servo}})
            if (target != 0.0f) {
                EXPECT_FLOAT_EQ(s->position, target > 0.0f ? s->high : s->low) << k;
            }
        const std::vector<uint8_t> panel =
            draw({80.0f, 150.0f, 430.0f}, {10, 0, 8}, {hero}, panel_width, panel_height);
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                strip[static_cast<size_t>(y * panel_width * panels + k * panel_width + x)] =
                    panel[static_cast<size_t>(y * panel_width + x)];
    }
    servo_clamp_targets = 1;
    EXPECT_TRUE(test_support::matches_golden_frame("golden_sword_arm_sweep", strip, panel_width * panels, panel_height,
                                                   palette, 0xd3e4133c97fd45b9ull));
}

}  // namespace
