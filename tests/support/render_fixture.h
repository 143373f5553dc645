#pragma once
// Headless drawing for the renderer's tests: an 8-bit (or 16-bit) frame in
// memory as the screen's back buffer with its depth buffer, the view window
// over it, a test palette with its shade, highlight and translucency tables,
// textures made in code and bodies of quads and triangles.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixel_buffer.h"
#include "render/polygon.h"
#include "render/texture.h"
#include "world/polygonal_body.h"

namespace test_support {

// The test palette (8 hues in 32 steps of brightness; colour 0 black) and
// its tables; built once per program.
void install_test_palette();
// Entry of hue h (0..7) at brightness b (0..31).
uint8_t test_colour(int32_t hue, int32_t brightness);

class render_frame {
public:
    // Installs itself as the screen's buffer, sizes the depth buffer, puts
    // the view window over the whole frame (centre in the middle) and starts
    // the rasterizer. bytes_per_pixel 2 is the 16-bit colour mode.
    render_frame(int32_t width, int32_t height, int32_t bytes_per_pixel = 1);
    ~render_frame();
    render_frame(const render_frame&) = delete;
    render_frame& operator=(const render_frame&) = delete;

    // The per-frame steps of the frame render: depth, rows, vertex bank.
    void begin_frame();
    void fill(uint8_t colour);
    uint8_t pixel(int32_t x, int32_t y) const;
    uint16_t pixel16(int32_t x, int32_t y) const;
    uint32_t depth(int32_t x, int32_t y) const;
    // FNV-1a of the pixel rows.
    uint64_t hash() const;
    // An 8-bit BMP with the test palette; the path it was written to.
    std::string write_bmp(const std::string& name) const;
    // Pixels different from `colour` outside the inclusive rectangle.
    int32_t changed_outside(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) const;

    int32_t width = 0;
    int32_t height = 0;
    memory_bitmap* buffer = nullptr;

private:
    std::unique_ptr<pixel_buffer> saved_;
    std::array<int32_t, 6> saved_view_{};
    float saved_scale_ = 1.0f;
    int32_t saved_colour_mode_ = 0;
};

// A texture whose texels at level k come from texel(k, x, y).
tmap* make_texture(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t, int32_t)>& texel);
// Two colours in squares of `cell` texels (halved at each level).
tmap* make_checker(int32_t size, int32_t cell, uint8_t a, uint8_t b);

// Builds a body of polygons over shared vertices, then readies it to draw.
class body_builder {
public:
    int32_t vertex(const vec3& model, float light = 1.0f);
    // Vertices counter-clockwise seen from the front; returns the polygon.
    polygon& face(std::initializer_list<int32_t> indices, int32_t kind, int32_t colour);
    // Texture coordinates of a face in texels, one pair per vertex.
    static void set_uv(polygon& p, std::initializer_list<std::array<float, 2>> uv);
    // Normals, centroids, world positions; the builder is empty afterwards.
    std::unique_ptr<polygonal_body> build();

private:
    std::vector<body_vertex> vertices_;
    std::vector<float> lights_;
    std::vector<std::vector<int32_t>> faces_;
    std::deque<polygon> polygons_;
};

// Prepares and draws a body for the render camera, as a room draws its fixtures.
void draw_body(polygonal_body& body, int32_t pass = 0);

}  // namespace test_support
