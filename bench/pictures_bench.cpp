// Loading the generated sample picture set from its packs, as a level and a
// page load it: the terrain's textures with their reduced levels, the two
// Targa forms matched to the terrain palette, the palette pictures, the lava
// texture and the animated page background. Needs the sample data set beside
// the build (the data folder next to the bench folder).
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sample_data.h"
#include "base/data_file.h"
#include "render/animbmp.h"
#include "render/bitmap.h"
#include "render/iff.h"
#include "render/palette.h"
#include "render/palette_manager.h"
#include "render/txm_file.h"

namespace {

// Each name is loaded with four extensions, so one pass of load_textures opens 48 pictures and
// each of those files must exist in arena1.
const std::array<const char*, 12> k_textures = {"stone", "brick", "flags", "planks",  "wood",  "grass",
                                                "dirt",  "water", "skin",  "leather", "metal", "grate"};

struct sample_set {
    bool found = false;
    rgb_palette palette;

    sample_set() {
        // Without the data set the constructor stops here, leaving the palette manager untouched.
        found = bench_support::use_sample_data("arena1");
        if (!found) return;
        iff_image image;
        image.read("arena1\\palette.iff");
        image.apply_palette(palette_manager_object);
        // The set keeps its own copy of the colours, so later changes to the palette manager do
        // not alter what the Targa pictures are matched to.
        palette = palette_manager_object.base;
    }
};

sample_set& samples(benchmark::State& state) {
    static sample_set s;
    // The set is built once, but the skip is marked for each benchmark that asks. Callers need no
    // return: a range loop over a skipped state runs zero times, provided this is called before
    // the loop.
    if (!s.found) state.SkipWithError("no sample data set beside the build");
    return s;
}

int64_t load_textures() {
    int64_t bytes = 0;
    for (const char* name : k_textures) {
        const std::string base = std::string("arena1\\") + name;
        for (const char* ext : {".bmp", ".bm2", ".bm3", ".bm4"}) {
            bitmap_imp picture((base + ext).c_str(), -1);
            // Counts one byte a pixel from the picture's size, not the length of the file. The
            // first factor is widened so that the product is made in 64 bits.
            bytes += int64_t{picture.width()} * picture.height();
        }
    }
    return bytes;
}

int64_t load_targas(const rgb_palette& palette) {
    int64_t bytes = 0;
    for (const char* name : {"arena1\\stone.tga", "arena1\\metal.tga"}) {
        bitmap_imp picture;
        // The matching to the palette happens within the load, so it is part of the time.
        picture.open(name, &palette);
        bytes += int64_t{picture.width()} * picture.height();
    }
    return bytes;
}

int64_t load_palettes() {
    int64_t bytes = 0;
    for (const char* name : {"arena1\\palette.iff", "arena1\\palraw.iff"}) {
        iff_image image;
        image.read(name);
        bytes += int64_t{image.width} * image.height;
    }
    return bytes;
}

int64_t load_lava() {
    txm_file txm;
    txm.open("arena1\\lvafire.txm");
    const texture_description& d = txm.description;
    // The size comes from the description, so the file must be opened first. One block serves all
    // the frames, each read being given the same destination.
    std::vector<uint8_t> block(texture_block_bytes(d.width, d.height, 1));
    for (int32_t f = 0; f < d.frame_count; ++f) txm.read_frame(block.data());
    return static_cast<int64_t>(block.size()) * d.frame_count;
}

int64_t load_background() {
    // Built anew on each call, so opening the background is timed every pass.
    const animbmp background("mainmenu\\torchbg.ban", -1, 0);
    return int64_t{background.width()} * background.height() * background.frame_count;
}

void BM_whole_sample_picture_set(benchmark::State& state) {
    sample_set& s = samples(state);
    int64_t bytes = 0;
    for (auto _ : state) {
        // The five loaders run one after another, and the shorter benchmarks below time each of
        // them alone.
        bytes += load_textures() + load_targas(s.palette) + load_palettes() + load_lava() + load_background();
    }
    // The bytes are already summed over all iterations, so they are not multiplied by the
    // iteration count.
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_whole_sample_picture_set)->Unit(benchmark::kMillisecond);

void BM_textures_with_levels(benchmark::State& state) {
    // The result is not needed; the call finds the data set or marks the run as skipped.
    samples(state);
    int64_t bytes = 0;
    for (auto _ : state) bytes += load_textures();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_textures_with_levels)->Unit(benchmark::kMicrosecond);

void BM_targa_matched_to_the_palette(benchmark::State& state) {
    sample_set& s = samples(state);
    int64_t bytes = 0;
    for (auto _ : state) bytes += load_targas(s.palette);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_targa_matched_to_the_palette)->Unit(benchmark::kMicrosecond);

void BM_palette_pictures(benchmark::State& state) {
    samples(state);
    int64_t bytes = 0;
    for (auto _ : state) bytes += load_palettes();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_palette_pictures)->Unit(benchmark::kMicrosecond);

void BM_lava_txm(benchmark::State& state) {
    samples(state);
    int64_t bytes = 0;
    // The texture file is opened again and all its frames read on every pass, so the figure
    // includes the opening.
    for (auto _ : state) bytes += load_lava();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_lava_txm)->Unit(benchmark::kMicrosecond);

void BM_animated_page_background(benchmark::State& state) {
    samples(state);
    int64_t bytes = 0;
    for (auto _ : state) bytes += load_background();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_animated_page_background)->Unit(benchmark::kMicrosecond);

}  // namespace
