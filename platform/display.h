#pragma once
// A display knows one video mode: it makes the surfaces, hands the screen a
// pixel buffer, shows finished frames, waits for the vertical blank and sets
// the palette. Palettes cross this interface as 3 bytes per entry with 6-bit
// components, entries first to last - 1.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/video.h"
#include "platform/flip_event.h"
#include "platform/pixel_buffer.h"

class display {
public:
    display(int32_t w, int32_t h, int32_t bpp) : width(w), height(h), bytes_per_pixel(bpp) {}
    virtual ~display();
    display(const display&) = delete;
    display& operator=(const display&) = delete;

    virtual std::unique_ptr<pixel_buffer> set_mode() = 0;
    virtual void release_surface(std::unique_ptr<pixel_buffer> surface);
    virtual void present(pixel_buffer* source) = 0;
    virtual void wait_retrace() = 0;
    virtual void set_palette(const uint8_t* rgb, int32_t first, int32_t last) = 0;
    virtual void get_palette(uint8_t* rgb, int32_t first, int32_t last) = 0;

    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_pixel = 0;
};

class fullscreen_display : public display {
public:
    static constexpr int32_t windowed = 1;
    static constexpr int32_t whole_frames = 2;  // no copy back after a flip
    static constexpr int32_t direct = 4;        // render straight into the back buffer

    fullscreen_display(int32_t width, int32_t height, int32_t flags, int32_t bytes_per_pixel);
    ~fullscreen_display() override;
    std::unique_ptr<pixel_buffer> set_mode() override;
    void release_surface(std::unique_ptr<pixel_buffer> surface) override;
    void present(pixel_buffer* source) override;
    void wait_retrace() override;
    void set_palette(const uint8_t* rgb, int32_t first, int32_t last) override;
    void get_palette(uint8_t* rgb, int32_t first, int32_t last) override;

private:
    bool palette_call_ready(const uint8_t* rgb, int32_t& first, int32_t& last) const;

public:

    int32_t palette = 0;  // 1 once the 8-bit palette is attached
    host::video_surface* back_surface = nullptr;
    int32_t flags = 0;
};

class scaled_display : public fullscreen_display {
public:
    scaled_display(int32_t width, int32_t height, int32_t render_width, int32_t render_height,
                   int32_t flags, int32_t bytes_per_pixel);
    ~scaled_display() override;
    std::unique_ptr<pixel_buffer> set_mode() override;
    void release_surface(std::unique_ptr<pixel_buffer> surface) override;

    int32_t render_width = 0;
    int32_t render_height = 0;
    std::unique_ptr<host::video_surface> render_surface;
};

struct display_mode_list {
    int32_t capacity = 0;
    int32_t count = 0;
    std::vector<host::video_mode> modes;
};

// Cleared by "singlethread": frames are flipped on the main thread.
extern int32_t threaded_flip;

void start_direct_draw();
void enter_exclusive_mode();
void leave_exclusive_mode();
bool exclusive_mode_held();
void enumerate_display_modes(display_mode_list& list);
// "%s:%s" of the call's name and the failure's text, through fatal_error.
[[noreturn]] void report_direct_draw_failure(const char* name, host::video_result code);
const char* direct_draw_failure_text(host::video_result code);
// What one flip thread uses, shared with the main thread: the handshake
// events, its own stop flag and the primary it flips. A thread left behind
// after its mode ended keeps them alive.
struct flip_chain {
    std::shared_ptr<host::video_surface> primary;
    flip_event flip_now{flip_event::reset_mode::automatic, false};
    flip_event done_flipping{flip_event::reset_mode::manual, true};
    flip_event ended{flip_event::reset_mode::manual, false};
    std::atomic<bool> stop{false};
};

// The body of the flip thread; returns its exit code: 0 when stopped, -4 a
// failed wait, -5 a failed flip.
int32_t flip_thread(flip_chain& chain);
// Before the main thread touches a surface of the flip chain: waits (at most
// a second) for a flip handed over to the thread.
void wait_for_pending_flip();

// The primary surface of the current full-screen mode, or null.
host::video_surface* primary_surface();
bool flip_thread_running();
// The last flip thread's exit code; flip_thread_running_code until it ends.
inline constexpr int32_t flip_thread_running_code = 1;
int32_t flip_thread_exit_code();
// Tests: flip threads not yet ended, left-behind ones included; whether the
// main thread waits for a flip now.
int32_t flip_threads_alive();
bool waiting_for_flip();
