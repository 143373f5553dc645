#pragma once
// Small helpers the fighter's locomotion files share.
#include <cmath>

#include "actors/limb.h"
#include "base/math/vec3.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/floor.h"

namespace locomotion {

inline bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Attribute files may give 0 (or garbage) for a value used as a divisor;
// such a value would turn every speed into NaN, so a tiny positive floor
// stands in for it.
inline float divisor(float v) { return std::isfinite(v) && std::fabs(v) > 1e-6f ? v : 1e-6f; }

// The fixture that owns a polygon; null for none or another kind of body.
inline fixture* fixture_of(const polygon* p) { return p != nullptr ? dynamic_cast<fixture*>(p->body) : nullptr; }

// The mass-weighted centre of a limb tree; the fallback for a tree without
// mass (or none).
inline vec3 tree_centre(const limb* tree, const vec3& fallback) {
    vec3 c = fallback;
    float mass = 0.0f;
    if (tree != nullptr) tree->center_of_mass(c, mass);
    return mass > 0.0f && finite(c) ? c : fallback;
}

// The centre of mass a flight starts from. A tree whose limbs were never
// placed about the body (a take-off before the first step) has no centre
// that belongs to it: the body's own position stands in, else the flight
// would carry the body off by the tree's distance. With `moved`, the move
// of a teleport in this step that the limbs have not followed yet, the
// answer is the tree's centre moved by it, or the position (which has made
// the move already).
inline vec3 flight_centre(const limb* tree, const vec3& position, float reach, const vec3& moved = {}) {
    const vec3 c = tree_centre(tree, position - moved) + moved;
    return vec3::length(c - position) <= reach ? c : position;
}

// Water surfaces (river polygons) are found by the water query of their
// own; among a fighter's floor and wall candidates they would let it stand
// on the water and never wade or swim. Drops them in place, keeping the
// order of the rest; returns the new count.
inline int32_t drop_water_surfaces(polygon** list, int32_t count) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (list[i] != nullptr && (list[i]->flags & floor_flags::river) == 0) list[kept++] = list[i];
    return kept;
}

}  // namespace locomotion
