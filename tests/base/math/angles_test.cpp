/*
 * Checks the angle and geometry helpers against values worked out by hand. Angles count 256 units
 * to a turn, so 64 is a quarter and headings lie in [0, 256). The geometry tests favour the
 * borders: points on a plane or a segment's end, segments of no length, and polygons that share
 * vertices or cross. Many helpers return a verdict and write a point through a reference, and the
 * tests check both because the point is often set even when the verdict is false.
 */
#include "base/math/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <array>
#include <vector>

#include "base/math/geometry.h"
#include "base/math/vec3.h"

namespace {
TEST(angles, angle_of_each_axis) {
    const std::array<std::array<float, 3>, 5> cases{{{1, 0, 0}, {0, 1, 64}, {-1, 0, 128}, {0, -1, 192}, {1, 1, 32}}};
    for (const auto& c : cases) EXPECT_NEAR(angle_of(c[0], c[1]), c[2], 1e-4) << c[0] << "," << c[1];
    // The raw angle is about -4e-8, and adding 256 to it as a float rounds to exactly 256, which
    // is outside the range.
    EXPECT_LT(angle_of(1.0f, -1e-9f), 256.0f);
    // Just past 0 the wrap leaves the small angle, 1e-7 x 128 / pi, not 0.
    EXPECT_NEAR(angle_of(1.0f, 1e-7f), 4.0743665e-6f, 1e-11);
}

// The result is the shortest turn from a to b: 250 to 10 goes up 16 through the wrap. An exact
// half turn takes the sign opposite to b - a, so 0 to 128 gives -128 and 128 to 0 gives 128.
TEST(angles, differences_across_the_wrap) {
    struct diff_case {
        float a, b, d;
    };
    const diff_case cases[] = {
        {250, 10, 16}, {10, 250, -16}, {0, 128, -128}, {128, 0, 128}, {300, 10, -34}, {-10, 20, 30}, {5, 5, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(angle_difference(c.a, c.b), c.d) << c.a << " to " << c.b;
}

// Every sum lands in [0, 256): one just below 0 rounds up to 256 when a
// turn is added, and a huge or infinite sum must still come back.
TEST(angles, add_stays_a_heading_for_every_sum) {
    uint32_t seed = 12345;
    int outside = 0;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The top 24 bits of the seed fit a float exactly, so tiny runs from 0 to just under 1e-4
        // and the sum lands at or slightly below 0.
        const float tiny = static_cast<float>(seed >> 8) / 16777216.0f * 1e-4f;
        const float r = angle_add(1.0f, -1.0f - tiny);
        // Written as a negated range test so that NaN, which fails both comparisons, is counted as
        // outside.
        if (!(r >= 0.0f && r < 256.0f)) ++outside;
    }
    EXPECT_EQ(outside, 0);
    // Floats just below 256 are about 1.5e-5 apart. 256 - 1e-6 therefore rounds to 256 and must
    // become 0, while 256 - 1e-5 rounds to the last float below 256.
    EXPECT_EQ(angle_add(0.0f, -1e-6f), 0.0f);
    EXPECT_EQ(angle_add(-1e-5f, 0.0f), 255.99998f);
    for (float huge : {1e20f, -1e20f, 3e38f, std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        const float r = angle_add(huge, 10.0f);
        EXPECT_TRUE(r >= 0.0f && r < 256.0f) << huge << " gives " << r;
    }
    // Within the range the loop of subtractions reached, the result is the same.
    EXPECT_EQ(angle_add(1e6f, 0.5f), std::fmod(1e6f + 0.5f, 256.0f));
    // Four turns are 1024, so the result is 23.75.
    EXPECT_EQ(angle_add(-1000.25f, 0.0f), -1000.25f + 4 * 256.0f);
}

TEST(angles, add_signed_and_arcs) {
    EXPECT_EQ(angle_add(200, 100), 44);
    EXPECT_EQ(angle_add(10, -20), 246);
    EXPECT_EQ(angle_add(100, 600), 188);
    EXPECT_EQ(angle_signed(129), -127);
    // Signed angles lie in (-128, 128]: the half turn stays positive here, while
    // angle_difference(0, 128) gives -128.
    EXPECT_EQ(angle_signed(128), 128);
    struct arc_case {
        int a, from, to;
        bool in;
    };
    // An arc runs upward from its start, so 250 to 10 passes through 0, and its start belongs to
    // it. Angles outside a turn are wrapped first: -6 is 250, and 300 is 44, inside 10 to 50.
    const arc_case cases[] = {
        {5, 250, 10, true}, {128, 250, 10, false}, {250, 250, 10, true}, {11, 250, 10, false},
        {20, 10, 30, true}, {31, 10, 30, false},  {-6, 250, 10, true},  {300, 10, 50, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(angle_in_arc(c.a, c.from, c.to), c.in) << c.a << " in " << c.from << ".." << c.to;
        EXPECT_EQ(angle_in_arc(static_cast<float>(c.a), static_cast<float>(c.from), static_cast<float>(c.to)), c.in);
    }
    // An arc whose ends are equal is the whole circle, not a single angle.
    for (int a = 0; a < 256; a += 17) EXPECT_TRUE(angle_in_arc(a, 30, 30));
    EXPECT_NEAR(sin256(64), 1.0f, 1e-7);
    EXPECT_NEAR(cos256(128), -1.0f, 1e-7);
}

TEST(angles, triangle_formulas) {
    EXPECT_EQ(leg_length(5, 3), 4.0f);
    // The order of the two sides does not matter: the root is taken of the difference, 25 - 9 =
    // 16, without its sign.
    EXPECT_EQ(leg_length(3, 5), 4.0f);
    EXPECT_EQ(leg_length_d(13, 5), 12.0);
    EXPECT_EQ(hypot_f(3, 4), 5.0f);
    EXPECT_EQ(hypot_d(5, 12), 13.0);
    // Float sides, worked in double: 24 / 10 as a double, not 2.4f.
    EXPECT_EQ(triangle_height(3, 4, 5), 2.4);
    // The floats are widened before any arithmetic, so both forms must agree to the last bit.
    EXPECT_EQ(triangle_height(0.1f, 0.1f, 0.1f), triangle_height_d(0.1f, 0.1f, 0.1f));
    // The third side is the base: half of 6 is 3, and 25 - 9 leaves a height of 4.
    EXPECT_EQ(triangle_height_d(5, 5, 6), 4.0);
    EXPECT_EQ(cross_xz(vec3{1, 0, 0}, vec3{0, 0, 1}), -1.0f);
    EXPECT_EQ(cross_xz(vec3{0, 0, 1}, vec3{1, 0, 0}), 1.0f);
}

TEST(geometry, log2_table) {
    // The table has to be built before it is read. Entries are rounded down, so 511 still gives 8,
    // and -1 marks 0, which has no logarithm.
    build_log2_table();
    EXPECT_EQ(log2_table[0], -1);
    EXPECT_EQ(log2_table[1], 0);
    EXPECT_EQ(log2_table[2], 1);
    EXPECT_EQ(log2_table[3], 1);
    EXPECT_EQ(log2_table[511], 8);
    EXPECT_EQ(log2_table[512], 9);
}

TEST(geometry, closest_point_on_segment) {
    const vec3 a{0, 0, 0};
    const vec3 b{10, 0, 0};
    vec3 out{};
    // True means the perpendicular foot lies on the segment, ends included. Otherwise the nearer
    // end is written and the result is false.
    EXPECT_TRUE(closest_point_on_segment({4, 3, 0}, a, b, out));
    EXPECT_EQ(out, (vec3{4, 0, 0}));
    EXPECT_FALSE(closest_point_on_segment({12, 1, 0}, a, b, out));
    EXPECT_EQ(out, b);
    EXPECT_FALSE(closest_point_on_segment({-1, 1, 0}, a, b, out));
    EXPECT_EQ(out, a);
    EXPECT_TRUE(closest_point_on_segment({10, 5, 0}, a, b, out));
    EXPECT_EQ(out, b);
    // A segment of no length: its one point, not NaN, and no foot on it.
    EXPECT_FALSE(closest_point_on_segment({3, 3, 3}, b, b, out));
    EXPECT_EQ(out, b);
}

TEST(geometry, find_vertex_and_small_helpers) {
    const std::vector<std::array<float, 6>> records{{0, 0, 0, 0, 1, 0}, {1, 2, 3, 0, 1, 0}, {1, 2, 3.05f, 0, 0, 1}};
    int32_t index = -1;
    // Records 1 and 2 both lie within 0.08 of this point; 1 is the earlier and also the nearer.
    // Being 0.1 off in x, as in the next lookup, is already too far.
    EXPECT_TRUE(find_vertex({1.05f, 1.95f, 3.02f}, records, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(find_vertex({1.1f, 2, 3}, records, index));
    EXPECT_EQ(side_sign({0, 1, 0}, {0, 0, 0}, {0, 1, 0}), 1);
    // A point exactly on the plane counts as behind it.
    EXPECT_EQ(side_sign({0, 0, 0}, {0, 0, 0}, {0, 1, 0}), -1);
    EXPECT_TRUE(edge_side({0, -1, 0}, {0, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(edge_side({0, 1, 0}, {0, 0, 0}, {1, 0, 0}));
    // A point on the line itself is on neither side and gives false, just like the far side.
    EXPECT_FALSE(edge_side({5, 0, 0}, {0, 0, 0}, {1, 0, 0}));
    float r1 = 0;
    float r2 = 0;
    quadratic_roots(1, -3, 2, r1, r2);
    // The larger root comes first: x*x - 3x + 2 is zero at 2 and 1.
    EXPECT_EQ(r1, 2.0f);
    EXPECT_EQ(r2, 1.0f);
    EXPECT_EQ(quadratic_root(2, 0, -8), 2.0f);
    vec3 foot{};
    bool inside = false;
    // The distance is to the endless line: the foot at x = 12 lies past the end at 10 and is not
    // pulled back, unlike in closest_point_on_segment. The flag reports that instead.
    EXPECT_EQ(point_line_distance({12, 3, 4}, {0, 0, 0}, {10, 0, 0}, foot, inside), 5.0f);
    EXPECT_EQ(foot, (vec3{12, 0, 0}));
    EXPECT_FALSE(inside);
    vec3 cross{};
    EXPECT_TRUE(segments_cross_xz({0, 0, 0}, {10, 0, 0}, {4, 0, -1}, {4, 0, 3}, cross));
    EXPECT_EQ(cross, (vec3{4, 0, 0}));
    EXPECT_FALSE(segments_cross_xz({0, 0, 0}, {10, 0, 0}, {12, 0, -1}, {12, 0, 3}, cross));
    // The two lines would meet at x = 3, but the second segment starts at z = 1 and never gets
    // there.
    EXPECT_FALSE(segments_cross_xz({0, 0, 0}, {10, 0, 0}, {4, 0, 1}, {6, 0, 3}, cross));
    const std::vector<std::array<float, 6>> tetra{{0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0}, {0, 10, 0, 0, 0, 0},
                                                  {0, 0, 10, 0, 0, 0}};
    EXPECT_EQ(point_hull_test({-5, -5, -5}, tetra), 0);
    EXPECT_EQ(point_hull_test({2, 2, 2}, tetra), 1);
}

TEST(geometry, cone_clamp) {
    const vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Starts nonzero, so the zero result below has to have been written by the call.
    vec3 out{9, 9, 9};
    clamp_to_direction_cone(out, {-1, 0, 0}, 1, axes);
    EXPECT_EQ(out, vec3{});
    // One axis makes the cone a ray: the vector is projected onto it, and one pointing backward
    // gives zero.
    clamp_to_direction_cone(out, {2, 3, 0}, 1, axes);
    EXPECT_EQ(out, (vec3{2, 0, 0}));
    clamp_to_direction_cone(out, {1, 1, 1}, 0, axes);
    EXPECT_EQ(out, vec3{});
    // Inside the octant cone the vector is kept; outside it goes to the nearest arc.
    clamp_to_direction_cone(out, {1, 1, 1}, 3, axes);
    EXPECT_EQ(out, (vec3{1, 1, 1}));
    clamp_to_direction_cone(out, {1, 1, -1}, 3, axes);
    EXPECT_NEAR(out.x, 1.0f, 1e-5);
    EXPECT_NEAR(out.y, 1.0f, 1e-5);
    EXPECT_NEAR(out.z, 0.0f, 1e-5);
    // A joint-limit cone a few tens of degrees wide around +y.
    vec3 narrow[] = {{0.3f, 1, 0}, {-0.15f, 1, 0.26f}, {-0.15f, 1, -0.26f}};
    for (vec3& d : narrow) d.normalize();
    clamp_to_direction_cone(out, {0.02f, 2, 0.03f}, 3, narrow);
    EXPECT_EQ(out, (vec3{0.02f, 2, 0.03f}));
    // This leans about 31 degrees from +y while the first direction leans about 17, so the result
    // should line up with that corner of the cone.
    clamp_to_direction_cone(out, {1.2f, 2, 0}, 3, narrow);
    EXPECT_NE(out, (vec3{1.2f, 2, 0}));
    // normalize() changes its vector in place; working on a copy keeps out as it was for the
    // failure message.
    vec3 dir = out;
    EXPECT_GT(vec3::dot(dir.normalize(), narrow[0]), 0.999f) << out;
}

// Triangles with ids: the depth tests read world positions and plane.
struct tri {
    std::array<vec3, 3> world;
    std::array<int32_t, 3> ids;
    vec3 normal;
    polygon_shape shape() const {
        // Fields not assigned below stay zero.
        polygon_shape s{};
        s.world = world;
        s.vertex_ids = ids;
        s.world_normal = normal;
        s.world_centroid = (world[0] + world[1] + world[2]) * (1.0f / 3.0f);
        return s;
    }
};

TEST(geometry, depth_order) {
    // The ids mark shared vertices independently of position: neighbour shares 2 and 3 with top,
    // while same_verts has top's three ids but lies 3 higher.
    const tri top{{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}}, {1, 2, 3}, {0, 0, 1}};
    const tri below{{{{0, 0, -1}, {4, 0, -1}, {0, 4, -1}}}, {4, 5, 6}, {0, 0, 1}};
    const tri across{{{{1, -2, -2}, {1, 2, -2}, {1, 0, 2}}}, {7, 8, 9}, {1, 0, 0}};
    const tri neighbour{{{{4, 0, 0}, {0, 4, 0}, {4, 4, 5}}}, {2, 3, 10}, {0, 0, 1}};
    const tri same_verts{{{{0, 0, 3}, {4, 0, 3}, {0, 4, 3}}}, {1, 2, 3}, {0, 0, 1}};
    const auto t = top.shape();
    const auto b = below.shape();
    const auto x = across.shape();
    // 1 means the first polygon lies in front of the second, -1 behind it. 2 comes back when each
    // polygon straddles the other's plane, and 0 for a polygon with itself or with an edge
    // neighbour.
    EXPECT_EQ(polygon_depth_order(t, b), 1);
    EXPECT_EQ(polygon_depth_order(b, t), -1);
    EXPECT_EQ(polygon_depth_order(t, x), 2);
    EXPECT_EQ(polygon_depth_order(t, t), 0);
    EXPECT_EQ(polygon_depth_order(t, neighbour.shape()), 0);
    EXPECT_TRUE(polygons_share_edge(t, neighbour.shape()));
    // Three shared vertices are reported and fall through to the plane tests.
    EXPECT_FALSE(polygons_share_edge(t, same_verts.shape()));
    EXPECT_EQ(polygon_depth_order(same_verts.shape(), t), 1);
    // The alternative form gives 0 for the pair ordered 1 above, so the two are not
    // interchangeable.
    EXPECT_EQ(polygon_depth_order_alt(t, b), 0);
    EXPECT_EQ(polygon_depth_order_alt(t, x), 2);
    EXPECT_EQ(classify_polygon(b, {0, 0, 0}, {0, 0, 1}), -1);
    EXPECT_EQ(classify_polygon(x, {0, 0, 0}, {0, 0, 1}), 0);
    vec3 point{};
    vec3 normal{};
    EXPECT_TRUE(find_separating_plane(t, b, point, normal));
    // The plane's normal faces from the first polygon towards the second, so t is on its negative
    // side and b on its positive side.
    EXPECT_EQ(classify_polygon(t, point, normal), -1);
    EXPECT_EQ(classify_polygon(b, point, normal), 1);
}
}  // namespace
