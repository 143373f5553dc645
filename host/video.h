#pragma once
// The display device: full-screen modes up to 640x480 at 8, 16 and 32 bits,
// a primary surface with one back buffer, plain surfaces in system memory,
// blits, a 256-entry palette (8-bit components) and the vertical blank.
// The real back end shows the primary in the SDL window; the memory back end
// keeps the last shown frame and palette and can be told to fail.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace host {

// The answers of the device. Callers report failures by these names.
enum class video_result : int32_t {
    ok,
    generic,
    unsupported,
    invalid_params,
    out_of_memory,
    incompatible_primary,
    invalid_caps,
    invalid_mode,
    invalid_object,
    invalid_pixel_format,
    invalid_rect,
    no_alpha_hw,
    no_cooperative_level_set,
    no_exclusive_mode,
    no_flip_hw,
    no_stretch_hw,
    not_8bit_color,
    no_zbuffer_hw,
    out_of_caps,
    out_of_video_memory,
    surface_busy,
    surface_lost,
    was_still_drawing,
    no_direct_draw_hw,
    primary_surface_already_exists,
    no_emulation,
    no_palette_attached,
    no_palette_hw,
    not_locked,
    unknown,  // a code the device does not name
};

struct video_mode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;  // 8, 16 or 32
};

struct video_rect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 excluded
};

// What the device can do; the memory back end reports what a test sets.
struct video_caps {
    bool hardware = true;
    bool colour_key = false;
    bool source_key = false;
    bool dest_key = false;
};

// A surface in system memory. Pixels are top row first with `pitch` bytes a
// row; the primary owns its attached back buffer.
class video_surface {
public:
    video_surface(int32_t width, int32_t height, int32_t bytes_per_pixel);
    ~video_surface();
    video_surface(const video_surface&) = delete;
    video_surface& operator=(const video_surface&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t bytes_per_pixel() const { return bytes_per_pixel_; }
    int32_t pitch() const { return pitch_; }
    bool is_primary() const { return primary_; }
    bool is_back_buffer() const { return back_buffer_; }
    video_surface* attached_back() const { return back_.get(); }

    bool is_lost() const { return lost_; }
    // Restoring the primary restores its whole chain.
    video_result restore();
    video_result lock(uint8_t** address);
    video_result unlock();

    // Tests: the whole chain forgets its memory, as after a mode switch.
    void mark_lost();

private:
    friend class video_device;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bytes_per_pixel_ = 0;
    int32_t pitch_ = 0;
    bool primary_ = false;
    bool back_buffer_ = false;
    bool lost_ = false;
    bool locked_ = false;
    std::vector<uint8_t> pixels_;
    std::unique_ptr<video_surface> back_;
};

// The memory back end's record of what was shown last.
struct shown_frame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_pixel = 0;
    std::vector<uint8_t> pixels;   // as presented, width * bytes_per_pixel a row
    std::vector<uint32_t> rgb;     // 0x00RRGGBB per pixel after the palette
    std::array<uint8_t, 768> palette{};  // 8-bit components at the time
    int32_t count = 0;             // frames shown so far
};

// The calls a test can make fail, by name.
enum class video_call : int32_t {
    set_display_mode,
    create_surface,
    create_primary,
    lock,
    unlock,
    restore,
    blt,
    blt_fast,
    color_fill,
    flip,
    set_palette,
    get_palette,
    wait_vertical_blank,
    count_
};

class video_device {
public:
    // The modes offered (at most 640x480).
    std::vector<video_mode> modes() const;
    video_caps caps() const;

    video_result set_display_mode(int32_t width, int32_t height, int32_t bits);
    // Leaves the full-screen mode (the window becomes an ordinary window).
    void leave_display_mode();
    // A window of this client size shows what `present_window` is given.
    void set_window_size(int32_t width, int32_t height);

    video_result create_primary(int32_t width, int32_t height, int32_t bytes_per_pixel,
                                std::unique_ptr<video_surface>& out);
    video_result create_surface(int32_t width, int32_t height, int32_t bytes_per_pixel,
                                std::unique_ptr<video_surface>& out);

    // Copies the whole of src to (x, y) of dst, clipped; key < 0 copies all.
    video_result blt_fast(video_surface& dst, int32_t x, int32_t y, video_surface& src,
                          int32_t key = -1);
    // Stretches the whole of src over the rectangle of dst.
    video_result blt(video_surface& dst, const video_rect& to, video_surface& src);
    video_result color_fill(video_surface& dst, const video_rect& area, uint32_t colour);

    // Swaps the primary with its back buffer and shows the new primary.
    video_result flip(video_surface& primary);
    // Windowed output: shows a picture (rows `pitch` apart, which may be
    // negative) scaled over the window.
    void present_window(const uint8_t* top_row, int32_t width, int32_t height, int32_t pitch,
                        int32_t bytes_per_pixel);

    video_result set_palette(int32_t first, int32_t count, const uint8_t* rgb8);
    video_result get_palette(int32_t first, int32_t count, uint8_t* rgb8) const;
    video_result wait_vertical_blank();
};

// The one device of the process.
video_device& video();
// Whether frames shown in the real window wait for the display's vertical
// blank (never with the dummy or offscreen driver, nor without a window).
bool window_output_waits_for_vertical_blank();

// Counts every frame and palette shown: a pass of the program that leaves
// it unchanged showed nothing new.
uint64_t video_output_changes();

// Puts the last frame shown up in the window again (a window uncovered or
// moved while the program runs no frames); the memory back end counts it.
void refresh_window_output();
int32_t window_refresh_count();

// Chooses the back end; the program uses the real one (the default).
void use_memory_video();
void use_real_video();
bool memory_video_on();

// Memory back end controls.
void set_memory_video_modes(std::vector<video_mode> modes);
void set_memory_video_caps(const video_caps& caps);
// The next `times` calls of `call` answer `result`.
void fail_video_call(video_call call, video_result result, int32_t times = 1);
const shown_frame& last_shown_frame();
// While held, a flip waits before it swaps, until released (tests of the
// flip thread's handshake); memory_flip_waiting tells whether one waits now.
void hold_memory_flips(bool held);
bool memory_flip_waiting();
// How often each call was made since the last reset (tests look at flips and fills).
int32_t video_call_count(video_call call);
void reset_video_counts();

// Converts one frame to 0x00RRGGBB through an 8-bit palette; 16-bit pixels
// are 5-5-5 (red highest), 32-bit pixels are taken as they are.
void convert_frame(const uint8_t* top_row, int32_t width, int32_t height, int32_t pitch,
                   int32_t bytes_per_pixel, const std::array<uint8_t, 768>& palette,
                   uint32_t* out);

}  // namespace host
