#pragma once
// Small vector helpers the camera intelligences share.
#include <cmath>

#include "base/math/vec3.h"

namespace camera_geometry {

inline constexpr float frames_per_second = 18.0f;

// v, shortened to at most the given length.
inline vec3 capped(const vec3& v, float max_length) {
    const float length = vec3::length(v);
    if (length > max_length && length > 0.0f) return v * (max_length / length);
    return v;
}

// v at the given length; a zero vector stays zero.
inline vec3 at_length(const vec3& v, float length) {
    const float l = vec3::length(v);
    return l > 0.0f ? v * (length / l) : v;
}

// a / b, 0 for b = 0: tuning values of 0 divide nothing.
inline float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

inline float horizontal_length_squared(const vec3& v) { return v.x * v.x + v.z * v.z; }

inline vec3 normalised(vec3 v) { return v.normalize(); }

inline bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace camera_geometry
