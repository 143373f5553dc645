// The arm solver's frames as a limb chain: with the elbow joint one upper
// arm along the bicep's -x (right arm) or +x (left arm) and the wrist one
// forearm along the forearm's, the posed chain puts the hand on the reach
// point, whatever the yaw, pitch and reach. A body whose arm limbs are
// modelled along another axis is posed a quarter turn off.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/fighter.h"
#include "base/math/so3.h"

namespace {

vec3 turned(const so3& r, const vec3& v) {
    vec3 out{};
    r.transform_vec(v, out);
    return out;
}

TEST(arm_chain, the_posed_chain_puts_the_hand_on_the_reach_point) {
    if (!so3_trig_table_built()) build_so3_trig_table();
    fighter f;
    f.upper_arm_length = 25.0f;
    f.forearm_length = 25.0f;
    f.arm_length = 50.0f;
    f.head_top = 80.0f;
    f.main_nose = {21.0f, 60.0f, 0.0f};
    f.off_nose = {-21.0f, 60.0f, 0.0f};
    for (size_t i = 0; i < 2; ++i) {
        arm_control& arm = f.arm_controls[i];
        arm.right_arm = i == 0 ? 1 : 0;
        arm.mode = 1;
        arm.servo_c.soft_low = 0.5f;
        arm.servo_c.start = 0.9f;
        arm.servo_c.soft_high = 0.975f;
        arm.limb_rows = {-1, -1, -1, -1};
    }
    f.active_control = &f.arm_controls[0];
    const struct {
        float a, b, c;
    } poses[] = {{20, 15, 0.9f}, {70, 15, 0.9f}, {-25, -45, 0.5f}, {0, 0, 0.975f}, {45, 40, 0.7f}};
    for (int32_t hand = 0; hand < 2; ++hand) {
        const float axis = hand == 0 ? -1.0f : 1.0f;
        for (const auto& p : poses) {
            so3 upper{}, fore{}, wrist{};
            const float a = hand == 0 ? p.a : -p.a;
            f.solve_arm(hand, a, p.b, p.c, nullptr, nullptr, upper, fore, wrist, nullptr);
            const vec3 elbow = turned(upper, {axis * f.upper_arm_length, 0.0f, 0.0f});
            const vec3 hand_point = elbow + turned(upper.multiply(fore), {axis * f.forearm_length, 0.0f, 0.0f});
            const vec3 w = f.reach_vectors[static_cast<size_t>(hand)];
            EXPECT_NEAR(hand_point.x, w.x, 0.05f) << hand << " " << p.a << " " << p.b << " " << p.c;
            EXPECT_NEAR(hand_point.y, w.y, 0.05f) << hand << " " << p.a << " " << p.b << " " << p.c;
            EXPECT_NEAR(hand_point.z, w.z, 0.05f) << hand << " " << p.a << " " << p.b << " " << p.c;
            // Under a quarter turn of yaw the hand is before the shoulder.
            if (std::fabs(p.a) < 64.0f) {
                EXPECT_GT(w.z, 0.0f);
            }
        }
    }
}

}  // namespace
