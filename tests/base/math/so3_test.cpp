/*
 * Checks 3x3 rotations by where they send known vectors and by comparing them with products of
 * simpler rotations, then the 2x2 rotation and the quarter-wave sine table. Whole-number angles
 * count 256 steps to a full turn and rely on a trig table, which the fixture builds before a test
 * makes a rotation from them. The matrix stands to the left of a column vector, and m holds it row
 * by row. multiply() returns a reference to one shared result, so a product needed later must be
 * copied before the next call.
 */
#include "base/math/so3.h"

#include <gtest/gtest.h>

#include "host/clock.h"

#include <cmath>
#include <vector>

#include "base/math/sine_table.h"
#include "base/math/vec3.h"

namespace {
const double pi = std::acos(-1.0);

// The nine expected numbers are in storage order, so each group of three is a row of the matrix.
void expect_matrix_near(const so3& r, const std::array<float, 9>& expected, float tolerance = 1e-6f) {
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(r.m[i], expected[i], tolerance) << "element " << i;
}

vec3 apply(const so3& r, vec3 v) {
    vec3 out{};
    r.transform_vec(v, out);
    return out;
}

void expect_vec_near(const vec3& a, const vec3& b, float tolerance = 1e-6f) {
    EXPECT_NEAR(a.x, b.x, tolerance) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tolerance) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tolerance) << a << " vs " << b;
}

class so3_test : public ::testing::Test {
protected:
    void SetUp() override { build_so3_trig_table(); }
};

TEST_F(so3_test, quarter_turns_from_angles) {
    struct turn_case {
        int th, phi, psi;
        vec3 in;
        vec3 out;
    };
    // Angles are in steps, so 64 is a quarter turn and 128 a half. The last two rows use two
    // angles at once and would fail if the rotations were applied in another order.
    const turn_case cases[] = {
        {64, 0, 0, {1, 0, 0}, {0, 0, 1}},   // heading: x to +z
        {64, 0, 0, {0, 0, 1}, {-1, 0, 0}},
        {0, 64, 0, {1, 0, 0}, {0, 1, 0}},   // about z: x to +y
        {0, 0, 64, {0, 1, 0}, {0, 0, 1}},   // about x: y to +z
        {128, 0, 0, {1, 0, 0}, {-1, 0, 0}},
        {64, 64, 0, {1, 0, 0}, {0, 0, 1}},  // heading first, then z leaves +z alone
        {64, 0, 64, {1, 0, 0}, {0, -1, 0}}, // heading to +z, then x turns z to -y
    };
    for (const auto& c : cases) {
        const so3 r(c.th, c.phi, c.psi);
        expect_vec_near(apply(r, c.in), c.out);
        EXPECT_EQ(r.th, c.th);
        EXPECT_EQ(r.psi, c.psi);
    }
    expect_matrix_near(so3(64, 0, 0), {0, 0, -1, 0, 1, 0, 1, 0, 0});
}

TEST_F(so3_test, set_is_x_of_psi_times_z_of_phi_times_y_of_th) {
    const int angles[][3] = {{10, 20, 30}, {200, 7, 99}, {255, 128, 1}, {33, 250, 180}};
    for (const auto& a : angles) {
        so3 x{};
        so3 y{};
        so3 z{};
        x.set_x_rotation(a[2]);
        z.set_z_rotation(a[1]);
        y.set_y_rotation(a[0]);
        // zy is a copy on purpose: the next multiply() writes into the same shared object that
        // this one returned.
        const so3 zy = z.multiply(y);
        const so3 xzy = x.multiply(zy);
        expect_matrix_near(so3(a[0], a[1], a[2]), xzy.m);
        so3 r{};
        // Steps become radians by pi / 128, as 128 steps are half a turn. This route leaves the
        // stored step angle th at 0, so th can't be used to tell how such a matrix is turned.
        r.set_radians(static_cast<float>(a[0] * pi / 128), static_cast<float>(a[1] * pi / 128),
                      static_cast<float>(a[2] * pi / 128));
        expect_matrix_near(r, xzy.m, 2e-6f);
        EXPECT_EQ(r.th, 0);
    }
}

TEST_F(so3_test, transpose_inverts_and_products_share_one_result) {
    so3 r(37, 200, 91);
    so3 t = r;
    t.transpose();
    // Bound as a reference to show the sharing: after the second multiply() below, first and
    // second name the same object, so the earlier product has been overwritten.
    so3& first = r.multiply(t);
    expect_matrix_near(first, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(first.th, 0);
    so3& second = t.multiply(r);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&first, &so3_product);
    vec3 v{1.5f, -2.0f, 0.25f};
    vec3 there{};
    vec3 back{};
    r.transform_vec(v, there);
    // The inverse takes the three components separately and undoes transform_vec, which works
    // because the transpose of a rotation is its inverse.
    r.transform_inverse(there.x, there.y, there.z, back);
    expect_vec_near(back, v);
}

TEST_F(so3_test, element_order_is_column_by_column) {
    so3 r{};
    r.set_elements(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The arguments run down the columns while m runs along the rows, so 1, 2, 3 land at indices
    // 0, 3 and 6.
    EXPECT_EQ(r.m, (std::array<float, 9>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    r.set_columns(vec3{1, 2, 3}, vec3{4, 5, 6}, vec3{7, 8, 9});
    EXPECT_EQ(r.m, (std::array<float, 9>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    // Mirroring flips the sign of the first row and first column except their shared corner, which
    // would be flipped twice.
    r.mirror_x();
    EXPECT_EQ(r.m, (std::array<float, 9>{1, -4, -7, -2, 5, 8, -3, 6, 9}));
    vec3 out{};
    r.transform_add(1, 0, 0, out, vec3{10, 20, 30});
    // The x axis picks out the first column (1, -2, -3), and the offset (10, 20, 30) is added
    // after the rotation.
    EXPECT_EQ(out, (vec3{11, 18, 27}));
}

TEST_F(so3_test, turn_wraps_and_signed_angles) {
    so3 r(2, 0, 250);
    // Angles wrap at 256 in both directions: 2 - 4 gives 254, and 250 + 10 gives 4.
    r.turn(-4, 0, 10);
    EXPECT_EQ(r.th, 254);
    EXPECT_EQ(r.psi, 4);
    so3 y{};
    y.set_y_rotation(32);
    // angle_y() has the opposite sign to the angle set, unlike angle_x() and angle_z() below.
    EXPECT_NEAR(y.angle_y(), -32.0f, 1e-4);
    so3 x{};
    x.set_x_rotation(-32);
    EXPECT_NEAR(x.angle_x(), -32.0f, 1e-4);
    so3 z{};
    z.set_z_rotation(100);
    EXPECT_NEAR(z.angle_z(), 100.0f, 1e-4);
}

TEST_F(so3_test, z_rotation_out_of_range_uses_angle_zero) {
    so3 z{};
    // An angle past the table falls back to no rotation here, whereas the three-angle constructor
    // ends the program.
    z.set_z_rotation(300);
    expect_matrix_near(z, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(so3_death, set_out_of_range_stops_the_program) {
    // This suite has no fixture, so the table is built by hand.
    build_so3_trig_table();
    host::use_virtual_clock(0);  // the fatal stop's 4 s wait passes at once
    // The message is expected twice with different capitals; the middle of the pattern also
    // matches newlines, so other output may stand between the two.
    EXPECT_EXIT(so3(0, 256, 0), ::testing::ExitedWithCode(255),
                "Range Error in so3::set\n(.|\n)*Range error in so3::set");
}

TEST_F(so3_test, axis_angle) {
    so3 r(20, 30, 40);
    const auto before = r.m;
    // A rotation vector this short leaves the matrix as it was; it doesn't become the identity.
    r.set_axis_angle(0.0f, 0.0f, 0.005f);
    EXPECT_EQ(r.m, before);

    so3 z{};
    z.set_axis_angle(0.0f, 0.0f, 1.0f);
    const float c = static_cast<float>(std::cos(1.0));
    const float s = static_cast<float>(std::sin(1.0));
    // By rows this sends x to (c, -s, 0), so a positive amount about z turns clockwise, against
    // the sense of set_z_rotation.
    EXPECT_EQ(z.m, (std::array<float, 9>{c, s, 0, -s, c, 0, 0, 0, 1}));

    so3 x{};
    x.set_axis_angle(static_cast<float>(pi / 2), 0.0f, 0.0f);
    expect_vec_near(apply(x, {0, 1, 0}), {0, 0, -1});
    expect_vec_near(apply(x, {1, 0, 0}), {1, 0, 0});
}

// Each rotation vector turns by minus its length about its own direction,
// also straight along -z, where the frame of the general case has no axis.
TEST_F(so3_test, axis_angle_turns_about_every_direction) {
    const vec3 axes[] = {{0, 0, -1}, {0.01f, 0, -1}, {0, -0.1f, -1}, {0.3f, 0, -1}, {1, 2, 3}, {0, 1, 0}, {0, 0, 1}};
    for (vec3 axis : axes) {
        axis.normalize();
        const float angle = 0.8f;
        so3 r{};
        r.set_axis_angle(axis.x * angle, axis.y * angle, axis.z * angle);
        SCOPED_TRACE(testing::Message() << axis);
        expect_vec_near(apply(r, axis), axis, 1e-5f);
        // A direction across the axis turns by the angle, the other way round.
        vec3 across{};
        // The helper direction changes to y when the axis is close to x, since the cross product
        // of nearly parallel vectors is too short to normalise well.
        vec3::cross(across, axis, std::fabs(axis.x) < 0.9f ? vec3{1, 0, 0} : vec3{0, 1, 0});
        across.normalize();
        const vec3 turned = apply(r, across);
        vec3 expected_side{};
        vec3::cross(expected_side, axis, across);
        EXPECT_NEAR(vec3::dot(turned, across), std::cos(angle), 1e-5f);
        // axis x across is where a positive right-handed turn would lead, hence the minus sign.
        EXPECT_NEAR(vec3::dot(turned, expected_side), -std::sin(angle), 1e-5f);
        EXPECT_NEAR(vec3::length(turned), 1.0f, 1e-5f);
    }
}

TEST_F(so3_test, cs_builders_are_the_transposes) {
    so3 x{};
    // Sides 3 and 4 are scaled by their hypotenuse 5 to cosine 0.6 and sine 0.8. The z version
    // takes the hypotenuse as its third argument.
    x.set_x_rotation_cs(3.0f, 4.0f);
    expect_matrix_near(x, {1, 0, 0, 0, 0.6f, 0.8f, 0, -0.8f, 0.6f});
    so3 z{};
    z.set_z_rotation_cs(6.0, 8.0, 10.0);
    expect_matrix_near(z, {0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1});
    so3 about{};
    about.set_x_rotation_about(64, vec3{0, 0, 1});
    expect_vec_near(apply(about, {0, 0, 1}), {0, 0, 1});
    expect_vec_near(apply(about, {1, 0, 0}), {0, 1, 0});
    expect_vec_near(apply(about, {0, 1, 0}), {-1, 0, 0});
    so3 alt{};
    alt.set_radians_alt(1.9f, 0.0f, -2.5f);
    // The values are stored as whole numbers cut towards zero, 1.9 to 1 and -2.5 to -2, and the
    // third argument ends up in phi.
    EXPECT_EQ(alt.th, 1);
    EXPECT_EQ(alt.phi, -2);
    EXPECT_EQ(alt.psi, 0);
}

TEST_F(so3_test, interpolate_ends_and_parallel_axes) {
    const so3 a(0, 0, 0);
    const so3 b(10, 30, 64);
    expect_matrix_near(so3_interpolate(a, b, 0.0f), a.m, 1e-5f);
    expect_matrix_near(so3_interpolate(a, b, 1.0f), b.m, 1e-5f);
    const so3 mid = so3_interpolate(a, so3(0, 0, 64), 0.5f);
    const float h = static_cast<float>(std::sqrt(0.5));
    // The third column is where z goes. A quarter turn about x takes it to -y, so halfway it lies
    // at 45 degrees between the two.
    expect_vec_near({mid.m[2], mid.m[5], mid.m[8]}, {0, -h, h});

    // Both ends share the same z axis, so there is no direction to swing it in. Exact comparison
    // also catches a NaN from such a case.
    so3 spun{};
    spun.set_z_rotation(40);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const so3 r = so3_interpolate(a, spun, t);
        EXPECT_EQ(r.m[2], a.m[2]);
        EXPECT_EQ(r.m[5], a.m[5]);
        EXPECT_EQ(r.m[8], a.m[8]);
    }
}

TEST_F(so3_test, solve_axes_splits_into_three_axis_rotations) {
    const so3 r(30, 20, 10);
    const int pairs[][2] = {{0, 1}, {1, 0}, {2, 1}, {0, 2}};
    for (const auto& p : pairs) {
        so3 o1{};
        so3 o2{};
        so3 o3{};
        r.solve_axes(o1, o2, o3, p[0], p[1], false);
        // The parts multiply back as o1 o2 o3, so o3 acts first. o23 is copied because the outer
        // multiply() reuses the shared result.
        const so3 o23 = o2.multiply(o3);
        expect_matrix_near(o1.multiply(o23), r.m, 1e-5f);
        auto axis = [](int n) { return vec3{n == 0 ? 1.0f : 0.0f, n == 1 ? 1.0f : 0.0f, n == 2 ? 1.0f : 0.0f}; };
        // The three axis numbers add up to 3, so this is the one not in the pair: for {0, 2} it is
        // 1. o2 turns about it, o3 about the first of the pair and o1 about the second.
        const int k = 3 - p[0] - p[1];
        const vec3 ej = axis(p[1]);
        const vec3 ej_moved = apply(o1, ej);
        // The absolute value allows o1 to reverse its axis as well as keep it.
        EXPECT_NEAR(std::fabs(vec3::dot(ej_moved, ej)), 1.0f, 1e-5f);
        expect_vec_near(apply(o2, axis(k)), axis(k), 1e-5f);
        expect_vec_near(apply(o3, axis(p[0])), axis(p[0]), 1e-5f);
    }
}

TEST_F(so3_test, validate_resets_only_bad_matrices) {
    so3 skew{};
    skew.set_columns(vec3{1, 0, 0}, vec3{-0.5f, 0.866f, 0}, vec3{0, 0, 1});
    const auto kept = skew.m;
    skew.validate();
    EXPECT_EQ(skew.m, kept);
    so3 bad(10, 20, 30);
    // Here the x and y columns have a dot product of +0.5, which brings a reset of matrix and
    // angles; the -0.5 above is left alone.
    bad.set_columns(vec3{1, 0, 0}, vec3{0.5f, 0.866f, 0}, vec3{0, 0, 1});
    bad.validate();
    EXPECT_EQ(bad.m, identity_so3.m);
    EXPECT_EQ(bad.th, 0);
    so3 short_axis{};
    short_axis.set_columns(vec3{0.8f, 0, 0}, vec3{0, 1, 0}, vec3{0, 0, 1});
    short_axis.validate();
    EXPECT_EQ(short_axis.m, identity_so3.m);
}

TEST(so2, rotation_product_and_inverse) {
    const so2 r(pi / 2);
    EXPECT_NEAR(r.m01, -1.0f, 1e-7);
    so2 twice{};
    // The result goes into the first argument; two quarter turns make a half turn, so m00 is -1.
    r.multiply(twice, r);
    EXPECT_NEAR(twice.m00, -1.0f, 1e-6);
    so2 inv{};
    r.inverse(inv);
    so2 back = r;
    back.multiply_in_place(inv);
    EXPECT_NEAR(back.m00, 1.0f, 1e-7);
    EXPECT_NEAR(back.m10, 0.0f, 1e-7);
    EXPECT_EQ(so3_trig_entry(64).m10, 1.0f);
}

TEST(sine_table, quarter_wave_of_1025_entries) {
    ASSERT_EQ(quarter_sine.values.size(), 1025u);
    EXPECT_EQ(quarter_sine.values[0], 0.0f);
    EXPECT_EQ(quarter_sine.values[1024], 1.0f);
    // Entry i holds the sine of i / 1024 of a quarter turn, so 512 is 45 degrees. The extra entry
    // lets the table include the peak itself.
    EXPECT_EQ(quarter_sine.values[512], static_cast<float>(std::sin(pi / 4)));
    // Nearest step: 10.49 rounds down, 10.5 up.
    EXPECT_EQ(quarter_sine.lookup(9.99f / 1024), quarter_sine.values[10]);
    EXPECT_EQ(quarter_sine.lookup(10.5f / 1024), quarter_sine.values[11]);
    // Outside [0, 1] the nearest end, never past the table.
    EXPECT_EQ(quarter_sine.lookup(1.5f), 1.0f);
    EXPECT_EQ(quarter_sine.lookup(-2.0f), 0.0f);
}

TEST(sine_table, sin_folds_every_quadrant) {
    // 30 degrees is a third of the quarter wave, and the nearest entry is 341. Its value is about
    // 0.4996 rather than 0.5, so the tight tolerance below proves that folding reaches the same
    // entry from every quadrant.
    const float third = quarter_sine.values[341];  // 1024 / 3 = 341.33
    struct sin_case {
        double x;
        float expected;
    };
    const sin_case cases[] = {
        {pi / 2, 1.0f}, {3 * pi / 2, -1.0f}, {pi / 6, third},           {5 * pi / 6, third},
        {-pi / 6, -third}, {7 * pi / 6, -third}, {2 * pi + pi / 6, third}, {0.0, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(quarter_sine.sin(static_cast<float>(c.x)), c.expected, 1e-6) << c.x;
    }
}

TEST(sine_table, interpolation_table) {
    std::vector<double> out(3, -9.0);
    fill_interp_table(3, 0.0, 0.75, out.data());
    EXPECT_EQ(out, (std::vector<double>{0.0, 0.5, 0.875}));
    fill_interp_table(2, 0.25, 0.5, out.data());
    EXPECT_EQ(out[0], 0.25);
    EXPECT_EQ(out[1], 0.5);
    // A count of 0 must write nothing, so the -9 put there beforehand has to survive.
    std::vector<double> none(1, -9.0);
    fill_interp_table(0, 1.0, 2.0, none.data());
    EXPECT_EQ(none[0], -9.0);
}
}  // namespace
