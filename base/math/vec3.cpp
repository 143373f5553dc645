/*
 * Holds the vector operations that are not inlined, and converts between a point and its heading,
 * elevation and radius. The two polar3 conversions are inverses up to rounding; lengths and
 * trigonometry run in double and are rounded to float when stored.
 */
#include "base/math/vec3.h"

#include <cmath>
#include <ostream>

#include "base/math/screen_vector.h"

namespace {
const double pi = std::acos(-1.0);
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
    // Multiplying by 0.0625 divides by 16: a stored 40 becomes 2.5.
    return set(static_cast<float>(p.x) * 0.0625f, static_cast<float>(p.y) * 0.0625f, p.z * 0.0625f);
}

std::ostream& vec3::print(std::ostream& stream, const vec3& v) {
    return stream << '(' << v.x << ',' << v.y << ',' << v.z << ')';
}

std::ostream& operator<<(std::ostream& stream, const vec3& v) { return vec3::print(stream, v); }

polar3& polar3::angles_from_vector(float x, float y, float z) {
    // In double: in float the horizontal length rounds to |x| near the x axis
    // and the heading there is lost. The C library's results are rounded to
    // float at once, so that they agree whatever code it picked for this
    // processor.
    const double dx = x;
    const double dy = y;
    const double dz = z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    radius = static_cast<float>(r);
    if (r == 0.0) {
        heading = 0.0f;
        elevation = 0.0f;
        return *this;
    }
    const double h = std::sqrt(dx * dx + dz * dz);
    // Straight up or down there is no heading to measure, so 0 is used; the elevation still comes
    // out as plus or minus pi / 2.
    if (h <= 0.0) {
        heading = 0.0f;
    } else if (dz >= 0.0) {
        heading = static_cast<float>(std::acos(dx / h));
    } else {
        // acos covers only half a turn, so for negative z the opposite direction is measured and
        // pi added: (-1, 0, -1) gives pi / 4, then 5 pi / 4.
        heading = static_cast<float>(pi + static_cast<float>(std::acos(-dx / h)));
    }
    elevation = static_cast<float>(std::asin(dy / r));
    return *this;
}

vec3& polar3::vector_from_angles(vec3& out) const {
    const float ch = static_cast<float>(std::cos(static_cast<double>(heading)));
    const float sh = static_cast<float>(std::sin(static_cast<double>(heading)));
    const float ce = static_cast<float>(std::cos(static_cast<double>(elevation)));
    const float se = static_cast<float>(std::sin(static_cast<double>(elevation)));
    return out.set(radius * ch * ce, radius * se, radius * sh * ce);
}
