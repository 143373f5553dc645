// The arm solver: the straight-ahead reach, mirrored arms, unreachable and
// degenerate reaches, and the wrists that never bend.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/weapon.h"
#include "base/math/so3.h"

namespace {

struct solver_fixture {
    solver_fixture() {
        if (!so3_trig_table_built()) build_so3_trig_table();
        f.upper_arm_length = 30.0f;
        f.forearm_length = 28.0f;
        f.arm_length = 58.0f;
        f.weapon_hand_length = f.off_hand_length = 8.0f;
        f.head_top = 80.0f;
        f.main_nose = {-20.0f, 60.0f, 0.0f};
        f.off_nose = {20.0f, 60.0f, 0.0f};
        for (size_t i = 0; i < 2; ++i) {
            arm_control& arm = f.arm_controls[i];
            arm.right_arm = i == 0 ? 1 : 0;
            arm.mode = 1;
            arm.servo_c.soft_low = 0.3f;
            arm.servo_c.start = 0.65f;
            arm.servo_c.soft_high = 1.0f;
            arm.limb_rows = {-1, -1, -1, i == 0 ? limb_row::right_hand : limb_row::left_hand};
            arm.current_weapon = &weapons[i];
        }
        f.active_control = &f.arm_controls[0];
    }
    // Each hand gets a hand limb (the wrist cases need one).
    void add_hands() {
        for (size_t i = 0; i < 2; ++i)
            f.limb_table[static_cast<size_t>(f.arm_controls[i].limb_rows[3])] = &hands[i];
    }
    struct result {
        so3 upper, fore, wrist;
    };
    result solve(int32_t hand, float a, float b, float c, const vec3* reach = nullptr,
                 const vec3* direction = nullptr) {
        result r{};
        f.solve_arm(hand, a, b, c, reach, direction, r.upper, r.fore, r.wrist, nullptr);
        return r;
    }
    // The elbow relative to the shoulder: the upper arm's first column
    // times -U (right) or U (left).
    vec3 elbow(const so3& upper, int32_t hand) const {
        const float u = hand == 0 ? -f.upper_arm_length : f.upper_arm_length;
        return {upper.m[0] * u, upper.m[3] * u, upper.m[6] * u};
    }
    fighter f;
    std::array<weapon, 2> weapons{};
    std::array<limb, 2> hands{};
};

bool finite(const so3& r) {
    for (float v : r.m)
        if (!std::isfinite(v)) return false;
    return true;
}

TEST(arm_solver, straight_ahead_reaches_along_z_with_the_elbow_down) {
    solver_fixture s;
    const auto r = s.solve(0, 0.0f, 0.0f, 0.65f);
    const vec3 w = s.f.reach_vectors[0];
    EXPECT_NEAR(w.x, 0.0f, 1e-4f);
    EXPECT_NEAR(w.y, 0.0f, 1e-4f);
    // Between the shortest reach (F / 2) and the longest (soft high x arm + 1).
    EXPECT_GT(w.z, 14.0f);
    EXPECT_LT(w.z, 59.0f);
    const vec3 e = s.elbow(r.upper, 0);
    EXPECT_NEAR(std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z), 30.0f, 1e-3f);
    EXPECT_LT(e.y, 0.0f);
    // On the side of (S x W) x W: away from the shoulder point's side.
    EXPECT_GT(e.x * -s.f.main_nose.x, 0.0f);
    EXPECT_GT(e.z, 0.0f);
    EXPECT_TRUE(finite(r.fore));
}

TEST(arm_solver, mirrored_blocks_give_mirrored_rotations) {
    solver_fixture s;
    s.add_hands();
    // M R M with M the mirror in x: entries of row i and column j change sign
    // when exactly one of them is x.
    const auto mirrored = [](const so3& a, const so3& b) {
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j) {
                const float sign = ((i == 0) != (j == 0)) ? -1.0f : 1.0f;
                if (std::fabs(a.m[i * 3 + j] - sign * b.m[i * 3 + j]) > 1e-4f) return false;
            }
        return true;
    };
    const struct {
        float a, b, c;
        int32_t type;
    } cases[] = {{0, 0, 0.65f, 0}, {20, 10, 0.5f, 0}, {-30, -20, 0.9f, 1}, {40, 30, 0.3f, 2}, {10, 50, 1.0f, 3}};
    for (const auto& k : cases) {
        s.weapons[0].type = s.weapons[1].type = k.type;
        const auto right = s.solve(0, k.a, k.b, k.c);
        const auto left = s.solve(1, -k.a, k.b, k.c);
        EXPECT_TRUE(mirrored(right.upper, left.upper)) << k.a << " " << k.b;
        EXPECT_TRUE(mirrored(right.fore, left.fore)) << k.a << " " << k.b;
        EXPECT_TRUE(mirrored(right.wrist, left.wrist)) << k.a << " " << k.b;
    }
}

// Columns of unit length, square to each other: a turn, not a stretch.
bool orthonormal(const so3& r) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float d = 0.0f;
            for (int k = 0; k < 3; ++k) d += r.m[static_cast<size_t>(k * 3 + i)] * r.m[static_cast<size_t>(k * 3 + j)];
            if (std::fabs(d - (i == j ? 1.0f : 0.0f)) > 1e-3f) return false;
        }
    return true;
}

TEST(arm_solver, unreachable_and_degenerate_reaches_stay_finite) {
    solver_fixture s;
    s.add_hands();
    const struct {
        vec3 reach;
        bool stretched;
    } cases[] = {
        {{0.0f, 0.0f, 500.0f}, true},  // far beyond U + F
        {{300.0f, -200.0f, 10.0f}, true},
        {{0.0f, 0.0f, 0.0f}, false},     // no length
        {{-20.0f, 60.0f, 0.0f}, false},  // along the shoulder point
        {{0.0f, 0.0f, 1.0f}, false},     // shorter than F - U
    };
    for (const auto& k : cases) {
        const auto r = s.solve(0, 0.0f, 0.0f, 0.5f, &k.reach);
        EXPECT_TRUE(finite(r.upper) && finite(r.fore) && finite(r.wrist)) << k.reach;
        EXPECT_TRUE(orthonormal(r.upper) && orthonormal(r.fore) && orthonormal(r.wrist)) << k.reach;
        if (!k.stretched) continue;
        // The upper arm points at the target, and the forearm goes straight
        // on from it.
        const vec3 e = s.elbow(r.upper, 0);
        const float n = std::sqrt(k.reach.x * k.reach.x + k.reach.y * k.reach.y + k.reach.z * k.reach.z);
        EXPECT_GT((e.x * k.reach.x + e.y * k.reach.y + e.z * k.reach.z) / n, 0.999f * 30.0f) << k.reach;
        EXPECT_NEAR(r.fore.m[0], 1.0f, 1e-3f) << k.reach;
    }
}

TEST(arm_solver, the_wrist_stays_straight_for_shields_and_without_a_hand) {
    const vec3 aim{0.0f, 1.0f, 0.0f};
    const struct {
        int32_t type;
        bool hand;
        const vec3* direction;
        bool bent;
    } cases[] = {
        {5, true, nullptr, false}, {6, true, nullptr, false}, {1, false, nullptr, false},
        {1, true, nullptr, true},  {1, false, &aim, true},
    };
    for (const auto& k : cases) {
        solver_fixture t;
        if (k.hand) t.add_hands();
        t.weapons[0].type = k.type;
        const auto r = t.solve(0, 10.0f, 10.0f, 0.4f, nullptr, k.direction);
        const bool identity = std::fabs(r.wrist.m[0] - 1.0f) < 1e-6f && std::fabs(r.wrist.m[4] - 1.0f) < 1e-6f;
        EXPECT_EQ(!identity, k.bent) << k.type << " " << k.hand;
        EXPECT_TRUE(finite(r.wrist));
        if (!k.bent) {
            EXPECT_EQ(t.f.arm_controls[0].blade_roll, 0.0f);
        }
    }
}

TEST(gait, the_span_grows_from_min_at_100_to_max_from_170) {
    fighter f;
    f.min_foot_span = 20.0f;
    f.max_foot_span = 48.0f;
    f.attributes->value(GAIT_PACE_LENGTH) = 60.0f;
    f.attributes->value(GAIT_PACE_LENGTH_MAX_SPEED) = 200.0f;
    f.attributes->value(GAIT_FOOT_LIFT_PCT) = 0.5f;
    const struct {
        float g, span;
    } cases[] = {{0.0f, 0.0f}, {50.0f, 10.0f}, {100.0f, 20.0f}, {135.0f, 34.0f}, {170.0f, 48.0f}, {400.0f, 48.0f}};
    for (const auto& k : cases) EXPECT_FLOAT_EQ(f.gait_shape_at(k.g).span, k.span) << k.g;
    // Still feet are not lifted; one foot keeps at most half the short span.
    EXPECT_EQ(f.gait_shape_at(0.5f).lift, 0.0f);
    f.feet_count = 1;
    EXPECT_FLOAT_EQ(f.gait_shape_at(400.0f).span, 10.0f);
}

TEST(gait, the_phase_moves_at_most_half_a_pace_and_steps_come_five_frames_apart) {
    fighter f;
    std::array<limb, 2> feet{};
    f.limb_table[limb_row::right_foot] = &feet[0];
    f.limb_table[limb_row::left_foot] = &feet[1];
    f.jump_height = 1000.0f;
    const float speeds[] = {0.0f, 50.0f, 400.0f, -3000.0f};
    for (float v : speeds) {
        f.forward_velocity = v;
        f.frame_counter = 100;
        f.last_step_frame = 0;
        int32_t last = -100;
        for (int i = 0; i < 60; ++i) {
            const float before = f.gait_phase;
            const int32_t sign = f.gait_swing_sign;
            const int32_t foot = f.advance_gait_phase(10.0f, 0.0f);
            // Within one pace the phase moves by the step; across its end it
            // is reflected, so the way travelled is the same.
            const float moved = sign == f.gait_swing_sign ? std::fabs(f.gait_phase - before)
                                                          : std::fabs((sign == 1 ? 1.0f - before : before) +
                                                                      (sign == 1 ? 1.0f - f.gait_phase : f.gait_phase));
            EXPECT_LE(moved, 0.5f + 1e-6f) << v;
            if (foot >= 0) {
                EXPECT_GE(f.frame_counter - last, 5) << v;
                last = f.frame_counter;
            }
            ++f.frame_counter;
        }
        if (v == 0.0f) {
            EXPECT_EQ(last, -100);
        }
    }
}

}  // namespace
