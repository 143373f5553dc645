#pragma once
// One frame of a move script as it was played: a value and a set flag per
// control channel, the body and limb rotations with their kinds, the one-shot
// actions and the sweet spot. Each fighter owns one; every script bound to the
// fighter writes into it, and it is cleared before each frame.
#include <array>
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"

// Channels 0 to 34 are float operations of the byte code.
inline constexpr int32_t control_channel_count = 35;
// Rows 0 to 15 of the limb-name table (WAIST to HEAD).
inline constexpr int32_t script_limb_slot_count = 16;

// Bits of a script's group mask: the channel groups it applies.
namespace channel_group {
inline constexpr int32_t arm_0 = 1;
inline constexpr int32_t body = 2;
// In place of the fighter's state and pose updates.
inline constexpr int32_t root_rotation = 4;
// In place of the fighter's motion integration.
inline constexpr int32_t position = 8;
// After the fighter's pose update.
inline constexpr int32_t limb_rotation = 16;
// In place of the fighter's physics step.
inline constexpr int32_t body_state = 32;
inline constexpr int32_t arm_1 = 64;
// Read by the AI, never applied to the fighter.
inline constexpr int32_t sweet_spot = 1024;
}  // namespace channel_group

struct control_record {
    std::array<float, control_channel_count> channels{};
    so3 body_rotation{};
    std::array<so3, script_limb_slot_count> limb_rotations{};
    uint32_t hook_value = 0;
    vec3 dash{};
    vec3 projectile{};
    vec3 leap{};
    vec3 sweet_spot_position{};
    so3 sweet_spot_rotation{};
    std::array<int32_t, control_channel_count> channel_set{};
    // 0, or the operation that carried the rotation: 36 set, 37 current x
    // given, 38 given x current (39 to 41 for the limbs).
    int32_t body_rotation_kind = 0;
    std::array<int32_t, script_limb_slot_count> limb_rotation_kinds{};
    int32_t hook_flag = 0;
    int32_t dash_flag = 0;
    int32_t sheath_toggle_flag = 0;
    int32_t draw_projectile_flag = 0;
    int32_t release_projectile_flag = 0;
    int32_t climb_flag = 0;
    int32_t leap_flag = 0;
    int32_t sweet_spot_position_flag = 0;
    int32_t sweet_spot_rotation_flag = 0;

    void clear() { *this = control_record{}; }
    // The channel's value when this frame set it.
    bool get(int32_t channel, float& out) const {
        if (channel_set[static_cast<size_t>(channel)] == 0) return false;
        out = channels[static_cast<size_t>(channel)];
        return true;
    }
};
