#pragma once
// The game object and the play-loop flags the core reads.
#include <cstdint>

#include "base/config/run_flags.h"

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
