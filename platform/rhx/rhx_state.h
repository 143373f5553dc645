#pragma once
// The library's state (one movie at a time) and what its parts share.
#include <array>
#include <cstdint>
#include <memory>

#include "host/audio.h"
#include "host/video.h"
#include "platform/rhx/rhx.h"
#include "platform/rhx/rhx_video.h"

struct rhx_state {
    rhx_alloc_callback_fn allocate = nullptr;
    rhx_free_callback_fn release = nullptr;
    rhx_read_callback_fn read = nullptr;
    rhx_show_frame_callback_fn show = nullptr;
    rhx_palette_callback_fn palette_callback = nullptr;
    rhx_poll_callback_fn poll = nullptr;

    host::video_device* direct_draw = nullptr;
    host::video_surface* primary = nullptr;

    // The screen as SetScreen declared it.
    int32_t screen_width = 0;
    int32_t screen_height = 0;
    int32_t screen_pitch = 0;
    int32_t bank_argument = 0;
    uint8_t* screen_address = nullptr;
    int32_t window_size = 0;
    int32_t bank_size = 0;
    rhx_bank_switch_fn bank_switch = nullptr;
    int32_t screen_hicolour = 0;
    int32_t screen_flags = 0;
    int32_t plane_mode = 4;
    bool mode_locked = false;
    int32_t current_mode = 0;

    // The I/O buffer holds the current chunk's body and the next chunk's header.
    uint8_t* io = nullptr;
    uint32_t io_capacity = 0;
    bool io_owned = false;
    void* file = nullptr;
    std::array<uint8_t, 4> next_header{};
    uint32_t chunk_length = 0;
    uint32_t position = 0;  // of the next segment in the chunk

    bool prepared = false;
    bool paused = false;
    int32_t place_x = -1;
    int32_t place_y = -1;
    uint32_t track_mask = 1;

    // Microseconds.
    bool timer_running = false;
    int64_t period = 0;
    int64_t deadline = 0;
    int32_t frames_shown = 0;
    int32_t frames_skipped = 0;
    bool behind = false;
    bool skipped_last = false;

    std::unique_ptr<host::video_surface> surface_a;
    std::unique_ptr<host::video_surface> surface_b;
    int32_t buffer_width = 0;
    int32_t buffer_height = 0;
    int32_t fields = 1;
    int32_t hicolour = 0;
    int32_t row_step = 0;
    int32_t block_row_step = 0;
    int32_t seven_row_step = 0;
    std::array<int32_t, 256> row_offsets{};
    rhx_rect changed{};
    bool changed_since_show = false;

    std::array<uint8_t, 768> palette{};

    // Pointers into the current chunk, cleared with every chunk and every step.
    const uint8_t* change_mask = nullptr;
    size_t change_mask_size = 0;
    const uint8_t* block_map = nullptr;
    size_t block_map_size = 0;
};

rhx_state& rhx();

// The frame clock: the host's millisecond clock in microseconds.
int64_t rhx_now_us();
// Waits (on the virtual clock: advances it) until the time.
void rhx_wait_until(int64_t time_us);
// Restarts the running frame timer with its deadline `delay` from now.
void rhx_restart_timer(int64_t delay_us);

// The sound stream.
void rhx_sound_set_device(host::audio_device* device);
void rhx_sound_set_volume(int32_t volume);
void rhx_sound_set_pan(int32_t pan);
// Set-up segment: RHX_OK, RHX_ERR_SND or RHX_ERR_BADFMT.
int32_t rhx_sound_setup(int32_t version, const uint8_t* data, size_t length);
void rhx_sound_frame();
// Data (silence = false) or silence segment of `length` output bytes;
// RHX_ERR_BADFMT when a data segment is shorter than its sound.
int32_t rhx_sound_data(const uint8_t* data, size_t available, uint32_t length, bool silence);
void rhx_sound_pause();
void rhx_sound_release();

// The stream as it stands, for tests.
struct rhx_sound_view {
    host::audio_buffer* buffer = nullptr;
    uint32_t size = 0;
    uint32_t write = 0;
    int32_t play_index = 0;
    int32_t write_index = 0;
};
rhx_sound_view rhx_sound_state();
