#pragma once
// One call of the play loop: paces the local player's input to 18 a second
// of wall-clock time, exchanges every player's input, and when each present
// player's input for the next step is there, advances the world one fixed
// step of 1/18 s and runs the end tests. The world never advances without an
// input per present player, so every machine computes the same steps.
#include <array>
#include <cstdint>

#include "game/game.h"

// Frame inputs are not paced, and the late sections of the world step do not
// run, until the counters pass this.
inline constexpr int32_t g_warm_up_frames = 10;
// The pacing never owes more inputs than this.
inline constexpr int32_t pacing_catch_up_limit = 3;
// Milliseconds of one step in integer arithmetic.
inline constexpr int32_t step_ms = 1000 / 18;
inline constexpr int32_t death_countdown_steps = 120;

// Wall-clock milliseconds at which the pacing clock started, and the inputs
// made by then.
extern uint32_t g_pace_start_time;
extern int32_t g_pace_start_frame;
extern int32_t g_redraw_due;
extern int32_t g_steps_since_redraw;
extern int32_t g_paused;
extern int32_t g_single_step;
extern int32_t g_hero_only;
extern int32_t g_random_shoves;
extern int32_t g_death_countdown;
extern int32_t g_quit_key_pressed;
extern int32_t g_last_team_count;
extern int32_t g_player_won;
extern int32_t g_render_counter;
// 1 while the game reads the keyboard itself.
extern int32_t g_game_keyboard;

// The step rate, 18.0.
float frame_rate();
// Steps left before the selected melee entry's time limit ends play.
int32_t frame_time_limit();

// 1 when play stops: the pair then holds the stop's kind and movie flag and
// name (at least 260 bytes) the stop's name for kinds 2 and 3, an empty
// text otherwise. 0 while play goes on.
int32_t run_game_frame(game* g, stop_request& out, char* name);

// The wrapping sum of the raw bit patterns of every cast actor's position.
uint32_t state_checksum(const game& g);
