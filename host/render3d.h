#pragma once
// The 3D rendering library: a list of libraries by name and, for a name on
// that list, the interface the renderer's front end calls operation by
// operation. The real back end offers "OpenGL" (drawing through SDL's GL
// context, in the program's window when it has one, otherwise in a hidden
// window of its own); where no GL context can be made it offers nothing. The
// recording back end keeps every call with its arguments for tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// 28 bytes: the unit of draw_vertices.
struct render_vertex {
    float x = 0.0f;    // screen pixels
    float y = 0.0f;
    float z = 0.0f;    // positive depth
    float rhw = 0.0f;  // 1 / z
    float u = 0.0f;    // 0..1 across the texture
    float v = 0.0f;
    uint32_t colour = 0;  // ARGB, alpha in the top byte
};
static_assert(sizeof(render_vertex) == 28);

// The operations by their position in the library's table.
enum render_op : int32_t {
    op_device_name = 1,
    op_open_device = 3,
    op_close_device = 4,
    op_initial_state = 5,
    op_color_key = 6,
    op_texture_mode = 7,
    op_blend_mode = 8,
    op_suspend = 14,
    op_resume = 15,
    op_create_texture = 16,
    op_upload_texture = 17,
    op_release_all_textures = 18,
    op_select_texture = 19,
    op_release_texture = 20,
    op_set_palette = 21,
    op_draw_vertices = 22,
    op_draw_bitmap = 23,
    op_draw_bitmap_scaled = 24,
    op_read_screen = 25,
    op_flush = 27,
};

// The screen the library draws: always 640 x 480.
inline constexpr int32_t render_screen_width = 640;
inline constexpr int32_t render_screen_height = 480;
// Textures are 1 to this many texels across and high (any GL device takes
// 1024); create_texture refuses other sizes and a pitch below the width.
inline constexpr int32_t render_texture_max_size = 1024;

class render_library {
public:
    virtual ~render_library();

    virtual const char* device_name() = 0;
    // Non-zero on success.
    virtual int32_t open_device() = 0;
    virtual void close_device() = 0;
    virtual void initial_state(int32_t value) = 0;
    // While on, texels and bitmap pixels of the ARGB key colour are not drawn.
    virtual void color_key(int32_t on, uint32_t argb) = 0;
    // 1: the texture has transparent texels; 2: opaque.
    virtual void texture_mode(int32_t mode) = 0;
    // 0: overlays (no depth), 1: the standing mode, 2: translucency (no depth write).
    virtual void blend_mode(int32_t mode) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // 8-bit texels, `pitch` bytes a row; a non-zero handle, 0 when refused.
    virtual uint32_t create_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                    int32_t a, int32_t b, int32_t c) = 0;
    virtual void upload_texture(uint32_t handle, const uint8_t* pixels) = 0;
    virtual void release_all_textures() = 0;
    virtual void select_texture(uint32_t handle) = 0;
    virtual void release_texture(uint32_t handle) = 0;
    // 256 ARGB entries for 8-bit textures.
    virtual void set_palette(const uint32_t* argb) = 0;
    // 1 vertex: a point; 2: a line; 3 or more: a convex polygon as a fan.
    virtual void draw_vertices(const render_vertex* vertices, int32_t count) = 0;
    // An 8-bit picture copied 1:1 to (x, y) through its own 256 ARGB entries.
    virtual void draw_bitmap(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t pitch, int32_t a, const uint32_t* argb) = 0;
    virtual void draw_bitmap_scaled(const uint8_t* pixels, int32_t x, int32_t y, int32_t target_width,
                                    int32_t target_height, int32_t source_width, int32_t source_height,
                                    int32_t pitch, int32_t a, const uint32_t* argb) = 0;
    // The screen rectangle as 24-bit pixels (blue, green, red), bottom row
    // first, `pitch` bytes a row.
    virtual void read_screen(uint8_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                             int32_t a, int32_t b) = 0;
    // Shows the frame.
    virtual void flush(int32_t value) = 0;

    // The pixel address given with the handle's last create or upload (null
    // for an unknown handle).
    virtual const uint8_t* texture_pixels(uint32_t handle) const = 0;
};

// Lists the libraries: the callback gets (name, description) for each and
// returns non-zero to go on. Zero when nothing was listed.
int32_t enum_render_libraries(const std::function<int32_t(const char*, const char*)>& callback);
// The interface of a library listed by enum_render_libraries, or null (a
// name that was not listed, or a library that cannot start).
std::unique_ptr<render_library> init_render_library(const char* name);

// Back ends: the program uses the real one (the default).
void use_real_render_libraries();
void use_recording_render_libraries();

// The recording back end.
struct recorded_render_call {
    int32_t position = 0;
    std::vector<int64_t> args;             // integer arguments in order
    std::vector<render_vertex> vertices;   // draw_vertices
    std::vector<uint32_t> palette;         // set_palette, draw_bitmap, draw_bitmap_scaled
    const void* pixels = nullptr;          // create, upload, bitmaps, read_screen
};
struct recording_render_state {
    // The libraries listed, in order: (name, description).
    std::vector<std::pair<std::string, std::string>> libraries{{"Recorder", "Recording 3D library"}};
    std::string device = "Recording device";
    bool fail_init = false;
    bool fail_open = false;
    // Filled into the buffer of read_screen, byte after byte.
    uint8_t screen_byte = 0;
    uint32_t next_handle = 1;
    std::vector<recorded_render_call> calls;
    // Names init_render_library was asked for.
    std::vector<std::string> init_names;
    // Positions only, in call order.
    std::vector<int32_t> positions() const;
};
recording_render_state& recording_render();

}  // namespace host
