/*
 * Gives the shared run flags their values from before play.
 */
#include "base/config/run_flags.h"

int32_t play_running = 0;
int32_t g_frame_counter = 0;
int32_t g_in_game_drawing = 0;
int32_t g_app_active = 1;
uint32_t g_main_window = 0;
std::array<char, 256> g_level_folder{};
