// The fixture (372 bytes) and moving-object (164 bytes) save records on any
// bytes: the input is a saved-game stream of records, each after a selector
// byte (even: the next fixture of a two-fixture level, odd: a moving object).
// A bad record may only throw file_error; every restored state then runs a
// few frames of motion, which must stay inside its tables.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "host/files.h"
#include "tools/writers/off_writer.h"
#include "world/fixture.h"
#include "world/fixture_links.h"
#include "world/moving_object.h"
#include "world/room.h"

namespace {

void write_model() {
    writers::typed_off model;
    writers::off_surface_text plain;
    plain.name = "plain";
    model.surfaces.push_back(plain);
    model.types.push_back(writers::off_standard_type("floor", false, false, true));
    std::vector<int32_t> corners;
    for (const vec3& v : {vec3{0.0f, 0.0f, 0.0f}, vec3{0.0f, 0.0f, 10.0f}, vec3{10.0f, 0.0f, 10.0f},
                          vec3{10.0f, 0.0f, 0.0f}})
        corners.push_back(model.add_world_vertex(v));
    model.add_world_face("floor", "plain", corners);
    const std::string text = model.text();
    fuzz::write_scratch_file("plate.off", reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        write_model();
        return true;
    }();
    (void)ready;
    const std::string path = fuzz::write_scratch_file("records", data, size);

    std::array<class room, 2> rooms{};
    std::array<class room*, 2> room_table{&rooms[0], &rooms[1]};
    auto first = std::make_unique<fixture>("plate.off", "", "", 0.0f, 0.0f, 0.0f, 0);
    auto second = std::make_unique<fixture>("plate.off", "", "", 20.0f, 0.0f, 0.0f, 1);
    g_fixture_links.join_room(*first, &rooms[0]);
    g_fixture_links.join_room(*second, &rooms[1]);
    const std::array<fixture*, 2> fixture_table{first.get(), second.get()};
    level_tables level;
    level.rooms = room_table;
    level.fixtures = fixture_table;
    moving_object object({}, {}, 0, 1.0f, &rooms[0], 0, -1);

    host::file_stream in;
    if (!in.open(path, "rb")) return 0;
    int32_t next_fixture = 0;
    for (int c = in.getc(); c != EOF; c = in.getc()) {
        try {
            if ((c & 1) == 0) {
                fixture_table[static_cast<size_t>(next_fixture)]->restore(in, level);
                next_fixture ^= 1;
            } else {
                object.restore(in, room_table);
            }
        } catch (const file_error&) {
        }
        for (int frame = 0; frame < 3; ++frame) {
            for (fixture* f : fixture_table) f->update();
            for (fixture* f : fixture_table) f->follow_parent();
            for (fixture* f : fixture_table) f->tick_motion_countdown();
            object.move();
        }
        std::array<uint8_t, fixture::record_size> saved{};
        for (fixture* f : fixture_table) f->save_record(saved, level);
        std::array<uint8_t, moving_object::record_size> saved_object{};
        object.save_record(saved_object, room_table);
    }
    // Leave the rooms before they go.
    object.set_room(nullptr);
    for (fixture* f : fixture_table) g_fixture_links.leave_room(*f);
    return 0;
}
