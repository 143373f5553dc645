// The servo limit selector: which limit record answers the range queries.
#include <gtest/gtest.h>

#include "actors/selector_servo.h"

namespace {

// Sets only the three values the range queries answer with; the servo's other fields keep their
// defaults.
servo limits(float low, float centre, float high) {
    servo s;
    s.soft_low = low;
    s.start = centre;
    s.soft_high = high;
    return s;
}

TEST(selector_servo, the_first_alternative_whose_flag_is_set_answers) {
    selector_servo a;
    a.soft_low = -25.0f;
    a.start = 20.0f;
    a.soft_high = 70.0f;
    const servo held = limits(-10.0f, 0.0f, 10.0f);
    const servo thrust = limits(-5.0f, 1.0f, 5.0f);
    float held_flag = 0.0f, thrust_flag = 0.0f;
    // The selector keeps the addresses of the servo and the flag, so both must outlive it. The
    // loop below changes the flags without registering again, and the next query must see the new
    // value.
    a.add_alternative(&held, &held_flag);
    a.add_alternative(&thrust, &thrust_flag);
    const struct {
        float held, thrust;
        float low, centre, high;
    } cases[] = {
        {0.0f, 0.0f, -25.0f, 20.0f, 70.0f},
        {-0.0f, 0.0f, -25.0f, 20.0f, 70.0f},  // -0.0 counts as clear
        {1.0f, 0.0f, -10.0f, 0.0f, 10.0f},
        {0.0f, -2.0f, -5.0f, 1.0f, 5.0f},     // the sign is ignored
        {1.0f, 1.0f, -10.0f, 0.0f, 10.0f},    // the first registered wins
    };
    for (const auto& c : cases) {
        held_flag = c.held;
        thrust_flag = c.thrust;
        EXPECT_EQ(a.servo_low(), c.low) << c.held << " " << c.thrust;
        EXPECT_EQ(a.servo_center(), c.centre) << c.held << " " << c.thrust;
        EXPECT_EQ(a.servo_high(), c.high) << c.held << " " << c.thrust;
        EXPECT_EQ(a.servo_span(), c.high - c.low);
    }
}

TEST(selector_servo, a_fourth_alternative_changes_nothing_and_hard_limits_stay_its_own) {
    selector_servo a;
    const servo s[4] = {limits(1, 2, 3), limits(4, 5, 6), limits(7, 8, 9), limits(10, 11, 12)};
    const float clear = 0.0f, set = 1.0f;
    // The three accepted alternatives are clear and only the refused fourth is set. Had it been
    // taken in, its 10 to 12 would answer; instead the selector selects itself.
    a.add_alternative(&s[0], &clear);
    a.add_alternative(&s[1], &clear);
    a.add_alternative(&s[2], &clear);
    a.add_alternative(&s[3], &set);
    EXPECT_EQ(a.alternative_count, 3);
    EXPECT_EQ(&a.selected(), &a);
    // The setters also keep the derived values in step: 60 - (-20) = 80 for the range and 1 / 80
    // for its inverse.
    a.set_hard_low(-20);
    a.set_hard_high(60);
    EXPECT_EQ(a.hard_low(), -20.0f);
    EXPECT_EQ(a.hard_high(), 60.0f);
    EXPECT_EQ(a.hard_span(), 80.0f);
    EXPECT_EQ(a.range, 80.0f);
    EXPECT_EQ(a.inv_range, 1.0f / 80.0f);
}

}  // namespace
