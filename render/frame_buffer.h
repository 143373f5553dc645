#pragma once
// The software renderer's target for one frame of play: the 8-bit pixels of
// the screen's back buffer and a 32-bit depth buffer of the same size, the
// depth convention every writer shares, the background, and points, lines
// and rectangles in screen and world space.
//
// Depth: a point at camera-space z (visible from -5 to -9600) has d = 1024 /
// (-z) and is stored as (depth_bias << 16) + trunc(d x 65536); larger is
// nearer and an equal value passes. The bias grows by 1024 a frame, so the
// buffer is cleared only every 64 frames.
#include <array>
#include <cstdint>
#include <memory>

#include "base/config/game_config.h"
#include "base/math/vec3.h"

class frame_buffer {
public:
    frame_buffer() = default;
    ~frame_buffer();
    frame_buffer(const frame_buffer&) = delete;
    frame_buffer& operator=(const frame_buffer&) = delete;

    void set_depth_size(int32_t width, int32_t height);
    void reset_depth();
    void next_frame_depth();
    void draw_background();

    // Screen space, pixels of the frame. put_pixel, draw_line and
    // fill_depth_rect do not clip to the window: their callers stay inside it.
    void put_pixel(int32_t x, int32_t y, int32_t colour);
    void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void plot_depth_point(int32_t x, int32_t y, float d, int32_t colour, int32_t flags);
    void fill_depth_rect_clipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d);
    void fill_depth_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d);
    // Flags: bit 0 brightens what is behind; bit 1 fades from the first end.
    void draw_depth_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d, int32_t colour, int32_t flags);
    void draw_depth_line_perspective(int32_t x0, int32_t y0, float z0, int32_t x1, int32_t y1, float z1);
    // Horizontal depth lines come here and draw nothing.
    void hspan_hook(int32_t x0, int32_t x1, float d0, float d1, int32_t y);
    void clear_row(int32_t y);
    void clear_column(int32_t x);
    // key < 0 copies every pixel; else pixels equal to key are skipped.
    void blit_bitmap(const uint8_t* source, int32_t width, int32_t height, int32_t x, int32_t y, int32_t key);
    // An 8-bit BMP of the frame with the display's palette; false when it
    // cannot be written.
    bool save_frame(const char* name) const;

    // World space: through the render camera.
    void plot_world_point(const vec3& position, int32_t colour, int32_t flags);
    void plot_world_point_centred(const vec3& position, int32_t colour, int32_t edge_colour);
    void draw_world_line(const vec3& p0, const vec3& p1, int32_t colour, int32_t flags);
    void draw_world_square(const vec3& position, float size, int32_t colour);
    void project_point(const vec3& camera_point, int32_t colour, int32_t flags);
    // Flags bit 3 clips the line to -5..-9600; bit 2 follows the ends' depths.
    void draw_camera_line(vec3 a, vec3 b, int32_t colour, int32_t flags);

    // The frame as the screen's pixel buffer has it (0 without one).
    int32_t width() const;
    int32_t height() const;
    int32_t pitch() const;
    int32_t bytes_per_pixel() const;

    uint8_t* pixels = nullptr;
    uint32_t* depth = nullptr;
    int32_t frame_count = 0;
    uint32_t depth_bias = 0;
    int32_t colour = 0;
    int32_t depth_width = 0;
    int32_t depth_height = 0;

private:
    std::unique_ptr<uint32_t[]> depth_storage_;
};

extern frame_buffer frame_buffer_object;

void fill_bytes(uint8_t* destination, int32_t count, uint8_t value);

// The 3D view window, inclusive pixel bounds: the game configuration's view
// window itself.
struct clip_window_bounds {
    int32_t& xmin;
    int32_t& xmax;
    int32_t& ymin;
    int32_t& ymax;
};
inline clip_window_bounds clip_window{view_left, view_right, view_top, view_bottom};
// The screen point of the view axis.
struct view_centre_point {
    int32_t& cx;
    int32_t& cy;
};
inline view_centre_point view_centre{view_centre_x, view_centre_y};

// The projection's focal length: the game configuration's pixel scale.
inline float focal_length() { return game_config_object.view_scale; }

// A one-shot request of the game for a background over the whole frame.
extern int32_t full_frame_background_request;

// Debug markers: three-axis crosses that shrink by one unit a frame.
struct debug_marker {
    vec3 position{};
    int32_t size = 0;
    int32_t colour = 0;
};
inline constexpr int32_t debug_marker_slots = 30;
extern std::array<debug_marker, debug_marker_slots> debug_markers;
extern int32_t debug_markers_this_frame;
// The cheat console's marker display switch, and the game's pause (markers
// keep their size while it is set).
extern int32_t debug_markers_shown;
extern int32_t debug_markers_frozen;
void add_debug_marker(const vec3& position, int32_t size, int32_t colour);
void clear_debug_markers();
void draw_debug_markers();
