// The sample fonts, rendered at build time from DejaVu Sans with FreeType into
// the game's own formats: the menu font "mainmenu\alphabe" in its four colours
// (soft-edged), the plain fonts "stencils\velbonl" and "stencils\smlfnt"
// (one ink, pixels of 1), and the 8x8 system font "misc\system.fnt" (its
// ASCII characters drawn here by hand).
// Characters are Western (1252) codes; a glyph g of 127 and above shows the
// character g + 1, as the fonts map them.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/font_writer.h"
#include "tools/writers/le_writer.h"
#include "tools/writers/menu_palette.h"

namespace {

const char* const k_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const k_sans_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const k_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// 1252 codes 128..159 as Unicode; 0 for the unused ones.
constexpr std::array<uint32_t, 32> k_1252_high{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t unicode_of(int32_t code) {
    if (code >= 128 && code < 160) return k_1252_high[static_cast<size_t>(code - 128)];
    return static_cast<uint32_t>(code);
}

// The character a glyph slot shows: codes of 128 and above use the glyph one
// below, so glyph 127 shows 128, never the unused 127.
int32_t character_of_glyph(int32_t g) { return g >= 127 ? g + 1 : g; }

class freetype_face {
public:
    freetype_face(const char* path, int32_t pixels) {
        if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType did not start");
        if (FT_New_Face(library_, path, 0, &face_) != 0) throw std::runtime_error(std::string("cannot read ") + path);
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
    }
    ~freetype_face() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    freetype_face(const freetype_face&) = delete;
    freetype_face& operator=(const freetype_face&) = delete;

    int32_t ascender() const { return static_cast<int32_t>(face_->size->metrics.ascender >> 6); }
    int32_t descender() const { return static_cast<int32_t>(-(face_->size->metrics.descender >> 6)); }

    // Renders the character; false when the face has no glyph for it. The
    // coverage is 0..255 a pixel (255 or 0 with mono).
    bool render(uint32_t unicode, bool mono, std::vector<uint8_t>& coverage, int32_t& width, int32_t& height,
                int32_t& left, int32_t& top, int32_t& advance) {
        if (unicode == 0) return false;
        const FT_UInt index = FT_Get_Char_Index(face_, unicode);
        if (index == 0) return false;
        const FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face_, index, flags) != 0) return false;
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& b = slot->bitmap;
        width = static_cast<int32_t>(b.width);
        height = static_cast<int32_t>(b.rows);
        left = slot->bitmap_left;
        top = slot->bitmap_top;
        advance = static_cast<int32_t>(slot->advance.x >> 6);
        coverage.assign(static_cast<size_t>(width * height), 0);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(b.pitch) * y;
            for (int32_t x = 0; x < width; ++x) {
                uint8_t v = 0;
                if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
                else
                    v = row[x];
                coverage[static_cast<size_t>(y * width + x)] = v;
            }
        }
        return true;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

struct rendered_glyph {
    std::vector<uint8_t> coverage;
    int32_t width = 0, height = 0, left = 0, top = 0, advance = 0;
    bool present = false;
};

// A proportional font: glyph cells in rows of an atlas, each cell as tall as
// top_trim + the face's ascent and descent + bottom_trim and a row more, so
// that a frame drawn around a line clears the descenders. A cell holds the
// glyph's left bearing before its ink, so a text's first glyph keeps its
// distance from a frame at its left; the .ofs spacing makes up the rest of
// the advance.
struct atlas_font {
    std::vector<writers::glyph_cell> cells;
    std::vector<std::vector<uint8_t>> coverage;  // per cell, cell-sized
    int32_t width = 0;
    int32_t height = 0;
};

constexpr int32_t k_last_glyph = 254;  // glyph 255 is no character's (255 shows glyph 254)

// The cell of the next glyph, w wide, at (x, y) of the atlas or at the start
// of the next row when the row is full: one blank column between cells, so
// no glyph bleeds into the next.
writers::glyph_cell next_cell(int32_t& x, int32_t& y, int32_t w, int32_t cell_height, int32_t atlas_width) {
    if (x + w + 1 > atlas_width) {
        x = 0;
        y += cell_height;
    }
    writers::glyph_cell cell;
    cell.x0 = x;
    cell.y0 = y;
    cell.x1 = x + w;
    cell.y1 = y + cell_height;
    return cell;
}

// shadow: the cells are one column wider for the shadow right of the ink,
// and the spacing after each glyph one less, so the advance stays the face's.
atlas_font build_atlas(freetype_face& face, bool mono, int32_t top_trim, int32_t bottom_trim, int32_t shadow) {
    const int32_t ascent = face.ascender();
    const int32_t cell_height = top_trim + ascent + face.descender() + 1 + bottom_trim;
    constexpr int32_t atlas_width = 512;
    atlas_font font;
    font.width = atlas_width;
    int32_t x = 0;
    int32_t y = 0;
    for (int32_t g = 33; g <= k_last_glyph; ++g) {
        rendered_glyph r;
        r.present = face.render(unicode_of(character_of_glyph(g)), mono, r.coverage, r.width, r.height, r.left,
                                r.top, r.advance);
        if (!r.present) {
            // A hollow box for a character the face lacks.
            r.width = std::max(3, ascent / 2);
            r.height = ascent * 2 / 3;
            r.left = 1;
            r.top = r.height;
            r.advance = r.width + 2;
            r.coverage.assign(static_cast<size_t>(r.width * r.height), 0);
            for (int32_t j = 0; j < r.height; ++j)
                for (int32_t i = 0; i < r.width; ++i)
                    if (i == 0 || j == 0 || i == r.width - 1 || j == r.height - 1)
                        r.coverage[static_cast<size_t>(j * r.width + i)] = 255;
        }
        const int32_t ink_width = r.width;
        const int32_t bearing = std::max(0, r.left);
        const int32_t w = bearing + ink_width + shadow;
        writers::glyph_cell cell = next_cell(x, y, w, cell_height, atlas_width);
        // Glyph to glyph: left of the next + w + right - 2 = the advance.
        cell.left = r.left - bearing + 1;
        cell.right = r.advance - (r.left - bearing) - w + 1;
        std::vector<uint8_t> pixels(static_cast<size_t>(w * cell_height), 0);
        const int32_t baseline = top_trim + ascent;
        for (int32_t j = 0; j < r.height; ++j) {
            const int32_t row = baseline - r.top + j;
            if (row < 0 || row >= cell_height) continue;
            for (int32_t i = 0; i < ink_width; ++i)
                pixels[static_cast<size_t>(row * w + bearing + i)] = r.coverage[static_cast<size_t>(j * r.width + i)];
        }
        font.cells.push_back(cell);
        font.coverage.push_back(std::move(pixels));
        x += w + 1;
        // The space is made from '!': a blank cell as wide, just right of it.
        if (g == '!') x += w + 1;
    }
    font.height = y + cell_height;
    return font;
}

// Ink that covers at least this much casts the shadow.
constexpr int32_t k_shadow_coverage = 96;

// With shadow set, a pixel the ink leaves as background takes the shadow
// colour where the pixel up and to the left of it is well inked: a drop
// shadow that keeps the text readable on busy pictures.
writers::bmp_picture atlas_picture(const atlas_font& font, uint8_t background, uint8_t (*ink)(int32_t coverage),
                                   int32_t shadow_colour = -1) {
    writers::bmp_picture p;
    p.width = font.width;
    p.height = font.height;
    p.palette = writers::menu_palette();
    p.pixels.assign(static_cast<size_t>(p.width * p.height), background);
    for (size_t c = 0; c < font.cells.size(); ++c) {
        const writers::glyph_cell& cell = font.cells[c];
        const int32_t w = cell.x1 - cell.x0;
        for (int32_t j = 0; j < cell.y1 - cell.y0; ++j)
            for (int32_t i = 0; i < w; ++i) {
                const uint8_t v = font.coverage[c][static_cast<size_t>(j * w + i)];
                uint8_t out = ink(v);
                auto inked = [&](int32_t di, int32_t dj) {
                    const int32_t si = i - di, sj = j - dj;
                    return si >= 0 && sj >= 0 &&
                           font.coverage[c][static_cast<size_t>(sj * w + si)] >= k_shadow_coverage;
                };
                if (out == background && shadow_colour >= 0 && (inked(1, 1) || inked(1, 0) || inked(0, 1)))
                    out = static_cast<uint8_t>(shadow_colour);
                if (out != background) p.pixels[static_cast<size_t>((cell.y0 + j) * p.width + cell.x0 + i)] = out;
            }
    }
    return p;
}

void save_text(const std::filesystem::path& path, const std::string& text) {
    if (!writers::save_bytes(path, text.data(), text.size())) throw std::runtime_error("cannot write " + path.string());
}

void save_picture(const std::filesystem::path& path, const writers::bmp_picture& picture) {
    if (!writers::write_bmp_file(path, picture)) throw std::runtime_error("cannot write " + path.string());
}

int32_t g_ink_colour = 0;
uint8_t colour_ink(int32_t coverage) { return writers::menu_font_ink(g_ink_colour, coverage); }
uint8_t plain_ink(int32_t coverage) { return coverage >= 128 ? 1 : 0; }

void write_colour_font(const std::filesystem::path& folder, const char* name, const char* face_file, int32_t pixels) {
    freetype_face face(face_file, pixels);
    const atlas_font font = build_atlas(face, false, 6, 2, 1);
    save_text(folder / (std::string(name) + ".def"), writers::def_text(font.cells));
    save_text(folder / (std::string(name) + ".ofs"), writers::ofs_text(font.cells));
    for (int32_t c = 0; c < 4; ++c) {
        g_ink_colour = c;
        save_picture(folder / (std::string(name) + std::to_string(c) + ".bmp"),
                     atlas_picture(font, writers::menu_colour::key, colour_ink, writers::menu_colour::black));
    }
}

void write_plain_font(const std::filesystem::path& folder, const char* name, const char* face_file, int32_t pixels,
                      int32_t top_trim) {
    freetype_face face(face_file, pixels);
    const atlas_font font = build_atlas(face, true, top_trim, 2, 0);
    save_text(folder / (std::string(name) + ".def"), writers::def_text(font.cells));
    save_text(folder / (std::string(name) + ".ofs"), writers::ofs_text(font.cells));
    save_picture(folder / (std::string(name) + ".bmp"), atlas_picture(font, 0, plain_ink));
}

// The printable ASCII characters of the system font, of our own drawing:
// five columns by eight rows, capitals and digits on rows 0 to 6, the tails
// of g, j, p, q and y on row 7. A glyph stands in columns 1 to 5 of its cell.
constexpr std::array<const char*, 95> k_system_ascii{
    ".....|.....|.....|.....|.....|.....|.....|.....",  // space
    "..#..|..#..|..#..|..#..|..#..|.....|..#..|.....",  // !
    ".#.#.|.#.#.|.#.#.|.....|.....|.....|.....|.....",  // "
    ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.|.....",  // #
    "..#..|.####|#.#..|.###.|..#.#|####.|..#..|.....",  // $
    "##...|##..#|...#.|..#..|.#...|#..##|...##|.....",  // %
    ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#|.....",  // &
    "..#..|..#..|.#...|.....|.....|.....|.....|.....",  // '
    "...#.|..#..|.#...|.#...|.#...|..#..|...#.|.....",  // (
    ".#...|..#..|...#.|...#.|...#.|..#..|.#...|.....",  // )
    ".....|..#..|#.#.#|.###.|#.#.#|..#..|.....|.....",  // *
    ".....|..#..|..#..|#####|..#..|..#..|.....|.....",  // +
    ".....|.....|.....|.....|.....|.##..|..#..|.#...",  // ,
    ".....|.....|.....|#####|.....|.....|.....|.....",  // -
    ".....|.....|.....|.....|.....|.##..|.##..|.....",  // .
    ".....|....#|...#.|..#..|.#...|#....|.....|.....",  // /
    ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.|.....",  // 0
    "..#..|.##..|..#..|..#..|..#..|..#..|.###.|.....",  // 1
    ".###.|#...#|....#|...#.|..#..|.#...|#####|.....",  // 2
    "#####|...#.|..#..|...#.|....#|#...#|.###.|.....",  // 3
    "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.|.....",  // 4
    "#####|#....|####.|....#|....#|#...#|.###.|.....",  // 5
    "..##.|.#...|#....|####.|#...#|#...#|.###.|.....",  // 6
    "#####|....#|...#.|..#..|.#...|.#...|.#...|.....",  // 7
    ".###.|#...#|#...#|.###.|#...#|#...#|.###.|.....",  // 8
    ".###.|#...#|#...#|.####|....#|...#.|.##..|.....",  // 9
    ".....|.##..|.##..|.....|.##..|.##..|.....|.....",  // :
    ".....|.##..|.##..|.....|.##..|..#..|.#...|.....",  // ;
    "...#.|..#..|.#...|#....|.#...|..#..|...#.|.....",  // <
    ".....|.....|#####|.....|#####|.....|.....|.....",  // =
    ".#...|..#..|...#.|....#|...#.|..#..|.#...|.....",  // >
    ".###.|#...#|....#|...#.|..#..|.....|..#..|.....",  // ?
    ".###.|#...#|....#|.##.#|#.#.#|#.#.#|.###.|.....",  // @
    ".###.|#...#|#...#|#####|#...#|#...#|#...#|.....",  // A
    "####.|#...#|#...#|####.|#...#|#...#|####.|.....",  // B
    ".###.|#...#|#....|#....|#....|#...#|.###.|.....",  // C
    "###..|#..#.|#...#|#...#|#...#|#..#.|###..|.....",  // D
    "#####|#....|#....|####.|#....|#....|#####|.....",  // E
    "#####|#....|#....|####.|#....|#....|#....|.....",  // F
    ".###.|#...#|#....|#.###|#...#|#...#|.####|.....",  // G
    "#...#|#...#|#...#|#####|#...#|#...#|#...#|.....",  // H
    ".###.|..#..|..#..|..#..|..#..|..#..|.###.|.....",  // I
    "..###|...#.|...#.|...#.|...#.|#..#.|.##..|.....",  // J
    "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#|.....",  // K
    "#....|#....|#....|#....|#....|#....|#####|.....",  // L
    "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#|.....",  // M
    "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#|.....",  // N
    ".###.|#...#|#...#|#...#|#...#|#...#|.###.|.....",  // O
    "####.|#...#|#...#|####.|#....|#....|#....|.....",  // P
    ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#|.....",  // Q
    "####.|#...#|#...#|####.|#.#..|#..#.|#...#|.....",  // R
    ".####|#....|#....|.###.|....#|....#|####.|.....",  // S
    "#####|..#..|..#..|..#..|..#..|..#..|..#..|.....",  // T
    "#...#|#...#|#...#|#...#|#...#|#...#|.###.|.....",  // U
    "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..|.....",  // V
    "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.|.....",  // W
    "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#|.....",  // X
    "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..|.....",  // Y
    "#####|....#|...#.|..#..|.#...|#....|#####|.....",  // Z
    ".###.|.#...|.#...|.#...|.#...|.#...|.###.|.....",  // [
    ".....|#....|.#...|..#..|...#.|....#|.....|.....",  // backslash
    ".###.|...#.|...#.|...#.|...#.|...#.|.###.|.....",  // ]
    "..#..|.#.#.|#...#|.....|.....|.....|.....|.....",  // ^
    ".....|.....|.....|.....|.....|.....|.....|#####",  // _
    ".#...|..#..|...#.|.....|.....|.....|.....|.....",  // `
    ".....|.....|.###.|....#|.####|#...#|.####|.....",  // a
    "#....|#....|#.##.|##..#|#...#|#...#|####.|.....",  // b
    ".....|.....|.###.|#....|#....|#...#|.###.|.....",  // c
    "....#|....#|.##.#|#..##|#...#|#...#|.####|.....",  // d
    ".....|.....|.###.|#...#|#####|#....|.###.|.....",  // e
    "..##.|.#..#|.#...|###..|.#...|.#...|.#...|.....",  // f
    ".....|.....|.####|#...#|#...#|.####|....#|.###.",  // g
    "#....|#....|#.##.|##..#|#...#|#...#|#...#|.....",  // h
    "..#..|.....|.##..|..#..|..#..|..#..|.###.|.....",  // i
    "...#.|.....|..##.|...#.|...#.|...#.|#..#.|.##..",  // j
    "#....|#....|#..#.|#.#..|##...|#.#..|#..#.|.....",  // k
    ".##..|..#..|..#..|..#..|..#..|..#..|.###.|.....",  // l
    ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#|.....",  // m
    ".....|.....|#.##.|##..#|#...#|#...#|#...#|.....",  // n
    ".....|.....|.###.|#...#|#...#|#...#|.###.|.....",  // o
    ".....|.....|####.|#...#|#...#|####.|#....|#....",  // p
    ".....|.....|.####|#...#|#...#|.####|....#|....#",  // q
    ".....|.....|#.##.|##..#|#....|#....|#....|.....",  // r
    ".....|.....|.###.|#....|.###.|....#|####.|.....",  // s
    ".#...|.#...|###..|.#...|.#...|.#..#|..##.|.....",  // t
    ".....|.....|#...#|#...#|#...#|#..##|.##.#|.....",  // u
    ".....|.....|#...#|#...#|#...#|.#.#.|..#..|.....",  // v
    ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.|.....",  // w
    ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#|.....",  // x
    ".....|.....|#...#|#...#|#...#|.####|....#|.###.",  // y
    ".....|.....|#####|...#.|..#..|.#...|#####|.....",  // z
    "...#.|..#..|..#..|.#...|..#..|..#..|...#.|.....",  // {
    "..#..|..#..|..#..|..#..|..#..|..#..|..#..|.....",  // |
    ".#...|..#..|..#..|...#.|..#..|..#..|.#...|.....",  // }
    ".....|.....|.#...|#.#.#|...#.|.....|.....|.....",  // ~
};

// The 8x8 system font: the drawn ASCII set; the 1252 characters from 128 on
// from the face's soft ink, taken where it covers more than a third of a
// pixel, on the same baseline (row 6) and cut to the cell.
void write_system_font(const std::filesystem::path& path) {
    writers::system_glyphs bits{};
    for (size_t g = 0; g < k_system_ascii.size(); ++g) {
        const char* rows = k_system_ascii[g];
        for (size_t row = 0; row < 8; ++row)
            for (size_t column = 0; column < 5; ++column)
                if (rows[row * 6 + column] == '#')
                    bits[(32 + g) * 8 + row] |= static_cast<uint8_t>(0x40 >> column);
    }
    freetype_face face(k_mono, 9);
    for (int32_t c = 128; c < 256; ++c) {
        rendered_glyph r;
        if (!face.render(unicode_of(c), false, r.coverage, r.width, r.height, r.left, r.top, r.advance)) continue;
        for (int32_t j = 0; j < r.height; ++j) {
            const int32_t row = 6 - r.top + j;
            if (row < 0 || row >= 8) continue;
            for (int32_t i = 0; i < r.width; ++i) {
                const int32_t column = r.left + i;
                if (column < 0 || column >= 8 || r.coverage[static_cast<size_t>(j * r.width + i)] < 88) continue;
                bits[static_cast<size_t>(c * 8 + row)] |= static_cast<uint8_t>(0x80 >> column);
            }
        }
    }
    const std::vector<uint8_t> bytes = writers::system_font_bytes(8, 8, bits);
    if (!writers::save_bytes(path, bytes.data(), bytes.size())) throw std::runtime_error("cannot write " + path.string());
}

// The small plain font of play at 320x200, whose menus stack fifteen lines
// under the banner: the system font's drawn ASCII set and its 1252
// characters, each glyph as wide as its ink, on 8 rows between the trims the
// game cuts off (5 above, 2 below), so a line is 8 pixels.
void write_pixel_font(const std::filesystem::path& folder, const char* name) {
    constexpr int32_t top_trim = 5, rows = 8, bottom_trim = 2;
    constexpr int32_t cell_height = top_trim + rows + bottom_trim;
    constexpr int32_t atlas_width = 512;
    freetype_face face(k_mono, 9);
    atlas_font font;
    font.width = atlas_width;
    int32_t x = 0;
    int32_t y = 0;
    for (int32_t g = 33; g <= k_last_glyph; ++g) {
        const int32_t c = character_of_glyph(g);
        std::array<std::array<uint8_t, 8>, rows> ink{};
        if (c < 128) {
            const char* drawn = k_system_ascii[static_cast<size_t>(c - 32)];
            for (int32_t row = 0; row < rows; ++row)
                for (int32_t column = 0; column < 5; ++column)
                    ink[static_cast<size_t>(row)][static_cast<size_t>(column)] = drawn[row * 6 + column] == '#' ? 255 : 0;
        } else {
            rendered_glyph r;
            if (face.render(unicode_of(c), false, r.coverage, r.width, r.height, r.left, r.top, r.advance)) {
                for (int32_t j = 0; j < r.height; ++j) {
                    const int32_t row = 6 - r.top + j;
                    if (row < 0 || row >= rows) continue;
                    for (int32_t i = 0; i < r.width; ++i) {
                        const int32_t column = r.left + i;
                        if (column < 0 || column >= 8 || r.coverage[static_cast<size_t>(j * r.width + i)] < 88) continue;
                        ink[static_cast<size_t>(row)][static_cast<size_t>(column)] = 255;
                    }
                }
            }
        }
        int32_t first = 8, last = -1;
        for (const auto& line : ink)
            for (int32_t column = 0; column < 8; ++column)
                if (line[static_cast<size_t>(column)] != 0) {
                    first = std::min(first, column);
                    last = std::max(last, column);
                }
        // A glyph without ink keeps a narrow cell of its own.
        if (last < first) first = last = 0;
        // The space takes the width of '!': two columns, not its one of ink.
        if (c == '!') last = std::min(7, std::max(last, first + 1));
        const int32_t w = last - first + 1;
        writers::glyph_cell cell = next_cell(x, y, w, cell_height, atlas_width);
        cell.left = 1;
        cell.right = 1;
        std::vector<uint8_t> pixels(static_cast<size_t>(w * cell_height), 0);
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t i = 0; i < w; ++i)
                pixels[static_cast<size_t>((top_trim + row) * w + i)] =
                    ink[static_cast<size_t>(row)][static_cast<size_t>(first + i)];
        font.cells.push_back(cell);
        font.coverage.push_back(std::move(pixels));
        x += w + 1;
        // The space is made from '!': a blank cell as wide, just right of it.
        if (g == '!') x += w + 1;
    }
    font.height = y + cell_height;
    save_text(folder / (std::string(name) + ".def"), writers::def_text(font.cells));
    save_text(folder / (std::string(name) + ".ofs"), writers::ofs_text(font.cells));
    save_picture(folder / (std::string(name) + ".bmp"), atlas_picture(font, 0, plain_ink));
}

}  // namespace

void write_sample_fonts(const sample_paths& paths) {
    write_colour_font(paths.data / "mainmenu", "alphabe", k_sans_bold, 15);
    write_plain_font(paths.data / "stencils", "velbonl", k_sans_bold, 15, 6);
    write_pixel_font(paths.data / "stencils", "smlfnt");
    write_system_font(paths.data / "misc" / "system.fnt");
}

TALVANE_SAMPLE_GENERATOR(320, write_sample_fonts);
