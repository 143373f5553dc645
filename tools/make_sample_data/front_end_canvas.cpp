/*
 * Paints pictures in floating-point colour with a coverage value per pixel, then reduces them to
 * an 8-bit palette bitmap. Filled shapes, lettering and other canvases reach the pixels through
 * blend, while paint overwrites them and shade_shape changes colour but not coverage. At the end
 * picture dithers each colour to 6 bits per component and looks it up in one shared matcher, and
 * save writes the result. Lettering is built in stages: letter renders coverage, grow widens it,
 * and draw_lettering lays down shadow, rim and fill in that order. The textures depend only on
 * position, seed and their other arguments, so they can be called from a painter in any pixel
 * order.
 */
#include "tools/make_sample_data/front_end_canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "tools/make_sample_data/procedural.h"
#include "tools/writers/menu_art.h"
#include "tools/writers/menu_palette.h"

namespace front_end_art {

namespace {

constexpr float k_bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// The offsets repeat every 4 pixels each way and run from -0.46875 to 0.46875, averaging zero, so
// dithering does not shift the overall brightness.
float dither(int32_t x, int32_t y) { return (k_bayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f; }

// Nearest entry of the front end's palette to a 6-bit colour, never entry 0
// nor the key; each colour is searched once.
class palette_matcher {
public:
    palette_matcher() : palette_(writers::front_end_palette()), found_(64 * 64 * 64, -1) {}
    uint8_t nearest(int32_t r, int32_t g, int32_t b) {
        // Packs three 6-bit components into one index, so each must lie in 0..63; (63, 0, 1) gives
        // 258049. A larger value would run into its neighbour's bits or past the table.
        const size_t key = static_cast<size_t>((r << 12) | (g << 6) | b);
        if (found_[key] >= 0) return static_cast<uint8_t>(found_[key]);
        int32_t best = 1;
        int32_t best_d = 1 << 30;
        for (int32_t i = 1; i < 256; ++i) {
            // A covered pixel matched to the key would read as not drawn, so that entry is passed
            // over even when its colour is the closest.
            if (i == writers::menu_colour::key) continue;
            const int32_t dr = palette_[static_cast<size_t>(3 * i)] - r;
            const int32_t dg = palette_[static_cast<size_t>(3 * i + 1)] - g;
            const int32_t db = palette_[static_cast<size_t>(3 * i + 2)] - b;
            // Green weighs most, blue least, as the eye sees them.
            const int32_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        // The table holds 16-bit values so that -1 can mean "not searched yet" beside the entries
        // up to 255.
        found_[key] = static_cast<int16_t>(best);
        return static_cast<uint8_t>(best);
    }
    const std::array<uint8_t, 768>& palette() const { return palette_; }

private:
    std::array<uint8_t, 768> palette_;
    std::vector<int16_t> found_;
};

// Built at first use and kept for the whole run, so later pictures reuse colours already found.
// Lookups write to the table without a lock, so pictures must be made on one thread at a time.
palette_matcher& matcher() {
    static palette_matcher m;
    return m;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

rgb mix(const rgb& a, const rgb& b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
rgb scale(const rgb& c, float k) { return {c.r * k, c.g * k, c.b * k}; }
rgb hex(uint32_t v) {
    return {static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
            static_cast<float>(v & 255) / 255.0f};
}

canvas::canvas(int32_t width, int32_t height)
    : w_(width), h_(height), c_(static_cast<size_t>(width * height)), a_(static_cast<size_t>(width * height), 0.0f) {}

void canvas::blend(int32_t x, int32_t y, const rgb& c, float alpha) {
    // Positions off the canvas are dropped here, which lets draw and draw_lettering run past the
    // edges without clipping of their own.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha <= 0.0f) return;
    const size_t i = index(x, y);
    alpha = std::min(alpha, 1.0f);
    const float below = a_[i];
    // Over an uncovered pixel the colour is taken as it is.
    c_[i] = below <= 0.0f ? c : mix(c_[i], c, alpha);
    // Coverage takes the larger value and does not add up: two blends at 0.5 leave 0.5. The first
    // sets the colour outright on an empty pixel, the second mixes halfway.
    a_[i] = std::max(below, alpha);
}

void canvas::paint(const std::function<rgb(int32_t, int32_t)>& painter) {
    for (int32_t y = 0; y < h_; ++y)
        for (int32_t x = 0; x < w_; ++x) {
            c_[index(x, y)] = painter(x, y);
            a_[index(x, y)] = 1.0f;
        }
}

void canvas::fill_shape(const std::function<bool(float, float)>& inside, const std::function<rgb(int32_t, int32_t)>& painter,
                        float opacity, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // A negative end stands for the canvas edge, which is what the default arguments rely on. This
    // must come before the clamping below.
    if (x1 < 0) x1 = w_;
    if (y1 < 0) y1 = h_;
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(w_, x1);
    y1 = std::min(h_, y1);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            int32_t hits = 0;
            for (int32_t j = 0; j < 4; ++j)
                for (int32_t i = 0; i < 4; ++i)
                    if (inside(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4.0f,
                               static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4.0f))
                        ++hits;
            // With 8 of the 16 samples inside and opacity 1, alpha is 0.5. The painter runs only
            // for pixels the shape touches.
            if (hits > 0) blend(x, y, painter(x, y), opacity * static_cast<float>(hits) / 16.0f);
        }
}

void canvas::fill_rect(float x0, float y0, float x1, float y1, const rgb& c, float opacity) {
    // The box ends one pixel further so that a fractional edge is still visited: with x1 = 10.5,
    // pixel 10 has half its sample columns inside. With a whole x1 of 10 that pixel scores no hits
    // and stays as it was.
    fill_shape([&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, [&](int32_t, int32_t) { return c; },
               opacity, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1) + 1,
               static_cast<int32_t>(y1) + 1);
}

void canvas::shade_shape(const std::function<float(float, float)>& factor, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = std::max(0, y0); y < std::min(h_, y1); ++y)
        for (int32_t x = std::max(0, x0); x < std::min(w_, x1); ++x) {
            // One sample at the pixel centre decides the factor, so edges are hard here, unlike in
            // fill_shape. A negative end gives an empty range, not the canvas edge.
            const float k = factor(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            if (k == 1.0f) continue;
            rgb& c = c_[index(x, y)];
            c = {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k)};
        }
}

void canvas::bevel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, float strength) {
    for (int32_t k = 0; k < width; ++k) {
        // The effect fades inwards ring by ring. For width 4 and strength 0.4 the outer ring uses
        // 1.4 and 0.68, the innermost 1.1 and 0.92.
        const float t = 1.0f - static_cast<float>(k) / static_cast<float>(std::max(1, width));
        const float light = 1.0f + strength * t;
        const float dark = 1.0f - strength * 0.8f * t;
        shade_shape([&](float x, float y) {
            const auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
            const bool top = iy == y0 + k && ix >= x0 + k && ix < x1 - k;
            const bool left = ix == x0 + k && iy >= y0 + k && iy < y1 - k;
            const bool bottom = iy == y1 - 1 - k && ix >= x0 + k && ix < x1 - k;
            const bool right = ix == x1 - 1 - k && iy >= y0 + k && iy < y1 - k;
            // The upper right and lower left corners belong to a lit and a dark side at once;
            // testing the lit sides first makes them light.
            if (top || left) return light;
            if (bottom || right) return dark;
            return 1.0f;
        }, x0, y0, x1, y1);
    }
}

void canvas::draw(const canvas& other, int32_t x, int32_t y) {
    for (int32_t j = 0; j < other.h_; ++j)
        for (int32_t i = 0; i < other.w_; ++i) {
            const float a = other.a_[other.index(i, j)];
            if (a > 0.0f) blend(x + i, y + j, other.c_[other.index(i, j)], a);
        }
}

writers::bmp_picture canvas::picture(bool keyed) const {
    writers::bmp_picture p;
    p.width = w_;
    p.height = h_;
    p.palette = matcher().palette();
    // Starting from the key means that pixels skipped below need no further work.
    p.pixels.assign(static_cast<size_t>(w_ * h_), writers::menu_colour::key);
    for (int32_t y = 0; y < h_; ++y)
        for (int32_t x = 0; x < w_; ++x) {
            const size_t i = index(x, y);
            // Without keying even uncovered pixels are matched, and those never painted come out
            // as the entry nearest to black.
            if (keyed && a_[i] < 0.5f) continue;
            const float d = dither(x, y) * 1.6f;
            // The offset d reaches 0.75 of a level either way. A value of 0.5 is level 31.5, which
            // becomes 31 at the lowest offset and 32 at the highest. The outer clamp keeps the
            // result within the range that nearest needs for its index.
            auto level = [d](float v) { return std::clamp(static_cast<int32_t>(std::lround(clamp01(v) * 63.0f + d)), 0, 63); };
            p.pixels[i] = matcher().nearest(level(c_[i].r), level(c_[i].g), level(c_[i].b));
        }
    return p;
}

void canvas::save(const std::filesystem::path& path, bool keyed) const {
    std::filesystem::create_directories(path.parent_path());
    if (!writers::write_bmp_file(path, picture(keyed))) throw std::runtime_error("cannot write " + path.string());
}

lettering letter(const char* font_file, int32_t pixels, const std::string& text, int32_t tracking) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType did not start");
    if (FT_New_Face(library, font_file, 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error(std::string("cannot read ") + font_file);
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    // FreeType gives these metrics in 1/64 pixel. The descender is normally negative, so shifting
    // before negating rounds the depth up: -300 becomes -5, then 5.
    const int32_t ascent = static_cast<int32_t>(face->size->metrics.ascender >> 6);
    const int32_t descent = static_cast<int32_t>(-(face->size->metrics.descender >> 6));
    // First the width, then the glyphs.
    int32_t pen = 0;
    // Each byte is taken as one character code, so multi-byte UTF-8 text would come out as
    // separate characters. Both passes must skip the same failures and advance alike, or the width
    // would not fit the glyphs.
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) != 0) continue;
        pen += static_cast<int32_t>(face->glyph->advance.x >> 6) + tracking;
    }
    lettering l;
    // The extra room takes the one-pixel start margin and glyphs that reach beyond their advance.
    l.width = pen + pixels / 2 + 2;
    l.height = ascent + descent + 2;
    l.baseline = ascent + 1;
    l.cover.assign(static_cast<size_t>(l.width * l.height), 0.0f);
    pen = 1;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (int32_t y = 0; y < static_cast<int32_t>(g->bitmap.rows); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(g->bitmap.width); ++x) {
                const int32_t px = pen + g->bitmap_left + x;
                const int32_t py = l.baseline - g->bitmap_top + y;
                if (px < 0 || py < 0 || px >= l.width || py >= l.height) continue;
                const float v = static_cast<float>(g->bitmap.buffer[y * g->bitmap.pitch + x]) / 255.0f;
                float& c = l.cover[static_cast<size_t>(py * l.width + px)];
                // Where neighbouring glyph boxes overlap, the larger coverage wins, so an empty
                // corner of one cannot erase the other.
                c = std::max(c, v);
            }
        pen += static_cast<int32_t>(g->advance.x >> 6) + tracking;
    }
    // The face goes first, because closing the library also destroys the faces that belong to it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return l;
}

lettering grow(const lettering& l, int32_t r) {
    lettering out;
    out.width = l.width + 2 * r;
    out.height = l.height + 2 * r;
    out.baseline = l.baseline + r;
    out.cover.assign(static_cast<size_t>(out.width * out.height), 0.0f);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            float best = 0.0f;
            for (int32_t j = -r; j <= r; ++j)
                for (int32_t i = -r; i <= r; ++i) {
                    // The added r rounds the disc out a little. For r = 2 the limit is 6, so
                    // offset (2, 1) counts and (2, 2) does not.
                    if (i * i + j * j > r * r + r) continue;
                    best = std::max(best, l.at(x - r + i, y - r + j));
                }
            out.cover[static_cast<size_t>(y * out.width + x)] = best;
        }
    return out;
}

void draw_lettering(canvas& c, const lettering& text, int32_t x, int32_t y, const std::function<rgb(float, float)>& fill,
                    const rgb& edge, int32_t outline, int32_t shadow) {
    // The rim is larger by the outline on each side, hence the x - outline below, which keeps it
    // centred on text that stays at (x, y). Without an outline the shadow takes the plain text's
    // shape.
    const lettering rim = outline > 0 ? grow(text, outline) : text;
    if (shadow > 0)
        for (int32_t j = 0; j < rim.height; ++j)
            for (int32_t i = 0; i < rim.width; ++i)
                c.blend(x - outline + i + shadow, y - outline + j + shadow, rgb{0.0f, 0.0f, 0.0f}, rim.at(i, j) * 0.7f);
    if (outline > 0)
        for (int32_t j = 0; j < rim.height; ++j)
            for (int32_t i = 0; i < rim.width; ++i) c.blend(x - outline + i, y - outline + j, edge, rim.at(i, j));
    for (int32_t j = 0; j < text.height; ++j)
        for (int32_t i = 0; i < text.width; ++i) {
            const float a = text.at(i, j);
            if (a <= 0.0f) continue;
            c.blend(x + i, y + j, fill(static_cast<float>(i) / static_cast<float>(text.width),
                                       static_cast<float>(j) / static_cast<float>(text.height)), a);
        }
}

rgb stone_wall(float x, float y, float bw, float bh, uint32_t seed, const rgb& base) {
    // Rounding down, not towards zero, keeps rows regular above y = 0. With bh = 20, y = 50 falls
    // in row 2 at v = 10.
    const auto row = static_cast<int32_t>(std::floor(y / bh));
    const float shifted = x + (row % 2 != 0 ? bw * 0.5f : 0.0f) + sample::hash01(row, 7, seed) * bw * 0.3f;
    const auto col = static_cast<int32_t>(std::floor(shifted / bw));
    const float u = shifted - static_cast<float>(col) * bw;
    const float v = y - static_cast<float>(row) * bh;
    const float edge = std::min({u, bw - u, v, bh - v});
    const float block = 0.78f + 0.3f * sample::hash01(col, row, seed + 1);
    const float grain = 0.75f + 0.5f * sample::fbm(x, y, 1024, 32, 4, seed + 2);
    // Mortar sits back in shadow; block edges catch the light from above left.
    float k = block * grain;
    // The factor climbs from 0.35 at the joint to 0.6 at 2.2 units away. Mortar is tested first,
    // so it overrides the lit and shaded edges.
    if (edge < 2.2f) k *= 0.35f + 0.25f * (edge / 2.2f);
    else if (v < 4.0f || u < 4.0f) k *= 1.12f;
    else if (bh - v < 4.0f || bw - u < 4.0f) k *= 0.8f;
    const float tint = sample::value_noise(x, y, 1024, 6, 6, seed + 3) - 0.5f;
    return {clamp01(base.r * k * (1.0f + 0.12f * tint)), clamp01(base.g * k), clamp01(base.b * k * (1.0f - 0.12f * tint))};
}

rgb wood_grain(float x, float y, uint32_t seed, const rgb& base) {
    const float warp = sample::fbm(x * 0.5f, y * 4.0f, 1024, 8, 3, seed) * 18.0f;
    // The rings repeat about every 18 units across x, and warp shifts them sideways so that the
    // lines waver.
    const float rings = 0.5f + 0.5f * std::sin((x + warp) * 0.35f);
    const float streak = sample::value_noise(x, y, 1024, 300, 4, seed + 5);
    const float k = 0.62f + 0.25f * rings + 0.22f * streak;
    return {clamp01(base.r * k), clamp01(base.g * k), clamp01(base.b * k)};
}

rgb parchment(float x, float y, uint32_t seed) {
    const float n = sample::fbm(x, y, 1024, 8, 5, seed);
    const float blotch = sample::value_noise(x, y, 1024, 12, 12, seed + 9);
    const rgb light = hex(0xe8d5a8), dark = hex(0xa9885a);
    // Squaring the blotch keeps weak noise from staining much. With n and blotch both 0.5 the mix
    // is 0.6625, nearer to the light colour.
    return mix(dark, light, clamp01(0.35f + 0.8f * n - 0.35f * blotch * blotch));
}

rgb brushed_metal(float x, float y, uint32_t seed, const rgb& base) {
    const float streak = sample::value_noise(x, y, 1024, 512, 6, seed);
    const float broad = sample::fbm(x, y, 1024, 4, 3, seed + 3);
    const float k = 0.7f + 0.2f * streak + 0.3f * broad;
    return {clamp01(base.r * k), clamp01(base.g * k), clamp01(base.b * k)};
}

}  // namespace front_end_art
