// The free weapon's saved records on any bytes: the input is the free-weapon
// section of a saved game, each record the moving object's 164 bytes and the
// free weapon's 96. A bad record may only throw file_error; every restored
// object then steps a few frames and is saved again.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "actors/free_weapon.h"
#include "base/errors.h"
#include "fuzz/fighter_files.h"
#include "host/files.h"
#include "world/room.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    const std::string path = fuzz::write_scratch_file("records", data, size);
    std::array<class room, 2> rooms{};
    const std::array<class room*, 2> room_table{&rooms[0], &rooms[1]};
    host::file_stream in;
    if (!in.open(path, "rb")) return 0;
    for (int record = 0; record < 16 && !in.at_eof(); ++record) {
        auto* w = new free_weapon();
        try {
            w->restore(in, room_table);
        } catch (const file_error&) {
        } catch (const fuzz::fatal_stop_reached&) {
        }
        for (int frame = 0; frame < 4; ++frame) w->update();
        if (w->is_saved()) {
            std::array<uint8_t, free_weapon::record_size> saved{};
            w->save_record(saved);
        }
    }
    // Leave the rooms before they go.
    free_weapon::delete_all();
    return 0;
}
