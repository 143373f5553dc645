/*
 * Draws without a window by lending the renderer a bitmap in memory and reading the pixels back. A
 * render_frame replaces the screen buffer, view window, view scale and colour mode, all of them
 * globals, and its destructor restores them, so nested frames must go in reverse order. Bodies are
 * gathered in a body_builder as indices and turned into linked polygons by build(); draw_body then
 * draws them into the current frame.
 */
#include "tests/support/render_fixture.h"

#include <algorithm>
#include <cstdio>

#include "base/bmp_format.h"
#include "base/config/game_config.h"
#include "platform/screen.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/vertex_bank.h"

namespace test_support {

namespace {

// Full-brightness colours in 6-bit components (0 to 63). The position in this table is the
// remainder of a palette index divided by 8.
constexpr std::array<std::array<int32_t, 3>, 8> hues{{
    {63, 63, 63}, {63, 16, 16}, {16, 63, 16}, {16, 16, 63}, {63, 63, 16}, {16, 63, 63}, {63, 16, 63}, {63, 40, 8},
}};

}  // namespace

// Eight hues share each brightness step: hue 3 at brightness 10 is 8 * 10 + 3 = 83. Arguments out
// of range are clamped. Hue 0 at brightness 0 would give 0, the entry kept for black, so it
// becomes 1.
uint8_t test_colour(int32_t hue, int32_t brightness) {
    const int32_t index = 8 * std::clamp(brightness, 0, 31) + std::clamp(hue, 0, 7);
    return static_cast<uint8_t>(std::max(index, 1));
}

void install_test_palette() {
    static bool built = false;
    palette_manager& pm = palette_manager_object;
    if (!built) {
        pm.base.clear();
        // Starts at 1 so that entry 0 stays as cleared. Entry 83 has hue 3 and b = 10, so its blue
        // is 63 * 11 / 32 = 21; b + 1 keeps even the darkest step above zero.
        for (int32_t i = 1; i < 256; ++i) {
            const auto& h = hues[static_cast<size_t>(i % 8)];
            const int32_t b = i / 8;
            pm.base.set_color(i, static_cast<uint8_t>(h[0] * (b + 1) / 32), static_cast<uint8_t>(h[1] * (b + 1) / 32),
                              static_cast<uint8_t>(h[2] * (b + 1) / 32));
        }
        // Both table builds follow the palette loop, since they work from the finished colours.
        pm.build_shade_tables();
        pm.build_translucency_tables();
        built = true;
    }
    // Done on every call, not just the first, so each new frame selects these tables again.
    set_blend_tables(pm.shade_table[0].data(), pm.highlight_table[0].data());
}

render_frame::render_frame(int32_t w, int32_t h, int32_t bytes_per_pixel) : width(w), height(h) {
    install_test_palette();
    saved_ = std::move(g_screen.pixel_buffer);
    auto made = std::make_unique<memory_bitmap>(w, h, bytes_per_pixel);
    // The screen takes ownership on the next line; this plain pointer is good as long as the
    // screen holds the bitmap.
    buffer = made.get();
    g_screen.pixel_buffer = std::move(made);
    saved_view_ = {view_left, view_right, view_top, view_bottom, view_centre_x, view_centre_y};
    saved_scale_ = game_config_object.view_scale;
    saved_colour_mode_ = colour_mode_16;
    colour_mode_16 = bytes_per_pixel == 2 ? 1 : 0;
    view_left = 0;
    // The right and bottom edges are inclusive, hence the - 1.
    view_right = w - 1;
    view_top = 0;
    view_bottom = h - 1;
    view_centre_x = w / 2;
    view_centre_y = h / 2;
    game_config_object.view_scale = 1.0f;
    // Allocated by the first frame that finds it empty and left in place for later ones.
    if (vertex_bank_object.screen_capacity == 0) vertex_bank_object.allocate(8192);
    frame_buffer_object.pixels = buffer->pixels;
    frame_buffer_object.set_depth_size(w, h);
    // Comes after the view window, colour mode and depth size are set; the destructor calls it
    // again once the old view is back.
    init_rasterizer();
    begin_frame();
}

render_frame::~render_frame() {
    // Cleared first, because putting the saved buffer back destroys the bitmap these pixels belong
    // to.
    frame_buffer_object.pixels = nullptr;
    g_screen.pixel_buffer = std::move(saved_);
    // The indices follow the order in which the constructor packed saved_view_.
    view_left = saved_view_[0];
    view_right = saved_view_[1];
    view_top = saved_view_[2];
    view_bottom = saved_view_[3];
    view_centre_x = saved_view_[4];
    view_centre_y = saved_view_[5];
    game_config_object.view_scale = saved_scale_;
    colour_mode_16 = saved_colour_mode_;
    init_rasterizer();
}

// The constructor runs this for the first frame; a test drawing several calls it before each
// further one. The pixel pointer is set again here, so the frame draws into its own bitmap.
void render_frame::begin_frame() {
    frame_buffer_object.pixels = buffer->pixels;
    frame_buffer_object.next_frame_depth();
    begin_raster_frame();
    vertex_bank_object.reset();
}

void render_frame::fill(uint8_t colour) {
    // Works in bytes and covers any row padding too. In a 16-bit frame both bytes of a pixel get
    // the value, so fill(0x12) reads back as 0x1212.
    std::fill_n(buffer->pixels, static_cast<size_t>(buffer->pitch) * static_cast<size_t>(height), colour);
}

// The offset counts bytes, so x is a pixel column just in 8-bit frames. Coordinates are not
// checked.
uint8_t render_frame::pixel(int32_t x, int32_t y) const {
    return buffer->pixels[static_cast<size_t>(y) * static_cast<size_t>(buffer->pitch) + static_cast<size_t>(x)];
}

uint16_t render_frame::pixel16(int32_t x, int32_t y) const {
    const uint8_t* p = buffer->pixels + static_cast<size_t>(y) * static_cast<size_t>(buffer->pitch) + 2 * static_cast<size_t>(x);
    // Low byte first: bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t render_frame::depth(int32_t x, int32_t y) const {
    // Depth rows are width entries long, without the bitmap's pitch.
    return frame_buffer_object.depth[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

uint64_t render_frame::hash() const {
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = buffer->pixels + static_cast<size_t>(y) * static_cast<size_t>(buffer->pitch);
        // Stops at the last pixel byte of the row, so padding never changes the hash.
        for (int32_t x = 0; x < width * buffer->bytes_per_pixel; ++x) {
            h ^= row[x];
            h *= 1099511628211ull;
        }
    }
    return h;
}

std::string render_frame::write_bmp(const std::string& name) const {
    bmp8_header header = make_bmp8_header(width, height);
    set_bmp8_colours(header, palette_manager_object.base.data());
    save_bmp8(name.c_str(), header, buffer->pixels, static_cast<size_t>(width), height, buffer->pitch);
    return name;
}

// Reads through pixel(), so it is meant for 8-bit frames. With x0 = 2 and x1 = 4, columns 2, 3 and
// 4 are spared; a rectangle with x1 below x0 spares nothing.
int32_t render_frame::changed_outside(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) const {
    int32_t changed = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if ((x < x0 || x > x1 || y < y0 || y > y1) && pixel(x, y) != colour) ++changed;
    return changed;
}

tmap* make_texture(int32_t w, int32_t h, const std::function<uint8_t(int32_t, int32_t, int32_t)>& texel) {
    tmap* map = create_empty_tmap(w, h, 1);
    texture& t = *map->texture;
    // Each of the four levels is filled at its own size, so texel gets coordinates of that level
    // and not of level 0.
    for (int32_t k = 0; k < 4; ++k) {
        uint8_t* level = t.levels[static_cast<size_t>(k)][0];
        const int32_t lw = t.level_width(k);
        const int32_t lh = t.level_height(k);
        for (int32_t y = 0; y < lh; ++y)
            for (int32_t x = 0; x < lw; ++x) level[y * lw + x] = texel(k, x, y);
    }
    t.transparent = 0;
    t.compute_representative_colour();
    map->take_frame(0);
    return map;
}

tmap* make_checker(int32_t size, int32_t cell, uint8_t a, uint8_t b) {
    return make_texture(size, size, [=](int32_t k, int32_t x, int32_t y) {
        // A cell of 4 gives squares of 4, 2, 1 and 1 texels at levels 0 to 3; the floor of 1
        // avoids a division by zero.
        const int32_t c = std::max(cell >> k, 1);
        return ((x / c) + (y / c)) % 2 == 0 ? a : b;
    });
}

// Returns the index that face() takes. Indices are used because the vector may move its elements
// as it grows.
int32_t body_builder::vertex(const vec3& model, float light) {
    vertices_.push_back({model, model});
    lights_.push_back(light);
    return static_cast<int32_t>(vertices_.size()) - 1;
}

// The polygons sit in a deque, so the returned reference survives further faces. It ends at
// build(), which copies the polygons; set textures and coordinates before then.
polygon& body_builder::face(std::initializer_list<int32_t> indices, int32_t kind, int32_t colour) {
    faces_.emplace_back(indices);
    polygon& p = polygons_.emplace_back(static_cast<int32_t>(indices.size()));
    p.kind = kind;
    p.colour = colour;
    return p;
}

void body_builder::set_uv(polygon& p, std::initializer_list<std::array<float, 2>> uv) {
    size_t i = 0;
    for (const auto& pair : uv) {
        p.us[i] = pair[0];
        p.vs[i] = pair[1];
        ++i;
    }
    // The first pair is repeated after the last, closing the outline. This expects exactly one
    // pair per vertex; the number is not checked.
    p.us[static_cast<size_t>(p.vertex_count)] = p.us[0];
    p.vs[static_cast<size_t>(p.vertex_count)] = p.vs[0];
}

std::unique_ptr<polygonal_body> body_builder::build() {
    auto body = std::make_unique<polygonal_body>();
    // Moved in before any polygon is linked, because the polygons keep pointers into these two
    // vectors, which must not be resized afterwards.
    body->vertices = std::move(vertices_);
    body->vertex_lights = std::move(lights_);
    body->number_vertices();
    body->normals.resize(polygons_.size());
    body->polygons.assign(polygons_.begin(), polygons_.end());
    for (size_t f = 0; f < faces_.size(); ++f) {
        polygon& p = body->polygons[f];
        p.body = body.get();
        const std::vector<int32_t>& face = faces_[f];
        // The test comes before the decrement, so a quad runs 3, 2, 1, 0 and the unsigned counter
        // ends cleanly.
        for (size_t i = face.size(); i-- > 0;) {
            const auto v = static_cast<size_t>(face[i]);
            p.set_vertex(static_cast<int32_t>(i), &body->vertices[v], &body->vertex_lights[v]);
        }
        p.compute_model_normal(static_cast<int32_t>(f), body->normals.data());
        p.compute_centroid();
        p.update_shade_step();
        // A texture used by several faces is listed once for each of them.
        if (p.tmap != nullptr) body->tmaps.push_back(p.tmap);
    }
    body->update_world();
    // A second pass, since world centroids need the positions update_world() has just made.
    for (polygon& p : body->polygons) p.compute_world_centroid();
    // A moved-from vector has no promised contents, so clearing makes the builder reusable.
    vertices_.clear();
    lights_.clear();
    faces_.clear();
    polygons_.clear();
    return body;
}

void draw_body(polygonal_body& body, int32_t pass) {
    body.prepare_view(*render_camera);
    body.draw(*render_camera, pass);
}

}  // namespace test_support
