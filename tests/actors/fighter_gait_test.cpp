// The gait of a sample fighter in the sample level's courtyard, stepped by
// the actor update: the feet stay on the flagstones and alternate as it
// walks, runs and turns, footsteps keep their spacing, a rope and a push of
// the world reach the gait only, and a golden strip of frames shows a walk
// and a turn (also written as an animated GIF beside the test's output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "tests/support/strip_movie.h"
#include "world/floor.h"

namespace {

class fighter_gait : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        colour_the_level();
    }
    // The hero on open flagstones, facing +z, settled on its legs.
    fighter* hero() {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = 0;
        fighter* f = cast_.load("the_hero", 3, &reference_, p);
        f->teleport(-55.0f, f->position_.y, 150.0f);
        f->snap_to_floor();
        for (int32_t i = 0; i < 20; ++i) f->update();
        f->update_limb_transforms();
        return f;
    }
    // The lowest point of a foot's model in the world.
    static float sole_height(const fighter& f, int32_t row) {
        vec3 low{};
        f.limb_table[static_cast<size_t>(row)]->world_min_tree(low);
        return low.y;
    }
};

TEST_F(fighter_gait, walking_and_running_the_feet_alternate_and_stay_on_the_flagstones) {
    fighter* f = hero();
    const float floor = f->floor_height_;
    // Standing: both soles flat on the floor.
    for (int32_t row : {limb_row::right_foot, limb_row::left_foot}) EXPECT_NEAR(sole_height(*f, row), floor, 1.5f);
    for (float drive : {f->base_speed(), f->run_speed()}) {
        int32_t right_higher = 0, left_higher = 0, switches = 0, last = 0;
        float lowest = 1e9f;
        for (int32_t step = 0; step < 80; ++step) {
            f->set_forward_control(drive);
            f->update();
            f->update_limb_transforms();
                    if (step < 20) continue;
            const float r = sole_height(*f, limb_row::right_foot), l = sole_height(*f, limb_row::left_foot);
            ASSERT_TRUE(std::isfinite(r) && std::isfinite(l));
            // The planted foot stands on the flagstones; only the toe of
            // the swinging foot, tipped down as it leaves, dips a little.
            EXPECT_GT(std::min(r, l), floor - 12.0f) << step;
            EXPECT_LT(std::max(r, l), floor + 30.0f) << step;
            lowest = std::min(lowest, std::min(r, l));
            const int32_t higher = r > l + 1.0f ? 1 : (l > r + 1.0f ? -1 : 0);
            if (higher == 1) ++right_higher;
            if (higher == -1) ++left_higher;
            if (higher != 0 && last != 0 && higher != last) ++switches;
            if (higher != 0) last = higher;
        }
        EXPECT_LT(lowest, floor + 1.0f) << drive << ": a foot comes down on the floor";
        EXPECT_GT(right_higher, 5) << drive;
        EXPECT_GT(left_higher, 5) << drive;
        EXPECT_GE(switches, 3) << drive << ": the legs take turns";
        EXPECT_GT(f->stride_length, 0.0f);
    }
}

TEST_F(fighter_gait, a_large_sway_keeps_both_soles_on_the_floor) {
    // Stance points well off the feet sway the body to its stops; the
    // sway's pull then steps the body, and the leg that swings barely
    // leaves the floor with its shin leaning far off the upright.
    const struct {
        float x, z;
    } offsets[] = {{6.0f, 14.0f}, {6.0f, -6.0f}, {20.0f, 4.0f}, {-14.0f, -8.0f}, {-10.0f, 16.0f}};
    for (const auto& o : offsets) {
        fighter* f = hero();
        f->stance_default_offset = {o.x, f->stance_default_offset.y, o.z};
        const float floor = f->floor_height_;
        float sway = 0.0f, lowest = 1e9f;
        for (int32_t step = 0; step < 60; ++step) {
            f->update();
            f->update_limb_transforms();
            sway = std::max(sway, std::hypot(f->gait_servo_a.position, f->gait_servo_b.position));
            const float r = sole_height(*f, limb_row::right_foot), l = sole_height(*f, limb_row::left_foot);
            lowest = std::min(lowest, std::min(r, l));
            EXPECT_LT(std::min(r, l), floor + 1.5f) << o.x << "," << o.z << " step " << step << ": a foot stands";
        }
        EXPECT_GT(sway, 6.0f) << o.x << "," << o.z;
        EXPECT_GT(lowest, floor - 1.5f) << o.x << "," << o.z << ": no sole sinks into the floor";
        cast_.clear();
    }
}

bool near(const so3& a, const so3& b) {
    for (size_t i = 0; i < 9; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-5f) return false;
    return true;
}

TEST_F(fighter_gait, the_waist_leans_with_speed_the_head_stays_level_and_the_thighs_hang_under_it) {
    fighter* f = hero();
    const struct {
        float speed, lean;
    } cases[] = {{0.0f, 0.5f}, {39.0f, 0.5f}, {145.0f, 1.75f}, {250.0f, 3.0f}, {900.0f, 3.0f}};
    for (const auto& k : cases) {
        f->reset_limb_orientations(f->limb_tree.get());
        f->forward_velocity = k.speed;
        f->body_height = f->stand_height;
        f->pose_upper_body(1.0f);
        so3 lean{};
        lean.set_x_rotation_cs(10.0f, -k.lean);
        so3 level = lean;
        level.transpose();
        EXPECT_TRUE(near(f->limb_table[limb_row::waist]->local_orientation, lean)) << k.speed;
        EXPECT_TRUE(near(f->limb_table[limb_row::head]->local_orientation, level)) << k.speed;
        EXPECT_TRUE(near(f->limb_table[limb_row::right_thigh]->local_orientation, level)) << k.speed;
        EXPECT_TRUE(near(f->limb_table[limb_row::left_thigh]->local_orientation, level)) << k.speed;
    }
}

TEST_F(fighter_gait, footsteps_come_at_least_five_steps_apart) {
    fighter* f = hero();
    int32_t last = -100, steps = 0;
    for (int32_t step = 0; step < 120; ++step) {
        f->set_forward_control(f->run_speed());
        f->step_pending = 0;
        const int32_t before = f->last_step_frame;
        f->update();
        if (f->last_step_frame != before) {
            EXPECT_TRUE(f->step_pending != 0);
            EXPECT_GE(f->last_step_frame - last, 5);
            last = f->last_step_frame;
            ++steps;
        }
    }
    EXPECT_GT(steps, 4);
}

TEST_F(fighter_gait, a_rope_and_a_push_reach_the_gait_but_not_the_speeds) {
    fighter* f = hero();
    struct speeds {
        float forward, side, turn, crouch, ground;
    };
    const auto kept = [](const fighter& x) {
        return speeds{x.forward_velocity, x.side_velocity, x.turn_velocity, x.crouch_amount, x.ground_speed};
    };
    f->forward_velocity = 80.0f;
    f->side_velocity = 5.0f;
    f->turn_velocity = 2.0f;
    f->ground_speed = 80.0f;
    f->on_rope = 1;
    speeds before = kept(*f);
    f->gait_phase = 0.2f;
    f->update_pose();
    speeds after = kept(*f);
    EXPECT_EQ(after.forward, before.forward);
    EXPECT_EQ(after.side, before.side);
    EXPECT_EQ(after.turn, before.turn);
    EXPECT_EQ(after.crouch, before.crouch);
    EXPECT_EQ(after.ground, before.ground);
    EXPECT_FLOAT_EQ(f->gait_phase, 0.5f) << "a rope holds the phase at mid-pace";

    // A standing body pushed by the world steps as if it moved.
    f->on_rope = 0;
    f->forward_velocity = f->side_velocity = f->turn_velocity = f->ground_speed = 0.0f;
    f->body_push = {0.0f, 0.0f, 150.0f};
    f->travel_heading = 0.0f;
    const float phase = f->gait_phase;
    f->update_pose();
    EXPECT_NE(f->gait_phase, phase);
    EXPECT_EQ(f->forward_velocity, 0.0f);
    EXPECT_EQ(f->ground_speed, 0.0f);
    f->body_push = {};
}

TEST_F(fighter_gait, the_golden_strip_walks_and_turns_across_the_courtyard) {
    fighter* f = hero();
    constexpr int32_t panel_width = 160, panel_height = 200, panels = 8;
    std::vector<uint8_t> strip(static_cast<size_t>(panel_width * panels * panel_height));
    for (int32_t k = 0; k < panels; ++k) {
        // Three steps between panels: half the strip straight on, then a turn.
        for (int32_t step = 0; step < 3; ++step) {
            f->set_forward_control(f->base_speed());
            f->set_turn_control(k >= panels / 2 ? 0.5f * f->turn_rate() : 0.0f);
            f->update();
        }
        f->update_limb_transforms();
        const vec3 at = f->position_;
        const std::vector<uint8_t> panel = draw({at.x + 300.0f, at.y + 10.0f, at.z + 70.0f}, {64, 0, 0}, {f}, panel_width,
                                                panel_height);
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                strip[static_cast<size_t>(y * panel_width * panels + k * panel_width + x)] =
                    panel[static_cast<size_t>(y * panel_width + x)];
    }
    test_support::write_strip_gif("golden_gait_walk_and_turn", strip, panel_width, panel_height, panels, palette, 17);
    EXPECT_TRUE(test_support::matches_golden_frame("golden_gait_walk_and_turn", strip, panel_width * panels,
                                                   panel_height, palette, 0xe3231875f8713bfdull));
}

}  // namespace
