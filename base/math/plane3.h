#pragma once
// A plane through a point, with a normal of any length.
#include "base/math/vec3.h"

struct plane3 {
    vec3 point{};
    vec3 normal{};

    plane3() = default;
    plane3(const vec3& p, const vec3& n);

    // Normal (b - a) x (c - a), not normalised.
    static plane3 from_points(const vec3& a, const vec3& b, const vec3& c);

    // Cuts the segment a-b at the plane: when it crosses, b moves to the
    // crossing and the result is 1. A b on the plane gives 0 and stays put.
    int cut_segment(const vec3& a, vec3& b) const;
};
