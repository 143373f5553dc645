/*
 * Checks the float and double vectors, the fixed-point conversions, polar angles and the plane cut
 * with inputs whose answers are easy to work out by hand. Many operations write into an output
 * argument and also return the result, so some checks look at the return value and others at the
 * output. Polar angles are tested as a round trip, from vector to angles and back.
 */
#include "base/math/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/math/dvec3.h"
#include "base/math/plane3.h"
#include "base/math/screen_vector.h"

namespace {
const float pi_f = static_cast<float>(std::acos(-1.0));

TEST(vec3, prints_in_the_default_format_without_spaces) {
    std::ostringstream out;
    vec3::print(out, vec3{1.0f, 0.5f, -2.0f});
    out << ' ' << vec3{1.0f / 3.0f, 1e7f, 0.0f} << ' ';
    dvec3::print(out, dvec3{0.25, -1.0, 3.0});
    // Default stream formatting keeps six significant digits, so 1/3 is shortened and 1e7 switches
    // to exponent form.
    EXPECT_EQ(out.str(), "(1,0.5,-2) (0.333333,1e+07,0) (0.25,-1,3)");
}

TEST(vec3, cross_is_right_handed_and_may_write_into_an_operand) {
    vec3 a{1.0f, 0.0f, 0.0f};
    const vec3 b{0.0f, 1.0f, 0.0f};
    // The output is also the first operand, so the products must be computed before a component is
    // overwritten.
    vec3::cross(a, a, b);
    EXPECT_EQ(a, (vec3{0.0f, 0.0f, 1.0f}));
    vec3 out{};
    vec3::cross(out, vec3{2.0f, 3.0f, 4.0f}, vec3{5.0f, 6.0f, 7.0f});
    EXPECT_EQ(out, (vec3{-3.0f, 6.0f, -3.0f}));
}

TEST(vec3, lengths_scales_and_normalise) {
    const vec3 v{3.0f, 12.0f, 4.0f};
    EXPECT_EQ(vec3::length(v), 13.0f);
    // length2() is a plain length, 13, despite its name; the squared length 169 comes from
    // length_squared().
    EXPECT_EQ(vec3::length2(v), 13.0f);
    EXPECT_EQ(vec3::length_squared(v), 169.0f);
    EXPECT_EQ(vec3::length_xz(v), 5.0f);
    vec3 out{};
    EXPECT_EQ(vec3::scale_int(out, v, -2), (vec3{-6.0f, -24.0f, -8.0f}));
    EXPECT_EQ(v.divide(out, 4), (vec3{0.75f, 3.0f, 1.0f}));
    vec3 n = v;
    n.normalize();
    EXPECT_FLOAT_EQ(n.y, 12.0f / 13.0f);
    vec3 z{};
    // A zero vector stays zero instead of dividing by its length; the double version at the end of
    // the tests gives NaN.
    EXPECT_EQ(z.normalize(), vec3{});
    EXPECT_EQ(z.normalize_safe(), vec3{});
    vec3 m{2.0f, 3.0f, -1.0f};
    EXPECT_EQ(m.flip_x_scale(2.0f), (vec3{-4.0f, 6.0f, -2.0f}));
}

TEST(vec3, fixed_point_conversions_shift_arithmetically) {
    const fixed_point3 p{-1, 40, 2.5f};
    ivec3 v{};
    ivec3 out{};
    v.from_fixed(out, p);
    // x and y count sixteenths, and the shift rounds down: -1 becomes -1, not 0, and 40 becomes 2.
    EXPECT_EQ(v.x, -1);
    EXPECT_EQ(out.y, 2);
    std::ostringstream text;
    ivec3::print_mixed(text, out);
    text << ' ';
    fixed_point3::print(text, p);
    EXPECT_EQ(text.str(), "(-1,2,2.5) (-0.0625,2.5,2.5)");
    vec3 f{};
    // This conversion divides z by 16 as well, 2.5 / 16 = 0.15625, while the two above carry z
    // over as it is.
    EXPECT_EQ(f.from_fixed(p), (vec3{-0.0625f, 2.5f, 0.15625f}));
}

struct polar_case {
    vec3 v;
    float heading;
    float elevation;
    float radius;
};

TEST(polar3, angles_from_vector_and_back) {
    // Heading runs from +x towards +z and stays non-negative, so -z is three quarters of a turn.
    // Elevation is measured up from the horizontal. Straight up and the zero vector have no
    // heading of their own and get 0.
    const polar_case cases[] = {
        {{0.0f, 5.0f, 0.0f}, 0.0f, pi_f / 2.0f, 5.0f},
        {{0.0f, 0.0f, -1.0f}, 3.0f * pi_f / 2.0f, 0.0f, 1.0f},
        {{0.0f, 0.0f, 2.0f}, pi_f / 2.0f, 0.0f, 2.0f},
        {{-1.0f, 0.0f, -0.0f}, pi_f, 0.0f, 1.0f},
        {{1.0f, -1.0f, 0.0f}, 0.0f, -pi_f / 4.0f, std::sqrt(2.0f)},
        {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        polar3 p{};
        p.angles_from_vector(c.v.x, c.v.y, c.v.z);
        EXPECT_NEAR(p.heading, c.heading, 1e-6) << c.v;
        EXPECT_NEAR(p.elevation, c.elevation, 1e-6) << c.v;
        EXPECT_FLOAT_EQ(p.radius, c.radius) << c.v;
        vec3 back{};
        p.vector_from_angles(back);
        EXPECT_NEAR(back.x, c.v.x, 1e-6) << c.v;
        EXPECT_NEAR(back.y, c.v.y, 1e-6) << c.v;
        EXPECT_NEAR(back.z, c.v.z, 1e-6) << c.v;
    }
}

// Near the x axis the horizontal length differs from |x| by less than a
// float's step: the heading must still follow z, on both sides of the axis.
TEST(polar3, headings_near_the_x_axis_keep_their_size) {
    for (float x : {1.0f, -1.0f, 250.0f}) {
        // With x = 1 and z = 1e-4 the horizontal length is about 1 + 5e-9, which a float rounds to
        // 1, so an angle taken from x / length would come out as 0.
        for (float z : {1e-4f, 3e-4f, -3e-4f, 4e-4f, -1e-3f}) {
            polar3 p{};
            p.angles_from_vector(x, 0.5f, z * std::fabs(x));
            double expected = std::atan2(static_cast<double>(z) * std::fabs(x), static_cast<double>(x));
            // atan2 gives negative angles below the axis; a full turn is added to match the
            // heading's range.
            if (expected < 0.0) expected += 2.0 * std::acos(-1.0);
            EXPECT_NEAR(p.heading, expected, 2e-6) << x << " " << z;
        }
    }
}

TEST(plane3, cut_segment_cases) {
    // The normal has length 2, so distances come out doubled; the cut depends on their ratio
    // alone.
    const plane3 ground(vec3{0.0f, 2.0f, 0.0f}, vec3{0.0f, 2.0f, 0.0f});
    struct cut_case {
        vec3 a;
        vec3 b;
        int result;
        vec3 b_after;
    };
    // First case: the cut lies 8 / (8 + 4) = 2/3 of the way from a to b, at x = 2 and y = 6 - 4 =
    // 2.
    const cut_case cases[] = {
        {{0, 6, 0}, {3, 0, 0}, 1, {2, 2, 0}},   // crosses: |da| 8, |db| 4
        {{0, 3, 0}, {0, 5, 0}, 0, {0, 5, 0}},   // both above
        {{0, 1, 0}, {0, -5, 0}, 0, {0, -5, 0}}, // both below
        {{1, 2, 1}, {0, 7, 0}, 1, {1, 2, 1}},   // a on the plane: b becomes a
        {{0, 9, 0}, {3, 2, 3}, 0, {3, 2, 3}},   // b on the plane: no cut
    };
    for (const auto& c : cases) {
        // cut_segment() shortens the segment by moving b, so it gets a copy and the table stays as
        // written.
        vec3 b = c.b;
        EXPECT_EQ(ground.cut_segment(c.a, b), c.result) << c.a << c.b;
        EXPECT_EQ(b, c.b_after) << c.a << c.b;
    }
    const plane3 p = plane3::from_points({1, 1, 1}, {3, 1, 1}, {1, 4, 1});
    EXPECT_EQ(p.point, (vec3{1, 1, 1}));
    // The normal is the cross product of the two edges, (2, 0, 0) and (0, 3, 0), and isn't scaled
    // to length 1.
    EXPECT_EQ(p.normal, (vec3{0, 0, 6}));
}

TEST(dvec3, operations_in_double_precision) {
    dvec3 a{1.0, 2.0, 2.0};
    dvec3 out{};
    EXPECT_EQ(dvec3::length(a), 3.0);
    EXPECT_EQ(a.subtract(out, dvec3{1.0, 1.0, 1.0}), (dvec3{0.0, 1.0, 1.0}));
    EXPECT_EQ(dvec3::cross(out, dvec3{1, 0, 0}, dvec3{0, 1, 0}), (dvec3{0, 0, 1}));
    a.normalize();
    EXPECT_DOUBLE_EQ(a.y, 2.0 / 3.0);
    vec3 f{};
    dvec3::to_vec3(f, dvec3{0.1, 0.0, 0.0});
    EXPECT_EQ(f.x, 0.1f);
    dvec3 zero{};
    zero.normalize();
    EXPECT_TRUE(std::isnan(zero.x));
}
}  // namespace
