/*
 * Checks a half-open integer rectangle: containment, size, and intersection, including results
 * that are empty or inverted.
 */
#include "base/rect.h"

#include <gtest/gtest.h>

namespace {

TEST(rect, contains_its_left_and_top_edges_only) {
    rect r{};
    r.set(10, 20, 30, 40);
    struct point_case {
        int32_t x, y, inside;
    };
    for (const point_case& c : {point_case{10, 20, 1}, point_case{29, 39, 1}, point_case{30, 25, 0},
                                point_case{15, 40, 0}, point_case{9, 25, 0}, point_case{15, 19, 0}}) {
        EXPECT_EQ(r.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    EXPECT_EQ(r.width(), 20);
    EXPECT_EQ(r.height(), 20);
    EXPECT_EQ(r.clear().width(), 0);
    EXPECT_EQ(r.height(), 0);
}

TEST(rect, intersection_of_overlapping_and_disjoint_rectangles) {
    rect a{};
    rect b{};
    rect out{};
    a.set(0, 0, 100, 50);
    b.set(60, -10, 200, 20);
    rect_intersect(out, a, b);
    EXPECT_EQ(out.x0, 60);
    EXPECT_EQ(out.y0, 0);
    EXPECT_EQ(out.x1, 100);
    EXPECT_EQ(out.y1, 20);

    b.set(150, 60, 160, 70);
    rect_intersect(out, a, b);
    // Disjoint inputs are not clamped to an empty rectangle: x runs from 150 to 100 and y from 60
    // to 50, giving width -50 and height -10. Callers must therefore test for sizes of zero or
    // below.
    EXPECT_LE(out.width(), 0);
    EXPECT_LE(out.height(), 0);
    for (int32_t x = -5; x < 210; x += 5)
        for (int32_t y = -15; y < 80; y += 5) EXPECT_EQ(out.contains(x, y), 0);

    rect_intersect(a, a, b);  // out may alias an input
    EXPECT_EQ(a.x0, 150);
    EXPECT_EQ(a.x1, 100);
}

TEST(rect, inverted_rectangles_hold_no_point_and_extreme_widths_do_not_trap) {
    rect r{};
    r.set(5, 5, 0, 0);
    EXPECT_EQ(r.contains(2, 2), 0);
    EXPECT_EQ(r.width(), -5);
    // The lowest int32_t is written as a subtraction because 2147483648 does not fit an int. The
    // true width, 4294967295, becomes -1 in 32 bits.
    r.set(-2147483647 - 1, 0, 2147483647, 1);
    EXPECT_EQ(r.width(), -1);  // wraps like a 32-bit difference
}

}  // namespace
