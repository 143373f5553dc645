#pragma once
// The player controls: fixed ids with configuration key names, and the
// records that bind each one to up to two key chords.
#include <array>
#include <cstdint>

inline constexpr int32_t control_count = 50;
// 0xF0000000: key 0 not held.
inline constexpr int32_t code_key_0_up = static_cast<int32_t>(0xF0000000u);

struct input_code {
    int32_t device = 0;  // 0 keyboard, 1 mouse, 2 joystick
    int32_t code = 0;    // -k: key k not held
};

// A chord: kind 0 unbound, 1 one code, 2 two codes (equal codes: a double tap).
struct key_binding {
    int32_t kind = 0;
    std::array<input_code, 2> codes{};
};

// The id of the control whose key name this is, without regard to case, or
// -1; no name gives 41, the id without a name.
// TODO: the chord and control evaluation of the player brain.
int32_t key_id_from_name(const char* name);
