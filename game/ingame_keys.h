#pragma once
// The keyboard of play for everything that is not a fighter's control: the
// quit key of a timed network match, the chat key, Escape, the screen aids
// of the function keys, the pause, a quip, and the development keys the
// console switches on.
#include <array>
#include <cstdint>

class game;

// The development keys (left Ctrl held) work.
extern int32_t g_debug_keys;
// The sound fall-off tuning keys work and positional sounds use the curve.
extern int32_t g_sound_twiddle;
// {distance factor, distance offset, distance peg, sound minimum, derived term}.
extern std::array<float, 5> g_tuning_curve;
extern int32_t g_tentacles_frozen;
extern int32_t g_tentacle_keep_target;
extern float g_joystick_arm_scale;
// The frame input polls the keyboard again until fewer than four events wait.
extern int32_t g_keys_drain;
// Set by a fighter whose arm settled after dropping a held object; they hold
// Escape back for the step in which they were set and are cleared after it.
extern int32_t g_drop_lock_a;
extern int32_t g_drop_lock_b;

inline constexpr int32_t quip_count = 11;
extern const std::array<const char*, quip_count> g_quips;

// Once per call of the play loop after the exchange, and once before each
// frame input is made.
void handle_game_keys(game* g);
