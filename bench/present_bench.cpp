// Presenting a 640x480 8-bit frame: the palette conversion and the hand-over
// to the display, on the memory back end.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "host/clock.h"
#include "host/video.h"
#include "platform/screen.h"

static void present_640x480_8bit(benchmark::State& state) {
    host::use_virtual_clock(0);
    host::use_memory_video();
    g_screen.set_mode(640, 480, 1, screen::whole_frames);
    uint8_t* p = g_screen.pixel_buffer->lock();
    for (int32_t i = 0; i < 640 * 480; ++i) p[i] = static_cast<uint8_t>(i * 7);
    g_screen.pixel_buffer->unlock();
    for (auto _ : state) {
        g_screen.present();
        benchmark::ClobberMemory();
    }
    g_screen.close();
}
BENCHMARK(present_640x480_8bit)->Unit(benchmark::kMicrosecond);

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
