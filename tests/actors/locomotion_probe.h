#pragma once
// What the locomotion tests ask of a level after a fighter's step: the solid
// floor under a point, and whether the step kept the fighter in the level
// (finite, over a floor, through no wall).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "actors/fighter.h"
#include "actors/fighter_locomotion.h"
#include "base/math/intersection.h"
#include "render/polygon.h"
#include "world/floor.h"

namespace locomotion_probe {

// The height of the highest floor below the point, water surfaces left out.
inline float solid_floor(environment_reference& env, const vec3& at) {
    std::array<polygon*, fighter::floor_candidate_capacity> list{};
    int32_t n = env.collect_polygons(list.data(), fighter::floor_candidate_capacity, at.x, at.y + 1.0f, at.z, 0.0f,
                                     nullptr, 0x800, 0);
    n = locomotion::drop_water_surfaces(list.data(), n);
    env.set_floor_hint(list.data(), n);
    return env.floor_height(at.x, at.y, at.z, 0, nullptr);
}

// Where the fighter's body is: its view point (the position while its legs
// carry it; the position plus the view offset while it flies or lies).
inline vec3 body_point(const fighter& f) {
    vec3 v{};
    return f.get_view_position(v);
}

// The step from `before` (the body point at the step's start) to the
// fighter's body point ended finite, over a floor and not below it, and
// crossed none of the fighter's wall candidates. Stepping up over a rim
// passes the top edge of the face below it: a crossing within a unit of a
// face's top is no passage through it.
inline testing::AssertionResult step_stays_in_the_level(environment_reference& env, const fighter& f,
                                                        const vec3& before) {
    const vec3 after = body_point(f);
    if (!std::isfinite(after.x) || !std::isfinite(after.y) || !std::isfinite(after.z))
        return testing::AssertionFailure() << "not finite";
    const float floor = solid_floor(env, after);
    if (floor == no_floor) return testing::AssertionFailure() << "out of the world at " << after;
    if (after.y < floor) return testing::AssertionFailure() << "below the floor " << floor << " at " << after;
    for (int32_t i = 0; i < f.floor_candidate_count; ++i) {
        const polygon* p = f.floor_candidates[static_cast<size_t>(i)];
        if (p == nullptr || polygon_is_walkable(*p) != 0) continue;
        float top = -1e9f;
        for (int32_t v = 0; v < p->vertex_count; ++v) top = std::max(top, p->vertices[static_cast<size_t>(v)]->world.y);
        if (std::min(before.y, after.y) > top - 1.0f) continue;
        const polygon_view wall(*p);
        if (segment_crosses_polygon(before, after, wall.shape()))
            return testing::AssertionFailure() << "through a wall from " << before << " to " << after;
    }
    return testing::AssertionSuccess();
}

}  // namespace locomotion_probe
