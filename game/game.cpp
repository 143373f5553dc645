#include "game/game.h"

#include <algorithm>
#include <cstring>

#include "actors/blood_spray.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/missile_pack.h"
#include "actors/projectile.h"
#include "actors/weapon.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/mono_screen.h"
#include "base/token_file.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/camera/camera.h"
#include "events/camera_events.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "events/palette_effects.h"
#include "game/net_messages.h"
#include "game/save_file.h"
#include "game/score_table.h"
#include "host/files.h"
#include "host/process.h"
#include "platform/net_transport.h"
#include "render/compass.h"
#include "render/iff.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "render/water.h"
#include "world/actor_hits.h"
#include "world/animation.h"
#include "world/compass_model.h"
#include "world/entity_names.h"
#include "world/polygonal_body.h"
#include "world/rope.h"
#include "world/terrain_file.h"

game* game_object = nullptr;
int32_t g_limbs_pickable = 1;
std::string g_terrain_prefix;
std::string hero_name = "the_hero";
std::string last_actor_name;
std::string current_terrain_folder;
token_file* fixtures_log = nullptr;
int32_t fixtures_log_total = 0;

namespace {

void monitor(const char* text) { g_mono.write(text); }

// A field the scene must hold: read_int answers 0 at the end of the file.
int32_t scene_int(token_file& file) {
    int32_t value = 0;
    if (file.read_int(value) == 0) throw file_error("Premature end of file: " + std::string(file.name.data()));
    return value;
}

void set_level_folder(const std::string& prefix) {
    g_level_folder.fill('\0');
    const std::size_t n = std::min(prefix.size(), g_level_folder.size() - 1);
    std::memcpy(g_level_folder.data(), prefix.data(), n);
}

}  // namespace

int32_t game_state::limit() const {
    int32_t value = difficulty;
    if (min_difficulty != -1 && min_difficulty > value) value = min_difficulty;
    if (max_difficulty != -1 && max_difficulty < value) value = max_difficulty;
    return value;
}

game::game() {
    // The name table the end of the game empties is made before the game is
    // complete, so that it is destroyed after it: a game still held when the
    // program ends is taken apart while the table is there.
    entity_names();
    saved_block.include_count = 0;
    frame_rate = static_cast<float>(g_frames_per_second);
    g_sync_report_id = 0;
    g_limbs_pickable = 1;
    // TODO: the diagnostic log's construction line comes with the diagnostic
    // log.
    build_water_wave_table();
    // A broken attribute file stops the game's construction.
    // TODO: a missing one too, once every test that builds a game without a
    // level has a data set; until then the camera keeps the values it has.
    if (data_file_exists("misc\\camera.att") != 0) camera_object.read_attributes("misc\\camera.att");
    camera_object.reset();
    // Every player's devices start at rest: a key held as the last game
    // ended is not held in this one.
    reset_net_player_devices();
    g_hero_target_remarked = 0;
    reference.world = &environment;
    reference.cast = &cast;
    g_environment_reference = &reference;
    // One row per blow, for whoever tunes the damage.
    if (g_diag_files != 0) open_hits_log();
    state = std::make_unique<game_state>();
    state->difficulty = game_config_object.difficulty_for_new_game(network_running());
    score_table_object.note_difficulty(state->difficulty);
    malor_destinations.clear();
    // TODO: the item type table, the network devices and the speech set of
    // "misc\speech.lst" come with their owners.
    reset_polygonal_body_registry();
    if (g_game_config_hooks.set_camera_projection != nullptr) g_game_config_hooks.set_camera_projection(-200.0f);
    the_rope_list().clear();
    saved_block.include_sizes[0] = program_file_size();
    saved_block.include_names[0][0] = '\0';
    saved_block.include_count = 1;
}

// TODO: the sound memory report, the message queue, the speech set, the
// network devices, the player-leaving message, the sound channels, weapons,
// projectiles, missile packs, free weapons, animations and the level's
// textures go with their owners.
game::~game() {
    // The ropes hang in the level's rooms and hold its fighters.
    the_rope_list().clear();
    close_hits_log();
    kill_all_event_threads();
    // The level's script threads end and its events go before the names
    // they refer to.
    delete_all_events();
    // The actors' own palette effects go with the level.
    free_palette_effects();
    // The camera lets go of the level's rooms, actors and limbs, and gives
    // back a fog it changed.
    camera_object.reset();
    // The actors are entities of the level: they go while their names exist.
    for (sprite*& s : lava_fire) {
        delete s;
        s = nullptr;
    }
    cast.clear();
    // The scripts' animations drive the level's fixtures: they go with it.
    the_animation_list().purge_unowned();
    clear_fight_leftovers();
    free_entity_names();
    // Only sprites: entities of other owners (fixtures, the camera's body)
    // are left to them.
    delete_all_sprites();
    if (g_environment_reference == &reference) g_environment_reference = nullptr;
    // The camera outlives the level: it must not keep one of its rooms.
    camera_object.current_room = nullptr;
    g_terrain_prefix.clear();
    current_terrain_folder.clear();
    g_level_folder.fill('\0');
}

void game::request_stop(stop_request request, const char* name) {
    stop_requested = 1;
    stop_kind = request.kind;
    stop_movie = request.movie;
    const std::size_t n = name != nullptr ? std::min(std::strlen(name), stop_name.size() - 1) : 0;
    if (n > 0) std::memcpy(stop_name.data(), name, n);
    stop_name[n] = '\0';
}

scene_description read_scene(token_file& file) {
    scene_description scene;
    (void)scene_int(file);
    char token[token_file::line_size]{};
    file.next_token(token);
    scene.terrain = token;
    file.next_token(token);
    const int32_t actors = scene_int(file);
    for (int32_t i = 0; i < actors; ++i) {
        file.next_token(token);
        scene.actors.push_back({token, scene_int(file)});
    }
    const int32_t cameras = scene_int(file);
    for (int32_t i = 0; i < cameras; ++i) scene.cameras.push_back(scene_int(file));
    return scene;
}

void game::load_level(const char* scene, int32_t restore_hero, const void* saved_hero_attributes) {
    const std::string scene_file = scene != nullptr ? scene : "";
    // The restore reopens the scene by this name: a cut one would be another.
    if (scene_file.size() >= state->scene_name.size())
        throw file_error("Scene file name too long: " + scene_file);
    token_file file(3);
    monitor("Loading terrain.\n");
    state->scene_name.fill('\0');
    std::memcpy(state->scene_name.data(), scene_file.data(), scene_file.size());
    file.open(scene_file.c_str());
    const scene_description scene_read = read_scene(file);
    file.close();
    load_terrain(scene_read.terrain.c_str());
    int32_t i = 0;
    for (const scene_description::actor_line& line : scene_read.actors) {
        monitor(("Adding actor " + std::to_string(i++) + "\n").c_str());
        actor_placement placement;
        placement.flags.set_bit(actor_placement::at_start_position, 1);
        placement.start_index = line.start_position;
        if (line.name == "$HERO") {
            actor* hero = add_actor(hero_name.c_str(), hero_mode, &placement);
            // The hero carried over from the last level: its record is the
            // 8652 bytes the loading page copied aside.
            if (auto* f = dynamic_cast<fighter*>(hero); restore_hero != 0 && saved_hero_attributes != nullptr && f != nullptr) {
                f->restore_state(std::span<const uint8_t, actor_attributes::record_size>(
                    static_cast<const uint8_t*>(saved_hero_attributes), actor_attributes::record_size));
                save_file::rebuild_pouch(f->attributes->pouch, *state);
            }
        } else if (line.name == "$ED_HERO") {
            add_actor(hero_name.c_str(), local_mode, &placement);
        } else {
            add_actor(line.name.c_str(), ai_mode, &placement);
        }
    }
    for (const int32_t index : scene_read.cameras) game_config_set_word(index);
    game_config_object.start_cameras();

    monitor("Reading scene events.\n");
    load_event_script("scenes\\quest.evt");
    const std::size_t dot = scene_file.rfind('.');
    load_event_script(((dot == std::string::npos ? scene_file : scene_file.substr(0, dot)) + ".evt").c_str());
    g_frame_counter = 0;
    // TODO: the 3D-hardware shadow textures come with the 3D renderer.
    launch_event(intern_event_name("initialize"), nullptr);
    run_event_threads();
    launch_event(intern_event_name("startup"), nullptr);
}

void game::load_terrain(const char* terrain) {
    const std::string name = terrain != nullptr ? terrain : "";
    // The previous level's sprites go with it.
    delete_all_sprites();
    // The scripts' animations of the last level drove its fixtures.
    the_animation_list().purge_unowned();
    // The last level's ropes hang in rooms that go now.
    the_rope_list().clear();
    environment.clear();
    game_config_object.clear_cameras();
    // TODO: the level's aim fixtures and the diagnostic files ("TMAPS.TXT",
    // "FIXTURES.TXT", "MALLOC.TXT", "SCRIPTS.TXT", "ANIMS.TXT") come with
    // their owners.
    last_actor_name = name + "\\";
    g_terrain_prefix = name + "\\";
    set_level_folder(g_terrain_prefix);
    current_terrain_folder = g_terrain_prefix;

    iff_image palette;
    palette.read((name + "\\palette.iff").c_str());
    palette.apply_palette(palette_manager_object);
    palette_manager_object.find_standard_colours();
    palette_manager_object.recompute(0, 256);
    if (game_config_object.build_palette_tables == 0) {
        palette_manager_object.load_tables((g_terrain_prefix + "alpha.bin").c_str());
    } else {
        palette_manager_object.build_translucency_tables();
        palette_manager_object.build_shade_tables();
    }
    open_terrain(environment, (g_terrain_prefix + name + ".ter").c_str(), g_terrain_prefix.c_str(),
                 g_terrain_prefix.c_str());
    monitor("Loading terrain events.\n");
    load_event_script((g_terrain_prefix + name + ".evt").c_str());
    environment.prepare_rooms();
    // The shadows' textures get the 3D library's handles with the level's.
    create_shadow_textures();
    if (std::strcmp(environment.sky_name.data(), "none") == 0)
        sky_object.release(colour_black);
    else if (environment.sky_name[0] != '\0')
        sky_object.load(environment.sky_name.data());
    // The compass goes with the level; a level without its model has none.
    level_compass.reset();
    try {
        level_compass = make_level_compass();
    } catch (const file_error&) {
        level_compass.reset();
    }
    // TODO: the counter of dropped objects ("Dropped%d") restarts at 0 with
    // the free weapons.
}

actor* game::add_actor(const char* name, int32_t mode, const actor_placement* placement) {
    last_actor_name = name != nullptr ? name : "";
    const actor_placement none;
    return cast.load(last_actor_name.c_str(), mode, &reference, placement != nullptr ? *placement : none);
}

tentacle* game::add_tentacle(const char* name, float x, float y, float z) {
    return cast.add_tentacle(name, x, y, z, &reference);
}

void game_config_set_word(int32_t index) { game_config_object.add_camera(index); }

void clear_fight_leftovers() {
    // The loose objects outlive nobody: severed limbs went with their
    // actors, and the packs never owned their projectiles. A weapon still
    // listed after them belonged to nothing left.
    free_weapon::delete_all();
    missile_pack::delete_all();
    projectile::delete_all();
    weapon::delete_all();
    g_blood_sprays.clear();
    // The sprays of one fight scatter as those of any other.
    reset_light_random();
}

int32_t frame_counter_is_zero() { return g_frame_counter == 0 ? 1 : 0; }

uint32_t program_file_size() {
    const std::string path = host::program_path();
    const int64_t size = path.empty() ? -1 : host::file_size(path);
    return size > 0 ? static_cast<uint32_t>(size) : 0u;
}

int32_t network_running() {
    return g_net_transport != nullptr && g_net_transport->has_session() &&
                   g_net_transport->session().poll_state() == 3
               ? 1
               : 0;
}
