#pragma once
// Integer and fixed-point vectors of the polygon pipeline.
#include <cstdint>
#include <iosfwd>

// Screen x and y in sixteenths of a pixel (28.4), z a float depth.
struct fixed_point3 {
    int32_t x = 0;
    int32_t y = 0;
    float z = 0.0f;

    fixed_point3& subtract(fixed_point3& out, const fixed_point3& b) const;
    // x / 16 and y / 16 as floats, then z.
    static std::ostream& print(std::ostream& stream, const fixed_point3& p);
};

// Pixel coordinates. After from_fixed, z holds the bits of the fixed point's
// float depth (print_mixed shows it as a float).
struct ivec3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    ivec3& subtract(ivec3& out, const ivec3& b) const;
    // Arithmetic shifts: -1 sixteenth is pixel -1, not 0.
    ivec3& from_fixed(ivec3& out, const fixed_point3& p);
    static std::ostream& print(std::ostream& stream, const ivec3& v);
    static std::ostream& print_mixed(std::ostream& stream, const ivec3& v);
};
