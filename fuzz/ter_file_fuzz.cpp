// The terrain reader on any bytes after a "ter " header tag (the version is
// the input's first token), with a floor model, a scissor set, a trigger
// set and a sprite list in the data root for object lines to name, then the rooms' grids and
// a floor search. A broken file may only throw file_error; the fatal stops
// that terrains are meant to reach (too many light schemes, a fixture name
// twice, ...) are turned into an exception here so the run goes on.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "fuzz/fuzz_support.h"
#include "render/sprite.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/off_writer.h"
#include "world/level_env.h"
#include "world/terrain_file.h"

namespace {

struct fatal_stop_reached {};

void throw_instead_of_stopping() { throw fatal_stop_reached{}; }

void write_models() {
    writers::typed_off floor;
    floor.surfaces.emplace_back();
    floor.surfaces.back().name = "s";
    floor.types.push_back(writers::off_standard_type("floor"));
    floor.types.push_back(writers::off_scissor_type("gate", "a", "b"));
    floor.types.push_back(writers::off_trigger_type("t", true, "anyone", "rising_edge", false, 0, 360));
    floor.types.push_back(writers::off_volume_type("v", "positive", "a"));
    const int32_t a = floor.add_world_vertex({-10, 0, -10}), b = floor.add_world_vertex({-10, 0, 10}),
                  c = floor.add_world_vertex({10, 0, 10}), d = floor.add_world_vertex({10, 0, -10});
    floor.add_world_face("floor", "s", {a, b, c, d});
    const std::string text = floor.text();
    floor.add_world_face("gate", "s", {a, b, c});
    floor.add_world_face("t", "s", {a, c, d});
    floor.volumes.push_back({"v", {1, 1, 1}, {}, {{{0, 0, 0}, 5.0f}}});
    const std::string sets = floor.text();
    fuzz::write_scratch_file("m.off", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    fuzz::write_scratch_file("n.off", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    fuzz::write_scratch_file("s_scis.off", reinterpret_cast<const uint8_t*>(sets.data()), sets.size());
    fuzz::write_scratch_file("t_trig.off", reinterpret_cast<const uint8_t*>(sets.data()), sets.size());
    fuzz::write_scratch_file("l_light.off", reinterpret_cast<const uint8_t*>(sets.data()), sets.size());
    // A sprite list of two sprites of one texture.
    writers::typed_off sprites;
    for (const char* name : {"a", "b"}) {
        writers::off_surface_text t;
        t.name = name;
        t.texture_image = "t.bmp";
        t.texture_size = {20, 40, 1};
        t.texture_centre = {0, 30, 0};
        sprites.surfaces.push_back(t);
    }
    const std::string list = sprites.text();
    fuzz::write_scratch_file("spr.off", reinterpret_cast<const uint8_t*>(list.data()), list.size());
    writers::bmp_picture p;
    p.width = p.height = 8;
    p.pixels.assign(64, 3);
    const std::vector<uint8_t> bmp = writers::bmp_bytes(p);
    fuzz::write_scratch_file("t.bmp", bmp.data(), bmp.size());
    // The fire texture a lava object loads.
    fuzz::write_scratch_file("LVAFIRE.bmp", bmp.data(), bmp.size());
    // The impact sound names the objects' materials read.
    std::string sounds = "lst 1\n";
    for (int32_t i = 0; i < 54; ++i) sounds += "i_" + std::to_string(i) + "\n";
    std::filesystem::create_directories(fuzz::scratch_folder() + "/sounds");
    fuzz::write_scratch_file("sounds/sounds.lst", reinterpret_cast<const uint8_t*>(sounds.data()), sounds.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        set_fatal_closing_hook(fatal_closing_step::release_keyboard, throw_instead_of_stopping);
        write_models();
        return true;
    }();
    (void)ready;
    fuzz::write_scratch_file("fuzz.ter", data, size, "ter ");
    static envir world;
    try {
        // The last run's sprites go as the game deletes them with a level.
        delete_all_sprites();
        world.clear();
        open_terrain(world, "fuzz.ter", "", "");
        world.prepare_rooms();
        for (int32_t r = 0; r < world.room_count; ++r) {
            room* in = &world.rooms[static_cast<size_t>(r)];
            float water = 0.0f;
            world.river_surface_height(0, 0, 0, in, water);
            world.floor_height(1, 5, 1, 0, in);
        }
        world.floor_height(0, 5, 0, 1, nullptr);
    } catch (const file_error&) {
    } catch (const fatal_stop_reached&) {
    }
    return 0;
}
