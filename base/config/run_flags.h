#pragma once
// The run flags that low layers read and the layers above set: the play
// loop's counters, the in-game drawing flag, the application's activation and
// the main window.
#include <array>
#include <cstdint>

// 1 while frames of play run (set by every play step, cleared when the game
// page closes).
extern int32_t play_running;
// Game steps played so far.
extern int32_t g_frame_counter;
// 1 while the game draws its frames (set by play, read by the page framework).
extern int32_t g_in_game_drawing;
// 1 while the application is active.
extern int32_t g_app_active;
// The main window; 0 while there is none.
extern uint32_t g_main_window;
// The current level's folder, a prefix of file names relative to the level
// ("%s%s"); empty outside a level.
extern std::array<char, 256> g_level_folder;
