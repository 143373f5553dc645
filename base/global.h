#pragma once
// Process-wide services: the fatal stop, zero-filling allocation, the
// deterministic random streams, the runtime generator and the small shared
// constants.
#include <cstdint>

#include "base/math/vec3.h"

// Writes the text to the mono monitor, closes input, display, sound and
// network, waits four seconds and ends the process with status -1 (255).
[[noreturn]] void fatal_error(const char* text);
// The same without the mono line; for out of memory and math errors.
[[noreturn]] void fatal_stop(const char* text);

// The closing steps of the fatal stop that belong to higher layers, in the
// order they run: keyboard and screen before the four-second wait, sound and
// network after the debugger output. Each owner fills its step when it
// starts; an empty step is skipped.
enum class fatal_closing_step : int32_t { release_keyboard, close_screen, stop_sound, close_network };
using fatal_closing_hook = void (*)();
void set_fatal_closing_hook(fatal_closing_step step, fatal_closing_hook hook);

// Four deterministic streams (0..3) that every network peer draws from in step.
// Values lie in 0..16833; an unseeded stream starts from 1763.
int32_t safe_random(int stream);
void seed_safe_random(int32_t seed, int stream);
// Tests: every stream back to its start state (unseeded).
void reset_safe_random();

// The runtime generator: 0..32767, for everything that need not agree between
// machines (AI, weather, servos). Our own, so that "norand" and a network start
// (seed 1) repeat the same sequence everywhere.
int32_t runtime_rand();
void seed_runtime_rand(uint32_t seed);
inline constexpr int32_t runtime_rand_max = 32767;

// "an" for a word that begins with a vowel (either case) or is empty, else "a".
const char* article_for(const char* word);

void init_math_constants();

extern float g_zero;
extern float g_one;
extern float g_minus_one;
extern float g_two;
extern float g_three;
extern float g_four;
extern float g_five;
extern vec3 g_x_axis;
extern vec3 g_y_axis;
extern vec3 g_z_axis;
extern vec3 g_zero_vector;

