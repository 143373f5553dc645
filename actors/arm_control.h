#pragma once
// A fighter's arm-control block. Its control layer, servos A to D with the
// control word and the twist scale, is what brains, move scripts and the
// fighter's actions set; the pose step turns it into a wanted arm pose. Its
// joint layer, seven joints (three at the wrist, the elbow, three at the
// shoulder), drives the arm limbs toward that pose; a joint that hits a
// hard stop hands the limb's motion up the chain and at last to the body.
// Block 0 drives the weapon hand, block 1 the other; each holds the six
// weapons of its hand's models.
#include <array>
#include <cstdint>
#include <memory>

#include "actors/selector_servo.h"
#include "actors/weapon.h"
#include "base/math/servo.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"

class fighter;
class limb;

// One rotational degree of freedom of an arm; its servo holds the angle in
// 256ths of a turn. The joints of an arm form a chain toward the body.
struct joint {
    // A zero mass (sign ignored) becomes the mass of the limb's current
    // body, a zero inertia mass x length^2 / 3.
    void setup(joint* next_joint, fighter* owner, ::limb* turned, float x, float y, float z, float lever,
               float mass_value, float inertia_value, float rigid_value, float share);
    void drive(int32_t limit_flag) { servo.drive(limit_flag); }
    // Integrates the servo; at a hard stop the limb's motion relative to its
    // parent goes on up the chain, or into the fighter's velocity.
    void step();
    // A velocity change (world frame) at a world point, shared out along the
    // chain from this joint; reduced in place by what the joints take.
    void push_chain(vec3& dv, const vec3& point);
    void push_chain_force(vec3& force, const vec3& point);
    // In the joint's own limb frame.
    void take_impulse(vec3& dv, const vec3& p);
    void take_force(vec3& f, const vec3& p);
    float effective_mass(float x, float y, float z) const;
    // The stiffness the chain from this joint offers against a push at a
    // world point: each joint's servo spring (its inertia times its
    // acceleration under the arm's load) acts through its lever to the
    // point, and joints in a chain give way in series. 0 for a limp chain.
    float restoring_force(const vec3& point) const;

    vec3 axis{};
    ::limb* limb = nullptr;
    fighter* actor = nullptr;
    joint* next = nullptr;
    float length = 0.0f;
    float inertia = 0.0f;
    float mass = 0.0f;
    float rigid = 0.0f;
    // The part of a velocity change passed on without being taken.
    float impulse_share = 0.0f;
    float inertia_per_mass = 0.0f;
    // 256 / 6.28 over the inertia: radians into 256ths of a turn.
    float angle_gain = 0.0f;
    ::servo servo{};
};

class arm_control {
public:
    static constexpr int32_t weapon_slot_capacity = 6;

    arm_control() = default;
    arm_control(const arm_control&) = delete;
    arm_control& operator=(const arm_control&) = delete;

    // The block's set-up during the fighter's load: side, limbs, lengths,
    // weapons, mode, then the joints.
    void set_up(fighter* owner, int32_t block_index);
    // The control servos and their alternatives, servo D and the seven
    // joints from the side, the mode, the limb rows and the lengths.
    void setup_joints();
    // One weapon per model of the hand limb ("<model>.WPN"); the hand's
    // current model must be its last ("Your mom!" otherwise).
    void load_weapon_slots();
    // The slot of the hand's current model becomes the current weapon.
    int32_t select_current_weapon();

    void set_control_targets(float a, float b, float c, float d, float word);
    // The joint targets from the posed rotations: each joint takes the
    // signed angle about its own axis of its rotation.
    void set_joint_targets(const so3& shoulder_y_pose, const so3& shoulder_z_pose, const so3& shoulder_x_pose,
                           const so3& forearm_pose, const so3& wrist_x_pose, const so3& wrist_y_pose,
                           const so3& hand_pose);
    void step_joints();
    // Every joint at its target, at rest.
    void stop_joints();
    // Every joint at rest where it is.
    void halt_joints();
    void set_joint_load_factor(float value);
    void set_joint_brake_factor(float value);
    // Soft limits at 0.95 of the hard limits.
    void set_joint_soft_limits();
    // The largest lag of the elbow and shoulder joints behind their targets
    // as a share of their range; 0 when settled.
    float settle_measure() const;
    float shoulder_y_lag() const;
    float shoulder_z_lag() const;
    float shoulder_z_lag_magnitude() const;

    // Chain order: the wrist outward in, then the shoulder joints.
    std::array<joint*, 7> chain();

    // 0 one-handed weapon, 1 empty hand, 2 two-handed weapon, 3 the second
    // hand on block 0's two-handed weapon.
    int32_t mode = 1;
    fighter* holder = nullptr;
    int32_t index = 0;
    // THETA, PSI and RHO.
    selector_servo servo_a{};
    selector_servo servo_b{};
    selector_servo servo_c{};
    // The limits while the hand holds (servo D's target non-zero) and while
    // the control word is set.
    ::servo alt1_a{}, alt1_b{}, alt1_c{};
    ::servo alt2_a{}, alt2_b{}, alt2_c{};
    // Its target is the hold switch; its whole part limits the joint drive.
    ::servo servo_d{};
    float twist_scale = 0.0f;
    float control_word = 0.0f;
    ::servo aux_servo_1{};
    // The wrist's roll (256ths of a turn) that turns the edge to lead.
    ::servo& wrist_roll_servo() { return aux_servo_1; }
    ::servo aux_servo_2{};
    weapon* current_weapon = nullptr;
    int32_t right_arm = 0;
    vec3 nose{};
    int32_t upper_limb = 0;
    // Shoulder, bicep, forearm, hand.
    std::array<int32_t, 4> limb_rows{};
    int32_t weapon_count = 0;
    int32_t current_index = 0;
    std::array<std::unique_ptr<weapon>, weapon_slot_capacity> weapon_slots;
    float arm_strength = 0.0f;
    joint wrist_z{}, wrist_y{}, wrist_x{}, elbow{}, shoulder_x{}, shoulder_y{}, shoulder_z{};
    float upper_arm_length = 0.0f;
    float forearm_length = 0.0f;
    float hand_length = 0.0f;
    // The arm solver's inputs: the share of the hand's length added to the
    // reach in mode 0, how far the shoulder point moves toward the midline,
    // and a non-zero word that aims the wrist.
    float hand_extension = 0.0f;
    float nose_narrowing = 0.0f;
    float aiming = 0.0f;
    // Written by the solver (256ths of a turn).
    float blade_roll = 0.0f;
    float wrist_bend = 0.0f;
};
