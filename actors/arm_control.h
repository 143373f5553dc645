#pragma once
// A fighter's arm-control block: the control servos A to D that brains and
// move scripts drive, the seven joints of the arm and the hand's weapons.
// Block 0 drives the weapon hand, block 1 the other.
// TODO: the set-up of the joints and servos, the joint chain, the weapon
// slots' loading and the per-step drive come with the arm control's own
// code; the fields are those the attribute files and the fighter reach now.
#include <array>
#include <cstdint>
#include <memory>

#include "actors/selector_servo.h"
#include "actors/weapon.h"
#include "base/math/servo.h"
#include "base/math/vec3.h"

class fighter;
class limb;

// One rotational degree of freedom of an arm; its servo holds the angle in
// 256ths of a turn.
struct joint {
    vec3 axis{};
    ::limb* limb = nullptr;
    fighter* actor = nullptr;
    joint* next = nullptr;
    float length = 0.0f;
    float inertia = 0.0f;
    float mass = 0.0f;
    float rigid = 0.0f;
    float impulse_share = 0.0f;
    float inertia_per_mass = 0.0f;
    float angle_gain = 0.0f;
    ::servo servo{};
};

class arm_control {
public:
    static constexpr int32_t weapon_slot_capacity = 6;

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
    ::servo servo_d{};
    float twist_scale = 0.0f;
    float control_word = 0.0f;
    ::servo aux_servo_1{};
    ::servo aux_servo_2{};
    weapon* current_weapon = nullptr;
    int32_t right_arm = 0;
    vec3 nose{};
    int32_t upper_limb = 0;
    // Shoulder, bicep, forearm, hand.
    std::array<int32_t, 4> limb_rows{};
    int32_t weapon_count = 0;
    int32_t current_index = 0;
    std::array<std::unique_ptr<weapon>, weapon_slot_capacity> weapon_slots{};
    float arm_strength = 0.0f;
    joint wrist_z{}, wrist_y{}, wrist_x{}, elbow{}, shoulder_x{}, shoulder_y{}, shoulder_z{};
    float upper_arm_length = 0.0f;
    float forearm_length = 0.0f;
    float hand_length = 0.0f;
};
