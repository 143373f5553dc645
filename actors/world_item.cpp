/*
 * Packs a world_item into its row of the state record and unpacks it again.
 */
#include "actors/world_item.h"

#include "game/record_bytes.h"

int32_t g_dropped_count = 0;

// Six four-byte fields fill offsets 0 to 20, so out needs 24 bytes; get() must use the same
// offsets.
void world_item::put(uint8_t* out) const {
    using namespace record_bytes;
    put_i32(out, item);
    put_f32(out + 4, position.x);
    put_f32(out + 8, position.y);
    put_f32(out + 12, position.z);
    put_i32(out + 16, owner_id);
    put_i32(out + 20, taken);
}

world_item world_item::get(const uint8_t* in) {
    using namespace record_bytes;
    world_item w;
    w.item = get_i32(in);
    w.position = {get_f32(in + 4), get_f32(in + 8), get_f32(in + 12)};
    w.owner_id = get_i32(in + 16);
    w.taken = get_i32(in + 20);
    return w;
}
