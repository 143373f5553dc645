// The three scenes of raster_scenes.h through the whole polygon pipeline,
// once into the software rasterizer and once through the 3D library's front
// end into the OpenGL library (SDL's offscreen driver, EGL on Mesa's
// llvmpipe unless a display driver is asked for with SDL_VIDEODRIVER), in
// the same run. A GL frame ends with the screen read back (which waits for
// the frame to be drawn) and the flush; the counters give frames per second
// of each and the ratio GL / software.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/raster_scenes.h"
#include "host/render3d.h"
#include "host/render3d_gl.h"
#include "render/render_library.h"

namespace {

using namespace raster_scenes;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The library, opened once for the program.
bool open_gl() {
    static const bool open = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Taken by name, not through the stored choice: a benchmark leaves
        // the player's settings alone.
        render_library = host::init_render_library(host::gl_library_name).release();
        // Closed before the static objects it uses are destroyed at exit.
        std::atexit(close_render_device);
        if (render_library == nullptr || open_render_device() == 0) {
            std::fprintf(stderr, "no OpenGL library\n");
            return false;
        }
        // The texel colours of raster_bench's llvmpipe texture, in 6 bits.
        std::array<uint8_t, 768> palette{};
        for (int32_t c = 0; c < 256; ++c) {
            palette[static_cast<size_t>(3 * c)] = static_cast<uint8_t>(c % 64);
            palette[static_cast<size_t>(3 * c + 1)] = static_cast<uint8_t>((c * 5) % 64);
            palette[static_cast<size_t>(3 * c + 2)] = static_cast<uint8_t>((c * 11) % 64);
        }
        upload_render_palette(palette.data());
        return true;
    }();
    return open;
}

// Frames drawn by one path before the other takes over, as raster_bench does.
constexpr int32_t block_frames = 8;

void gl_scene(benchmark::State& state) {
    if (!open_gl()) {
        state.SkipWithError("no OpenGL library");
        return;
    }
    const scene& s = scenes()[static_cast<size_t>(state.range(0))];
    // One set of bodies: the 3D switch picks the path.
    software bodies(s);
    std::vector<uint8_t> screen(render_screen_bytes);
    auto software_frame = [&] {
        render_3d_on = 0;
        bodies.frame();
        render_3d_on = 1;
    };
    auto gl_frame = [&] {
        bodies.frame();
        read_screen_3d(screen.data());
        flush_render_device();
    };
    software_frame();
    gl_frame();
    double software_seconds = 0, gl_seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int32_t f = 0; f < block_frames; ++f) software_frame();
        const double a = seconds_since(start);
        start = std::chrono::steady_clock::now();
        for (int32_t f = 0; f < block_frames; ++f) gl_frame();
        const double b = seconds_since(start);
        software_seconds += a;
        gl_seconds += b;
        frames += block_frames;
        state.SetIterationTime(b / block_frames);
    }
    const auto f = static_cast<double>(frames);
    state.SetLabel(s.name);
    state.counters["triangles"] = static_cast<double>(s.triangles.size());
    state.counters["software_fps"] = f / software_seconds;
    state.counters["gl_fps"] = f / gl_seconds;
    state.counters["gl/software"] = software_seconds / gl_seconds;
}
BENCHMARK(gl_scene)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
