// The shard-list reader on any bytes after a "lst " header tag, with two
// piece models beside the list for its lines to name; a set that loads
// breaks a small fixture and its pieces fly until they land. A broken list
// may only throw file_error; the fatal stops a list can reach (a wrong
// header) are turned into an exception so the run goes on.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "fuzz/fuzz_support.h"
#include "tools/writers/off_writer.h"
#include "world/breakable.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"

namespace {

struct fatal_stop_reached {};

void throw_instead_of_stopping() { throw fatal_stop_reached{}; }

void write_text(const std::string& name, const std::string& text) {
    fuzz::write_scratch_file(name.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void write_models() {
    writers::typed_off piece;
    writers::off_surface_text surface;
    surface.name.assign(1, 's');
    piece.surfaces.push_back(surface);
    piece.types.push_back(writers::off_standard_type("solid"));
    const int32_t a = piece.add_world_vertex({-5, 0, -5}), b = piece.add_world_vertex({5, 0, -5}),
                  c = piece.add_world_vertex({0, 8, 5});
    piece.add_world_face("solid", "s", {a, b, c});
    std::filesystem::create_directories(std::filesystem::path(fuzz::scratch_folder()) / "SHARDS" / "fz");
    write_text("SHARDS/fz/a.off", piece.text());
    write_text("SHARDS/fz/b.off", piece.text());
    write_text("box.off", piece.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static envir* world = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        set_fatal_closing_hook(fatal_closing_step::release_keyboard, throw_instead_of_stopping);
        write_models();
        return new envir;
    }();
    static environment_reference reference{0, nullptr};
    reference.world = world;
    g_environment_reference = &reference;
    fuzz::write_scratch_file("SHARDS/fz/fz.LST", data, size, "lst ");
    try {
        world->clear();
        breakable* b = world->add_breakable("fz");
        fixture box("box.off", "", "", 0.0f, 0.0f, 0.0f, -1);
        room* in = world->find_or_add_room("r");
        in->add_fixture(&box);
        b->make(&box);
        seed_runtime_rand(static_cast<uint32_t>(size));
        b->shatter();
        for (int32_t i = 0; i < 200 && b->bursting != 0; ++i) b->update();
        b->stop_burst();
        in->remove_fixture(&box);
        b->reset();
    } catch (const file_error&) {
    } catch (const fatal_stop_reached&) {
    }
    world->clear();
    return 0;
}
