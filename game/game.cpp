#include "game/game.h"

#include "world/entity_names.h"

game* game_object = nullptr;

// TODO: the rest of the deletion (script threads, actors, bodies, sprites,
// textures of the level) comes with the game object.
game::~game() { free_entity_names(); }

// TODO: ask the network session once the transport exists.
int32_t network_running() { return 0; }
