// Decoding each sample movie as fast as it goes: the clock is virtual, so the
// players' own pacing costs nothing and what is left is reading, decoding
// and drawing into a page-sized picture. "fps" is frames decoded a second of
// real time; "movie_fps" is the rate the movie is meant to play at.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "base/data_file.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/video.h"
#include "platform/avi_movie.h"
#include "platform/flc_movie.h"
#include "platform/rhx/rhx.h"
#include "tools/writers/avi_writer.h"
#include "tools/writers/flc_writer.h"
#include "tools/writers/le_writer.h"
#include "tools/writers/rhx_writer.h"

namespace {

namespace fs = std::filesystem;

// The sample movies in a folder of this run's own, as data and second root.
struct sample_set {
    // The files are written before the data roots are turned to their folder; the clock, video and
    // debug output are then replaced for the rest of the run.
    sample_set() {
        std::random_device seed;
        // The random number keeps two runs at the same time from sharing a folder, which matters
        // because the destructor deletes the whole of it.
        folder = fs::temp_directory_path() / ("talvane-movie-bench-" + std::to_string(seed()));
        fs::create_directories(folder / "cuts");
        // This movie stays in memory and is read through read_memory; the other three are opened
        // by name from the folder.
        rhx = writers::rhx_sample_movie().bytes;
        const auto flc = writers::flc_sample_movie();
        writers::save_bytes(folder / "cuts" / "shapes.flc", flc.bytes.data(), flc.bytes.size());
        writers::write_avi(folder / "cuts" / "raw8.avi", {writers::avi_video_codec::raw8, 320, 240, 24, 12, true, 22050});
        writers::write_avi(folder / "cuts" / "cinepak.avi",
                           {writers::avi_video_codec::cinepak, 320, 240, 24, 12, true, 22050});
        const std::string root = folder.string() + "/";
        g_packs_on = 0;
        set_data_root_only(root.c_str());
        std::snprintf(g_source_data_root.data(), g_source_data_root.size(), "%s", root.c_str());
        set_source_data_root();
        host::use_virtual_clock(1000);
        host::use_memory_video();
        host::capture_debug_output(&debug);
    }
    ~sample_set() {
        // The capture holds a pointer to debug, so it is ended before that string is destroyed.
        host::capture_debug_output(nullptr);
        // With an error code, remove_all reports a failed delete here instead of throwing out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::vector<uint8_t> rhx;
    std::string debug;  // the players' notes, kept out of the figures
};

// The first caller builds the set and later ones share it, so movie writing happens once, outside
// the timed loops. It is destroyed at program exit.
sample_set& samples() {
    static sample_set set;
    return set;
}

// A read position over bytes owned elsewhere; the vector must outlive it.
struct memory_file {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t at = 0;
};

std::vector<uint8_t> g_picture(320 * 240);

int32_t read_memory(void* file, void* destination, uint32_t count) {
    auto* f = static_cast<memory_file*>(file);
    // A read is all or nothing: with 10 bytes in all and the position at 8, asking for 4 returns
    // 0, copies nothing and leaves the position where it was.
    if (f->at + count > f->bytes->size()) return 0;
    std::memcpy(destination, f->bytes->data() + f->at, count);
    f->at += count;
    return 1;
}

// As the player does: the changed rectangle into the page's picture.
int32_t show(host::video_surface* surface, int32_t pitch, int32_t, int32_t x, int32_t y, int32_t w, int32_t h, int32_t,
             int32_t, int32_t) {
    uint8_t* p = nullptr;
    if (surface->lock(&p) != host::video_result::ok) return 1;
    // Rows step by pitch in the surface but by 320 in the picture: x = 8, y = 2 lands at byte 648.
    // Nothing is clipped, so the rectangle must lie within 320x240.
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(g_picture.data() + static_cast<size_t>(y + r) * 320 + x, p + static_cast<size_t>(y + r) * pitch + x,
                    static_cast<size_t>(w));
    surface->unlock();
    return 0;
}

void report(benchmark::State& state, int64_t frames, double movie_fps) {
    // kIsRate makes the library divide the total by the measured time; movie_fps is shown as
    // given.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["movie_fps"] = movie_fps;
}

void BM_rhx_intro(benchmark::State& state) {
    // Needed before SetDirectDraw below, since it puts the memory video in place.
    sample_set& set = samples();
    // The trailing parentheses zero each block. The release casts back to uint8_t because delete[]
    // must match the type that was allocated.
    SetMemoryCallbacks([](uint32_t n) -> void* { return new uint8_t[n](); },
                       [](void* p) { delete[] static_cast<uint8_t*>(p); });
    SetReadCallback(read_memory);
    SetShowFrameCallback(show);
    SetPaletteCallback([](const uint8_t*, int32_t, int32_t) {});
    SetScreen(320, 240, 320, 0, nullptr, 0, 0, nullptr, 0);
    SetDirectDraw(&host::video());
    int64_t frames = 0;
    for (auto _ : state) {
        // A fresh position each pass starts the movie from its first byte. PrepMovie gets its
        // address as the file handle, so it has to live until EndMovie.
        memory_file file{&set.rhx, 0};
        PrepMovie(&file, -1, -1, 0);
        while (StepMovie() == RHX_OK) ++frames;
        EndMovie();
    }
    benchmark::DoNotOptimize(g_picture.data());
    report(state, frames, 15.0);
}
BENCHMARK(BM_rhx_intro)->Unit(benchmark::kMillisecond);

void BM_flc_shapes(benchmark::State& state) {
    // Called for its effects only: the files, the data roots and the virtual clock.
    samples();
    std::vector<uint8_t> pixels(320 * 240);
    movie_picture picture{pixels.data(), 320, 240, 320, 1};
    int64_t frames = 0;
    for (auto _ : state) {
        flc_movie movie("cuts\\shapes.flc");
        movie.advance();
        while (movie.finished() == 0) {
            // One millisecond more than the frame time, so the next frame is due without waiting:
            // 67 for a frame of 66.
            host::advance_virtual_clock(static_cast<uint32_t>(movie.speed()) + 1);
            // What draw returns is added to the count, and nothing is drawn when advance reports
            // no new frame.
            if (movie.advance() != 0) frames += movie.draw(picture);
        }
    }
    benchmark::DoNotOptimize(pixels.data());
    report(state, frames, 1000.0 / 66.0);
}
BENCHMARK(BM_flc_shapes)->Unit(benchmark::kMillisecond);

// The pixel size sets both the row length and the buffer: 2 bytes give rows of 640 and 153600
// bytes in all.
void avi(benchmark::State& state, const char* name, int32_t bytes_per_pixel) {
    samples();
    std::vector<uint8_t> pixels(static_cast<size_t>(320 * 240 * bytes_per_pixel));
    movie_picture picture{pixels.data(), 320, 240, 320 * bytes_per_pixel, bytes_per_pixel};
    int64_t frames = 0;
    for (auto _ : state) {
        avi_movie movie(name);
        movie.advance();
        // The opening frame is drawn before the loop and left out of the count.
        movie.draw(picture);
        while (movie.finished() == 0) {
            // Twelve frames a second are 83.3 ms apart, so 84 makes the next one due on each pass.
            host::advance_virtual_clock(84);
            if (movie.advance() != 0 && movie.draw(picture) != 0) ++frames;
        }
    }
    benchmark::DoNotOptimize(pixels.data());
    report(state, frames, 12.0);
}

void BM_avi_raw8(benchmark::State& state) { avi(state, "cuts\\raw8.avi", 1); }
void BM_avi_cinepak_16bit(benchmark::State& state) { avi(state, "cuts\\cinepak.avi", 2); }
BENCHMARK(BM_avi_raw8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_avi_cinepak_16bit)->Unit(benchmark::kMillisecond);

}  // namespace
