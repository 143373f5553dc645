// The arm joints written back to the arm limbs as their local orientations,
// both arms bent onto a weapon held in two hands, and the automatic arm
// poses and servo resets.
#include <algorithm>
#include <array>
#include <cmath>

#include "actors/fighter.h"
#include "actors/limb.h"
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

limb* limb_in(const fighter& f, int32_t row) {
    return row >= 0 && row < actor::limb_slot_count ? f.limb_table[static_cast<size_t>(row)] : nullptr;
}

// The chest carries a share of a shoulder's turn: it leans with the turn
// about z and turns with the turn about y (y_turn already negated); the head
// keeps its level and its direction.
void torso_follows_shoulder(fighter& f, float z_turn, float y_turn) {
    const so3 tilt = z_rotation(static_cast<int32_t>(z_turn * 0.25f * f.attributes->value(CHEST_TILT_SCALE)));
    f.postmultiply_limb_orientation(limb_row::torso, tilt);
    f.postmultiply_limb_orientation(limb_row::neck, transposed(tilt));
    const so3 y4 = y_rotation(static_cast<int32_t>(y_turn * 0.25f));
    const so3 y2 = y_rotation(static_cast<int32_t>(y_turn * 0.5f));
    if (f.limb_table[limb_row::abdomen] != nullptr) {
        f.premultiply_limb_orientation(limb_row::torso, y4);
        f.premultiply_limb_orientation(limb_row::abdomen, y4);
    } else {
        f.premultiply_limb_orientation(limb_row::torso, y2);
    }
    f.premultiply_limb_orientation(limb_row::neck, transposed(y2));
}

}  // namespace

void fighter::apply_arm_pose(int32_t block) {
    const arm_control& arm = arm_controls[block == 0 ? 0u : 1u];
    const arm_angles a = blended(arm, 0.0f);
    const int32_t shoulder_row = arm.limb_rows[0], bicep_row = arm.limb_rows[1];
    set_limb_orientation(arm.limb_rows[3], hand_rotation(a));
    set_limb_orientation(arm.limb_rows[2], z_rotation(rounded(a.elbow)));
    const so3 x = x_rotation(rounded(a.shoulder_x));
    const so3 m = shoulder_turn(a);
    const bool has_shoulder = limb_in(*this, shoulder_row) != nullptr;
    if (arm.mode == 2) {
        // A two-handed arm turns about x first. Without a shoulder limb the
        // bicep takes the whole turn, else the weapon's chain would start
        // from a straight arm.
        if (has_shoulder) {
            set_limb_orientation(shoulder_row, product(x, m));
            set_limb_orientation(bicep_row, so3{});
        } else {
            set_limb_orientation(bicep_row, product(x, m));
        }
        return;
    }
    if (has_shoulder) {
        const so3 half = so3_interpolate(so3{}, x, 0.5f);
        set_limb_orientation(shoulder_row, product(m, half));
        set_limb_orientation(bicep_row, half);
    } else {
        set_limb_orientation(bicep_row, product(m, x));
    }
    torso_follows_shoulder(*this, a.shoulder_z, -(a.shoulder_y + 0.5f));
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

// --- The two-handed grip -------------------------------------------------------

void fighter::pose_two_handed_grip() {
    const arm_control& main = arm_controls[0];
    if (main.mode != 2) return;
    const float length = arm_length, width = shoulder_width;
    const limb* main_upper = limb_in(*this, main.upper_limb);
    if (!(length > 0.0f) || main_upper == nullptr) return;
    // The point the weapon hand reaches from its shoulder, down the arm's
    // chain of first children, and the weapon's orientation there.
    vec3 reach{};
    so3 carried = main_upper->local_orientation;
    const limb* at = main_upper;
    for (int32_t depth = 0; depth < limb::child_capacity && at->children[0] != nullptr; ++depth) {
        const limb* child = at->children[0];
        vec3 turned{};
        carried.transform_vec(child->offset, turned);
        reach = reach + turned;
        carried = product(carried, child->local_orientation);
        at = child;
    }
    // Both hands meet on the weapon: the reach is measured again from the
    // middle between the shoulders, as far as a straight arm from either
    // shoulder gets ahead (k2) or to the side (k1). A reach straight up or
    // down has no side share.
    const float k1 = (length - width * 0.5f) / length;
    const float k2 = std::sqrt(std::max(0.0f, length * length - width * width * 0.25f)) / length;
    const float flat = reach.x * reach.x + reach.z * reach.z;
    const float ahead = flat > 0.0f ? reach.z * reach.z / flat : 1.0f;
    reach = reach * (ahead * k2 + (1.0f - ahead) * k1);

    struct grip_pose {
        bool posed = false;
        so3 shoulder{}, bicep{}, fore{}, hand{}, about_y{}, about_z{};
    };
    std::array<grip_pose, 2> poses{};
    for (size_t i = 0; i < 2; ++i) {
        const arm_control& arm = arm_controls[i];
        const limb* upper = limb_in(*this, arm.upper_limb);
        const limb* other = limb_in(*this, arm_controls[1 - i].upper_limb);
        if (upper == nullptr || other == nullptr || limb_in(*this, arm.limb_rows[1]) == nullptr) continue;
        vec3 grip = (other->offset - upper->offset) * 0.5f + reach;
        // The second hand holds the hilt a hand's width from the first.
        if (arm.mode == 3) {
            vec3 along{};
            carried.transform(attributes->value(HANDLE_X), 0.0f, 0.0f, along);
            grip = grip + along;
        }
        so3 r1{}, r2{}, r3{};
        solve_arm(static_cast<int32_t>(i), 0.0f, 0.0f, 0.0f, &grip, nullptr, r1, r2, r3, nullptr);
        grip_pose& p = poses[i];
        p.posed = true;
        p.fore = r2;
        // The hand keeps the weapon's orientation; the second one lies
        // across the hilt.
        p.hand = product(transposed(product(r1, r2)), carried);
        if (arm.mode == 3) {
            const float s = arm.right_arm != 0 ? 1.0f : -1.0f;
            so3 across{};
            across.set_elements(0.0f, 0.0f, s, s, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
            p.hand = product(p.hand, across);
        }
        so3 p3{};
        r1.solve_axes(p.about_y, p.about_z, p3, 0, 1, false);
        if (limb_in(*this, arm.limb_rows[0]) != nullptr) {
            const so3 half = so3_interpolate(so3{}, p3, 0.5f);
            p.shoulder = product(product(p.about_y, p.about_z), half);
            p.bicep = half;
        } else {
            p.bicep = r1;
        }
    }
    for (size_t i = 0; i < 2; ++i) {
        if (!poses[i].posed) continue;
        const arm_control& arm = arm_controls[i];
        set_limb_orientation(arm.limb_rows[0], poses[i].shoulder);
        set_limb_orientation(arm.limb_rows[1], poses[i].bicep);
        set_limb_orientation(arm.limb_rows[2], poses[i].fore);
        set_limb_orientation(arm.limb_rows[3], poses[i].hand);
    }
    for (const grip_pose& p : poses)
        if (p.posed) torso_follows_shoulder(*this, p.about_z.angle_z(), -(p.about_y.angle_y() + 0.5f));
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
    // The legs take the body over where the animation left it: the stance
    // sway starts again from under the hips.
    for (servo* s : {&gait_servo_a, &gait_servo_b}) {
        s->target = 0.0f;
        stop_at_target(*s);
    }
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
