/*
 * Does component-wise arithmetic, products and conversions in double. Methods with an out
 * parameter build the whole result before storing it, so out may be one of the operands, and they
 * return out for chaining.
 */
#include "base/math/dvec3.h"

#include <cmath>
#include <ostream>

#include "base/math/vec3.h"

dvec3& dvec3::subtract(dvec3& out, const dvec3& b) const {
    out = {x - b.x, y - b.y, z - b.z};
    return out;
}

dvec3& dvec3::add(dvec3& out, const dvec3& b) const {
    out = {x + b.x, y + b.y, z + b.z};
    return out;
}

dvec3& dvec3::scale(dvec3& out, double s) const {
    out = {x * s, y * s, z * s};
    return out;
}

dvec3& dvec3::divide(dvec3& out, double s) const {
    out = {x / s, y / s, z / s};
    return out;
}

dvec3& dvec3::add_in_place(const dvec3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
}

dvec3& dvec3::normalize() {
    // Taken once before any component changes, since dividing x first would alter the length used
    // for y and z.
    const double len = length(*this);
    x /= len;
    y /= len;
    z /= len;
    return *this;
}

double dvec3::dot(const dvec3& a, const dvec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double dvec3::dot_xyz(double ox, double oy, double oz) const { return x * ox + y * oy + z * oz; }

double dvec3::length(const dvec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

dvec3& dvec3::cross(dvec3& out, const dvec3& a, const dvec3& b) {
    const double cx = a.y * b.z - a.z * b.y;
    const double cy = a.z * b.x - a.x * b.z;
    const double cz = a.x * b.y - a.y * b.x;
    out = {cx, cy, cz};
    return out;
}

std::ostream& dvec3::print(std::ostream& stream, const dvec3& v) {
    return stream << '(' << v.x << ',' << v.y << ',' << v.z << ')';
}

vec3& dvec3::to_vec3(vec3& out, const dvec3& v) {
    // Narrowing to float rounds, so a trip through vec3 and back can change the value; from_vec3
    // loses nothing.
    return out.set(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

dvec3& dvec3::from_vec3(dvec3& out, const vec3& v) {
    out = {v.x, v.y, v.z};
    return out;
}
