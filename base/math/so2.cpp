/*
 * Builds 2x2 rotations from an angle and combines them; so3 fills its trigonometry table with
 * these, reading the cosine from m00 and the sine from m10.
 */
#include "base/math/so2.h"

#include <cmath>
#include <iostream>

so2::so2(double angle) {
    const float c = static_cast<float>(std::cos(angle));
    const float s = static_cast<float>(std::sin(angle));
    set_elements(c, -s, s, c);
}

void so2::set_elements(float a, float b, float c, float d) {
    m00 = a;
    m01 = b;
    m10 = c;
    m11 = d;
}

void so2::set_elements(double a, double b, double c, double d) {
    set_elements(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d));
}

so2& so2::multiply_in_place(const so2& other) {
    so2 r{};
    multiply(r, other);
    *this = r;
    return *this;
}

so2& so2::multiply(so2& out, const so2& other) const {
    // The four products are finished before out is written, so out may be this matrix or other.
    const float a = m00 * other.m00 + m01 * other.m10;
    const float b = m00 * other.m01 + m01 * other.m11;
    const float c = m10 * other.m00 + m11 * other.m10;
    const float d = m10 * other.m01 + m11 * other.m11;
    out.set_elements(a, b, c, d);
    return out;
}

so2& so2::inverse(so2& out) const {
    // The copy lets out be this object: m00 is overwritten first but is still needed for m11.
    const so2 t = *this;
    out.set_elements(t.m11, -t.m01, -t.m10, t.m00);
    return out;
}

void so2::print() const {
    std::cout << "[ " << m00 << "    " << m01 << " ]" << std::endl;
    std::cout << "[ " << m10 << "    " << m11 << " ]" << std::endl;
}
