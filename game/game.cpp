#include "game/game.h"

game* game_object = nullptr;

// TODO: ask the network session once the transport exists.
int32_t network_running() { return 0; }
