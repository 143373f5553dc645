// The sample hero's flights on the courtyard's flagstones: a body that
// bounces turns on from the orientation it has, so neither its limbs nor
// the point it is drawn at jump in the step of a bounce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "behaviour/brains/brain.h"
#include "tests/actors/locomotion_probe.h"
#include "tests/support/courtyard_view.h"
#include "world/floor.h"
#include "world/moving_object.h"

namespace {

// Open flagstones, away from the pool and the walls.
constexpr float open_x = 150.0f, open_z = 200.0f;
// Steps a flight is followed for at most.
constexpr int32_t follow_limit = 200;
// The most a flying body turns (degrees) and its drawn point moves beyond
// the flight's travel (units) in one step.
constexpr float max_turn_a_step = 10.0f;
constexpr float max_jump_a_step = 4.0f;

struct flight_record {
    int32_t bounces = 0;
    bool landed = false;
    // The most the body's up direction turned in one step, in degrees.
    float largest_turn = 0.0f;
    // The most the point the body is drawn at moved in one step, less the
    // flight's own travel in that step.
    float largest_jump = 0.0f;
};

float degrees_between(const vec3& a, const vec3& b) {
    const float c = std::clamp(vec3::dot(a, b) / std::max(vec3::length(a) * vec3::length(b), 1e-6f), -1.0f, 1.0f);
    return std::acos(c) * 180.0f / 3.14159265f;
}

class fighter_bounce : public test_support::courtyard_cast_test {
protected:
    fighter& hero_at(float x, float z) {
        cast_.clear();
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        fighter& f = *cast_.load("the_hero", brain::ai_type, &reference_, p);
        f.stance_frames = 10;
        floor_ = locomotion_probe::solid_floor(reference_, {x, 400.0f, z});
        f.teleport(x, floor_ + f.stand_height, z);
        f.floor_height_ = floor_;
        f.body_height = f.height_target = f.stand_height;
        f.velocity = {};
        f.airborne = 0;
        f.leg_stance = 1;
        for (int32_t i = 0; i < 20; ++i) {
            f.stand_up();
            step(f);
        }
        return f;
    }
    void step(fighter& f) {
        world.update_fixtures();
        world.refresh_fixtures();
        f.update();
    }
    // Follows a flight until the body lands (or the limit).
    flight_record follow(fighter& f) {
        flight_record r;
        vec3 up{}, was{};
        f.orientation_.transform(0.0f, 1.0f, 0.0f, up);
        f.get_view_position(was);
        for (int32_t i = 0; i < follow_limit && f.airborne != 0; ++i) {
            const int32_t bounces = f.bounce_count;
            const vec3 moving = f.velocity;
            step(f);
            if (f.bounce_count > bounces) ++r.bounces;
            vec3 now_up{}, now{};
            f.orientation_.transform(0.0f, 1.0f, 0.0f, now_up);
            f.get_view_position(now);
            if (f.airborne != 0) {
                r.largest_turn = std::max(r.largest_turn, degrees_between(up, now_up));
                const float travel = vec3::length(moving) / g_rate_per_second;
                r.largest_jump = std::max(r.largest_jump, vec3::length(now - was) - travel);
            }
            up = now_up;
            was = now;
        }
        r.landed = f.airborne == 0;
        return r;
    }

    float floor_ = 0.0f;
};

// A leap thrown off the feet, then a leap from the ground where the first
// one laid the body (as a brain asks for one while the body gets up). Each
// flight bounces before the landing it foresaw; a bounce that set off from
// the landing orientation the flight had not reached yet turned the body
// there in one step.
TEST_F(fighter_bounce, a_bouncing_body_turns_on_from_where_it_is) {
    struct launch {
        const char* what;
        vec3 first, second;
    };
    const launch cases[] = {
        {"straight up from lying", {180.0f, 300.0f, 0.0f}, {0.0f, 295.0f, 0.0f}},
        {"sideways from lying", {0.0f, 320.0f, 200.0f}, {120.0f, 295.0f, 200.0f}},
    };
    for (const launch& c : cases) {
        SCOPED_TRACE(c.what);
        fighter& f = hero_at(open_x, open_z);
        f.leap(c.first);
        const flight_record a = follow(f);
        ASSERT_TRUE(a.landed);
        f.leap(c.second);
        const flight_record b = follow(f);
        ASSERT_TRUE(b.landed);
        for (const flight_record* r : {&a, &b}) {
            EXPECT_GE(r->bounces, 1);
            // The flight turns the body over some ten steps: a few degrees a
            // step, where the snap turned it 14 in one.
            EXPECT_LT(r->largest_turn, max_turn_a_step);
            // The limbs turn about the centre of mass: the point the body is
            // drawn at moves a little more than the flight carries it, where
            // the snap threw it 7 to 10 units (35 in a fight) in one step.
            EXPECT_LT(r->largest_jump, max_jump_a_step);
        }
    }
}

}  // namespace
