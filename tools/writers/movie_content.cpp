/*
 * Draws the frames of a sample movie from nothing but a frame index and a size, and makes the tone
 * that goes with them. A frame gets its palette first, then its background, panels and title, and
 * last the two moving shapes, each layer painted over the one before. The result depends only on
 * the arguments, so the same call gives the same picture again. Pixels stay palette indices until
 * movie_frame_rgb looks them up.
 */
#include "tools/writers/movie_content.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace writers {

namespace {

struct glyph {
    char letter;
    std::array<const char*, 7> rows;
};

// Holds just the letters of the title. The lookup in draw_title starts from the first entry, so a
// letter without a glyph would be drawn as a T.
const std::array<glyph, 6> k_glyphs = {{
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
}};

// Paints into a frame it only refers to, so the frame must outlive it and its pixels must already
// have their full size.
class painter {
public:
    explicit painter(movie_frame& f) : f_(f) {}
    void put(int32_t x, int32_t y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < f_.width && y < f_.height)
            f_.pixels[static_cast<size_t>(y) * static_cast<size_t>(f_.width) + static_cast<size_t>(x)] = c;
    }
    // The upper bounds x1 and y1 are exclusive. Clipping comes before the colour call because a
    // colour function may index the frame's pixels with the coordinates it gets, as the one of the
    // disc does.
    template <typename Colour>
    void area(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour) {
        // The colour is asked only inside the frame.
        for (int32_t y = std::max(y0, 0); y < std::min(y1, f_.height); ++y)
            for (int32_t x = std::max(x0, 0); x < std::min(x1, f_.width); ++x) put(x, y, colour(x, y));
    }

private:
    movie_frame& f_;
};

void set(std::array<uint8_t, 768>& p, int32_t i, int32_t r, int32_t g, int32_t b) {
    p[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(r);
    p[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(g);
    p[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(b);
}

void draw_title(painter& p, int32_t width, int32_t top) {
    const char* text = "TALVANE";
    constexpr int32_t cell = 4;
    const auto n = static_cast<int32_t>(std::strlen(text));
    // A letter takes five cells and a gap of one, 24 pixels in all, and the last gap is not
    // counted. Seven letters are 7 * 24 - 4 = 164 pixels wide, so a 320 pixel frame starts them at
    // 78.
    int32_t left = (width - (n * 6 * cell - cell)) / 2;
    // The shadow goes first, two pixels right and down, so that the second pass covers it where
    // the two overlap.
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t shift = pass == 0 ? 2 : 0;
        const auto ink = static_cast<uint8_t>(pass == 0 ? movie_title_colour + 1 : movie_title_colour);
        for (int32_t i = 0; i < n; ++i) {
            const glyph* g = &k_glyphs[0];
            for (const glyph& candidate : k_glyphs)
                if (candidate.letter == text[i]) g = &candidate;
            const int32_t x0 = left + i * 6 * cell + shift;
            for (int32_t row = 0; row < 7; ++row)
                for (int32_t col = 0; col < 5; ++col)
                    if (g->rows[static_cast<size_t>(row)][col] == '#')
                        p.area(x0 + col * cell, top + row * cell + shift, x0 + (col + 1) * cell,
                               top + (row + 1) * cell + shift, [ink](int32_t, int32_t) { return ink; });
        }
    }
}

}  // namespace

void rhx_gradient_block(std::array<uint8_t, 768>& palette, int32_t first, int32_t rows, int32_t columns, bool red) {
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            // Integer steps from 0 to 63: four rows give 0, 21, 42, 63. Blue stops at five eighths
            // of that, so four columns give 0, 13, 26, 39. The maximum with 1 keeps a single row
            // or column from dividing by zero.
            const int32_t ramp = 63 * i / std::max(rows - 1, 1);
            const int32_t blue = 63 * j / std::max(columns - 1, 1) * 5 / 8;
            set(palette, first + i * columns + j, red ? ramp : 0, red ? 0 : ramp, blue);
        }
}

std::vector<std::array<int32_t, 2>> sample_movie_motions() { return {{3, 0}, {-2, 1}}; }

movie_frame sample_movie_frame(int32_t index, int32_t width, int32_t height) {
    movie_frame f;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);

    auto& pal = f.palette;
    set(pal, 1, 63, 50, 10);
    set(pal, 2, 63, 20, 0);
    set(pal, 3, 10, 40, 63);
    set(pal, 4, 40, 60, 63);
    set(pal, 6, 20, 20, 20);
    set(pal, 7, 35, 35, 35);
    set(pal, 8, 10, 10, 30);
    set(pal, 9, 30, 30, 50);
    set(pal, 10, 50, 10, 10);
    set(pal, 11, 10, 50, 10);
    set(pal, 12, 10, 10, 50);
    set(pal, 13, 50, 50, 10);
    rhx_gradient_block(pal, movie_gradient_first, 4, 4, true);
    rhx_gradient_block(pal, movie_gradient_first + 16, 4, 4, false);
    // The title pulses every third frame.
    const int32_t pulse = (index / 3) % 4;
    set(pal, movie_title_colour, 63, 63 - 8 * pulse, 20 + 10 * pulse);
    set(pal, movie_title_colour + 1, 8, 8, 8);
    // A grey ramp over the upper 192 entries, from 0 at entry 64 to 63 at entry 255.
    for (int32_t i = 64; i < 256; ++i) set(pal, i, (i - 64) * 63 / 191, (i - 64) * 63 / 191, (i - 64) * 63 / 191);

    painter p(f);
    // Bands of 16 lines: red ramps above the middle, green ramps below.
    p.area(0, 0, width, height, [height](int32_t, int32_t y) {
        const int32_t band = y / 16;
        return static_cast<uint8_t>((y < height / 2 ? movie_gradient_first : movie_gradient_first + 16) + band % 16);
    });
    p.area(8, 160, 72, 200, [](int32_t x, int32_t y) { return static_cast<uint8_t>(((x + y) & 1) != 0 ? 9 : 8); });
    p.area(88, 168, 152, 216, [](int32_t x, int32_t y) { return static_cast<uint8_t>(10 + (x / 2 + y / 2) % 4); });
    p.area(160, 168, 224, 216, [](int32_t x, int32_t y) { return static_cast<uint8_t>(10 + (x / 4 + y / 4) % 4); });
    p.area(240, 160, 312, 224, [](int32_t x, int32_t) { return static_cast<uint8_t>((x / 2) % 2 != 0 ? 7 : 6); });
    // The remainder of 192 keeps the sum within the grey ramp: pixel (232, 120) gives 1296,
    // remainder 144, entry 208.
    p.area(232, 120, 296, 136, [](int32_t x, int32_t y) { return static_cast<uint8_t>(64 + (x * 3 + y * 5) % 192); });
    draw_title(p, width, 16);

    const auto motions = sample_movie_motions();
    // A disc with a rim.
    const int32_t cx = 40 + motions[0][0] * index;
    const int32_t cy = 110 + motions[0][1] * index;
    constexpr int32_t radius = 18;
    p.area(cx - radius, cy - radius, cx + radius + 1, cy + radius + 1, [&](int32_t x, int32_t y) {
        const int32_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        // Outside the circle the pixel already there is handed back, so the background shows
        // through the corners of the bounding square. The background must be painted before the
        // disc for that reason.
        if (d2 > radius * radius) return f.pixels[at];
        return static_cast<uint8_t>(d2 > (radius - 4) * (radius - 4) ? 2 : 1);
    });
    // A framed square.
    const int32_t sx = 250 + motions[1][0] * index;
    const int32_t sy = 60 + motions[1][1] * index;
    p.area(sx, sy, sx + 24, sy + 24, [&](int32_t x, int32_t y) {
        const bool edge = x < sx + 3 || y < sy + 3 || x >= sx + 21 || y >= sy + 21;
        return static_cast<uint8_t>(edge ? 3 : 4);
    });
    return f;
}

std::vector<int16_t> sample_movie_tone(int32_t sample_rate, int32_t samples, int32_t hz) {
    std::vector<int16_t> out(static_cast<size_t>(std::max(samples, 0)));
    const double pi = std::acos(-1.0);
    // A tenth of the tone at each end, and at least one sample so that the gain never divides by
    // zero. With 1000 samples the fade is 100 long: sample 50 has gain 0.5 and sample 950 has
    // 0.49.
    const int32_t fade = std::max(1, samples / 10);
    for (int32_t i = 0; i < samples; ++i) {
        double gain = 1.0;
        if (i < fade) gain = static_cast<double>(i) / fade;
        if (samples - 1 - i < fade) gain = std::min(gain, static_cast<double>(samples - 1 - i) / fade);
        out[static_cast<size_t>(i)] = static_cast<int16_t>(9000.0 * gain * std::sin(2.0 * pi * hz * i / sample_rate));
    }
    return out;
}

std::vector<uint32_t> movie_frame_rgb(const movie_frame& frame) {
    std::vector<uint32_t> out(frame.pixels.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* e = frame.palette.data() + 3 * frame.pixels[i];
        // Each component goes from 0..63 to 0..252, so full white comes out as 0xFCFCFC and not
        // 0xFFFFFF.
        out[i] = (uint32_t{e[0]} * 4 << 16) | (uint32_t{e[1]} * 4 << 8) | (uint32_t{e[2]} * 4);
    }
    return out;
}

}  // namespace writers
