// The contact tests against slow references over many seeded random cases:
// the distance of two segments by searching along one of them, and the
// distance of a point to a convex polygon by its winding and its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "base/math/intersection.h"

namespace {

struct dv {
    double x = 0, y = 0, z = 0;
};
dv d(const vec3& v) { return {v.x, v.y, v.z}; }
dv operator-(const dv& a, const dv& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
dv operator+(const dv& a, const dv& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
dv operator*(const dv& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(const dv& a, const dv& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dv cross(const dv& a, const dv& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(const dv& a) { return std::sqrt(dot(a, a)); }

double point_segment_distance(const dv& p, const dv& a, const dv& b) {
    const dv e = b - a;
    const double l2 = dot(e, e);
    double u = l2 > 0 ? dot(p - a, e) / l2 : 0;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    return len(p - (a + e * u));
}

// The distance from a point moving along a-b to the segment c-d is convex in
// its parameter: a scan finds the valley, a ternary search its floor.
double segment_distance(const vec3& a, const vec3& b, const vec3& c, const vec3& dd) {
    const dv A = d(a), B = d(b), C = d(c), D = d(dd);
    auto at = [&](double s) { return point_segment_distance(A + (B - A) * s, C, D); };
    constexpr int samples = 64;
    int best = 0;
    for (int i = 1; i <= samples; ++i)
        if (at(static_cast<double>(i) / samples) < at(static_cast<double>(best) / samples)) best = i;
    double lo = std::max(0.0, (best - 1.0) / samples);
    double hi = std::min(1.0, (best + 1.0) / samples);
    for (int i = 0; i < 60; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (at(m1) < at(m2))
            hi = m2;
        else
            lo = m1;
    }
    return at((lo + hi) / 2);
}

class random_source {
public:
    explicit random_source(uint32_t seed) : engine_(seed) {}
    float in(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
    vec3 point(float extent) { return {in(-extent, extent), in(-extent, extent), in(-extent, extent)}; }
    vec3 unit() {
        for (;;) {
            const vec3 v = point(1);
            const float l = vec3::length(v);
            if (l > 0.1f && l <= 1) return v / l;
        }
    }
    int count(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }

private:
    std::mt19937 engine_;
};

// A second segment near the first, often nearly parallel and often crossing:
// the pairs on which clamping the two parameters apart goes wrong.
void make_pair(random_source& r, vec3& a0, vec3& a1, vec3& b0, vec3& b1) {
    a0 = r.point(10);
    a1 = a0 + r.unit() * r.in(0, 15);
    const vec3 near = a0 + (a1 - a0) * r.in(-0.3f, 1.3f) + r.point(3);
    const vec3 dir = r.count(0, 2) == 0 ? (a1 - a0 + r.point(0.3f)) : r.unit() * 10;
    b0 = near - dir * r.in(0, 1);
    b1 = near + dir * r.in(0, 1);
}

TEST(capsule_reference, closest_points_match_the_search_over_random_pairs) {
    random_source r(20240611);
    int contact_mismatches = 0;
    int cases = 0;
    for (int i = 0; i < 20000; ++i) {
        vec3 a0, a1, b0, b1;
        make_pair(r, a0, a1, b0, b1);
        const double reference = segment_distance(a0, a1, b0, b1);
        const capsule a{a0, a1, r.in(0, 2)};
        const capsule b{b0, b1, r.in(0, 2)};
        float distance = -1;
        vec3 v{};
        const bool touches = capsule_closest_points(a, b, distance, v);
        ASSERT_NEAR(distance, reference, 1e-4 * (1 + reference)) << a0 << a1 << " " << b0 << b1;
        EXPECT_NEAR(vec3::length(v), distance, 1e-4 * (1 + distance));
        const double sum = static_cast<double>(a.radius) + b.radius;
        if (std::fabs(reference - sum) > 1e-4 * (1 + sum)) {
            ++cases;
            if (touches != (reference < sum)) ++contact_mismatches;
        }
    }
    EXPECT_EQ(contact_mismatches, 0) << "of " << cases;
}

TEST(capsule_reference, the_crossing_pair_that_clamping_apart_missed) {
    float distance = 0;
    vec3 v{};
    EXPECT_TRUE(capsule_closest_points(capsule{{0, 0, 0}, {10, 0, 0}, 1.25f}, capsule{{5, 2, 0}, {15, 12, 0}, 1.25f},
                                       distance, v));
    EXPECT_FLOAT_EQ(distance, 2.0f);
    EXPECT_EQ(v, (vec3{0, -2, 0}));
}

TEST(capsule_reference, edge_contacts_match_the_search_over_random_pairs) {
    random_source r(777);
    int mismatches = 0;
    int cases = 0;
    for (int i = 0; i < 20000; ++i) {
        vec3 e0, e1, p0, p1;
        make_pair(r, e0, e1, p0, p1);
        const capsule c{p0, p1, r.in(0, 3)};
        const double reference = segment_distance(e0, e1, p0, p1);
        vec3 at{};
        const bool touches = edge_capsule_contact(e0, e1, c, at);
        // The point lies on the edge, and no point of the edge is nearer.
        EXPECT_NEAR(point_segment_distance(d(at), d(e0), d(e1)), 0.0, 1e-4 * (1 + len(d(e1) - d(e0))));
        EXPECT_NEAR(segment_distance(at, at, p0, p1), reference, 1e-3 * (1 + reference)) << e0 << e1 << p0 << p1;
        if (std::fabs(reference - c.radius) > 1e-4 * (1 + c.radius)) {
            ++cases;
            if (touches != (reference <= c.radius)) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << cases;
}

// A convex polygon in a random plane: corners at sorted angles on an ellipse,
// so that obtuse and sharp corners both come up.
struct random_polygon {
    std::vector<vec3> corners;
    vec3 normal;
    polygon_shape shape() const {
        polygon_shape s{};
        s.world = corners;
        s.world_normal = normal;
        return s;
    }
};

random_polygon make_polygon(random_source& r) {
    const vec3 n = r.unit();
    vec3 u{};
    vec3::cross(u, n, std::fabs(n.x) < 0.9f ? vec3{1, 0, 0} : vec3{0, 1, 0});
    u.normalize();
    vec3 w{};
    vec3::cross(w, n, u);
    const int count = r.count(3, 6);
    std::vector<float> angles(static_cast<size_t>(count));
    for (float& a : angles) a = r.in(0, 6.2831853f);
    std::sort(angles.begin(), angles.end());
    const vec3 centre = r.point(10);
    const float ru = r.in(1, 10), rw = r.in(1, 10);
    random_polygon p;
    p.normal = n;
    for (float a : angles) p.corners.push_back(centre + u * (ru * std::cos(a)) + w * (rw * std::sin(a)));
    return p;
}

// Counter-clockwise about the normal, the projected point is inside when its
// angles to the corners add up to a whole turn.
double polygon_distance(const random_polygon& p, const vec3& point) {
    const dv n = d(p.normal);
    const dv c = d(point);
    const double h = dot(c - d(p.corners[0]), n);
    const dv q = c - n * h;
    double turn = 0;
    double edges = 1e30;
    for (size_t i = 0; i < p.corners.size(); ++i) {
        const dv a = d(p.corners[i]) - q;
        const dv b = d(p.corners[(i + 1) % p.corners.size()]) - q;
        turn += std::atan2(dot(cross(a, b), n), dot(a, b));
        edges = std::min(edges, point_segment_distance(c, d(p.corners[i]), d(p.corners[(i + 1) % p.corners.size()])));
    }
    return std::fabs(turn) > 3.14159 ? std::fabs(h) : edges;
}

TEST(sphere_reference, touches_match_the_polygon_distance_over_random_cases) {
    random_source r(4242);
    int mismatches = 0;
    int cases = 0;
    for (int i = 0; i < 20000; ++i) {
        const random_polygon p = make_polygon(r);
        // Mostly near a corner or an edge, where the circle's test is decided.
        const size_t k = static_cast<size_t>(r.count(0, static_cast<int>(p.corners.size()) - 1));
        const vec3 on_edge = p.corners[k] + (p.corners[(k + 1) % p.corners.size()] - p.corners[k]) * r.in(-0.2f, 0.4f);
        const vec3 centre = on_edge + r.point(2);
        const float radius = r.in(0.1f, 3);
        const double reference = polygon_distance(p, centre);
        if (std::fabs(reference - radius) < 1e-4 * (1 + radius)) continue;
        ++cases;
        if (sphere_touches_polygon(p.shape(), centre.x, centre.y, centre.z, radius) != (reference <= radius))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << "of " << cases;
}

TEST(sphere_reference, the_sphere_beside_an_obtuse_corner) {
    const std::array<vec3, 3> tri{{{-10, 0, 0}, {0, 0, 0}, {5, 8.66f, 0}}};
    polygon_shape t{};
    t.world = tri;
    t.world_normal = {0, 0, 1};
    // 0.1 from the edge below, 0.95 of radius: it touches.
    EXPECT_TRUE(sphere_touches_polygon(t, 1, -0.1f, 0, 0.95f));
    EXPECT_FALSE(sphere_touches_polygon(t, 1, -0.1f, 0, 0.9f));
}

}  // namespace
