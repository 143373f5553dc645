/*
 * Draws points, lines and rectangles straight into the 8-bit back buffer, testing them against a
 * software depth buffer, and hands several of them to the 3D device instead while render_3d_on is
 * set. World-space calls turn positions into camera space through render_camera, drop or clip what
 * lies outside the visible depths, project the rest and end in plot_depth_point or
 * fill_depth_rect. Those two share pixels, depth and depth_bias, so the buffers must be set and
 * next_frame_depth called between frames before their results mean anything. The member colour is
 * a hidden argument of the calls that take none.
 */
#include "render/frame_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/camera_view.h"
#include "render/palette.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "render/sky.h"

frame_buffer frame_buffer_object;

int32_t full_frame_background_request = 0;
// A size of 0 marks a free slot; position and colour mean nothing then.
std::array<debug_marker, debug_marker_slots> debug_markers{};
int32_t debug_markers_this_frame = 0;
int32_t debug_markers_shown = 0;
int32_t debug_markers_frozen = 0;

namespace {

// Camera-space z is negative in front of the camera. The nearest depth gives d = 1024 / 5 = 204.8,
// stored as 13421772, which is well below the 1024 << 16 = 67108864 that one frame's bias adds.
constexpr float near_limit = -5.0f;
constexpr float far_limit = -9600.0f;

// trunc(d x 65536) for the depth convention; depths outside what 32 bits
// hold saturate rather than wrap.
uint32_t depth_units(float d) {
    // The product is taken in double because 4294967295 has no exact float value, so the bound
    // below could not be tested precisely in float.
    const double v = static_cast<double>(d) * 65536.0;
    // Written as a negated test so that a NaN also ends as 0, the farthest depth, instead of
    // reaching the cast.
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

int32_t trunc_to_int(float v) {
    // Converting a float outside the int32_t range is undefined in C++, so such values saturate
    // first. NaN fails both tests and becomes INT32_MIN.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return v > 0.0f ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(v);
}

const pixel_buffer* screen_buffer() { return g_screen.pixel_buffer.get(); }

// Both limits are included and NaN fails. A z that passes is at most -5, so callers can divide by
// it.
bool visible_depth(float z) { return z >= far_limit && z <= near_limit; }

}  // namespace

// depth only points into depth_storage_, so it is cleared together with it.
frame_buffer::~frame_buffer() {
    depth_storage_.reset();
    depth = nullptr;
    close_render_device();
}

int32_t frame_buffer::width() const {
    const pixel_buffer* b = screen_buffer();
    return b != nullptr ? b->width : 0;
}
int32_t frame_buffer::height() const {
    const pixel_buffer* b = screen_buffer();
    return b != nullptr ? b->height : 0;
}
int32_t frame_buffer::pitch() const {
    const pixel_buffer* b = screen_buffer();
    return b != nullptr ? b->pitch : 0;
}
// Falls back to 1 rather than 0 when there is no pixel buffer.
int32_t frame_buffer::bytes_per_pixel() const {
    const pixel_buffer* b = screen_buffer();
    return b != nullptr ? b->bytes_per_pixel : 1;
}

// Replaces the depth buffer and restarts the bias cycle. Negative sizes count as 0, and pointers
// taken from depth earlier are invalid afterwards.
void frame_buffer::set_depth_size(int32_t new_width, int32_t new_height) {
    depth_width = std::max(new_width, 0);
    depth_height = std::max(new_height, 0);
    // The old buffer is released before the new one is allocated, so the two are not held at the
    // same time.
    depth_storage_.reset();
    depth_storage_ = std::make_unique<uint32_t[]>(static_cast<size_t>(depth_width) * static_cast<size_t>(depth_height));
    depth = depth_storage_.get();
    reset_depth();
}

void frame_buffer::reset_depth() {
    // 63 is the last count of a cycle, so the call below takes its clearing branch. With 3D
    // rendering on it returns early, but the 63 stays and the first software frame clears instead.
    frame_count = 63;
    next_frame_depth();
}

// Starts a new frame in the depth buffer, usually without touching its contents: the larger bias
// makes every visible depth of the new frame beat all those left from earlier ones.
void frame_buffer::next_frame_depth() {
    if (render_3d_on != 0) return;
    if (frame_count == 63) {
        // 0 is the farthest value, so anything passes against a cleared buffer.
        if (depth != nullptr)
            std::fill_n(depth, static_cast<size_t>(depth_width) * static_cast<size_t>(depth_height), 0u);
        frame_count = 0;
        depth_bias = 0;
    } else {
        // After 63 steps the bias is 64512, and 64512 << 16 still leaves room for a visible depth
        // in 32 bits. One more step would shift to 65536 << 16, which wraps to 0, so the count and
        // the step size must change together.
        depth_bias += 1024;
        ++frame_count;
    }
}

void frame_buffer::draw_background() {
    const bool whole = full_frame_background_request != 0;
    // clip_window holds references to the configuration's view window, so the assignments below
    // change the window for the whole game. The values are copied here to be put back at the end.
    const int32_t saved[4] = {clip_window.xmin, clip_window.xmax, clip_window.ymin, clip_window.ymax};
    if (whole) {
        clip_window.xmin = 0;
        // The bounds are inclusive, hence the last column and row rather than the size.
        clip_window.xmax = depth_width - 1;
        clip_window.ymin = 0;
        clip_window.ymax = depth_height - 1;
    }
    if (render_3d_on == 0) {
        if (colour_mode_16 != 0) {
            // The whole frame of 16-bit pixels, row by row through the
            // buffer's own pitch (the rows may run either way in memory).
            const pixel_buffer* b = screen_buffer();
            if (pixels != nullptr && b != nullptr) {
                // Two bytes a pixel; a negative width is taken as 0 so that the conversion to
                // size_t cannot turn it into a huge count.
                const size_t row_bytes = static_cast<size_t>(std::max(b->width, 0)) * 2;
                for (int32_t y = 0; y < b->height; ++y)
                    std::memset(pixels + static_cast<ptrdiff_t>(b->pitch) * y, 0, row_bytes);
            }
        } else {
            if (render_camera != nullptr) sky_object.draw(*render_camera, pixels);
        }
    }
    if (whole) {
        clip_window.xmin = saved[0];
        clip_window.xmax = saved[1];
        clip_window.ymin = saved[2];
        clip_window.ymax = saved[3];
        // The request is used up even when 3D rendering is on and nothing was drawn here.
        full_frame_background_request = 0;
    }
}

void frame_buffer::put_pixel(int32_t x, int32_t y, int32_t c) {
    if (render_3d_on != 0) {
        draw_point_3d(x, y, 0.1f, 0xFFFF0505u);
        return;
    }
    // Unclipped by contract; the bounds of the frame itself still hold.
    if (pixels == nullptr || x < 0 || y < 0 || x >= width() || y >= height()) return;
    pixels[static_cast<ptrdiff_t>(pitch()) * y + x] = static_cast<uint8_t>(c);
}

// Steps along the longer axis one pixel at a time and truncates the other coordinate, without any
// depth test. Sloping and vertical lines include both ends.
void frame_buffer::draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (render_3d_on != 0) {
        draw_line_3d(x0, y0, x1, y1, colour);
        return;
    }
    if (y0 == y1) {
        const int32_t a = std::min(x0, x1);
        const int32_t b = std::max(x0, x1);
        if (a == b) {
            put_pixel(a, y0, colour);
            return;
        }
        // A level line leaves out its right end: 3 to 7 sets pixels 3, 4, 5 and 6. That is why
        // equal ends are handled above, as they would draw nothing here.
        for (int32_t x = a; x < b; ++x) put_pixel(x, y0, colour);
        return;
    }
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The ends are sorted by y at this point, so y1 - y0 is at least 1 and neither slope below can
    // divide by zero.
    if (std::abs(x1 - x0) >= y1 - y0) {
        // The loop runs upwards in x, so the ends are sorted again; y may now fall, giving a
        // negative slope. From (0,0) to (4,2) the slope is 0.5 and the rows are 0, 0, 1, 1, 2.
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const float slope = static_cast<float>(y1 - y0) / static_cast<float>(x1 - x0);
        float y = static_cast<float>(y0);
        for (int32_t x = x0; x <= x1; ++x, y += slope) put_pixel(x, trunc_to_int(y), colour);
    } else {
        const float slope = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
        float x = static_cast<float>(x0);
        for (int32_t y = y0; y <= y1; ++y, x += slope) put_pixel(trunc_to_int(x), y, colour);
    }
}

// Every software depth line and projected point ends here. Bit 0 of flags remaps the pixel already
// there through a highlight table instead of writing c.
void frame_buffer::plot_depth_point(int32_t x, int32_t y, float d, int32_t c, int32_t flags) {
    if (x < clip_window.xmin || x >= clip_window.xmax || y < clip_window.ymin || y > clip_window.ymax) return;
    if (render_3d_on != 0) {
        if ((flags & 1) != 0)
            fill_rect_3d(x & ~2, y & ~2, (x & ~2) + 3, (y & ~2) + 3,
                         (static_cast<uint32_t>(c & 7) << 29) + 0x00C6CEFFu, 0, 1.0f);
        else
            fill_rect_3d(x & ~2, y & ~2, (x & ~2) + 3, (y & ~2) + 3, 0xFFFF0505u, 1, d / 1024.0f);
        return;
    }
    // The window may be set wider than the buffers during a mode change.
    if (pixels == nullptr || depth == nullptr || x < 0 || y < 0 || x >= depth_width || y >= depth_height ||
        x >= width() || y >= height())
        return;
    const uint32_t v = (depth_bias << 16) + depth_units(d);
    uint32_t& stored = depth[static_cast<size_t>(y) * static_cast<size_t>(depth_width) + static_cast<size_t>(x)];
    // An equal depth passes, so a later point at the same depth replaces the earlier one, and a
    // highlight plotted twice on one pixel is applied twice.
    if (stored > v) return;
    // Highlights write their depth as well, so they hide what is drawn farther away afterwards.
    stored = v;
    uint8_t& p = pixels[static_cast<ptrdiff_t>(pitch()) * y + x];
    if ((flags & 1) != 0)
        p = palette_manager_object.highlight_table[static_cast<size_t>((c & 7) * 4)][p];
    else
        p = static_cast<uint8_t>(c);
}

void frame_buffer::fill_depth_rect_clipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d) {
    x0 = std::max(x0, clip_window.xmin);
    y0 = std::max(y0, clip_window.ymin);
    x1 = std::min(x1, clip_window.xmax);
    y1 = std::min(y1, clip_window.ymax);
    // A rectangle wholly outside the window has its corners crossed by the clamping and is
    // dropped.
    if (x0 > x1 || y0 > y1) return;
    fill_depth_rect(x0, y0, x1, y1, d);
}

void frame_buffer::fill_depth_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d) {
    if (render_3d_on != 0) {
        const rgb_palette& base = palette_manager_object.base;
        const int32_t i = colour & 255;
        // Palette components run from 0 to 63, so multiplying by 4 brings them to byte range: 63
        // becomes 252.
        const uint32_t argb = 0x80000000u | (static_cast<uint32_t>(base.red(i) * 4) << 16) |
                              (static_cast<uint32_t>(base.green(i) * 4) << 8) | static_cast<uint32_t>(base.blue(i) * 4);
        fill_rect_3d(x0, y0, x1, y1, argb, 0, 1.0f);
        return;
    }
    if (pixels == nullptr || depth == nullptr) return;
    // Unclipped by contract; the buffers' own bounds still hold.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min({x1, depth_width - 1, width() - 1});
    y1 = std::min({y1, depth_height - 1, height() - 1});
    // One depth serves the whole rectangle, so it is computed once outside the loops.
    const uint32_t v = (depth_bias << 16) + depth_units(d);
    for (int32_t y = y0; y <= y1; ++y) {
        uint32_t* drow = depth + static_cast<size_t>(y) * static_cast<size_t>(depth_width);
        uint8_t* prow = pixels + static_cast<ptrdiff_t>(pitch()) * y;
        for (int32_t x = x0; x <= x1; ++x) {
            if (drow[x] > v) continue;
            drow[x] = v;
            prow[x] = static_cast<uint8_t>(colour);
        }
    }
}

// Draws a line at a single depth d, handing each pixel to plot_depth_point, which does the
// clipping and the depth test. Ends on the same row, a single point included, go to hspan_hook
// instead.
void frame_buffer::draw_depth_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d, int32_t c,
                                   int32_t flags) {
    if (y0 == y1) {
        hspan_hook(x0, x1, d, d, y0);
        return;
    }
    // Kept before the ends are swapped below, so that the fade still starts at the caller's first
    // end.
    const int32_t first_x = x0;
    const int32_t first_y = y0;
    auto plot = [&](int32_t x, int32_t y) {
        if ((flags & 2) == 0) {
            plot_depth_point(x, y, d, c, flags);
            return;
        }
        // Distance from the first end in steps of the longer axis, so it grows by one per plotted
        // pixel.
        const int32_t n = std::max(std::abs(x - first_x), std::abs(y - first_y));
        if ((flags & 1) != 0) {
            // The highlight level drops by one each pixel and stops before 0: c = 5 plots levels
            // 5, 4, 3, 2 and 1.
            if (c - n >= 1) plot_depth_point(x, y, d, c - n, flags);
        } else if (n <= 7) {
            // The colour goes through tables 7 down to 0, so a fading line is at most eight pixels
            // long.
            plot_depth_point(x, y, d, palette_manager_object.highlight_table[static_cast<size_t>(7 - n)][c & 255],
                             flags);
        }
    };
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (std::abs(x1 - x0) >= std::abs(y1 - y0)) {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const float slope = static_cast<float>(y1 - y0) / static_cast<float>(x1 - x0);
        float y = static_cast<float>(y0);
        for (int32_t x = x0; x <= x1; ++x, y += slope) plot(x, trunc_to_int(y));
    } else {
        const float slope = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
        float x = static_cast<float>(x0);
        for (int32_t y = y0; y <= y1; ++y, x += slope) plot(trunc_to_int(x), y);
    }
}

// Gives each pixel its own depth by moving z evenly between the ends. From (0,0) at z = -10 to
// (4,2) at z = -30, step 1 has t = 0.25, z = -15, pixel (1,0) and d of about 68.3. Both z must be
// negative.
void frame_buffer::draw_depth_line_perspective(int32_t x0, int32_t y0, float z0, int32_t x1, int32_t y1,
                                               float z1) {
    const int32_t dx = x1 - x0;
    const int32_t dy = y1 - y0;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    // Both ends on one pixel: the division by steps below would be by zero.
    if (steps == 0) {
        plot_depth_point(x0, y0, 1024.0f / -z0, colour, 0);
        return;
    }
    const bool along_x = std::abs(dx) >= std::abs(dy);
    for (int32_t i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float z = z0 + (z1 - z0) * t;
        // The longer axis counts whole pixels and only the other is interpolated, so rounding
        // cannot leave gaps.
        const int32_t x = along_x ? x0 + (dx > 0 ? i : -i) : trunc_to_int(static_cast<float>(x0) + static_cast<float>(dx) * t);
        const int32_t y = along_x ? trunc_to_int(static_cast<float>(y0) + static_cast<float>(dy) * t) : y0 + (dy > 0 ? i : -i);
        plot_depth_point(x, y, 1024.0f / -z, colour, 0);
    }
}

void frame_buffer::hspan_hook(int32_t, int32_t, float, float, int32_t) {}

void frame_buffer::clear_row(int32_t y) {
    if (pixels == nullptr || y < 0 || y >= height()) return;
    // One byte per pixel; the padding between width and pitch is left alone.
    std::memset(pixels + static_cast<ptrdiff_t>(pitch()) * y, 0, static_cast<size_t>(width()));
}

void frame_buffer::clear_column(int32_t x) {
    if (pixels == nullptr || x < 0 || x >= width()) return;
    for (int32_t y = 0; y < height(); ++y) pixels[static_cast<ptrdiff_t>(pitch()) * y + x] = 0;
}

void frame_buffer::blit_bitmap(const uint8_t* source, int32_t w, int32_t h, int32_t x, int32_t y, int32_t key) {
    screen::blit_clipped(pixels, pitch(), height(), x, y, source, w, 0, 0, w, h, key);
}

bool frame_buffer::save_frame(const char* name) const {
    rgb_palette palette;
    // Cleared first so that the palette has defined contents when there is no display to ask.
    palette.clear();
    if (g_screen.display) g_screen.display->get_palette(palette.data(), 0, 256);
    if (pixels == nullptr) return false;
    const bitmap_imp wrapped(pixels, width(), height(), pitch());
    return wrapped.save(name, palette);
}

void fill_bytes(uint8_t* destination, int32_t count, uint8_t value) {
    // A negative count would become a huge size_t in memset.
    if (destination == nullptr || count <= 0) return;
    std::memset(destination, value, static_cast<size_t>(count));
}

// Takes a point already in camera space. render_camera must be set, as it is used without a test.
void frame_buffer::project_point(const vec3& p, int32_t c, int32_t flags) {
    if (!visible_depth(p.z)) return;
    // k falls with distance, so a point twice as far away lands half as far from the view centre.
    const float k = focal_length() * render_camera->projection_factor / p.z;
    const int32_t sx = trunc_to_int(static_cast<float>(view_centre.cx) + p.x * k);
    const int32_t sy = trunc_to_int(static_cast<float>(view_centre.cy) - p.y * k);
    plot_depth_point(sx, sy, 1024.0f / -p.z, c, flags);
}

void frame_buffer::plot_world_point(const vec3& position, int32_t c, int32_t flags) {
    project_point(render_camera->to_view(position), c, flags);
}

// Plots a five-pixel plus at one depth. It projects around the middle of the frame, not around
// view_centre as project_point does, so the two differ when the view is not centred.
void frame_buffer::plot_world_point_centred(const vec3& position, int32_t c, int32_t edge_colour) {
    const vec3 p = render_camera->to_view(position);
    if (!visible_depth(p.z)) return;
    const float k = focal_length() * render_camera->projection_factor / p.z;
    const int32_t sx = trunc_to_int(static_cast<float>(width() / 2) + p.x * k);
    const int32_t sy = trunc_to_int(static_cast<float>(height() / 2) - p.y * k);
    const float d = 1024.0f / -p.z;
    plot_depth_point(sx, sy, d, c, 0);
    plot_depth_point(sx + 1, sy, d, edge_colour, 0);
    plot_depth_point(sx - 1, sy, d, edge_colour, 0);
    plot_depth_point(sx, sy + 1, d, edge_colour, 0);
    plot_depth_point(sx, sy - 1, d, edge_colour, 0);
}

void frame_buffer::draw_world_line(const vec3& p0, const vec3& p1, int32_t c, int32_t flags) {
    draw_camera_line(render_camera->to_view(p0), render_camera->to_view(p1), c, flags);
}

// position is the corner the square grows from, right and down on screen, when k is positive. The
// rectangle's bounds are inclusive, so a side of 3 pixels starting at 10 fills columns 10 to 13.
void frame_buffer::draw_world_square(const vec3& position, float size, int32_t c) {
    const vec3 p = render_camera->to_view(position);
    if (!visible_depth(p.z)) return;
    // fill_depth_rect reads the member colour; it is not restored, so c stays set after the call.
    colour = c;
    const float k = focal_length() * render_camera->projection_factor / p.z;
    const float sx = static_cast<float>(width() / 2) + p.x * k;
    const float sy = static_cast<float>(height() / 2) - p.y * k;
    fill_depth_rect_clipped(trunc_to_int(sx), trunc_to_int(sy), trunc_to_int(sx + k * size),
                            trunc_to_int(sy + k * size), 1024.0f / -p.z);
}

// The ends are taken by value because clipping moves them.
void frame_buffer::draw_camera_line(vec3 a, vec3 b, int32_t c, int32_t flags) {
    if ((flags & 8) == 0) {
        // Without bit 3 a single end outside the visible depths drops the whole line.
        if (!visible_depth(a.z) || !visible_depth(b.z)) return;
    } else {
        // Both ends beyond the same limit leave nothing to draw. Past this test the ends lie on
        // different sides of a crossed limit, so move_onto cannot divide by zero.
        if ((a.z > near_limit && b.z > near_limit) || (a.z < far_limit && b.z < far_limit)) return;
        auto move_onto = [](vec3& end, const vec3& other, float limit) {
            // t is the fraction of the way to the other end at which z meets the limit: from z =
            // -2 towards -8 with limit -5 it is 0.5, so x and y move halfway.
            const float t = (limit - end.z) / (other.z - end.z);
            end.x += (other.x - end.x) * t;
            end.y += (other.y - end.y) * t;
            end.z = limit;
        };
        if (a.z > near_limit) move_onto(a, b, near_limit);
        if (b.z > near_limit) move_onto(b, a, near_limit);
        if (a.z < far_limit) move_onto(a, b, far_limit);
        if (b.z < far_limit) move_onto(b, a, far_limit);
    }
    auto project = [](const vec3& p, int32_t& sx, int32_t& sy) {
        const float k = focal_length() * render_camera->projection_factor / p.z;
        sx = trunc_to_int(static_cast<float>(view_centre.cx) + p.x * k);
        sy = trunc_to_int(static_cast<float>(view_centre.cy) - p.y * k);
    };
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    project(a, ax, ay);
    project(b, bx, by);
    if ((flags & 4) != 0) {
        // draw_depth_line_perspective draws in the member colour, so c is lent to it and the old
        // value put back. It takes no flags, so bits 0 and 1 have no effect together with bit 2.
        const int32_t saved = colour;
        colour = c;
        draw_depth_line_perspective(ax, ay, a.z, bx, by, b.z);
        colour = saved;
    } else {
        // The whole line gets the depth of its first end, after clipping.
        draw_depth_line(ax, ay, bx, by, 1024.0f / -a.z, c, flags);
    }
}

// Takes the first free slot; when none is free the marker is dropped but still counted. After 29
// calls in a frame further ones are ignored until draw_debug_markers resets the count.
void add_debug_marker(const vec3& position, int32_t size, int32_t colour) {
    if (debug_markers_this_frame >= 29) return;
    for (debug_marker& m : debug_markers) {
        if (m.size != 0) continue;
        m = {position, size, colour};
        break;
    }
    ++debug_markers_this_frame;
}

void clear_debug_markers() {
    for (debug_marker& m : debug_markers) m.size = 0;
}

// Plots one point per world unit along each axis. A marker of size 3 has seven points per arm and
// is drawn for three frames, after which its size is 0 and its slot free.
void draw_debug_markers() {
    if (debug_markers_shown != 0) {
        for (debug_marker& m : debug_markers) {
            const int32_t s = m.size;
            if (s <= 0) continue;
            for (int32_t i = -s; i <= s; ++i) {
                const auto f = static_cast<float>(i);
                frame_buffer_object.plot_world_point(m.position + vec3{f, 0.0f, 0.0f}, m.colour, 0);
                frame_buffer_object.plot_world_point(m.position + vec3{0.0f, f, 0.0f}, m.colour, 0);
                frame_buffer_object.plot_world_point(m.position + vec3{0.0f, 0.0f, f}, m.colour, 0);
            }
            // Shrinking happens only while markers are shown, so hidden ones keep their slots.
            if (debug_markers_frozen == 0) --m.size;
        }
    }
    // Reset even when markers are hidden, so this must run each frame for add_debug_marker to go
    // on accepting.
    debug_markers_this_frame = 0;
}
