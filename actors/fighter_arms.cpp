// The arm joints written back to the arm limbs as their local orientations.
#include <cmath>

#include "actors/fighter.h"
#include "base/global.h"

namespace {

// Angles go to the rotation tables as whole 256ths: x + 0.5 cut toward zero.
int32_t rounded(float x) { return static_cast<int32_t>(x + 0.5f); }

so3 x_rotation(int32_t n) {
    so3 r{};
    r.set_x_rotation(n);
    return r;
}
so3 y_rotation(int32_t n) {
    so3 r{};
    r.set_y_rotation(n);
    return r;
}
so3 z_rotation(int32_t n) {
    so3 r{};
    r.set_z_rotation(n);
    return r;
}
so3 product(const so3& a, const so3& b) { return a.multiply(b); }
so3 transposed(so3 r) { return r.transpose(); }

struct arm_angles {
    float wrist_x, wrist_y, wrist_z, elbow, shoulder_x, shoulder_y, shoulder_z;
};

arm_angles blended(const arm_control& a, float t) {
    const auto at = [t](const joint& j) { return j.servo.position * (1.0f - t) + j.servo.target * t; };
    return {at(a.wrist_x), at(a.wrist_y), at(a.wrist_z), at(a.elbow), at(a.shoulder_x), at(a.shoulder_y),
            at(a.shoulder_z)};
}

so3 hand_rotation(const arm_angles& a) {
    return product(product(x_rotation(rounded(a.wrist_x)), y_rotation(static_cast<int32_t>(-(a.wrist_y + 0.5f)))),
                   z_rotation(rounded(a.wrist_z)));
}

// The shoulder turn M = Y1 Z.
so3 shoulder_turn(const arm_angles& a) {
    return product(y_rotation(static_cast<int32_t>(-(a.shoulder_y + 0.5f))), z_rotation(rounded(a.shoulder_z)));
}

}  // namespace

void fighter::apply_arm_pose(int32_t block) {
    const arm_control& arm = arm_controls[block == 0 ? 0u : 1u];
    const arm_angles a = blended(arm, 0.0f);
    const int32_t shoulder_row = arm.limb_rows[0], bicep_row = arm.limb_rows[1];
    set_limb_orientation(arm.limb_rows[3], hand_rotation(a));
    set_limb_orientation(arm.limb_rows[2], z_rotation(rounded(a.elbow)));
    if (arm.mode != 2) {
        const so3 tilt = z_rotation(static_cast<int32_t>(a.shoulder_z * 0.25f * attributes->value(CHEST_TILT_SCALE)));
        postmultiply_limb_orientation(limb_row::torso, tilt);
        postmultiply_limb_orientation(limb_row::neck, transposed(tilt));
    }
    const float y = -(a.shoulder_y + 0.5f);
    const so3 y4 = y_rotation(static_cast<int32_t>(y * 0.25f));
    const so3 y2 = y_rotation(static_cast<int32_t>(y * 0.5f));
    const so3 x = x_rotation(rounded(a.shoulder_x));
    const so3 m = shoulder_turn(a);
    const bool has_shoulder = shoulder_row >= 0 && shoulder_row < limb_slot_count &&
                              limb_table[static_cast<size_t>(shoulder_row)] != nullptr;
    if (arm.mode == 2) {
        set_limb_orientation(shoulder_row, product(x, m));
        set_limb_orientation(bicep_row, so3{});
    } else if (has_shoulder) {
        const so3 half = so3_interpolate(so3{}, x, 0.5f);
        set_limb_orientation(shoulder_row, product(m, half));
        set_limb_orientation(bicep_row, half);
    } else {
        set_limb_orientation(bicep_row, product(m, x));
    }
    if (arm.mode != 2) {
        // The shoulder's turn carries the chest a little; the head keeps its
        // direction.
        if (limb_table[limb_row::abdomen] != nullptr) {
            premultiply_limb_orientation(limb_row::torso, y4);
            premultiply_limb_orientation(limb_row::abdomen, y4);
        } else {
            premultiply_limb_orientation(limb_row::torso, y2);
        }
        premultiply_limb_orientation(limb_row::neck, transposed(y2));
    }
}

void fighter::arm_pose_between(int32_t block, so3& hand_out, so3& forearm_out, so3& bicep_out, so3& shoulder_out,
                               float t) const {
    const arm_control& arm = arm_controls[block == 0 ? 0u : 1u];
    const arm_angles a = blended(arm, t);
    hand_out = hand_rotation(a);
    forearm_out = z_rotation(rounded(a.elbow));
    const so3 x = x_rotation(rounded(a.shoulder_x));
    const so3 m = shoulder_turn(a);
    const int32_t shoulder_row = arm.limb_rows[0];
    const bool has_shoulder = shoulder_row >= 0 && shoulder_row < limb_slot_count &&
                              limb_table[static_cast<size_t>(shoulder_row)] != nullptr;
    if (has_shoulder) {
        const so3 half = so3_interpolate(so3{}, x, 0.5f);
        bicep_out = half;
        shoulder_out = product(m, half);
    } else {
        bicep_out = product(m, x);
        shoulder_out = m;
    }
}

// --- Automatic arm poses and servo resets -------------------------------------

namespace {

void stop_at_target(servo& s) {
    s.position = s.target;
    s.velocity = 0.0f;
}

}  // namespace

void fighter::apply_servo_targets() {
    const int32_t active = control_mode;
    for (int32_t i : {active, 1 - active}) {
        arm_control& arm = arm_controls[i == 0 ? 0u : 1u];
        arm.servo_d.set_target(0.0f);
        arm.control_word = 0.0f;
        arm.servo_c.set_target(arm.servo_c.servo_center());
        arm.servo_b.set_target(arm.servo_b.servo_center());
        arm.servo_a.set_target(arm.servo_a.servo_center());
    }
    set_control_mode(active);
    forward_drive = side_drive = turn_drive = 0.0f;
    stand_up();
    set_servo_factor_all(1.0f);
    // TODO: the hunch servo's target 0 with the stance hunch.
    torso_bend_joint.servo.set_target(0.0f);
}

void fighter::reset_servos() {
    apply_servo_targets();
    pose_reset = 1;
    // TODO: the hunch, head-turn and head-tilt servos stop too.
    for (servo* s : {&root_turn_joint.servo, &torso_bend_joint.servo}) stop_at_target(*s);
    crouch_held = jump_crouched = 0;
    jump_blocked = 0;
    forward_velocity = side_velocity = 0.0f;
    height_rate = 0.0f;
    velocity = {};
    body_height = stand_height;
}

void fighter::step_brace() {
    if (brace_state == 0) return;
    if (brace_state == 1) {
        for (size_t i = 0; i < 2; ++i) {
            const selector_servo& b = arm_controls[i].servo_b;
            // A rest value less than a whole step above the low limit leaves
            // no room to draw in: the brace holds the low limit.
            const int32_t room = static_cast<int32_t>(b.servo_center() - b.servo_low());
            brace_values[i] = b.servo_low() + static_cast<float>(room > 0 ? runtime_rand() % room : 0);
        }
        brace_state = 2;
    }
    const int32_t active = control_mode;
    const bool right = is_right_handed();
    bool first = true;
    for (int32_t i : {active, 1 - active}) {
        arm_control& arm = arm_controls[i == 0 ? 0u : 1u];
        const bool high = first == right;
        first = false;
        arm.set_control_targets(high ? arm.servo_a.servo_high() : arm.servo_a.servo_low(),
                                brace_values[i == 0 ? 0u : 1u], arm.servo_c.servo_high(), 0.0f, 0.0f);
    }
    set_control_mode(active);
    forward_drive = side_drive = turn_drive = 0.0f;
    stand_up();
    set_servo_factor_all(1.0f);
    root_turn_joint.servo.set_target(0.0f);
    // TODO: hunch and head-turn targets 0, head-tilt half its soft high
    // limit.
}

void fighter::step_swim_stroke() {
    if (swimming == 0) return;
    const float stroke = 15.0f * std::sin(static_cast<float>(frame_counter) * 3.14159265f * 0.0625f);
    for (arm_control& arm : arm_controls)
        if (arm.servo_a.target == arm.servo_a.servo_center())
            arm.servo_a.target += arm.right_arm != 0 ? stroke : -stroke;
}
