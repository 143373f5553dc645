#include "base/math/vec3.h"

#include <cmath>
#include <ostream>

#include "base/math/screen_vector.h"

namespace {
const double pi = std::acos(-1.0);
}

vec3& vec3::set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

vec3& vec3::zero() { return set(0.0f, 0.0f, 0.0f); }

vec3& vec3::subtract(vec3& out, const vec3& a, const vec3& b) {
    return out.set(a.x - b.x, a.y - b.y, a.z - b.z);
}

vec3& vec3::scale(vec3& out, const vec3& v, float s) { return out.set(v.x * s, v.y * s, v.z * s); }

vec3& vec3::scale_pre(vec3& out, float s, const vec3& v) { return out.set(s * v.x, s * v.y, s * v.z); }

vec3& vec3::scale_int(vec3& out, const vec3& v, int n) {
    const float s = static_cast<float>(n);
    return out.set(v.x * s, v.y * s, v.z * s);
}

vec3& vec3::scale_int_pre(vec3& out, int n, const vec3& v) {
    const float s = static_cast<float>(n);
    return out.set(s * v.x, s * v.y, s * v.z);
}

vec3& vec3::divide(vec3& out, int n) const {
    const float d = static_cast<float>(n);
    return out.set(x / d, y / d, z / d);
}

float vec3::dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float vec3::dot_xyz(float ox, float oy, float oz) const { return x * ox + y * oy + z * oz; }

vec3& vec3::cross(vec3& out, const vec3& a, const vec3& b) {
    // Computed into temporaries first: out may be a or b.
    const float cx = a.y * b.z - a.z * b.y;
    const float cy = a.z * b.x - a.x * b.z;
    const float cz = a.x * b.y - a.y * b.x;
    return out.set(cx, cy, cz);
}

float vec3::length(const vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float vec3::length2(const vec3& v) { return length(v); }

float vec3::length_squared(const vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

float vec3::length_xz(const vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

vec3& vec3::normalize() {
    const float len = length(*this);
    if (len > 0.0f) {
        x /= len;
        y /= len;
        z /= len;
    }
    return *this;
}

vec3& vec3::normalize_safe() {
    const double dx = x;
    const double dy = y;
    const double dz = z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len > 0.0) {
        x = static_cast<float>(dx / len);
        y = static_cast<float>(dy / len);
        z = static_cast<float>(dz / len);
    }
    return *this;
}

vec3& vec3::flip_x_scale(float s) { return set(-x * s, y * s, z * s); }

vec3& vec3::from_fixed(const fixed_point3& p) {
    return set(static_cast<float>(p.x) * 0.0625f, static_cast<float>(p.y) * 0.0625f, p.z * 0.0625f);
}

std::ostream& vec3::print(std::ostream& stream, const vec3& v) {
    return stream << '(' << v.x << ',' << v.y << ',' << v.z << ')';
}

std::ostream& operator<<(std::ostream& stream, const vec3& v) { return vec3::print(stream, v); }

polar3& polar3::angles_from_vector(float x, float y, float z) {
    radius = std::sqrt(x * x + y * y + z * z);
    if (radius == 0.0f) {
        heading = 0.0f;
        elevation = 0.0f;
        return *this;
    }
    const float h = std::sqrt(x * x + z * z);
    if (h <= 0.0f) {
        heading = 0.0f;
    } else if (z >= 0.0f) {
        heading = static_cast<float>(std::acos(static_cast<double>(x / h)));
    } else {
        heading = static_cast<float>(pi + std::acos(static_cast<double>(-x / h)));
    }
    elevation = static_cast<float>(std::asin(static_cast<double>(y / radius)));
    return *this;
}

vec3& polar3::vector_from_angles(vec3& out) const {
    const float ch = static_cast<float>(std::cos(static_cast<double>(heading)));
    const float sh = static_cast<float>(std::sin(static_cast<double>(heading)));
    const float ce = static_cast<float>(std::cos(static_cast<double>(elevation)));
    const float se = static_cast<float>(std::sin(static_cast<double>(elevation)));
    return out.set(radius * ch * ce, radius * se, radius * sh * ce);
}
