// The sample hero's jumps on the courtyard's flagstones and in its pool: a
// jump out of a crouch, out of the rebound of a landing or with a leap goes
// no higher than a jump from the stance, a landing alone keeps the feet
// down, and a bouncing body turns on from where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "behaviour/brains/brain.h"
#include "tests/actors/locomotion_probe.h"
#include "tests/support/courtyard_view.h"
#include "tools/writers/ter_writer.h"
#include "world/floor.h"
#include "world/moving_object.h"

namespace {

namespace level = writers::sample_level;

// Open flagstones, and the middle of the pool's basin.
constexpr float open_x = 150.0f, open_z = 200.0f;
constexpr float pool_x = -150.0f, pool_z = -150.0f;
// Steps a jump or a fall is followed for at most.
constexpr int32_t follow_limit = 120;

struct jump_record {
    bool left_the_floor = false;
    bool landed = false;
    // The highest the body's position rose over the floor it started on.
    float peak = 0.0f;
    // The vertical speed the feet left with.
    float takeoff_speed = 0.0f;
};

// Leaves the floor no faster than the plain jump and rises no higher, give
// or take the step in which the feet leave (the body passes the jump height
// by up to a step's rise before they do).
testing::AssertionResult no_higher_than(const jump_record& plain, const jump_record& r) {
    if (!r.left_the_floor) return testing::AssertionSuccess() << "stayed on its feet";
    if (r.takeoff_speed > plain.takeoff_speed + 0.01f)
        return testing::AssertionFailure() << "left at " << r.takeoff_speed << " a second, a plain jump at "
                                           << plain.takeoff_speed;
    if (r.peak > plain.peak + plain.takeoff_speed / g_rate_per_second)
        return testing::AssertionFailure() << "rose to " << r.peak << ", a plain jump to " << plain.peak;
    return testing::AssertionSuccess();
}

class fighter_jump : public test_support::courtyard_cast_test {
protected:
    // The hero at rest on the floor at (x, z), its stance settled.
    fighter& hero_at(float x, float z) {
        cast_.clear();
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        fighter& f = *cast_.load("the_hero", brain::ai_type, &reference_, p);
        f.stance_frames = 10;
        // On the solid floor: the pool's water surface is no floor to stand on.
        floor_ = locomotion_probe::solid_floor(reference_, {x, 400.0f, z});
        f.teleport(x, floor_ + f.stand_height, z);
        f.floor_height_ = floor_;
        f.body_height = f.height_target = f.stand_height;
        f.velocity = {};
        f.airborne = 0;
        f.leg_stance = 1;
        // The stance a standing fighter keeps: lowest at a standstill.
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
    // Asks for a jump every step, as a brain holds it, until the feet carry
    // the body again after it left them.
    jump_record jump(fighter& f) {
        jump_record r;
        for (int32_t i = 0; i < follow_limit && !r.landed; ++i) {
            f.jump_crouch_or_stand();
            step(f);
            r.peak = std::max(r.peak, f.position_.y - floor_);
            if (f.leg_stance == 0 && !r.left_the_floor) {
                r.left_the_floor = true;
                r.takeoff_speed = f.velocity.y;
            }
            if (r.left_the_floor && f.leg_stance != 0) r.landed = true;
        }
        return r;
    }
    // Lifts the body `drop` over its standing height and lets it fall,
    // until its legs carry it again.
    bool fall(fighter& f, float drop) {
        f.leg_stance = 0;
        f.position_.y = floor_ + f.stand_height + drop;
        f.velocity = {};
        f.height_rate = 0.0f;
        for (int32_t i = 0; i < follow_limit; ++i) {
            step(f);
            if (f.leg_stance != 0) return true;
        }
        return false;
    }

    float floor_ = 0.0f;
};

TEST_F(fighter_jump, a_jump_from_the_stance_clears_a_step_and_stays_below_the_fighters_height) {
    fighter& f = hero_at(open_x, open_z);
    const jump_record r = jump(f);
    ASSERT_TRUE(r.left_the_floor);
    EXPECT_TRUE(r.landed);
    EXPECT_GT(r.peak - f.stand_height, level::step_rise) << "high enough for a step";
    EXPECT_LT(r.peak - f.stand_height, f.full_height) << "far below the courtyard's walls";
}

TEST_F(fighter_jump, a_jump_out_of_a_crouch_goes_no_higher_than_one_from_the_stance) {
    fighter& plain = hero_at(open_x, open_z);
    const jump_record plain_jump = jump(plain);
    for (const int32_t crouch_steps : {2, 5, 12}) {
        fighter& f = hero_at(open_x, open_z);
        for (int32_t i = 0; i < crouch_steps; ++i) {
            f.crouch();
            step(f);
        }
        const jump_record r = jump(f);
        EXPECT_TRUE(r.left_the_floor) << crouch_steps;
        EXPECT_TRUE(no_higher_than(plain_jump, r)) << "after " << crouch_steps << " steps of crouching";
    }
}

// The brain asks for a leap with its jump: taken in the step the legs start
// to lift the body, it leaves at the faster of the two speeds, not at their
// sum.
TEST_F(fighter_jump, a_leap_asked_while_the_legs_jump_goes_no_higher_than_the_jump) {
    fighter& plain = hero_at(open_x, open_z);
    const jump_record plain_jump = jump(plain);
    fighter& f = hero_at(open_x, open_z);
    bool leapt = false;
    float fastest = 0.0f, peak = 0.0f;
    f.ai_leap_request = 1;
    for (int32_t i = 0; i < follow_limit; ++i) {
        if (f.airborne == 0 && f.leg_stance != 0) f.jump_crouch_or_stand();
        step(f);
        leapt = leapt || f.airborne != 0;
        fastest = std::max(fastest, f.velocity.y);
        peak = std::max(peak, f.position_.y - floor_);
    }
    ASSERT_TRUE(leapt);
    const float leap_speed = std::sqrt(2.0f * g_gravity * f.thigh_length);
    EXPECT_LE(fastest, std::max(plain_jump.takeoff_speed, leap_speed) + 0.01f);
    EXPECT_LE(peak, plain_jump.peak + plain_jump.takeoff_speed / g_rate_per_second);
}

struct rebound_case {
    const char* where;
    float x, z;
    // How far over its standing height the body falls from.
    float drop;
};

const rebound_case rebound_cases[] = {
    {"on the flagstones", open_x, open_z, 60.0f},
    {"on the flagstones from high", open_x, open_z, 200.0f},
    {"in the pool", pool_x, pool_z, 60.0f},
    {"in the pool from the rim's height", pool_x, pool_z, -level::pool_bottom + 40.0f},
};

// A jump asked in any step of a landing's rebound takes off with the jump's
// own speed, not with what the landing wound into the legs.
TEST_F(fighter_jump, a_jump_asked_while_a_landing_rebounds_goes_no_higher_than_a_plain_jump) {
    for (const rebound_case& c : rebound_cases) {
        fighter& plain = hero_at(c.x, c.z);
        const jump_record plain_jump = jump(plain);
        for (int32_t wait = 0; wait < 6; ++wait) {
            fighter& f = hero_at(c.x, c.z);
            ASSERT_TRUE(fall(f, c.drop)) << c.where;
            for (int32_t i = 0; i < wait && f.leg_stance != 0; ++i) step(f);
            const jump_record r = jump(f);
            EXPECT_TRUE(r.left_the_floor) << c.where << ", the jump asked " << wait << " steps after the landing";
            EXPECT_TRUE(no_higher_than(plain_jump, r))
                << c.where << ", the jump asked " << wait << " steps after the landing";
        }
    }
}

TEST_F(fighter_jump, a_landing_with_no_jump_asked_keeps_the_feet_on_the_floor) {
    for (const rebound_case& c : rebound_cases) {
        fighter& f = hero_at(c.x, c.z);
        ASSERT_TRUE(fall(f, c.drop)) << c.where;
        float highest = 0.0f;
        for (int32_t i = 0; i < 40; ++i) {
            step(f);
            EXPECT_EQ(f.leg_stance, 1) << c.where << ", " << i << " steps after the landing";
            highest = std::max(highest, f.body_height);
        }
        EXPECT_LE(highest, f.jump_height) << c.where;
    }
}

// A body that bounces turns on from the orientation it has, so neither its
// limbs nor the point it is drawn at jump in the step of a bounce.

// Steps a flight is followed for at most.
constexpr int32_t flight_follow_limit = 200;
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

class fighter_bounce : public fighter_jump {
protected:
    // Follows a flight until the body lands (or the limit).
    flight_record follow(fighter& f) {
        flight_record r;
        vec3 up{}, was{};
        f.orientation_.transform(0.0f, 1.0f, 0.0f, up);
        f.get_view_position(was);
        for (int32_t i = 0; i < flight_follow_limit && f.airborne != 0; ++i) {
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
