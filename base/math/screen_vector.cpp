/*
 * Subtracts and prints screen vectors and turns 28.4 fixed-point positions into whole pixels.
 */
#include "base/math/screen_vector.h"

#include <bit>
#include <ostream>

fixed_point3& fixed_point3::subtract(fixed_point3& out, const fixed_point3& b) const {
    // The temporary is complete before the assignment, so out may be this vector or b.
    out = {x - b.x, y - b.y, z - b.z};
    return out;
}

std::ostream& fixed_point3::print(std::ostream& stream, const fixed_point3& p) {
    return stream << '(' << static_cast<float>(p.x) / 16.0f << ',' << static_cast<float>(p.y) / 16.0f << ','
                  << p.z << ')';
}

ivec3& ivec3::subtract(ivec3& out, const ivec3& b) const {
    out = {x - b.x, y - b.y, z - b.z};
    return out;
}

ivec3& ivec3::from_fixed(ivec3& out, const fixed_point3& p) {
    // Both this vector and out receive the result; x = 40, printed as 2.5 in fixed form, becomes
    // pixel 2.
    x = p.x >> 4;
    y = p.y >> 4;
    z = std::bit_cast<int32_t>(p.z);
    out = *this;
    return out;
}

std::ostream& ivec3::print(std::ostream& stream, const ivec3& v) {
    return stream << '(' << v.x << ',' << v.y << ',' << v.z << ')';
}

std::ostream& ivec3::print_mixed(std::ostream& stream, const ivec3& v) {
    return stream << '(' << v.x << ',' << v.y << ',' << std::bit_cast<float>(v.z) << ')';
}
