/*
 * Checks single volume shapes and then sets of them, by passing points whose answers can be worked
 * out by hand. Queries return an int, while pull, push, constrain and steer calls change the point
 * given to them in place, so most cases test both the result and the coordinates. Shapes may be
 * tied to a fixture entity through a pointer, which lets a case move the fixture between two
 * queries of one shape. The last case draws a shape into a small frame and looks at which columns
 * were coloured.
 */
#include "world/volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/math/so3.h"
#include "render/camera_view.h"
#include "tests/support/render_fixture.h"
#include "world/entity.h"

namespace {

// An absolute margin: floats near 100 are spaced about 0.00001 apart, so rounding in these cases
// stays well below it.
constexpr float tolerance = 1e-3f;

void expect_near(const vec3& got, const vec3& want, const char* what = "") {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// A stand-alone entity whose place and turn are plain public fields. Shapes get a pointer to it,
// so it is declared before them and outlives them.
class test_fixture : public entity {
public:
    // The word class is needed because the method hides the type of the same name in this scope.
    class room* room() override { return nullptr; }
    void draw(camera&) override {}
    // Fills the caller's vector and returns a reference to that same vector, not to the field.
    vec3& position(vec3& out) override { return out = where; }
    so3& orientation() override { return turn; }
    vec3 where{};
    so3 turn{};
};

TEST(volume_test, ellipsoid_contains_pulls_and_pushes) {
    const ellipsoid_volume e({0, 0, 0}, {10, 20, 30}, {0, 0, 0}, nullptr);
    EXPECT_EQ(e.contains({0, 19, 0}), 1);
    EXPECT_EQ(e.contains({11, 0, 0}), 0);
    EXPECT_EQ(e.contains({0, 0, 30}), 1) << "the surface is inside";

    // At 60 the point is twice the z semi-axis of 30 out, so halving it lands on the surface.
    vec3 p{0, 0, 60};
    EXPECT_EQ(e.pull_inside(p), 1);
    expect_near(p, {0, 0, 30});
    vec3 inside{1, 2, 3};
    EXPECT_EQ(e.pull_inside(inside), 0);
    expect_near(inside, {1, 2, 3});

    vec3 q{0, 10, 0};
    EXPECT_EQ(e.push_outside(q), 1);
    expect_near(q, {0, 20, 0});
    // The centre gives no direction, and dividing by its zero distance would make NaN. The point
    // therefore stays, yet the result is still 1, so a 1 from push_outside does not prove that the
    // point moved.
    vec3 centre{0, 0, 0};
    EXPECT_EQ(e.push_outside(centre), 1) << "at the centre there is nowhere to push";
    expect_near(centre, {0, 0, 0});
    EXPECT_FALSE(std::isnan(centre.x));
    vec3 outside{0, 0, 31};
    EXPECT_EQ(e.push_outside(outside), 0);
    expect_near(outside, {0, 0, 31});

    // The plain volume_shape is a sphere with one radius, and it has to treat its centre in the
    // same way.
    const volume_shape sphere({0, 0, 0}, 5, nullptr);
    vec3 at_centre{0, 0, 0};
    EXPECT_EQ(sphere.push_outside(at_centre), 1);
    expect_near(at_centre, {0, 0, 0});
    vec3 far{0, 0, -50};
    EXPECT_EQ(sphere.pull_inside(far), 1);
    expect_near(far, {0, 0, -5});
}

TEST(volume_test, ellipsoid_segment_foot) {
    const ellipsoid_volume e({0, 0, 0}, {10, 10, 10}, {0, 0, 0}, nullptr);
    vec3 foot{};
    EXPECT_EQ(e.segment_foot({-50, 3, 0}, {50, 3, 0}, foot), 1);
    expect_near(foot, {0, 3, 0});
    // The centre's foot would be at x = 0, but the segment starts at 20 and runs away from it: (0
    // - 20) / 30 is below zero.
    EXPECT_EQ(e.segment_foot({20, 3, 0}, {50, 3, 0}, foot), 0) << "the foot lies before the segment";
    EXPECT_EQ(e.segment_foot({20, 3, 0}, {20, 3, 0}, foot), 0) << "a segment of no length";
}

TEST(volume_test, angles_turn_the_ellipsoid) {
    // A quarter turn about y lays the long z semi-axis along x.
    const ellipsoid_volume turned({0, 0, 0}, {10, 20, 30}, {1.5707964f, 0, 0}, nullptr);
    // Unturned, 29 along x would be far outside the semi-axis of 10.
    EXPECT_EQ(turned.contains({29, 0, 0}), 1);
    EXPECT_EQ(turned.contains({0, 0, 29}), 0);
    vec3 p{0, 0, 60};
    EXPECT_EQ(turned.pull_inside(p), 1);
    expect_near(p, {0, 0, 10});
}

TEST(volume_test, an_attached_shape_moves_and_turns_with_its_fixture) {
    test_fixture door;
    door.where = {100, 0, 0};
    door.turn.set_y_rotation(64);
    // Takes the direction of local x from the fixture's own rotation, so the checks hold whichever
    // way the quarter turn goes.
    const vec3 long_way = [&] {
        vec3 out{};
        door.turn.transform(1, 0, 0, out);
        return out;
    }();
    const vec3 centre{10, 0, 0};
    const ellipsoid_volume e(centre, {30, 5, 5}, {0, 0, 0}, &door);
    // The centre is an offset that moves with the fixture but is not turned.
    const vec3 middle = door.where + centre;
    EXPECT_EQ(e.contains(middle + long_way * 25.0f), 1);
    // This must hold before the next check means anything: with no turn, 25 along world x would be
    // within the semi-axis of 30 and not beyond one of 5.
    ASSERT_NEAR(std::fabs(long_way.z), 1.0f, tolerance) << "a quarter turn lays local x along z";
    EXPECT_EQ(e.contains(middle + vec3{25, 0, 0}), 0) << "the shape turned with the fixture";
    vec3 p = middle + long_way * 60.0f;
    EXPECT_EQ(e.pull_inside(p), 1);
    expect_near(p, middle + long_way * 30.0f);

    // The shape follows its fixture at query time. Its middle goes from (110, 0, 0) to (10, 0, 0),
    // so the old point falls outside without the shape being rebuilt.
    door.where = {0, 0, 0};
    EXPECT_EQ(e.contains(middle + long_way * 25.0f), 0) << "the fixture took the shape with it";
    EXPECT_EQ(e.contains(centre + long_way * 25.0f), 1);

    // With the fixture at x = 50 the sphere's centre is (50, 5, 0), and its top is at y = 5 + 2 =
    // 7.
    const volume_shape sphere({0, 5, 0}, 2, &door);
    door.where = {50, 0, 0};
    EXPECT_EQ(sphere.contains({50, 6, 0}), 1);
    vec3 q{50, 20, 0};
    EXPECT_EQ(sphere.pull_inside(q), 1);
    expect_near(q, {50, 7, 0});
}

TEST(volume_test, two_equal_nodes_make_a_capsule) {
    for (const vec3& far_end : {vec3{100, 0, 0}, vec3{0, 100, 0}, vec3{0, 0, -100}}) {
        const two_node_volume c({0, 0, 0}, 10, far_end, 10, {1, 1, 1}, {0, 0, 0}, nullptr);
        // Each far end is 100 from node 0, so this division gives a unit vector.
        const vec3 axis = far_end / 100.0f;
        // Any direction square to the axis.
        const vec3 side = std::fabs(axis.y) > 0.5f ? vec3{1, 0, 0} : vec3{0, 1, 0};
        EXPECT_EQ(c.node_count(), 2);
        vec3 node{};
        expect_near(c.node_position(node, 0), {0, 0, 0}, "node 0");
        expect_near(c.node_position(node, 1), far_end, "node 1");

        const vec3 middle = far_end / 2.0f;
        EXPECT_EQ(c.contains(middle), 1);
        EXPECT_EQ(c.contains(middle + side * 9.9f), 1);
        EXPECT_EQ(c.contains(middle + side * 10.1f), 0);
        EXPECT_EQ(c.contains(far_end + axis * 9.9f), 1) << "the end cap";
        EXPECT_EQ(c.contains(far_end + axis * 10.1f), 0);

        // Half a unit outside the wall: only the distance from the axis may change, from 10.5 to
        // 10.
        vec3 p = middle + side * 10.5f;
        EXPECT_EQ(c.pull_inside(p), 1);
        expect_near(p, middle + side * 10.0f, "onto the wall at the same axial place");
        vec3 beyond = far_end + axis * 30.0f;
        EXPECT_EQ(c.pull_inside(beyond), 1);
        expect_near(beyond, far_end + axis * 10.0f, "onto the end sphere");
        vec3 in = middle + side * 3.0f;
        EXPECT_EQ(c.pull_inside(in), 0);
        // The point is inside, 3 from the axis, and the answer is still 0. An ellipsoid would have
        // moved it out.
        EXPECT_EQ(c.push_outside(in), 0) << "two-node shapes never push";
    }
}

TEST(volume_test, unequal_nodes_make_a_cone_between_the_spheres) {
    const two_node_volume c({0, 0, 0}, 10, {100, 0, 0}, 20, {1, 1, 1}, {0, 0, 0}, nullptr);
    // The hull's wall at distance a from node 0 lies (r0 + a sin) / cos from the axis.
    const float s = 0.1f;
    // The sine s is the difference in radii over the distance between the nodes, (20 - 10) / 100.
    // At a = 50 the wall is then 15 / 0.995, about 15.08 from the axis.
    const float co = std::sqrt(1.0f - s * s);
    const float wall = (10.0f + 50.0f * s) / co;
    EXPECT_EQ(c.contains({50, wall - 0.05f, 0}), 1);
    EXPECT_EQ(c.contains({50, 0, wall + 0.05f}), 0);
    // Here h is about 24.85, measured along the wall's normal from node 0, where the wall itself
    // is at 10. Moving back by 14.85 gives about (51.48, 15.22), so the axial place shifts too,
    // unlike on a capsule.
    vec3 p{50, 30, 0};
    EXPECT_EQ(c.pull_inside(p), 1);
    // Moved along the wall's normal (-sin, cos) in the (axial, radial) plane.
    const float h = -50.0f * s + 30.0f * co;
    expect_near(p, {50 + (h - 10) * s, 30 - (h - 10) * co, 0});
    EXPECT_NEAR(p.y, (10.0f + p.x * s) / co, tolerance) << "the moved point is on the wall";
}

// When one end sphere reaches past the other one's far side, the hull is the
// larger sphere: nothing leaks out along the axis, and a point inside the
// larger sphere is never moved onto the smaller one.
TEST(volume_test, an_end_sphere_that_holds_the_other_is_the_whole_hull) {
    struct shape_case {
        const char* what;
        vec3 p0;
        float r0;
        vec3 p1;
        float r1;
        // The single sphere that the hull must equal, written out by hand for each case.
        vec3 big_centre;
        float big_radius;
    };
    // In the first two cases 20 + 10 is less than 50, so one sphere holds the other. In the third,
    // 40 + 10 is exactly 50: the wall's sine reaches 1 and its cosine 0. In the last the nodes
    // have no axis at all.
    const shape_case shapes[]{
        {"node 1 holds node 0", {0, 0, 0}, 10, {20, 0, 0}, 50, {20, 0, 0}, 50},
        {"node 0 holds node 1", {0, 0, 0}, 50, {20, 0, 0}, 10, {0, 0, 0}, 50},
        {"touching from inside", {0, 0, 0}, 10, {0, 40, 0}, 50, {0, 40, 0}, 50},
        {"both nodes at one place", {5, 5, 5}, 5, {5, 5, 5}, 10, {5, 5, 5}, 10},
    };
    for (const shape_case& c : shapes) {
        SCOPED_TRACE(c.what);
        const two_node_volume v(c.p0, c.r0, c.p1, c.r1, {1, 1, 1}, {0, 0, 0}, nullptr);
        // Directions along the axis (both ways) and square to it.
        const vec3 along = c.p1 - c.p0;
        const float length = vec3::length(along);
        // Nodes at one place would divide by zero here, and any direction serves for a sphere.
        const vec3 axis = length > 0.0f ? along / length : vec3{0, 0, 1};
        const vec3 side = std::fabs(axis.y) > 0.5f ? vec3{1, 0, 0} : vec3{0, 1, 0};
        for (const vec3& direction : {axis, axis * -1.0f, side}) {
            EXPECT_EQ(v.contains(c.big_centre + direction * (c.big_radius - 0.5f)), 1);
            EXPECT_EQ(v.contains(c.big_centre + direction * (c.big_radius + 0.5f)), 0);
            EXPECT_EQ(v.contains(c.big_centre + direction * 1000.0f), 0);
            vec3 inside = c.big_centre + direction * (c.big_radius - 1.0f);
            // pull_inside may write to its argument, so the comparison needs a copy made
            // beforehand.
            const vec3 kept = inside;
            EXPECT_EQ(v.pull_inside(inside), 0);
            expect_near(inside, kept, "a point inside stays");
            vec3 far = c.big_centre + direction * 300.0f;
            EXPECT_EQ(v.pull_inside(far), 1);
            expect_near(far, c.big_centre + direction * c.big_radius, "onto the larger sphere");
        }
    }
}

TEST(volume_test, stretch_scales_the_two_node_shape) {
    // Stretched 2 along z: the local frame's z runs along the nodes' axis (x).
    const two_node_volume c({0, 0, 0}, 10, {40, 0, 0}, 10, {1, 1, 2}, {0, 0, 0}, nullptr);
    // The stretch leaves the radius across the axis at 10, so 9 is still inside.
    EXPECT_EQ(c.contains({20, 9, 0}), 1);
    EXPECT_EQ(c.contains({75, 0, 0}), 1) << "the far end reaches 20 + 2 x (10 + 20)";
    EXPECT_EQ(c.contains({85, 0, 0}), 0);
}

TEST(volume_test, a_set_pulls_into_the_nearest_include_shape) {
    volume_set set;
    set.add_include_ellipsoid({0, 0, 0}, {10, 10, 10}, {0, 0, 0}, nullptr);
    set.add_include_ellipsoid({100, 0, 0}, {10, 10, 10}, {0, 0, 0}, nullptr);
    // The set owns its shapes; these raw pointers serve to tell which one was chosen.
    const volume_shape* far_one = set.includes.front().get();
    const volume_shape* near_one = std::next(set.includes.begin())->get();
    EXPECT_EQ(far_one->centre.x, 100.0f) << "new shapes go to the front";

    // From 60 the surfaces are 50 away at x = 10 and 30 away at x = 90, so the second shape wins.
    vec3 p{60, 0, 0};
    EXPECT_EQ(set.pull_inside(p), 1);
    expect_near(p, {90, 0, 0});
    EXPECT_EQ(set.last_chosen, far_one);

    vec3 q{5, 0, 0};
    EXPECT_EQ(set.pull_inside(q), 0);
    expect_near(q, {5, 0, 0});
    EXPECT_EQ(set.last_chosen, near_one) << "the shape that holds the point";

    // The two ends lie in different shapes, so the result is halfway between them, (0 + 100) / 2.
    vec3 gap{};
    set.clip_segment(gap, {2, 0, 0}, {98, 0, 0});
    expect_near(gap, {50, 0, 0}, "the middle of the nearest nodes");
    vec3 same{};
    set.clip_segment(same, {2, 0, 0}, {30, 0, 0});
    expect_near(same, {10, 0, 0}, "one shape: the end pulled inside");

    volume_set empty;
    vec3 r{1, 2, 3};
    EXPECT_EQ(empty.pull_inside(r), 0);
    EXPECT_EQ(empty.constrain(r), 0);
    EXPECT_EQ(empty.contains_point(r), 0);
    // With no shape to choose, last_chosen stays null, so a reader has to test it first.
    EXPECT_EQ(empty.last_chosen, nullptr);
    vec3 out{};
    empty.clip_segment(out, {0, 0, 0}, {1, 2, 3});
    expect_near(out, {1, 2, 3});
}

TEST(volume_test, excludes_are_kept_out_of) {
    volume_set set;
    set.add_include_ellipsoid({0, 0, 0}, {100, 100, 100}, {0, 0, 0}, nullptr);
    set.add_exclude_ellipsoid({0, 0, 0}, {10, 10, 10}, {0, 0, 0}, nullptr);
    EXPECT_EQ(set.contains_point({50, 0, 0}), 1);
    EXPECT_EQ(set.contains_point({5, 0, 0}), 0);
    EXPECT_EQ(set.contains_point({150, 0, 0}), 0);
    EXPECT_EQ(set.in_exclude({5, 0, 0}), 1);

    vec3 p{5, 0, 0};
    EXPECT_EQ(set.constrain(p), 0) << "inside an include shape the excludes are not asked";
    expect_near(p, {5, 0, 0});
    EXPECT_EQ(set.push_out_of_excludes(p), 1);
    expect_near(p, {10, 0, 0});
    // A result of 0 does not mean the point was left alone: it moves from 200 to 100 here.
    vec3 outside{200, 0, 0};
    EXPECT_EQ(set.constrain(outside), 0) << "pulled onto the include's surface, outside every exclude";
    expect_near(outside, {100, 0, 0});
}

TEST(volume_test, steering_turns_a_segment_round_an_exclude_keeping_its_length) {
    volume_set set;
    set.add_exclude_ellipsoid({50, 0, 0}, {10, 10, 10}, {0, 0, 0}, nullptr);
    const vec3 from{0, 0, 0};
    for (const float end_z : {-2.0f, 2.0f}) {
        // Built anew on each pass, since steering overwrites it.
        vec3 to{100, 0, end_z};
        const float length = vec3::length(to - from);
        EXPECT_EQ(set.steer_segment(from, to), 1);
        EXPECT_NEAR(vec3::length(to - from), length, tolerance);
        // To clear a radius of 10 at distance 50 the segment needs a sine of about 0.2, which puts
        // its end near z = 20, even when it began at -2.
        EXPECT_GT(to.z, 10.0f) << "towards the side with the larger z, from " << end_z;
        EXPECT_NEAR(to.y, 0.0f, tolerance);
    }
    // This line passes about 22 from the exclude's centre, beyond its radius of 10.
    vec3 clear{100, 50, 0};
    EXPECT_EQ(set.steer_segment(from, clear), 0);
    expect_near(clear, {100, 50, 0});

    volume_set capsules;
    capsules.add_exclude_two_node({40, 0, 0}, 10, {60, 0, 0}, 10, {1, 1, 1}, {0, 0, 0}, nullptr);
    vec3 through{100, 0, 0};
    EXPECT_EQ(capsules.steer_segment(from, through), 0) << "two-node shapes never steer";
}

}  // namespace

namespace {

// Columns of the frame that hold a pixel of the colour.
std::vector<int32_t> drawn_columns(const test_support::render_frame& frame, uint8_t colour) {
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < frame.width; ++x)
        for (int32_t y = 0; y < frame.height; ++y)
            if (frame.pixel(x, y) == colour) {
                columns.push_back(x);
                // One hit is enough, so each column is listed once, in rising order: front is the
                // leftmost and back the rightmost.
                break;
            }
    return columns;
}

TEST(volume_debug_draw, equal_radii_draw_one_tube_else_a_ring_at_each_node) {
    test_support::render_frame frame(160, 120);
    *render_camera = camera_view{};
    // Nodes 40 apart across the view at 400 in front: about 16 columns on
    // each side of the centre.
    struct draw_case { float r1; bool middle_drawn; };
    for (const draw_case& c : {draw_case{10.0f, true}, draw_case{5.0f, false}}) {
        // Clears the pixels of the previous pass, which would otherwise be counted again.
        frame.fill(0);
        frame.begin_frame();
        const two_node_volume v({-20, 0, -400}, 10, {20, 0, -400}, c.r1, {1, 1, 1}, {0, 0, 0}, nullptr);
        v.debug_draw(9);
        const std::vector<int32_t> columns = drawn_columns(frame, 9);
        // Calling front or back on an empty vector is undefined, so the test stops here if nothing
        // was drawn.
        ASSERT_FALSE(columns.empty()) << c.r1;
        EXPECT_LT(columns.front(), 72) << c.r1;
        EXPECT_GT(columns.back(), 88) << c.r1;
        // Column 80 is halfway between the nodes: a tube's lines cross it, while separate rings
        // leave it blank.
        const bool middle = std::find(columns.begin(), columns.end(), 80) != columns.end();
        EXPECT_EQ(middle, c.middle_drawn) << c.r1;
    }
}

}  // namespace
