#include "base/math/intersection.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {
// The square 0..10 x 0..10 in the plane z = 0, counter-clockwise about +z.
const std::array<vec3, 4> square_world{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}};

polygon_shape square() {
    polygon_shape s{};
    s.world = square_world;
    s.world_normal = {0, 0, 1};
    return s;
}

TEST(capsule, closest_points_of_two_axes) {
    float distance = 0;
    vec3 v{};
    const capsule a{{0, 0, 0}, {10, 0, 0}, 1.0f};
    EXPECT_TRUE(capsule_closest_points(a, capsule{{5, -5, 3}, {5, 5, 3}, 2.5f}, distance, v));
    EXPECT_EQ(distance, 3.0f);
    EXPECT_EQ(v, (vec3{0, 0, -3}));
    EXPECT_FALSE(capsule_closest_points(a, capsule{{5, -5, 3}, {5, 5, 3}, 2.0f}, distance, v));
    // Parallel axes: den 0 becomes -0.1 and both parameters clamp to 0.
    EXPECT_FALSE(capsule_closest_points(capsule{{0, 0, 0}, {10, 0, 0}, 0.5f}, capsule{{0, 1, 0}, {10, 1, 0}, 0.5f},
                                        distance, v));
    EXPECT_EQ(distance, 1.0f);
    EXPECT_TRUE(capsule_closest_points(capsule{{0, 0, 0}, {10, 0, 0}, 0.5f}, capsule{{0, 1, 0}, {10, 1, 0}, 0.51f},
                                       distance, v));
    // Closest point past A's end: s clamps to 1.
    capsule_closest_points(a, capsule{{12, -1, 0}, {12, 1, 0}, 0.5f}, distance, v);
    EXPECT_EQ(distance, 2.0f);
    EXPECT_EQ(v, (vec3{-2, 0, 0}));
}

TEST(sphere, touches_polygon_at_a_corner) {
    const std::array<vec3, 3> tri{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}};
    polygon_shape t{};
    t.world = tri;
    t.world_normal = {0, 0, 1};
    struct sphere_case {
        vec3 c;
        float r;
        bool touches;
    };
    const sphere_case cases[] = {
        {{-0.3f, -0.4f, 0}, 1.0f, true},      // 0.5 beyond the corner
        {{-0.9f, -1.2f, 0}, 1.0f, false},     // 1.5 beyond
        {{-0.9f, -0.6f, 0}, 1.0f, false},     // within 1 of both edge lines, 1.08 from the corner
        {{-0.3f, -0.4f, 0.8f}, 1.0f, true},   // circle of radius 0.6 in the plane
        {{-0.3f, -0.4f, 0.9f}, 1.0f, false},  // circle of radius 0.44
        {{3, 3, 1.5f}, 1.0f, false},          // above the middle, out of reach
        {{3, 3, -0.5f}, 1.0f, true},
    };
    for (const auto& c : cases) EXPECT_EQ(sphere_touches_polygon(t, c.c.x, c.c.y, c.c.z, c.r), c.touches) << c.c;
    EXPECT_FALSE(sphere_touches_polygon(polygon_shape{}, 0, 0, 0, 5));
}

TEST(capsule, polygon_hit_inside_edges_and_corner) {
    const polygon_shape s = square();
    std::array<vec3, 5> points{};
    int32_t count = -1;
    int32_t inside = -1;
    EXPECT_EQ(capsule_polygon_hit(capsule{{5, 5, -2}, {5, 5, 2}, 1}, s, count, points, inside), 1);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(points[0], (vec3{5, 5, 0}));

    EXPECT_EQ(capsule_polygon_hit(capsule{{10.5f, 5, -2}, {10.5f, 5, 2}, 1}, s, count, points, inside), 1);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(points[0], (vec3{10, 5, 0}));

    // Near the corner (10, 0): 0.707 away, so both edges at radius 1, none at 0.6.
    EXPECT_EQ(capsule_polygon_hit(capsule{{10.5f, -0.5f, -2}, {10.5f, -0.5f, 2}, 1}, s, count, points, inside), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(capsule_polygon_hit(capsule{{10.5f, -0.5f, -2}, {10.5f, -0.5f, 2}, 0.6f}, s, count, points, inside),
              0);

    // Both ends beyond the radius on one side.
    EXPECT_EQ(capsule_polygon_hit(capsule{{5, 5, 2}, {5, 5, 3}, 1}, s, count, points, inside), 0);
    // Above the square within reach: the nearer end projected.
    EXPECT_EQ(capsule_polygon_hit(capsule{{5, 5, 3}, {4, 4, 0.5f}, 1}, s, count, points, inside), 1);
    EXPECT_EQ(points[0], (vec3{4, 4, 0}));

    // A capsule of no length (a sphere) next to an edge still touches it.
    EXPECT_EQ(capsule_polygon_hit(capsule{{10.5f, 5, 0.5f}, {10.5f, 5, 0.5f}, 1}, s, count, points, inside), 1);
    EXPECT_EQ(points[0], (vec3{10, 5, 0}));

    // Contacts beyond the caller's room are counted, not stored.
    std::array<vec3, 1> one{};
    EXPECT_EQ(capsule_polygon_hit(capsule{{10.5f, -0.5f, -2}, {10.5f, -0.5f, 2}, 1}, s, count, one, inside), 2);
    EXPECT_EQ(count, 1);
}

TEST(capsule, edge_contact_of_a_degenerate_edge) {
    vec3 at{};
    EXPECT_TRUE(edge_capsule_contact({3, 0, 0}, {3, 0, 0}, capsule{{3, -1, 0.5f}, {3, 1, 0.5f}, 1}, at));
    EXPECT_EQ(at, (vec3{3, 0, 0}));
    EXPECT_FALSE(edge_capsule_contact({3, 0, 0}, {3, 0, 0}, capsule{{3, -1, 1.5f}, {3, 1, 1.5f}, 1}, at));
}

TEST(segment, crosses_polygon) {
    const polygon_shape s = square();
    struct cross_case {
        vec3 a;
        vec3 b;
        bool crosses;
        int32_t crossed;
    };
    const cross_case cases[] = {
        {{5, 5, 1}, {5, 5, -1}, true, 1},
        {{11, 5, 1}, {11, 5, -1}, false, 1},     // crosses the plane outside
        {{10, 5, 1}, {10, 5, -1}, true, 1},      // on an edge counts
        {{5, 5, 0}, {5, 5, 1}, true, 1},         // one end on the plane
        {{5, 5, 0}, {6, 5, 0}, false, 0},        // both ends on the plane
        {{5, 5, 1}, {5, 5, 2}, false, 0},
    };
    for (const auto& c : cases) {
        int32_t crossed = -1;
        vec3 x{};
        EXPECT_EQ(segment_polygon_point(c.a, c.b, s, crossed, x), c.crosses) << c.a << c.b;
        EXPECT_EQ(crossed, c.crossed) << c.a << c.b;
        EXPECT_EQ(segment_crosses_polygon(c.a, c.b, s), c.crosses) << c.a << c.b;
    }
    int32_t crossed = -1;
    vec3 x{};
    segment_polygon_point({2, 3, 4}, {2, 3, -12}, s, crossed, x);
    EXPECT_EQ(x, (vec3{2, 3, 0}));
    EXPECT_FALSE(segment_polygon_point({0, 0, 1}, {0, 0, -1}, polygon_shape{}, crossed, x));
}

TEST(segment, convex_polygon_tolerance) {
    const polygon_shape s = square();
    int32_t crossed = -1;
    vec3 x{};
    // 0.05 outside edge 0: an edge product of -0.5, within the tolerance.
    EXPECT_TRUE(segment_convex_polygon({5, -0.05f, 1}, {5, -0.05f, -1}, s, crossed, x));
    EXPECT_EQ(crossed, 1);
    EXPECT_FALSE(segment_convex_polygon({5, -0.15f, 1}, {5, -0.15f, -1}, s, crossed, x));
    // Through the second triangle (V2, V3, V0).
    EXPECT_TRUE(segment_convex_polygon({2, 8, 1}, {2, 8, -1}, s, crossed, x));
    EXPECT_EQ(x, (vec3{2, 8, 0}));
    EXPECT_FALSE(segment_convex_polygon({5, 5, 3}, {5, 5, 1}, s, crossed, x));
    EXPECT_EQ(crossed, 0);
    EXPECT_FALSE(segment_convex_polygon({5, 5, 0.5f}, {5, 5, 0.2f}, s, crossed, x));
}

TEST(polygon, intersections_and_the_list) {
    const polygon_shape a = square();
    const std::array<vec3, 4> wall_world{{{2, 5, -3}, {8, 5, -3}, {8, 5, 3}, {2, 5, 3}}};
    const std::array<vec3, 4> wall_back_world{{{2, 5, 3}, {8, 5, 3}, {8, 5, -3}, {2, 5, -3}}};
    const std::array<vec3, 4> far_world{{{2, 15, -3}, {8, 15, -3}, {8, 15, 3}, {2, 15, 3}}};
    uint32_t wall_flags = 0;
    uint32_t back_flags = 0;
    polygon_shape wall{};
    wall.world = wall_world;
    wall.world_normal = {0, -1, 0};
    wall.flags = &wall_flags;
    polygon_shape wall_back{};
    wall_back.world = wall_back_world;
    wall_back.world_normal = {0, 1, 0};
    wall_back.flags = &back_flags;
    polygon_shape far{};
    far.world = far_world;
    far.world_normal = {0, -1, 0};

    vec3 at{};
    EXPECT_TRUE(polygons_intersect(a, wall, at));
    EXPECT_EQ(at, (vec3{8, 5, 0}));
    EXPECT_FALSE(polygons_intersect(a, far, at));

    const std::vector<polygon_shape> list{far, wall_back, wall};
    EXPECT_TRUE(polygon_hits_polygon_list(a, list, true, at, vec3{0, 1, 0}));
    EXPECT_EQ(wall_flags, 0x2u);
    EXPECT_EQ(back_flags, 0u);
    EXPECT_TRUE(polygon_hits_polygon_list(a, list, false, at, vec3{}));
    EXPECT_EQ(back_flags, 0u);
    EXPECT_FALSE(polygon_hits_polygon_list(a, std::vector<polygon_shape>{far}, true, at, vec3{}));
    EXPECT_TRUE(point_within_plane_distance(0, 0, 0, 0, 1, 0, 5, 0.49f, 5, 0.5f));
    EXPECT_FALSE(point_within_plane_distance(0, 0, 0, 0, 1, 0, 5, -0.5f, 5, 0.5f));
}
}  // namespace
