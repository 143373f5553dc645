// The pose update of a sample fighter in the courtyard: the head turns to
// its target within its limits, and a swinging edged blade rolls its edge
// into the swing, and a golden strip shows a fighter getting up from the
// flagstones.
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
#include "world/animation.h"
#include "world/polygonal_body.h"

namespace {

class fighter_pose_update : public test_support::courtyard_cast_test {
protected:
    // On open flagstones facing +z, settled on its legs.
    fighter* load(const char* name, int32_t start, float x, float z) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = start;
        fighter* f = cast_.load(name, 3, &reference_, p);
        f->teleport(x, f->position_.y, z);
        f->snap_to_floor();
        settle(*f, 20);
        return f;
    }
    static void settle(fighter& f, int32_t steps) {
        for (int32_t i = 0; i < steps; ++i) {
            f.update();
            f.update_limb_transforms();
        }
    }
    static vec3 world_of(const fighter& f, int32_t row) { return f.limb_table[static_cast<size_t>(row)]->body->position; }
};

// A limb's +z in the body's frame.
vec3 ahead_of(const fighter& f, int32_t row) {
    vec3 ahead{}, local{};
    f.limb_table[static_cast<size_t>(row)]->body->orientation.transform(0.0f, 0.0f, 1.0f, ahead);
    so3 back = f.orientation_;
    back.transpose();
    back.transform_vec(ahead, local);
    return local;
}

// Degrees about the vertical from the body's +z to v (body frame).
float flat_degrees(const vec3& v) { return std::atan2(v.x, v.z) * 57.2958f; }

TEST_F(fighter_pose_update, the_head_turns_to_its_target_within_its_limits_and_back) {
    fighter* hero = load("the_hero", 0, -55.0f, 150.0f);
    fighter* orc = load("orc", 1, 200.0f, 150.0f);
    const float level = ahead_of(*hero, limb_row::head).y;
    // The hero keeps the orc as its target wherever it stands.
    hero->target_hold = 1;
    hero->strike_reach = 1000.0f;
    const servo& turn = hero->head_turn_servo();
    // The target's head from the hero's head, in the hero's frame.
    const auto wanted = [&] {
        const vec3 at = orc->limb_table[limb_row::head]->body->position;
        vec3 local{};
        so3 back = hero->orientation_;
        back.transpose();
        back.transform_vec(at - hero->limb_table[limb_row::head]->body->position, local);
        return local;
    };
    const struct {
        float dx, dz;
        bool within;
    } cases[] = {{150.0f, 150.0f, true}, {-150.0f, 150.0f, true}, {120.0f, 30.0f, true}, {60.0f, -200.0f, false}};
    for (const auto& k : cases) {
        hero->target = orc;
        for (int32_t i = 0; i < 80; ++i) {
            // Held in place: the body may turn, the target keeps its place
            // relative to the body.
            vec3 off{};
            hero->orientation_.transform(k.dx, 0.0f, k.dz, off);
            orc->teleport(hero->position_.x + off.x, orc->position_.y, hero->position_.z + off.z);
            orc->pose_limbs();
            orc->update_limb_transforms();
            settle(*hero, 1);
        }
        const float turned = flat_degrees(ahead_of(*hero, limb_row::head));
        const float aim = flat_degrees(wanted());
        if (k.within) {
            EXPECT_NEAR(turned, aim, 8.0f) << k.dx << " " << k.dz;
        } else {
            // Behind: as far as the soft limit on the near side, no further.
            EXPECT_NEAR(std::fabs(turn.position), turn.soft_high, 2.0f) << k.dx << " " << k.dz;
            EXPECT_GT(turned * aim, 0.0f) << k.dx << " " << k.dz;
            EXPECT_LT(std::fabs(turned), 100.0f) << k.dx << " " << k.dz;
        }
        // The neck shares the turn, so the head never turns on its own.
        EXPECT_GT(std::fabs(flat_degrees(ahead_of(*hero, limb_row::neck))), 0.2f * std::fabs(turned)) << k.dx;
    }
    // A target above is looked up at: the head's +z rises.
    for (int32_t i = 0; i < 80; ++i) {
        vec3 off{};
        hero->orientation_.transform(0.0f, 0.0f, 120.0f, off);
        orc->teleport(hero->position_.x + off.x, hero->position_.y + 150.0f, hero->position_.z + off.z);
        orc->pose_limbs();
        orc->update_limb_transforms();
        settle(*hero, 1);
    }
    EXPECT_GT(ahead_of(*hero, limb_row::head).y, level + 0.2f);
    // A target straight ahead again: the head comes back to the front.
    for (int32_t i = 0; i < 80; ++i) {
        vec3 off{};
        hero->orientation_.transform(0.0f, 0.0f, 200.0f, off);
        orc->teleport(hero->position_.x + off.x, hero->position_.y, hero->position_.z + off.z);
        orc->pose_limbs();
        orc->update_limb_transforms();
        settle(*hero, 1);
    }
    EXPECT_NEAR(flat_degrees(ahead_of(*hero, limb_row::head)), flat_degrees(wanted()), 8.0f);
    EXPECT_LT(std::fabs(turn.position), 10.0f);
}

TEST_F(fighter_pose_update, a_swinging_edge_turns_into_the_swing_and_a_slow_one_keeps_its_roll) {
    fighter* hero = load("the_hero", 0, -55.0f, 150.0f);
    arm_control& arm = hero->arm_controls[0];
    ASSERT_NE(arm.current_weapon, nullptr);
    arm.current_weapon->flags.set_bit(weapon::flag_edged, 1);
    arm.mode = 0;
    hero->attributes->value(BLADE_AIM_HELPER_SPEED) = 6.0f;
    servo& roll = arm.wrist_roll_servo();
    // A settled arm records nothing.
    arm.blade_roll = 0.0f;
    hero->align_blade_edge(0);
    EXPECT_EQ(arm.blade_roll, 0.0f);
    // Sweeps to either side roll the edge opposite ways; a slow blade keeps
    // the servo's roll but the wanted roll is still recorded.
    float rolls[2] = {};
    for (int32_t side = 0; side < 2; ++side) {
        const float a = side == 0 ? arm.servo_a.servo_low() : arm.servo_a.servo_high();
        arm.servo_a.set_target(a);
        bool aligned = false;
        for (int32_t i = 0; i < 6 && !aligned; ++i) {
            settle(*hero, 1);
            arm.current_weapon->tip_motion = vec3{side == 0 ? 30.0f : -30.0f, 0.0f, 0.0f};
            if (arm.settle_measure() < 0.2f) continue;
            // At rest on its target the servo only moves when the gate
            // turns it.
            const float kept = roll.position;
            roll.target = kept;
            roll.velocity = 0.0f;
            hero->attributes->value(BLADE_AIM_HELPER_SPEED) = 1000.0f;
            hero->align_blade_edge(0);
            EXPECT_EQ(roll.position, kept) << "a slow blade leaves the roll";
            const float wanted = arm.blade_roll;
            hero->attributes->value(BLADE_AIM_HELPER_SPEED) = 6.0f;
            hero->align_blade_edge(0);
            EXPECT_EQ(arm.blade_roll, wanted);
            EXPECT_GE(arm.blade_roll, -96.0f);
            EXPECT_LE(arm.blade_roll, 96.0f);
            rolls[side] = arm.blade_roll;
            aligned = true;
        }
        EXPECT_TRUE(aligned) << side;
    }
    EXPECT_LT(rolls[0] * rolls[1], 0.0f) << rolls[0] << " " << rolls[1];
}

TEST_F(fighter_pose_update, the_golden_strip_gets_up_from_the_flagstones) {
    fighter* hero = load("the_hero", 0, -55.0f, 150.0f);
    colour_the_level();
    ASSERT_NE(hero->death_animations[0], nullptr);
    animation& getup = *hero->death_animations[0];
    // Fallen face down: the body lies low over the flagstones (the
    // animation starts where the fighter is).
    hero->position_.y = hero->floor_height_ + 0.2f * hero->stand_height;
    ASSERT_TRUE(hero->play_death_animation(0));
    constexpr int32_t panel_width = 160, panel_height = 200, panels = 8;
    const int32_t steps = getup.frame_count;
    std::vector<uint8_t> strip(static_cast<size_t>(panel_width * panels * panel_height));
    const vec3 at = hero->position_;
    float lowest = 1e9f;
    int32_t step = 0;
    for (int32_t k = 0; k < panels; ++k) {
        // The panels spread over the animation up to its last key; the
        // lead-out to the standing pose follows.
        const int32_t until = (k + 1) * (steps - 1 - animation::lead_out_frames) / panels;
        for (; step < until; ++step) {
            the_animation_list().update_all();
            hero->update();
            hero->update_limb_transforms();
            lowest = std::min(lowest, world_of(*hero, limb_row::head).y);
        }
        const std::vector<uint8_t> panel =
            draw({at.x + 300.0f, at.y + 10.0f, at.z + 40.0f}, {64, 0, 0}, {hero}, panel_width, panel_height);
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                strip[static_cast<size_t>(y * panel_width * panels + k * panel_width + x)] =
                    panel[static_cast<size_t>(y * panel_width + x)];
    }
    ASSERT_EQ(hero->external_animation, 1);
    // The lead-out and the hand-over to the legs: the waist rises to the
    // standing height and no further, and the legs take it from there into
    // the guard without a jolt.
    std::vector<float> waist{world_of(*hero, limb_row::waist).y};
    for (; step < steps; ++step) {
        the_animation_list().update_all();
        hero->update();
        hero->update_limb_transforms();
        waist.push_back(world_of(*hero, limb_row::waist).y);
    }
    EXPECT_EQ(getup.playing, 0);
    EXPECT_EQ(hero->external_animation, 0);
    const size_t handed_over = waist.size();
    for (int32_t i = 0; i < 20; ++i) {
        settle(*hero, 1);
        waist.push_back(world_of(*hero, limb_row::waist).y);
    }
    const float standing = hero->floor_height_ + hero->stand_height;
    for (size_t i = 0; i < waist.size(); ++i) {
        EXPECT_LT(waist[i], standing + 2.0f) << i;
        if (i > 0) {
            EXPECT_LT(std::fabs(waist[i] - waist[i - 1]), 5.5f) << i << (i >= handed_over ? " after" : " before");
        }
        // Once the legs hold it, the waist sinks into the guard and sways
        // there; it never drops under it to climb back.
        if (i >= handed_over) {
            EXPECT_GT(waist[i], waist.back() - 0.05f * hero->stand_height) << i;
        }
    }
    // The lead-out reached the standing height before the legs took over.
    EXPECT_NEAR(waist[handed_over - 2], standing, 1.0f);
    // The head went down near the floor and came back up to standing height,
    // and the body settled on its legs below the standing height.
    EXPECT_LT(lowest, hero->floor_height_ + 0.5f * hero->stand_height);
    EXPECT_GT(world_of(*hero, limb_row::head).y, standing);
    EXPECT_LT(waist.back(), standing - 2.0f);
    test_support::write_strip_gif("golden_getup_from_the_flagstones", strip, panel_width, panel_height, panels,
                                  palette, 25);
    EXPECT_TRUE(test_support::matches_golden_frame("golden_getup_from_the_flagstones", strip, panel_width * panels,
                                                   panel_height, palette, 0x79939b5f8e870ce9ull));
}

}  // namespace
