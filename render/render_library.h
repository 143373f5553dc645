#pragma once
// The front end of the 3D rendering library: with 3D hardware on, the fills
// and the frame buffer's points, lines and rectangles hand their geometry to
// it instead of drawing into the software buffers. It chooses the library,
// opens and closes its device, keeps the render state (colour key, blend,
// translucency, fog, brightness), the palette the library receives and the
// texture handles, and turns polygons, sprite quads, lines, points and
// 8-bit pictures into the library's vertices and picture calls.
#include <array>
#include <cstdint>

#include "host/render3d.h"

class polygon;
class sprite;
struct tmap;

// The library's interface; null while the software renderer draws.
extern host::render_library* render_library;
// Set once the library's device is open.
extern int32_t render_3d_on;
// The device's name has the word "3dfx" (any case).
extern int32_t render_3dfx;
// Added to the depth of every polygon vertex (during a shadow draw only).
extern float render_depth_base;
// Written by the shadow code: the depth base of shadow quads.
extern float shadow_depth_offset;
// The 256 ARGB entries the library has, entry 0 the key colour while the key is on.
extern std::array<uint32_t, 256> render_palette;
// Texture uploads and re-uploads since the frame's render last reset them.
extern int32_t render_texture_uploads;
extern int32_t render_texture_reuploads;

inline constexpr uint32_t render_key_colour = 0xFF00FF00u;

// The choice dialog's state.
struct render_choice {
    static constexpr int32_t max_libraries = 64;
    static constexpr int32_t name_size = 260;
    std::array<std::array<char, name_size>, max_libraries> names{};
    int32_t count = 0;
    std::array<char, name_size> chosen{};  // empty: software
    int32_t do_not_show = 0;
    int32_t cancelled = 0;  // the player ended the program in the dialog
};
extern render_choice render_choice_state;

// 1 when a library was initialised, 0 for software rendering.
int32_t choose_render_library();
// The dialog alone (choose_render_library runs it when no library is stored).
void run_render_choice_dialog();
// 1 when the device is open (also when it already was), 0 when it cannot open.
int32_t open_render_device();
void close_render_device();
void set_render_active(int32_t active);

void set_color_key(int32_t on);
void set_render_blend(int32_t on);
void set_render_translucency(int32_t on, float opacity, int32_t force);
void set_fog(int32_t mode, uint32_t colour, int32_t force);
int32_t get_fog_mode();
uint32_t get_fog_color();
void set_fog_brightness(float factor);
void set_fog_lock(int32_t on);
// 768 bytes, 6-bit components in R, G, B order.
void upload_render_palette(const uint8_t* palette);

// Texture handles (0: none). Sizes and the pitch (= width) are checked
// against host::render_texture_max_size first.
uint32_t create_render_texture(const uint8_t* pixels, int32_t width, int32_t height);
// Counts one texture upload.
void upload_render_texture(uint32_t handle, const uint8_t* pixels);
void release_render_texture(uint32_t handle);
void release_all_render_textures();

// The screen rectangle of a sprite or picture quad: screen corners in
// sixteenths of a pixel, texels of its tmap, view depth d (negative in front).
struct sprite_quad_3d {
    int32_t visible = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float depth = -1.0f;
    ::tmap* tmap = nullptr;
};

// The polygon whose vertices are in the current vertex list.
void draw_textured_polygon_3d(polygon& poly, int32_t reload);
void draw_shaded_polygon_3d(polygon& poly, int32_t colour_index);
void draw_translucent_polygon_3d(polygon& poly);
void draw_sprite_3d(const sprite_quad_3d& sprite, int32_t reload);
void draw_point_3d(int32_t x, int32_t y, float depth, uint32_t colour);
void draw_line_3d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour_index);
void fill_rect_3d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t keep_blend, float z);
// 8-bit pictures through render_palette; key index -1 for none.
void draw_bitmap_3d(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                    int32_t key_index);
void draw_bitmap_scaled_3d(const uint8_t* pixels, int32_t x, int32_t y, int32_t target_width, int32_t target_height,
                           int32_t source_width, int32_t source_height, int32_t pitch, int32_t key_index);
void draw_bitmap_recolored_3d(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t pitch, int32_t key_index, int32_t from, int32_t to);
// The 640 x 480 screen as 24-bit rows of 1920 bytes (blue, green, red),
// bottom row first: 921600 bytes.
inline constexpr int32_t render_screen_bytes = 640 * 480 * 3;
void read_screen_3d(uint8_t* buffer);
void flush_render_device();

// Tests: the front end's state back to its start (the library closed).
void reset_render_library();

// A projected world sprite as one quad: its rectangle in sixteenths, its
// texture rectangle and its view depth; nothing when it is not on screen.
void draw_sprite_3d(const sprite& s, int32_t reload);
