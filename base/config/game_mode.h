#pragma once
// The program-wide game-mode record: the game type chosen on the command line
// and the feature bits that follow from it. Ready before any static object is
// built (the user registry key reads the type).
#include <cstdint>

struct game_mode {
    // Feature bits: 1 loading disabled, 4 demo pages, 8 saves and scene loads,
    // 16 music, 32 the hero's own speech.
    static void set(int32_t new_type);

    // 0 normal, 4 slave, 5 master, 7 web demo, 8 sales demo.
    static inline int32_t type = 0;
    static inline int32_t features = 56;
};
