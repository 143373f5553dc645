// The RHX library on any bytes: prepared and stepped to its end (on the
// virtual clock, so frame waits cost nothing) with its sound going to a
// memory sound device, and read again with the frame reader. Every failure is a result code; nothing may leave a buffer.
#include <cstdint>
#include <string>
#include <cstring>
#include <memory>

#include "host/audio.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/video.h"
#include "platform/rhx/rhx.h"

namespace {

struct memory_file {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

int32_t read_memory(void* file, void* destination, uint32_t count) {
    auto* f = static_cast<memory_file*>(file);
    if (count > f->size - f->at) return 0;
    std::memcpy(destination, f->data + f->at, count);
    f->at += count;
    return 1;
}

void* allocate(uint32_t size) { return new uint8_t[size](); }
void release(void* p) { delete[] static_cast<uint8_t*>(p); }

std::unique_ptr<host::audio_device> g_sound;

// Reads every pixel of the changed rectangle, as a host would, and lets the
// sound play on by a frame.
int32_t show(host::video_surface* surface, int32_t pitch, int32_t height, int32_t x, int32_t y, int32_t w, int32_t h,
             int32_t, int32_t, int32_t) {
    uint8_t* p = nullptr;
    if (surface->lock(&p) != host::video_result::ok) return 1;
    volatile uint32_t sum = 0;
    for (int32_t r = y; r < y + h && r < height; ++r)
        for (int32_t c = x; c < x + w && c < pitch; ++c) sum = sum + p[static_cast<intptr_t>(r) * pitch + c];
    surface->unlock();
    static_cast<host::memory_audio_device*>(g_sound.get())->advance_frames(735);
    return 0;
}

void palette(const uint8_t* table, int32_t first, int32_t count) {
    volatile uint32_t sum = 0;
    for (int32_t i = 3 * first; i < 3 * (first + count); ++i) sum = sum + table[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        host::use_virtual_clock(1000);
        host::use_memory_video();
        SetMemoryCallbacks(allocate, release);
        SetReadCallback(read_memory);
        SetShowFrameCallback(show);
        SetPaletteCallback(palette);
        SetScreen(320, 240, 320, 0, nullptr, 0, 0, nullptr, 0);
        SetDirectDraw(&host::video());
        host::use_memory_audio().create_device(g_sound);
        SetSoundDevice(g_sound.get());
        return true;
    }();
    (void)ready;
    // The players' notes would drown the fuzzer's own.
    static std::string notes;
    notes.clear();
    host::capture_debug_output(&notes);
    memory_file file{data, size, 0};
    if (PrepMovie(&file, -1, -1, 0) == RHX_OK)
        for (int i = 0; i < 2000 && StepMovie() == RHX_OK; ++i) {
        }
    EndMovie();

    memory_file again{data, size, 0};
    rhx_frame_reader* reader = OpenFrameReader(&again, nullptr);
    for (int i = 0; i < 2000 && reader != nullptr; ++i) {
        host::video_surface* surface = nullptr;
        int32_t w = 0, h = 0;
        if (ReadFrame(reader, &surface, &w, &h) != RHX_OK) break;
        show(surface, w, h, 0, 0, w, h, 0, 0, 0);
    }
    CloseFrameReader(reader);
    return 0;
}
