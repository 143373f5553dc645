#pragma once
// The one object through which the program sets a video mode and shows
// frames: it owns the current display and the buffer frames are drawn into,
// chooses the display class for a request and keeps the capture ring.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/pixel_buffer.h"

class screen {
public:
    static constexpr int32_t windowed = 1;
    static constexpr int32_t whole_frames = 2;
    static constexpr int32_t direct = 4;

    ~screen();

    void set_mode(int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t flags);
    bool test_mode(int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t flags);
    bool find_mode(int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t& mode_width,
                   int32_t& mode_height);
    void present();
    void close();
    void clear_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void clear();
    void blit_keyed(const uint8_t* source, int32_t source_pitch, int32_t x, int32_t y, int32_t sx,
                    int32_t sy, int32_t source_width, int32_t source_height, int32_t key);
    void blit(const uint8_t* source, int32_t source_pitch, int32_t x, int32_t y, int32_t sx, int32_t sy,
              int32_t source_width, int32_t source_height);
    static void blit_clipped(uint8_t* destination, int32_t destination_pitch, int32_t destination_height,
                             int32_t x, int32_t y, const uint8_t* source, int32_t source_pitch, int32_t sx,
                             int32_t sy, int32_t source_width, int32_t source_height, int32_t key);
    void double_320x200(uint8_t* pixels);
    void write_captures();
    // The display's vertical blank, when there is a display.
    void wait_retrace();

    std::unique_ptr<::display> display;
    std::unique_ptr<::pixel_buffer> pixel_buffer;
};

extern screen g_screen;

// Clear after "modex": 320-wide modes are not shown doubled at 640.
extern int32_t double_low_res;
// Frames kept by the capture ring ("cap%d"); 0 for no ring.
extern int32_t g_capture_ring_size;
// Each frame of the ring is a whole screen buffer.
inline constexpr int32_t capture_ring_size_max = 64;
// "16": 16-bit colour play.
extern int32_t colour_mode_16;

// The windowed display: a bottom-up picture stretched over the window.
class gdi_display : public ::display {
public:
    gdi_display(int32_t width, int32_t height, int32_t bytes_per_pixel);
    std::unique_ptr<::pixel_buffer> set_mode() override;
    void present(::pixel_buffer* source) override;
    void wait_retrace() override {}
    void set_palette(const uint8_t* rgb, int32_t first, int32_t last) override;
    void get_palette(uint8_t* rgb, int32_t first, int32_t last) override;

    dib_surface* section = nullptr;  // owned by the screen's pixel buffer
};

// What display_3d asks of the 3D library; the renderer's front end fills it
// in (the library lives above this layer). Unset entries do nothing.
struct display_3d_calls {
    void (*open_device)() = nullptr;
    // An 8-bit frame drawn over the whole 640 x 480 screen, then shown.
    void (*present)(const uint8_t* top_row, int32_t width, int32_t height, int32_t pitch) = nullptr;
    // 768 bytes, 6-bit components.
    void (*set_palette)(const uint8_t* rgb) = nullptr;
};
extern display_3d_calls g_display_3d_calls;

// The display while the 3D library renders; its picture is handed to it.
class display_3d : public ::display {
public:
    display_3d(int32_t width, int32_t height, int32_t bytes_per_pixel);
    std::unique_ptr<::pixel_buffer> set_mode() override;
    void present(::pixel_buffer* source) override;
    void wait_retrace() override {}
    void set_palette(const uint8_t* rgb, int32_t first, int32_t last) override;
    // The palette last given: captures written under the 3D library show
    // their colours, and a mode change keeps them.
    void get_palette(uint8_t* rgb, int32_t first, int32_t last) override;

private:
    std::array<uint8_t, 768> palette_{};
};

// The capture ring (its size comes from the option "cap%d").
struct capture_ring {
    std::vector<std::vector<uint8_t>> buffers;
    int32_t row_size = 0;
    int32_t index = 0;
};
extern capture_ring g_capture_ring;
