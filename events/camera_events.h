#pragma once
// The camera events: the scripted camera's position and focus, the camera put
// at a point looking at another at once, its tuning values changed and reset,
// the camera shaken; and the teleport destinations that the console's
// teleport steps through, which scripts add.
#include <array>
#include <cstdint>

#include "events/script_position.h"

struct malor_destination_table {
    static constexpr int32_t capacity = 32;

    // Emptied when a game is built or restored; also the console's place.
    void clear() {
        count = 0;
        console_position = 0;
    }
    // Appends while there is room; a full table keeps what it has.
    bool add(const script_position& destination);

    std::array<script_position, capacity> destinations{};
    int32_t count = 0;
    int32_t console_position = 0;
};

// Unresolved: a destination relative to an entity follows it.
extern malor_destination_table malor_destinations;
