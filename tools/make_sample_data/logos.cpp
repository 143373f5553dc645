// The four start-up logos: 640x480 8-bit pictures with a title in block
// letters over a gradient, a different colour for each.
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/bmp_writer.h"

namespace {

struct glyph {
    char letter;
    std::array<const char*, 7> rows;
};

// 5x7 capitals, only those the titles use.
const std::array<glyph, 18> k_glyphs = {{
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
}};

const glyph& find_glyph(char c) {
    for (const glyph& g : k_glyphs)
        if (g.letter == c) return g;
    return k_glyphs.back();
}

constexpr int32_t k_width = 640;
constexpr int32_t k_height = 480;
constexpr uint8_t k_ink = 255;
constexpr uint8_t k_shadow = 254;

// Draws the text centred on row `top`, each font pixel a cell x cell block.
void draw_text(writers::bmp_picture& p, const char* text, int32_t top, int32_t cell) {
    const auto n = static_cast<int32_t>(std::strlen(text));
    const int32_t advance = 6 * cell;
    int32_t left = (k_width - (n * advance - cell)) / 2;
    for (int32_t i = 0; i < n; ++i, left += advance) {
        const glyph& g = find_glyph(text[i]);
        for (int32_t row = 0; row < 7; ++row) {
            for (int32_t col = 0; col < 5; ++col) {
                if (g.rows[static_cast<size_t>(row)][col] != '#') continue;
                for (int32_t pass = 0; pass < 2; ++pass) {
                    const int32_t shift = pass == 0 ? cell / 3 : 0;
                    const uint8_t ink = pass == 0 ? k_shadow : k_ink;
                    for (int32_t y = 0; y < cell; ++y)
                        for (int32_t x = 0; x < cell; ++x) {
                            const int32_t px = left + col * cell + x + shift;
                            const int32_t py = top + row * cell + y + shift;
                            if (px >= 0 && px < k_width && py >= 0 && py < k_height)
                                p.pixels[static_cast<size_t>(py * k_width + px)] = ink;
                        }
                }
            }
        }
    }
}

struct logo {
    const char* file;
    const char* title;
    const char* subtitle;
    std::array<uint8_t, 3> colour;  // 6-bit, the brightest of the gradient
};

const std::array<logo, 4> k_logos = {{
    {"qvlogo.bmp", "TALVANE", "PUBLISHER", {20, 40, 63}},
    {"quillogo.bmp", "TALVANE", "STUDIO", {63, 40, 10}},
    {"qelmlogo.bmp", "QELM", "TALVANE", {20, 63, 30}},
    {"biglogo.bmp", "TALVANE", "", {63, 20, 30}},
}};

writers::bmp_picture make_logo(const logo& l) {
    writers::bmp_picture p;
    p.width = k_width;
    p.height = k_height;
    p.pixels.assign(static_cast<size_t>(k_width * k_height), 0);
    // Entries 1..128: black up to the logo colour; pure green stays the key.
    for (size_t i = 1; i <= 128; ++i)
        for (size_t c = 0; c < 3; ++c)
            p.palette[3 * i + c] = static_cast<uint8_t>(l.colour[c] * i / 128);
    p.palette[3 * 253 + 1] = 63;
    for (size_t c = 0; c < 3; ++c) p.palette[3 * k_shadow + c] = static_cast<uint8_t>(l.colour[c] / 4);
    p.palette[3 * k_ink] = p.palette[3 * k_ink + 1] = p.palette[3 * k_ink + 2] = 63;
    for (int32_t y = 0; y < k_height; ++y) {
        const auto v = static_cast<uint8_t>(1 + y * 127 / (k_height - 1));
        std::memset(&p.pixels[static_cast<size_t>(y * k_width)], v, k_width);
    }
    draw_text(p, l.title, 150, 14);
    if (l.subtitle[0] != '\0') draw_text(p, l.subtitle, 320, 6);
    return p;
}

}  // namespace

void write_sample_logos(const sample_paths& paths) {
    for (const logo& l : k_logos)
        if (!writers::write_bmp_file(paths.data / "mainmenu" / l.file, make_logo(l)))
            throw std::runtime_error(std::string("cannot write mainmenu/") + l.file);
}

TALVANE_SAMPLE_GENERATOR(100, write_sample_logos);
