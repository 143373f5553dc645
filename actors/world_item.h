#pragma once
// A collectable item placed in the level: 24 bytes of the game's state
// record (50 rows), and the copy a pouch slot keeps of the row it took.
#include <cstddef>
#include <cstdint>

#include "base/math/vec3.h"

struct world_item {
    static constexpr size_t record_size = 24;
    static constexpr int32_t table_rows = 50;
    static constexpr float unset_position = 9.990592e31f;

    // Row of the item-type table; 0 or less is an empty row.
    int32_t item = 0;
    vec3 position{unset_position, unset_position, unset_position};
    int32_t owner_id = -1;
    int32_t taken = 0;

    void clear() { *this = world_item{}; }
    bool row_free() const { return item < 1; }
    void put(uint8_t* out) const;
    static world_item get(const uint8_t* in);
};

// The number the next dropped item's entity takes ("Dropped%d"); every
// terrain load starts it again at 0.
// TODO: the item drop (fighter::drop_item) names its entities from it, with
// the items.
extern int32_t g_dropped_count;
