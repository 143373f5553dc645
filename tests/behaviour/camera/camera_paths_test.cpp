// The fighting camera follows the hero along random walks through the
// sample level (placed step by step, without physics), past an orc standing
// in the courtyard: after every step the eye is in the open courtyard, the
// gate or the hall, never inside a wall, and the camera's room is the one it
// stands in.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "actors/fighter.h"
#include "behaviour/camera/camera.h"
#include "tests/support/camera_fixture.h"
#include "tools/writers/ter_writer.h"
#include "world/room.h"

namespace {

namespace level = writers::sample_level;

struct box {
    float x0, z0, x1, z1;
    bool contains(float x, float z, float margin) const {
        return x > x0 - margin && x < x1 + margin && z > z0 - margin && z < z1 + margin;
    }
};

// What the hero walks around (pillars as their squares).
const std::array<box, 6>& obstacles() {
    static const std::array<box, 6> list{{
        {level::pool_low, level::pool_low, level::pool_high, level::pool_high},
        {level::stairs_x0, level::stairs_z0, level::stairs_x1, level::stairs_z0 + 4.0f * level::step_depth},
        {270.0f, 210.0f, 330.0f, 270.0f},
        {-262.0f, 338.0f, -218.0f, 382.0f},
        {218.0f, 338.0f, 262.0f, 382.0f},
        {level::lift_x0, level::lift_z0, level::lift_x1, level::lift_z1},
    }};
    return list;
}

bool in_courtyard(const vec3& p) { return p.z < level::gate_z; }

// Where the eye may be: the open courtyard (no roof), the gate's opening or
// the hall under its ceiling.
bool in_the_world(const vec3& p) {
    const float c = level::court_half;
    const bool over_pool = p.x > level::pool_low && p.x < level::pool_high && p.z > level::pool_low &&
                           p.z < level::pool_high;
    if (std::fabs(p.x) < c && std::fabs(p.z) < c) return p.y > (over_pool ? level::pool_bottom : 0.0f);
    if (std::fabs(p.x) < level::gate_half_width && p.z >= c && p.z <= level::hall_near_z + 20.0f)
        return p.y > 0.0f && p.y < level::gate_height;
    return std::fabs(p.x) < level::hall_half_width && p.z > level::hall_near_z + 20.0f && p.z < level::hall_far_z &&
           p.y > 0.0f && p.y < level::hall_height;
}

class walker {
public:
    explicit walker(uint32_t seed) : rng_(seed) {}
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng_() >> 8) / 16777216.0f; }
    // A free point of the courtyard or the hall.
    vec3 point(bool courtyard) {
        for (;;) {
            const vec3 p = courtyard ? vec3{uniform(-520.0f, 520.0f), 97.0f, uniform(-520.0f, 520.0f)}
                                     : vec3{uniform(-260.0f, 260.0f), 97.0f, uniform(720.0f, 880.0f)};
            if (free(p, p)) return p;
        }
    }
    static bool free(const vec3& a, const vec3& b) {
        const float length = vec3::length(b - a);
        const int n = static_cast<int>(length / 10.0f) + 1;
        for (int i = 0; i <= n; ++i) {
            const vec3 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(n));
            for (const box& o : obstacles())
                if (o.contains(p.x, p.z, 40.0f)) return false;
        }
        return true;
    }
    bool coin() { return (rng_() & 1u) != 0; }

private:
    std::mt19937 rng_;
};

class camera_paths : public test_support::camera_level_test {};

TEST_F(camera_paths, fifty_random_walks_never_leave_the_eye_in_a_wall_or_outside_every_room) {
    fighter& hero = load("the_hero", 3);
    fighter& orc = load("orc", 3);
    test_support::place_subject(orc, {-200.0f, 101.0f, 200.0f}, 0.0f, {}, arena());
    walker walk(20240611u);
    constexpr float pace = 6.0f;  // a walk, in units per step
    int32_t steps = 0;
    for (int path = 0; path < 50; ++path) {
        // The legs of the walk; a change of room goes through the gate.
        std::vector<vec3> legs;
        bool courtyard = walk.coin();
        legs.push_back(walk.point(courtyard));
        const int count = 3 + static_cast<int>(walk.uniform(0.0f, 4.0f));
        while (static_cast<int>(legs.size()) < count) {
            const bool next_courtyard = walk.coin();
            const vec3 target = walk.point(next_courtyard);
            if (next_courtyard != courtyard) {
                const vec3 near_gate{0.0f, 97.0f, courtyard ? level::court_half - 60.0f : level::hall_near_z + 60.0f};
                const vec3 far_gate{0.0f, 97.0f, courtyard ? level::hall_near_z + 60.0f : level::court_half - 60.0f};
                if (!walker::free(legs.back(), near_gate) || !walker::free(far_gate, target)) continue;
                legs.push_back(near_gate);
                legs.push_back(far_gate);
            } else if (!walker::free(legs.back(), target)) {
                continue;
            }
            legs.push_back(target);
            courtyard = next_courtyard;
        }

        test_support::place_subject(hero, legs[0], 0.0f, {}, in_courtyard(legs[0]) ? arena() : hall());
        camera_object.start_play(reference());
        for (size_t leg = 1; leg < legs.size(); ++leg) {
            vec3 at = hero.position_;
            const vec3 to = legs[leg];
            while (vec3::length(to - at) > 0.5f) {
                const vec3 d = to - at;
                const float length = vec3::length(d);
                const vec3 move = d * (std::min(pace, length) / length);
                at = at + move;
                const float heading = std::atan2(d.x, d.z) * 128.0f / 3.14159265f;
                test_support::place_subject(hero, at, heading < 0.0f ? heading + 256.0f : heading,
                                            move * 18.0f, hero.room() != nullptr ? hero.room() : arena());
                camera_object.step(reference());
                ++steps;
                const vec3& eye = camera_object.position;
                std::ostringstream where;
                where << "path " << path << " leg " << leg << " hero " << at << " eye " << eye;
                ASSERT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) << where.str();
                ASSERT_TRUE(in_the_world(eye)) << where.str();
                ASSERT_EQ(camera_object.current_room, in_courtyard(eye) ? arena() : hall()) << where.str();
            }
        }
    }
    EXPECT_GT(steps, 5000);
}

}  // namespace
