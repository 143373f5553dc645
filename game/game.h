#pragma once
// The game object and the play-loop flags the core reads.
#include <cstdint>
#include <string>

#include "base/config/run_flags.h"

class token_file;

// TODO: the level (envir, cast, sounds), the palette tint record and the rest
// of the game object come with the play loop.
class game {
public:
    game() = default;
    // Each level starts with the two fixed entity names only.
    virtual ~game();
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
