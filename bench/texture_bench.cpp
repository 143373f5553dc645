// The texture loader: loading the whole sample texture set of the test
// terrain through tmaps (each texture with its reduced levels, the lava with
// and the rippling water with their two frames, the leather's colour
// variants), as a level load does, and halving a 256 x 256 texture.
// The set needs the sample data beside the build (the data folder next to
// the bench folder).
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>

#include "bench/sample_data.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "render/iff.h"
#include "render/palette_manager.h"
#include "render/texture.h"

namespace {

const std::array<const char*, 16> k_textures = {
    "stone.bmp", "brick.bmp", "flags.bmp", "planks.bmp", "wood.bmp",    "grass.bmp",
    "dirt.bmp",  "water.bmp", "skin.bmp",  "leather.bmp", "metal.bmp",  "grate.bmp",
    "lvafire.txm", "ripple.bmp", "color1\\leather.bmp", "color2\\leather.bmp"};

bool sample_set_found() {
    static const bool found = [] {
        if (!bench_support::use_sample_data("arena1")) return false;
        iff_image image;
        image.read("arena1\\palette.iff");
        image.apply_palette(palette_manager_object);
        palette_manager_object.build_shade_tables();
        game_config_object.physical_memory = 64u << 20;
        return true;
    }();
    return found;
}

void free_tmaps() {
    while (tmap_list.count() > 0) delete_tmap(tmap_list[tmap_list.count() - 1]);
    free_all_textures();
}

void bm_load_sample_texture_set(benchmark::State& state) {
    if (!sample_set_found()) {
        state.SkipWithError("no sample data set beside the build");
        return;
    }
    int64_t texels = 0;
    for (auto _ : state) {
        for (const char* name : k_textures) {
            tmap* map = create_tmap_from_texture((std::string("arena1\\") + name).c_str(), "");
            texels += int64_t{map->texture->width} * map->texture->height * map->texture->frame_count;
        }
        state.PauseTiming();
        free_tmaps();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(texels);
    state.counters["textures"] = static_cast<double>(k_textures.size());
}
BENCHMARK(bm_load_sample_texture_set)->Unit(benchmark::kMillisecond);

void bm_halve_256(benchmark::State& state) {
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tmap* map = create_empty_tmap(256, 256, 1);
        state.ResumeTiming();
        map->halve();
        benchmark::DoNotOptimize(map->current_pixels);
        bytes += 256 * 256;
        state.PauseTiming();
        delete_tmap(map);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(bm_halve_256)->Unit(benchmark::kMicrosecond);

}  // namespace
