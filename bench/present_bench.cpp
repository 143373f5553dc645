// Presenting a 640x480 8-bit frame: the palette conversion and the hand-over
// to the display, on the memory back end and on the real SDL back end (with
// SDL's dummy and offscreen drivers, so that no display is needed).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/clock.h"
#include "host/registry_store.h"
#include "host/video.h"
#include "host/window.h"
#include "platform/screen.h"

// The game configuration reads the user's settings while static objects are
// built; a benchmark must not write them.
extern "C" host::registry_store* talvane_first_registry_store() { return new host::memory_registry_store(); }

namespace {

// Row by row through the pitch: the windowed picture is stored bottom-up.
void fill_frame() {
    pixel_buffer& frame = *g_screen.pixel_buffer;
    uint8_t* top = frame.lock();
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) top[y * frame.pitch + x] = static_cast<uint8_t>((y * 640 + x) * 7);
    frame.unlock();
}

void present_frames(benchmark::State& state) {
    for (auto _ : state) {
        g_screen.present();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

static void present_640x480_8bit(benchmark::State& state) {
    host::use_virtual_clock(0);
    host::use_memory_video();
    g_screen.set_mode(640, 480, 1, screen::whole_frames);
    fill_frame();
    present_frames(state);
    g_screen.close();
}
BENCHMARK(present_640x480_8bit)->Unit(benchmark::kMicrosecond);

// The real back end: the frame is converted through the palette, uploaded
// into the window's streaming texture and presented by SDL's renderer.
static void present_640x480_8bit_sdl(benchmark::State& state, const char* driver, bool windowed) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    host::use_virtual_clock(0);  // the mode's one-second settle passes at once
    host::use_real_video();
    if (!host::create_window("Talvane", windowed)) {
        state.SkipWithError("no window on this driver");
        return;
    }
    g_screen.set_mode(640, 480, 1, screen::whole_frames | (windowed ? screen::windowed : 0));
    fill_frame();
    present_frames(state);
    g_screen.close();
    host::destroy_window();
    host::use_real_clock();
}
BENCHMARK_CAPTURE(present_640x480_8bit_sdl, dummy_full_screen, "dummy", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present_640x480_8bit_sdl, dummy_windowed, "dummy", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present_640x480_8bit_sdl, offscreen_full_screen, "offscreen", false)->Unit(benchmark::kMicrosecond);

static void convert_640x480_8bit(benchmark::State& state) {
    std::vector<uint8_t> frame(640 * 480, 3);
    std::vector<uint32_t> out(640 * 480);
    std::array<uint8_t, 768> palette{};
    for (auto _ : state) {
        host::convert_frame(frame.data(), 640, 480, 640, 1, palette, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(convert_640x480_8bit)->Unit(benchmark::kMicrosecond);
