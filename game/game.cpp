#include "game/game.h"

game* game_object = nullptr;
int32_t play_running = 0;
int32_t g_frame_counter = 0;

// TODO: ask the network session once the transport exists.
int32_t network_running() { return 0; }
