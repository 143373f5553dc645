#include "game/game.h"

#include "platform/net_transport.h"
#include "world/entity_names.h"

game* game_object = nullptr;
std::string current_terrain_folder;
token_file* fixtures_log = nullptr;
int32_t fixtures_log_total = 0;

// TODO: the rest of the deletion (script threads, actors, bodies, sprites,
// textures of the level) comes with the game object.
game::~game() { free_entity_names(); }

int32_t network_running() {
    return g_net_transport != nullptr && g_net_transport->has_session() &&
                   g_net_transport->session().poll_state() == 3
               ? 1
               : 0;
}
