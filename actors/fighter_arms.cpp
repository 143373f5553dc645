// The arm joints written back to the arm limbs as their local orientations.
#include <cmath>

#include "actors/fighter.h"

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
