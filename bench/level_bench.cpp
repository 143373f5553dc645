// The sample level (tools/writers/ter_writer.h): loading it from its terrain
// file (the rooms' grids and layers, its sprites and its water included), and
// one frame of it drawn by the room walk and the software rasterizer at
// 640x480 from each of its four start positions, the camera at eye height
// looking along the start's heading, with the sprites and the water's wave
// stepped once a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/config/game_config.h"
#include "bench/sample_scenes.h"
#include "bench/software_frame.h"
#include "base/data_file.h"
#include "behaviour/camera/camera.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/sprite.h"
#include "render/water.h"
#include "render/vertex_bank.h"
#include "tools/writers/ter_writer.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/terrain_file.h"
#include "world/water_surface.h"

namespace {

namespace level = writers::sample_level;
constexpr int32_t width = 640;
constexpr int32_t height = 480;

// A data root of the process's own holding the level.
const std::string& data_root() {
    static const std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "talvane_level_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        static std::string kept;
        kept = pattern;
        std::atexit([] { std::filesystem::remove_all(kept); });
        if (!level::write(pattern)) std::abort();
        set_data_root_only((pattern + "/").c_str());
        g_packs_on = 0;
        return pattern;
    }();
    return root;
}

// A palette of grey steps with its shade tables, so fixtures find colours.
void palette() {
    static bool built = false;
    if (built) return;
    palette_manager& pm = palette_manager_object;
    pm.base.clear();
    for (int32_t i = 1; i < 256; ++i) pm.base.set_color(i, static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i / 4), static_cast<uint8_t>((i * 3) / 16));
    pm.build_shade_tables();
    pm.build_translucency_tables();
    set_blend_tables(pm.shade_table[0].data(), pm.highlight_table[0].data());
    built = true;
}

void BM_load_level(benchmark::State& state) {
    data_root();
    palette();
    envir world;
    for (auto _ : state) {
        bench_support::load_sample_level(world);
        benchmark::DoNotOptimize(world.polygon_table.data());
    }
}
BENCHMARK(BM_load_level)->Unit(benchmark::kMillisecond);

// Heading of each start position (256ths): north through the gate, west
// across the courtyard, south from the hall through the gate, east in the hall.
constexpr int32_t headings[4] = {128, 192, 0, 64};

void BM_level_frame(benchmark::State& state) {
    data_root();
    palette();
    static envir world;
    static bool loaded = false;
    if (!loaded) {
        bench_support::load_sample_level(world);
        loaded = true;
    }
    bench_support::set_up_software_frame(width, height);
    game_config_object.render_mode = 0;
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
    frame_buffer_object.pixels = nullptr;
    g_screen.pixel_buffer.reset();
}
BENCHMARK(BM_level_frame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
