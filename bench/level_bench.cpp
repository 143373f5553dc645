// The sample level (tools/writers/ter_writer.h) from the generated data set:
// loading it from its terrain file (the rooms' grids and layers, its sprites
// and its water included), and one frame of it drawn by the room walk and
// the software rasterizer at 640x480 from each of its four start positions,
// the camera at eye height looking along the start's heading, with the
// level's palette, its light volumes lit and smooth shading, and the water's
// wave stepped once a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config/game_config.h"
#include "bench/sample_data.h"
#include "bench/software_frame.h"
#include "behaviour/camera/camera.h"
#include "render/frame_buffer.h"
#include "render/iff.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/sprite.h"
#include "render/vertex_bank.h"
#include "render/water.h"
#include "tools/writers/ter_writer.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/rigid_body.h"
#include "world/room.h"
#include "world/terrain_file.h"

namespace {

namespace level = writers::sample_level;
constexpr int32_t width = 640;
constexpr int32_t height = 480;
const std::string folder = std::string(level::folder) + "\\";

bool sample_data_present() {
    static const bool present = [] {
        if (bench_support::use_sample_data(level::folder)) return true;
        std::fprintf(stderr, "level_bench: no generated sample data beside the program\n");
        return false;
    }();
    return present;
}

// The level's own palette and tables, as the level loader installs them.
void palette() {
    static bool built = false;
    if (built) return;
    iff_image picture;
    picture.read((folder + "palette.iff").c_str());
    picture.apply_palette(palette_manager_object);
    palette_manager_object.recompute(0, 256);
    palette_manager_object.load_tables((folder + "alpha.bin").c_str());
    built = true;
}

// The reference the world asks the level through, and the level: the
// reference is made first so that it is still there while the level goes.
struct loaded_level {
    environment_reference reference{0, nullptr};
    envir world;
};

// As the game loads a level: the previous level's sprites go first; the
// scene's water and the script's fixture rooms after the terrain.
void load(loaded_level& l) {
    l.reference.world = &l.world;
    g_environment_reference = &l.reference;
    // The game builds it when it is made.
    build_water_wave_table();
    delete_all_sprites();
    l.world.clear();
    open_terrain(l.world, (folder + level::terrain).c_str(), folder.c_str(), folder.c_str());
    for (const level::water_placement& w : level::waters())
        l.world.add_water((folder + w.model).c_str(), "", folder.c_str(), w.position.x, w.position.y, w.position.z);
    for (const auto& [fixture, room_name] : level::fixture_rooms())
        l.world.find_or_add_room(room_name.c_str())->add_fixture_public(l.world.get_fixture(fixture.c_str(), 0));
    l.world.prepare_rooms();
}

void BM_load_level(benchmark::State& state) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    palette();
    loaded_level l;
    for (auto _ : state) {
        load(l);
        benchmark::DoNotOptimize(l.world.polygon_table.data());
    }
    // The level goes with this scope: its sprites first, as the game does.
    delete_all_sprites();
}
BENCHMARK(BM_load_level)->Unit(benchmark::kMillisecond);

// Heading of each start position (256ths): north through the gate, west
// across the courtyard, south from the hall through the gate, east in the hall.
constexpr int32_t headings[4] = {128, 192, 0, 64};

loaded_level& drawn_level() {
    static loaded_level l;
    static const bool loaded = [] {
        load(l);
        light_all_rigid_bodies();
        // Nothing of the level may outlive the program's own objects: it is
        // cleared at exit, before any of them goes.
        std::atexit([] {
            delete_all_sprites();
            l.world.clear();
        });
        return true;
    }();
    (void)loaded;
    return l;
}

void BM_level_frame(benchmark::State& state) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    palette();
    envir& world = drawn_level().world;
    bench_support::set_up_software_frame(width, height);
    game_config_object.render_mode = 0;
    game_config_object.smooth_shading = 1;
    light_scheme scheme;
    current_light_scheme = &scheme;
    const auto start = static_cast<int32_t>(state.range(0));
    vec3 p{};
    world.get_start_position(p, start);
    camera_object.position = {p.x, p.y + 160.0f, p.z};
    camera_object.rotation.set_y_rotation(headings[start]);
    camera_view* saved = render_camera;
    render_camera = &camera_object;
    room* from = room::resolve_room_of_point(world.get_room("arena", 0), camera_object.position);
    for (auto _ : state) {
        std::memset(frame_buffer_object.pixels, 0, static_cast<size_t>(width) * height);
        frame_buffer_object.next_frame_depth();
        begin_raster_frame();
        vertex_bank_object.reset();
        world.update_waters();
        int32_t count = 0;
        from->draw(nullptr, nullptr, &count, nullptr);
    }
    render_camera = saved;
    current_light_scheme = nullptr;
    frame_buffer_object.pixels = nullptr;
    g_screen.pixel_buffer.reset();
}
BENCHMARK(BM_level_frame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
