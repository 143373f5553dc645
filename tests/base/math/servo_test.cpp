/*
 * Checks how a servo chases a target, brakes, meets its stops and answers outside forces, and how
 * chained oscillators add up their waves, against values worked out by hand. A servo step changes
 * the velocity first (drive) and then moves the position with the new velocity (integrate);
 * update() has the effect of both. The servo code reads the globals g_global_scale and
 * servo_clamp_targets, so tests that change them must put them back. Oscillators are advanced
 * through the head of the chain, which also sums the chain.
 */
#include "base/math/servo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/global.h"
#include "base/math/oscillator.h"
#include "base/token_file.h"
#include "tests/support/data_fixture.h"

namespace {
// With a world scale of 1 the numbers below are exact in float.
class servo_test : public ::testing::Test {
protected:
    void SetUp() override {
        saved_scale = g_global_scale;
        g_global_scale = 1.0f;
        // Acceleration 0.0625, damping 0.5, soft limits -90 to 90 around a start of 0, hard stops
        // at -100 and 100.
        s.init(0.0625f, 0.5f, -90.0f, 0.0f, 90.0f, -100.0f, 100.0f);
    }
    void TearDown() override {
        g_global_scale = saved_scale;
        // One test turns clamping off; without this line the tests after it would inherit that.
        servo_clamp_targets = 1;
    }
    float saved_scale = 0.0f;
    servo s{};
};

TEST_F(servo_test, chases_its_target) {
    EXPECT_EQ(s.set_target(64.0f), 64.0f);
    // Second step: the error is 64 - 4 = 60, so velocity is 4 + 60 x 0.0625 = 7.75 and position 4
    // + 7.75 = 11.75.
    const float positions[] = {4.0f, 11.75f, 22.765625f};
    const float velocities[] = {4.0f, 7.75f, 11.015625f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.update(), 0.0f);
        EXPECT_EQ(s.position, positions[i]) << "step " << i;
        EXPECT_EQ(s.velocity, velocities[i]) << "step " << i;
    }
}

TEST_F(servo_test, brakes_once_the_energy_passes_the_threshold) {
    s.target = 64.0f;
    s.position = 60.0f;
    s.velocity = 8.0f;
    // E = 0.5 (64 - 4 x 0.0625 x 4) > 0: brake 0.5 x 8.
    s.drive(1);
    EXPECT_EQ(s.velocity, 4.25f);
    // Gain 2 doubles the brake to 2 x 0.5 x 8 = 8, which leaves just the pull of 4 x 0.0625 =
    // 0.25.
    s.damping_gain = 2.0f;
    s.velocity = 8.0f;
    s.drive(1);
    EXPECT_EQ(s.velocity, 0.25f);
}

TEST_F(servo_test, rests_on_target_and_hits_stops) {
    EXPECT_EQ(s.update(), 0.0f);
    EXPECT_EQ(s.position, 0.0f);
    EXPECT_EQ(s.velocity, 0.0f);

    // Without damping the full 2.7 reaches the stop: 101.7 is held at 100 and the velocity
    // cleared. update() reports the impact as 2, without its fraction, while integrate() below
    // returns the whole -3.5.
    s.damping = 0.0f;
    s.position = 99.0f;
    s.target = 99.0f;
    s.velocity = 2.7f;
    EXPECT_EQ(s.update(), 2.0f);
    EXPECT_EQ(s.position, 100.0f);
    EXPECT_EQ(s.velocity, 0.0f);

    s.position = -99.0f;
    s.velocity = -3.5f;
    EXPECT_EQ(s.integrate(), -3.5f);
    EXPECT_EQ(s.position, -100.0f);
}

TEST_F(servo_test, speed_limit_and_forces) {
    s.init(1.0f, 0.0f, -90.0f, 0.0f, 90.0f, -100.0f, 100.0f);
    s.set_target(90.0f);
    // The pull of 90 x 1 is more than the limit, so velocity ends at max_speed.
    s.drive(1);
    EXPECT_EQ(s.velocity, s.max_speed);
    EXPECT_FLOAT_EQ(s.max_speed, 66.666668f);

    s.init(0.0625f, 0.5f, -90.0f, 0.0f, 90.0f, -100.0f, 100.0f);
    s.set_target(64.0f);
    s.add_force(12.5f);  // eff_accel x range: F = 200, k = 2
    EXPECT_EQ(s.force_term(), 200.0f);
    // drive(0) uses the factor k in full, 64 x 0.0625 x 2 = 8; drive(1) with the same force gives
    // the plain 4.
    s.drive(0);
    EXPECT_EQ(s.velocity, 8.0f);
    s.velocity = 0.0f;
    s.drive(1);
    EXPECT_EQ(s.velocity, 4.0f);
    s.integrate();
    // A force lasts until integrate() clears it, so a lasting push must be added again for the
    // next step.
    EXPECT_EQ(s.force, 0.0f);

    s.stop();
    s.set_target(-64.0f);
    s.position = 0.0f;
    s.add_force(12.5f);  // opposes a fall: k = 0
    s.drive(1);
    EXPECT_EQ(s.velocity, 0.0f);

    // Factor a of 2 raises eff_accel fourfold to 0.25; factor b of 0.5 then cuts it to a quarter.
    s.set_factor_a(2.0f);
    EXPECT_EQ(s.eff_accel, 0.25f);
    s.set_factor_b(0.5f);
    EXPECT_EQ(s.eff_accel, 0.0625f);
    EXPECT_EQ(s.inv_eff_accel, 16.0f);
}

TEST_F(servo_test, targets_limits_and_randomising) {
    EXPECT_EQ(s.set_target(95.0f), 90.0f);
    EXPECT_EQ(s.set_target(-95.0f), -90.0f);
    EXPECT_EQ(s.set_target(12.0f), 12.0f);
    servo_clamp_targets = 0;
    EXPECT_EQ(s.set_target(-300.0f), -300.0f);
    s.low = -127.0f;
    s.high = 127.0f;
    s.set_soft_limits();
    EXPECT_FLOAT_EQ(s.soft_low, -120.65f);
    EXPECT_FLOAT_EQ(s.soft_high, 120.65f);
    s.soft_low = -10.0f;
    s.soft_high = 30.0f;
    // A spread of 0 gives the middle of the soft limits, (-10 + 30) / 2; a spread of 1 covers the
    // whole interval.
    EXPECT_EQ(s.randomize_target(0.0f), 10.0f);
    for (int i = 0; i < 50; ++i) {
        const float t = s.randomize_target(1.0f);
        EXPECT_GE(t, -10.0f);
        EXPECT_LT(t, 30.0f);
    }
    s.stop();
    EXPECT_EQ(s.position, s.target);
    EXPECT_EQ(s.velocity, 0.0f);
}

TEST(servo, init_divides_by_the_world_scale) {
    servo s{};
    s.init(1.69f, 2.6f, -1, 0.5f, 1, -2, 2);
    // Outside the fixture the world scale is 1.3: acceleration is divided by its square, damping
    // by the scale itself.
    EXPECT_EQ(s.accel, 1.69f / (1.3f * 1.3f));
    EXPECT_EQ(s.damping, 2.6f / 1.3f);
    EXPECT_EQ(s.accel_initial, s.accel);
    EXPECT_EQ(s.range, 4.0f);
    EXPECT_EQ(s.inv_range, 0.25f);
    EXPECT_EQ(s.position, 0.5f);
    EXPECT_EQ(s.target, 0.5f);
    EXPECT_EQ(s.factor_a, 1.0f);
    EXPECT_EQ(s.damping_gain, 1.0f);
}

TEST(servo, reads_seven_floats) {
    const test_support::temp_folder folder;
    const auto& dir = folder.path();
    const auto path = dir / "joint.srv";
    // The temporary stream closes at the end of this statement, so the text is complete before the
    // file is opened for reading.
    std::ofstream(path) << "srv 1\n0.0625 0.5 -90 0\n90 -100 100\n";
    token_file file(-1);
    file.open_path(path.c_str());
    servo s{};
    const float saved = g_global_scale;
    g_global_scale = 1.0f;
    s.read(file);
    g_global_scale = saved;
    EXPECT_EQ(s.accel, 0.0625f);
    EXPECT_EQ(s.damping, 0.5f);
    EXPECT_EQ(s.soft_low, -90.0f);
    EXPECT_EQ(s.high, 100.0f);
    EXPECT_EQ(s.range, 200.0f);
    file.close();
}

TEST(oscillator, chain_over_several_steps) {
    // period 4: t = 1 is a quarter cycle along t.
    oscillator first(0.0f, 4.0f, 1.0f, 0.0f, 0.0f);
    first.append_child(std::make_unique<oscillator_free>(0.5f, 1.0f, 0.5f, 0.0f));
    EXPECT_EQ(first.last, first.nth(1));
    // The head adds a steady 1 at t = 1. After 0.5 the child is a quarter cycle on, 0.5 + 1 = 1.5,
    // so the sum is 2.5.
    const float sums[] = {2.5f, 1.5f, 0.5f, 1.5f};
    for (float expected : sums) {
        first.advance(0.5f);
        EXPECT_NEAR(first.sum(1.0f), expected, 1e-6) << "time " << first.time;
    }
    EXPECT_EQ(first.nth(1)->time, 2.0f);
    EXPECT_EQ(first.nth(0), &first);
    EXPECT_EQ(first.nth(2), nullptr);
    first.destroy_tree();
    EXPECT_EQ(first.nth(1), nullptr);
    EXPECT_EQ(first.last, &first);
}

TEST(oscillator, frequency_changes_keep_the_phase) {
    oscillator_free w(0.25f, 2.0f, 1.0f, 0.0f);
    w.advance(1.0f);
    EXPECT_NEAR(w.value(123.0f), 3.0f, 1e-6);
    w.advance(1.0f);
    // Time is rescaled to hold the phase: 2 x 0.25 is half a cycle, and so is 1 x 0.5. Frequency 0
    // has no such time, so it becomes 0.
    w.set_frequency(0.5f);
    EXPECT_EQ(w.time, 1.0f);
    w.set_frequency(0.0f);
    EXPECT_EQ(w.time, 0.0f);
    w.set_frequency(1.0f);
    EXPECT_EQ(w.time, 0.0f);
    oscillator_free flat(3.0f, 0.0f, 0.75f, 1.0f);
    flat.advance(0.3f);
    EXPECT_EQ(flat.sum(0.0f), 0.75f);
}
}  // namespace
