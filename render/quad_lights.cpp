/*
 * Fits a quad's four vertex lights to one plane, so that a single light gradient can serve the
 * whole quad. The polygon method pairs world positions with lights, hands the four samples to
 * planarise_quad_values and brings the result back into 0 to 1. The fit treats the four lights as
 * one 4-vector: it builds the direction that planar lights have no part in, then projects the
 * lights off it with the matrix operations.
 */
#include "render/quad_lights.h"

#include <algorithm>
#include <cmath>

#include "render/polygon.h"

float vec4::dot(const vec4& a, const vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float vec4::length(const vec4& v) { return std::sqrt(dot(v, v)); }

vec4& vec4::divide(float s) {
    x /= s;
    y /= s;
    z /= s;
    w /= s;
    return *this;
}

vec4 vec4::subtract(const vec4& a, const vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

vec4 vec4::scale(float s, const vec4& v) { return {s * v.x, s * v.y, s * v.z, s * v.w}; }

mat4 mat4::identity() {
    mat4 m;
    m.rows[0] = {1, 0, 0, 0};
    m.rows[1] = {0, 1, 0, 0};
    m.rows[2] = {0, 0, 1, 0};
    m.rows[3] = {0, 0, 0, 1};
    return m;
}

void mat4::set_row(int i, const vec4& v) {
    if (i >= 0 && i < 4) rows[static_cast<size_t>(i)] = v;
}

vec4 mat4::get_row(int i) const { return i >= 0 && i < 4 ? rows[static_cast<size_t>(i)] : vec4{}; }

namespace {
float& element(vec4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
float element(const vec4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
}  // namespace

void mat4::set_column(int i, const vec4& v) {
    if (i < 0 || i >= 4) return;
    for (int r = 0; r < 4; ++r) element(rows[static_cast<size_t>(r)], i) = element(v, r);
}

vec4 mat4::get_column(int i) const {
    if (i < 0 || i >= 4) return {};
    return {element(rows[0], i), element(rows[1], i), element(rows[2], i), element(rows[3], i)};
}

mat4 mat4::transpose() const {
    mat4 t;
    for (int i = 0; i < 4; ++i) t.set_row(i, get_column(i));
    return t;
}

mat4 mat4::multiply(const mat4& a, const mat4& b) {
    mat4 out;
    for (int i = 0; i < 4; ++i) {
        const vec4 column = a.get_column(i);
        out.set_column(i, {vec4::dot(column, b.get_row(0)), vec4::dot(column, b.get_row(1)),
                           vec4::dot(column, b.get_row(2)), vec4::dot(column, b.get_row(3))});
    }
    return out;
}

vec4 mat4::transform(const mat4& m, const vec4& v) {
    return {vec4::dot(m.get_column(0), v), vec4::dot(m.get_column(1), v), vec4::dot(m.get_column(2), v),
            vec4::dot(m.get_column(3), v)};
}

// Each vector loses its parts along the finished ones before it is scaled to length 1, so a keeps
// its direction and the order matters. The four must be linearly independent, since a zero
// remainder would be divided by its zero length.
void gram_schmidt4(vec4& a, vec4& b, vec4& c, vec4& d) {
    a.divide(vec4::length(a));
    b = vec4::subtract(b, vec4::scale(vec4::dot(b, a), a));
    b.divide(vec4::length(b));
    c = vec4::subtract(vec4::subtract(c, vec4::scale(vec4::dot(c, a), a)), vec4::scale(vec4::dot(c, b), b));
    c.divide(vec4::length(c));
    d = vec4::subtract(vec4::subtract(vec4::subtract(d, vec4::scale(vec4::dot(d, a), a)),
                                      vec4::scale(vec4::dot(d, b), b)),
                       vec4::scale(vec4::dot(d, c), c));
    d.divide(vec4::length(d));
}

namespace {
vec3 position_of(const vec4& p) { return {p.x, p.y, p.z}; }
float cross_length(const vec3& a, const vec3& b) {
    vec3 c{};
    vec3::cross(c, a, b);
    return vec3::length(c);
}
}  // namespace

void planarise_quad_values(vec4& p0, vec4& p1, vec4& p2, vec4& p3) {
    const vec3 a = position_of(p0);
    const vec3 b = position_of(p1);
    const vec3 c = position_of(p2);
    const vec3 d = position_of(p3);
    const float area = cross_length(a - b, c - b);
    // Written so that a NaN area returns too and neither division below meets a zero.
    if (!(area > 0.0f)) return;
    const float s = cross_length(a - b, d - b) / area;
    const float t = cross_length(c - b, d - b) / cross_length(c - b, a - b);
    // In a convex quad d = t a + (1 - t - s) b + s c, and planar lights obey the same weights, so
    // their dot product with r0 is 0. A unit square has s = t = 1 and r0 = (-1, 1, -1, 1).
    vec4 r0{-t, -(1.0f - t - s), -s, 1.0f};
    vec4 r1{r0.x + 1.0f, r0.y, r0.z, r0.w};
    vec4 r2{r0.x, r0.y + 1.0f, r0.z, r0.w};
    vec4 r3{r0.x, r0.y, r0.z + 1.0f, r0.w};
    gram_schmidt4(r0, r1, r2, r3);
    mat4 m;
    m.set_row(0, r0);
    m.set_row(1, r1);
    m.set_row(2, r2);
    m.set_row(3, r3);
    // As multiply reverses its factors, p is m transposed x drop x m, which removes the part along
    // r0 and keeps the rest. On the unit square, lights 1, 0, 0, 0 become 0.75, 0.25, -0.25, 0.25.
    mat4 drop = mat4::identity();
    drop.set_row(0, {});
    const mat4 p = mat4::multiply(mat4::multiply(m, drop), m.transpose());
    const vec4 w = mat4::transform(p, {p0.w, p1.w, p2.w, p3.w});
    p0.w = w.x;
    p1.w = w.y;
    p2.w = w.z;
    p3.w = w.w;
}

void polygon::planarise_quad_lights() {
    if (vertex_count != 4) return;
    std::array<vec4, 4> samples{};
    for (size_t i = 0; i < 4; ++i) {
        const vec3& w = vertices[i]->world;
        samples[i] = {w.x, w.y, w.z, lights[i]};
    }
    planarise_quad_values(samples[0], samples[1], samples[2], samples[3]);
    float low = samples[0].w;
    for (const vec4& v : samples) low = std::min(low, v.w);
    // One shift or factor for all four keeps them planar; clamping each alone would not. The -0.25
    // above lifts the set to 1, 0.5, 0, 0.5, and the highest is measured after that lift.
    if (low < 0.0f)
        for (vec4& v : samples) v.w -= low;
    float high = samples[0].w;
    for (const vec4& v : samples) high = std::max(high, v.w);
    if (high > 1.0f) {
        const float f = 1.0f / high;
        for (vec4& v : samples) v.w *= f;
    }
    for (size_t i = 0; i < 4; ++i) lights[i] = samples[i].w;
    // The closing entry must follow entry 0.
    lights[4] = lights[0];
}
