#pragma once
// Planar light values for quads: a quad is filled as one polygon, so its four
// vertex lights are replaced by the nearest set that one linear function over
// the quad can give (least squares), with the 4 x 4 operations that serve it.
#include <array>

struct vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static float dot(const vec4& a, const vec4& b);
    static float length(const vec4& v);
    vec4& divide(float s);
    static vec4 subtract(const vec4& a, const vec4& b);
    static vec4 scale(float s, const vec4& v);
};

// Four rows, row-major.
struct mat4 {
    std::array<vec4, 4> rows{};

    static mat4 identity();
    void set_row(int i, const vec4& v);
    vec4 get_row(int i) const;
    void set_column(int i, const vec4& v);
    // Outside 0..3 both give the zero vector.
    vec4 get_column(int i) const;
    mat4 transpose() const;
    // Column i of the result is (a's column i . b's row j) for j = 0..3: b x a.
    static mat4 multiply(const mat4& a, const mat4& b);
    // (m's column i . v) for i = 0..3.
    static vec4 transform(const mat4& m, const vec4& v);
};

// Orthonormalises the four in place, in order.
void gram_schmidt4(vec4& a, vec4& b, vec4& c, vec4& d);

// Samples: a vertex's position in x, y, z and its value in w. Replaces the
// four w with the nearest values one plane over the quad can take; a quad
// whose first three corners have no area keeps its values.
void planarise_quad_values(vec4& p0, vec4& p1, vec4& p2, vec4& p3);
