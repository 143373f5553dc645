#pragma once
// The game object: the level being played, with its environment, its cast,
// the level state record and the bookkeeping a saved game stores whole.
// Exactly one exists during play (game_object); it is built empty, then a
// level is loaded into it from a scene file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/cast.h"
#include "base/config/run_flags.h"
#include "base/flag_set.h"
#include "platform/positional_sound.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/lock.h"

class actor;
class blob_shadow;
class compass;
class sprite;
class token_file;
namespace host {
class file_stream;
}

// The level state record, stored whole by saved games.
struct game_state {
    static constexpr int32_t scene_name_size = 32;
    static constexpr int32_t world_item_bytes = 1200;

    // The difficulty and its bounds as the hit damage tables index them: the
    // lower bound first, then the upper one, so the upper bound wins when the
    // two cross.
    int32_t limit() const;

    std::array<char, scene_name_size> scene_name{};
    // Percent, 100 unfaded.
    float fade_percent = 100.0f;
    std::array<int32_t, 3> fade_colour{};
    // TODO: 50 rows of 24-byte world items (item 0, owner -1) come with the
    // items; until then the rows are held as bytes.
    std::array<uint8_t, world_item_bytes> world_items{};
    // The 32 script flags, all clear in a new record.
    flag_set script_flags;
    // 0 Squire to 3 Lord; the game constructor replaces the record's own value.
    int32_t difficulty = 10000;
    int32_t min_difficulty = -1;
    int32_t max_difficulty = -1;
};

// A request to end play: kind 3 loads the named scene, 2 restores the named
// save, any other kind leaves play; movie 1 shows the cut-scene page first.
struct stop_request {
    int32_t kind = 0;
    int32_t movie = 0;
};

// The placement of an actor a scene or a session adds.
using actor_placement = cast_placement;

// What a scene file (".scn", version 3) names: its terrain, its actors with
// their start positions, and its camera intelligences in order.
struct scene_description {
    struct actor_line {
        std::string name;
        int32_t start_position = 0;
    };
    std::string terrain;
    std::vector<actor_line> actors;
    std::vector<int32_t> cameras;
};
// Reads an open scene file; a missing field or one of the wrong kind throws
// the token reader's file_error naming the file.
scene_description read_scene(token_file& file);

class game {
public:
    static constexpr int32_t include_capacity = 8;
    static constexpr int32_t lava_slots = ::cast::capacity;
    // Brain kinds of add_actor.
    static constexpr int32_t hero_mode = 1, remote_mode = 2, ai_mode = 3, local_mode = 4;

    // An empty level: the environment reference in use points at the game's.
    game();
    // Tears the level down and empties every global list of level objects,
    // so the next game starts from nothing.
    virtual ~game();
    game(const game&) = delete;
    game& operator=(const game&) = delete;

    // Loads "scene" and everything it names: the terrain, the actors, the
    // cameras and the scripts. With restore_hero the hero takes the 8652-byte
    // attribute record given (the previous level's hero). A scene name of 32
    // characters or more is refused with file_error: the state record keeps
    // it for the restore, which must reopen the same scene.
    void load_level(const char* scene, int32_t restore_hero, const void* saved_hero_attributes);
    // Empties the environment and loads the terrain folder: palette, tables,
    // terrain file, terrain script, sky.
    void load_terrain(const char* terrain);
    actor* add_actor(const char* name, int32_t mode, const actor_placement* placement);
    tentacle* add_tentacle(const char* name, float x, float y, float z);

    // Once per play period: binds the sounds to the actors, empties the
    // network queues and counters, places the camera behind the hero and
    // resets the palette and the clocks.
    void start_play();
    // The world part of one game step (steps 9 to 15 of the step).
    void step_world();

    // Asks play to end at the end of the current step; a name of more than
    // 259 characters is cut.
    void request_stop(stop_request request, const char* name);

    uint32_t show_tmap = 0;
    int32_t shown_tmap = 0;
    int32_t play_started = 0;
    int32_t frames_per_tick = 1;
    // The level environment ("envir" of the game record).
    envir environment;
    uint32_t stop_requested = 0;
    uint32_t free_for_all = 1;
    uint32_t hero_limb_damage = 1;
    uint32_t victory_camera = 1;
    uint32_t collision_rule = 0;
    int32_t stop_kind = 0;
    int32_t stop_movie = 0;
    std::array<char, 260> stop_name{};
    ::cast cast;
    uint32_t keep_tentacles = 0;
    std::unique_ptr<game_state> state;
    // The doors the door events made, saved with the game.
    lock_list locks;
    std::array<sprite*, lava_slots> lava_fire{};
    std::array<positional_sound, lava_slots> lava_sounds{};
    std::array<positional_sound, lava_slots> zap_sounds{};
    // TODO: the four network key queues, remote mice (640 by 480) and
    // joysticks (256 by 256) come with the key-queue devices.
    int32_t end_frame = 0;
    int32_t end_state = 0;
    uint32_t quest_game = 0;
    uint32_t restored = 0;

    // The event scripts the level loaded, in a block that saved games store
    // whole. Entry 0 stands for the program's own file.
    struct saved_block_type {
        int32_t block_size = 2120;
        int32_t include_count = 1;
        std::array<uint32_t, include_capacity> include_sizes{};
        std::array<std::array<char, 260>, include_capacity> include_names{};
    };
    saved_block_type saved_block{};
    float frame_rate = 18.0f;
    int32_t max_lag = 5;

    // Kind 0, the level world, with the game's environment and cast.
    environment_reference reference{0, this};

    // --- Play on screen (game/game_render.cpp) ---
    // One picture of the running level into the frame buffer: the sky, the
    // rooms seen from the camera, the cast's shadows, the overlays, the
    // hero's meter, the compass and the messages; frames captured when asked.
    // The first renders after the start of play only count.
    void render_frame();
    // The frame rates and profiler figures on the debug monitor and in the
    // game page's frame-rate box.
    void show_diagnostics();
    // With g_debug_info: where each cast actor stands and what drives it.
    void dump_actors();
    // The shadow that falls from the actor (null: from a thing of no actor).
    blob_shadow* actor_colour_table(const actor* a) const;
    // --- Saved games (game/save_file.cpp) ---
    // Writes the save of that name into the player's saves folder; a
    // failure throws file_error and leaves any older save of the name as it
    // was. Every call is counted in saves_asked.
    void save(const char* file_name, const char* description);
    static inline int32_t saves_asked = 0;
    // Reads sections 6 to 15 from the file, positioned after the head,
    // whose state record and score table are already in place, and lays
    // them over the level rebuilt from the saved scene (same_level 1: this
    // game's level is that scene). The file is closed at the end.
    void restore(host::file_stream& file, int32_t same_level);
    // The level's compass, made with its terrain; null when the level has
    // no compass model.
    std::unique_ptr<compass> level_compass;
};

// The game being played, or null outside play.
extern game* game_object;
// Fighters go for loose weapons and limbs within reach only while it is not
// 0; every new game sets it to 1 (scripts and the console change it).
extern int32_t g_limbs_pickable;
// The loaded terrain's folder followed by "\" (empty outside a level); menu
// pages use it in picture names too.
extern std::string g_terrain_prefix;
// The hero's actor name.
extern std::string hero_name;
// A scratch name: the terrain folder while the debug files open, then the
// last actor added.
extern std::string last_actor_name;

// Appends a camera intelligence index to the level's camera list.
void game_config_set_word(int32_t index);
// 1 while no game step has run since the start of play.
int32_t frame_counter_is_zero();
// The size in bytes of the program's own file (include entry 0); 0 when it
// cannot be measured.
uint32_t program_file_size();

// 1 when a network transport exists and its session runs.
int32_t network_running();

// What a fight leaves outside the game object and its cast: the loose
// objects (free weapons, missile packs, projectiles and the weapons they
// carry), the blood sprays, and the generator that scatters their
// particles. The game's end clears them, and so does anything that plays a
// cast without a game, so that the next fight starts from nothing.
void clear_fight_leftovers();

// The level folder followed by "\" (empty outside a level), set by the level
// loader; texture paths of the level's models start with it.
extern std::string current_terrain_folder;
// "FIXTURES.TXT", open while a level loads with diagnostic files on (null
// otherwise), and the running total of body sizes written there, which the
// level loader resets.
extern token_file* fixtures_log;
extern int32_t fixtures_log_total;
