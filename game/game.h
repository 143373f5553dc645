#pragma once
// The game object and the play-loop flags the core reads.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/config/run_flags.h"
#include "base/flag_set.h"
#include "world/floor.h"
#include "world/level_env.h"

class token_file;

// The level state record.
// TODO: the scene name, the fade, the world items, the difficulty and its
// bounds come with the game object.
struct game_state {
    // The 32 script flags, all clear in a new record.
    flag_set script_flags;
};

// A request to end play: kind 3 loads the named scene, 2 restores the named
// save, any other kind leaves play; movie 1 shows the cut-scene page first.
struct stop_request {
    int32_t kind = 0;
    int32_t movie = 0;
};

// TODO: the cast, the sounds, the rest of the state record, the locks, the
// network devices and the rest of the game object come with the play loop.
class game {
public:
    // Builds the water wave table and points the environment reference in use
    // at the game's level.
    game();
    // The level's palette effects end; each level starts with the two fixed
    // entity names only; the level's sprites are deleted (those kept by flag
    // 17 stay), then the level.
    virtual ~game();

    // The least of the start of play: the weather starts (100 particles
    // between 1000 and 0). Once per play period.
    // TODO: sounds, network queues, the camera, the palette, pacing and the
    // rest of the start of play.
    void start_play();
    // The world part of one game step as far as its callees exist: fixtures,
    // water, and from the twelfth step on the sprites and texture animation.
    // TODO: run_game_frame (pacing, input exchange, keys, end tests) calls it;
    // scripts, animations, actors, tentacles, trigger sets, free weapons,
    // projectiles, missile packs, blood sprays, ropes and the collision step
    // join it with their owners.
    void step_world();

    // Asks play to end; a name of more than 259 characters is cut.
    // TODO: run_game_frame ends play at the end of its call and hands the
    // request to the game page, which loads, restores or leaves.
    void request_stop(stop_request request, const char* name);

    // The event scripts the level loaded, in a block that saved games store
    // whole. Entry 0 stands for the program's own file.
    // TODO: entry 0's size is the size of the program file.
    static constexpr int32_t include_capacity = 8;
    struct saved_block_type {
        int32_t block_size = 2120;
        int32_t include_count = 1;
        std::array<uint32_t, include_capacity> include_sizes{};
        std::array<std::array<char, 260>, include_capacity> include_names{};
    };
    saved_block_type saved_block{};
    std::unique_ptr<game_state> state = std::make_unique<game_state>();

    uint32_t stop_requested = 0;
    int32_t stop_kind = 0;
    int32_t stop_movie = 0;
    std::array<char, 260> stop_name{};

    // The level environment ("envir" of the game record).
    envir environment;
    // Kind 0, the level world.
    environment_reference reference{0, this};
    int32_t play_started = 0;
};

// The game being played, or null outside play.
extern game* game_object;


// 1 when a network transport exists and its session runs.
int32_t network_running();

// The level folder followed by "\" (empty outside a level), set by the level
// loader; texture paths of the level's models start with it.
// TODO: the level loader sets it.
extern std::string current_terrain_folder;
// "FIXTURES.TXT", open while a level loads with diagnostic files on (null
// otherwise), and the running total of body sizes written there, which the
// level loader resets.
extern token_file* fixtures_log;
extern int32_t fixtures_log_total;
