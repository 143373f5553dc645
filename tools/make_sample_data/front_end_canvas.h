#pragma once
// A painting surface for the front end's pictures: continuous colours with
// coverage, drawn with soft-edged shapes, textures and FreeType lettering,
// then matched to the front end's palette with ordered dithering. Where the
// coverage is below one half the picture keeps the key colour (not drawn).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/writers/bmp_writer.h"

namespace front_end_art {

struct rgb {
    float r = 0, g = 0, b = 0;  // 0..1
};

rgb mix(const rgb& a, const rgb& b, float t);
rgb scale(const rgb& c, float k);
rgb hex(uint32_t rrggbb);

class canvas {
public:
    canvas(int32_t width, int32_t height);

    int32_t width() const { return w_; }
    int32_t height() const { return h_; }

    // Blends c over the pixel by alpha; coverage becomes the larger.
    void blend(int32_t x, int32_t y, const rgb& c, float alpha);
    rgb at(int32_t x, int32_t y) const { return c_[index(x, y)]; }
    float coverage(int32_t x, int32_t y) const { return a_[index(x, y)]; }
    void set_coverage(int32_t x, int32_t y, float a) { a_[index(x, y)] = a; }

    // Every pixel from the painter, fully covered.
    void paint(const std::function<rgb(int32_t x, int32_t y)>& painter);
    // Where the mask (0..1, 4x4 supersampled) covers, the painter's colour.
    void fill_shape(const std::function<bool(float x, float y)>& inside, const std::function<rgb(int32_t x, int32_t y)>& painter,
                    float opacity = 1.0f, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = -1, int32_t y1 = -1);
    void fill_rect(float x0, float y0, float x1, float y1, const rgb& c, float opacity = 1.0f);
    // Multiplies the colours by k inside the shape (shadows, glows above 1).
    void shade_shape(const std::function<float(float x, float y)>& factor, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // A raised frame of `width` pixels: lit from the upper left.
    void bevel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, float strength);
    // Copies another canvas over this one at (x, y), blended by its coverage.
    void draw(const canvas& other, int32_t x, int32_t y);

    // Quantised into the front end's palette; uncovered pixels take the key.
    writers::bmp_picture picture(bool keyed) const;
    void save(const std::filesystem::path& path, bool keyed) const;

private:
    size_t index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }
    int32_t w_, h_;
    std::vector<rgb> c_;
    std::vector<float> a_;
};

// Lettering: the text's coverage at a pixel size from a TrueType face.
struct lettering {
    int32_t width = 0, height = 0, baseline = 0;
    std::vector<float> cover;  // width x height, 0..1
    float at(int32_t x, int32_t y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : cover[static_cast<size_t>(y * width + x)];
    }
};
lettering letter(const char* font_file, int32_t pixels, const std::string& text, int32_t tracking = 0);
// The coverage spread by r pixels (an outline).
lettering grow(const lettering& l, int32_t r);

// Draws lettering with its top-left at (x, y): an outline in `edge`, a drop
// shadow, and the fill from the painter (given the position inside the text).
void draw_lettering(canvas& c, const lettering& text, int32_t x, int32_t y,
                    const std::function<rgb(float u, float v)>& fill, const rgb& edge, int32_t outline,
                    int32_t shadow);

inline const char* const serif_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
inline const char* const serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const char* const sans_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Textures, continuous and tileable at any size: 0..1 shades to colour.
rgb stone_wall(float x, float y, float block_w, float block_h, uint32_t seed, const rgb& base);
rgb wood_grain(float x, float y, uint32_t seed, const rgb& base);
rgb parchment(float x, float y, uint32_t seed);
rgb brushed_metal(float x, float y, uint32_t seed, const rgb& base);

}  // namespace front_end_art
