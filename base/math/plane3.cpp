/*
 * Builds planes and shortens segments at them, using signed distances to tell on which side each
 * end lies.
 */
#include "base/math/plane3.h"

#include <cmath>

plane3::plane3(const vec3& p, const vec3& n) : point(p), normal(n) {}

plane3 plane3::from_points(const vec3& a, const vec3& b, const vec3& c) {
    vec3 ab{};
    vec3 ac{};
    vec3 n{};
    vec3::subtract(ab, b, a);
    vec3::subtract(ac, c, a);
    vec3::cross(n, ab, ac);
    return plane3(a, n);
}

int plane3::cut_segment(const vec3& a, vec3& b) const {
    vec3 rel{};
    const float db = vec3::dot(vec3::subtract(rel, b, point), normal);
    if (db == 0.0f) return 0;
    const float da = vec3::dot(vec3::subtract(rel, a, point), normal);
    if ((da < 0.0f && db < 0.0f) || (da > 0.0f && db > 0.0f)) return 0;
    if (da == 0.0f) {
        b = a;
        return 1;
    }
    const float ada = std::fabs(da);
    const float sum = ada + std::fabs(db);
    // Both distances carry the normal's length, which cancels in the ratio: da = 1 and db = -3 put
    // b a quarter of the way from a.
    b.set(a.x + (b.x - a.x) * ada / sum, a.y + (b.y - a.y) * ada / sum, a.z + (b.z - a.z) * ada / sum);
    return 1;
}
