#include "game/game.h"

#include <algorithm>
#include <cstring>

#include "events/event.h"
#include "platform/net_transport.h"
#include "render/palette_manager.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "render/water.h"
#include "render/weather.h"
#include "world/entity_names.h"

game* game_object = nullptr;
std::string current_terrain_folder;
token_file* fixtures_log = nullptr;
int32_t fixtures_log_total = 0;

game::game() {
    // The name table the end of the game empties is made before the game is
    // complete, so that it is destroyed after it: a game still held when the
    // program ends is taken apart while the table is there.
    entity_names();
    build_water_wave_table();
    reference.world = &environment;
    g_environment_reference = &reference;
}

// TODO: the rest of the deletion (actors, the lava fires,
// projectiles, free weapons, textures of the level) comes with the game
// object.
game::~game() {
    // The level's script threads end and its events go before the names
    // they refer to.
    delete_all_events();
    // The palette effects are events of the level.
    free_palette_effects();
    free_entity_names();
    // Only sprites: entities of other owners (fixtures, the camera's body,
    // actors) are left to them.
    delete_all_sprites();
    if (g_environment_reference == &reference) g_environment_reference = nullptr;
}

void game::request_stop(stop_request request, const char* name) {
    stop_requested = 1;
    stop_kind = request.kind;
    stop_movie = request.movie;
    const std::size_t n = name != nullptr ? std::min(std::strlen(name), stop_name.size() - 1) : 0;
    if (n > 0) std::memcpy(stop_name.data(), name, n);
    stop_name[n] = '\0';
}

void game::start_play() {
    if (play_started != 0) return;
    play_started = 1;
    weather_object.start(100, 1000.0f, 0.0f);
}

void game::step_world() {
    environment.update_fixtures();
    environment.refresh_fixtures();
    environment.update_waters();
    // The world objects wait for the first ten steps.
    if (g_frame_counter > 10) {
        update_sprites();
        animate_textures();
    }
}

int32_t network_running() {
    return g_net_transport != nullptr && g_net_transport->has_session() &&
                   g_net_transport->session().poll_state() == 3
               ? 1
               : 0;
}
