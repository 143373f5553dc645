// A saved game's head and the check of its sections on any bytes, against a
// small level of two fixtures, three rooms, two actors, one trigger set and
// the events its triggers may launch.
// A bad save may only throw file_error; what passes the check must have
// been walked to its end without reading past the input.
#include <cstdint>
#include <span>

#include "base/errors.h"
#include "game/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    save_file::level_shape level;
    level.fixtures = 2;
    level.rooms = 3;
    level.events = 5;
    level.thread_room = 128;
    level.textures = 3;
    level.actor_limbs = {16, 3};
    level.set_triggers = {2};
    level.event_ids = {0, 1, 4, 2147483647};
    try {
        size_t used = 0;
        const save_file::head head = save_file::read_head(bytes, used);
        game_state state;
        save_file::read_state(state, head.state);
        if (state.scene_name.back() != '\0') __builtin_trap();
        const size_t walked = save_file::check_sections(bytes.subspan(used), level);
        if (walked > size - used) __builtin_trap();
    } catch (const file_error&) {
    }
    return 0;
}
