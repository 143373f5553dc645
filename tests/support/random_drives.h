#pragma once
// A fighter driven as a restless player drives one: what the locomotion
// tests throw at a body to find a step that ends it in a wall or below a
// floor.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>

#include "actors/fighter.h"

namespace test_support {

// At rest where it stands: at its standing height on its legs, with no
// velocity, drive or speed.
inline void come_to_rest(fighter& f) {
    f.body_height = f.height_target = f.stand_height;
    f.velocity = {};
    f.forward_drive = f.side_drive = f.turn_drive = 0.0f;
    f.forward_velocity = f.side_velocity = f.turn_velocity = 0.0f;
    f.airborne = 0;
    f.leg_stance = 1;
}

// `steps` steps of random drives: every 20 steps from the first, new
// forward (from half a run backwards to a full run), side and turn drives,
// and one time in ten a leap. The body point (the view point) is taken
// before each step's drives, since a leap folds a flying body's view offset
// into its position and leaves the body itself where it is; `step` plays
// the step and `judge` weighs it from that point. The first failure ends the
// drive, naming its step.
inline testing::AssertionResult drive_at_random(
    fighter& f, std::mt19937& random, int32_t steps, const std::function<void()>& step,
    const std::function<testing::AssertionResult(const vec3& before)>& judge) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t s = 0; s < steps; ++s) {
        vec3 before{};
        f.get_view_position(before);
        if (s % 20 == 0) {
            f.forward_drive = (unit(random) * 2.0f - 0.5f) * f.run_speed();
            f.side_drive = (unit(random) * 2.0f - 1.0f) * f.side_speed();
            f.turn_drive = (unit(random) * 2.0f - 1.0f) * f.turn_rate();
            if (unit(random) < 0.1f) f.leap({unit(random) * 300.0f, unit(random) * 400.0f, 0.0f});
        }
        step();
        if (testing::AssertionResult judged = judge(before); !judged) return judged << " (step " << s << ")";
    }
    return testing::AssertionSuccess();
}

}  // namespace test_support
