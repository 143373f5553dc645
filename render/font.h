#pragma once
// Proportional bitmap fonts. A glyph set is a table of glyph rectangles read
// from "%s.def", the spacing around each glyph from "%s.ofs", and one or four
// pictures holding the glyphs. Texts are translated through the string table,
// have their key references ("^JUMP_KEY") expanded, and may carry the markup
// of base/color_markup.h.
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/color_markup.h"
#include "render/bitmap.h"

struct glyph_record {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;  // excluded
    int32_t y1 = 0;  // excluded
    int32_t left = 0;   // space before this glyph when it follows another
    int32_t right = 0;  // space after it
    int32_t present = 0;

    int32_t width() const { return x1 - x0; }
};

// Style flags of draw and text_width.
inline constexpr int32_t font_literal = 1;  // '<' is an ordinary character: no markup

class glyph_set {
public:
    static constexpr int32_t capacity = 256;
    static constexpr size_t name_size = 260;
    // The .def file defines glyph 33 on; it may not reach past glyph 255.
    static constexpr int32_t first_defined = 33;

    // Reads "%s.def" and "%s.ofs"; a missing file is the data file's error.
    glyph_set(const char* font_name, int32_t top, int32_t bottom);
    virtual ~glyph_set();
    glyph_set(const glyph_set&) = delete;
    glyph_set& operator=(const glyph_set&) = delete;

    // Which of the font's pictures draws this colour.
    virtual int32_t bitmap_for_colour(int32_t colour) const = 0;
    virtual void draw_glyph(bitmap_imp& dest, const bitmap_imp& bitmap, int32_t x, int32_t y,
                            const glyph_record& glyph, int32_t colour) const = 0;

    // Draws text with its top left at (x, y).
    void draw(bitmap_imp& dest, int32_t x, int32_t y, const char* text, int32_t colour, int32_t style) const;
    // The width of the widest line, with the translation, expansion and
    // markup of draw.
    int32_t text_width(const char* text, int32_t style) const;
    int32_t line_height() const;
    // Codes of 128 and above use the glyph one below.
    const glyph_record& glyph_for(unsigned char c) const;

    std::array<char, name_size> name{};
    int32_t glyph_capacity = capacity;
    int32_t glyph_count = 0;
    std::array<glyph_record, capacity> glyphs{};
    std::array<bitmap_imp, 4> bitmaps;
    int32_t top_trim = 0;     // rows at the top of a cell that do not count
    int32_t bottom_trim = 0;  // rows at the bottom of the space that do not count
};

// Four pictures "%s0.bmp" to "%s3.bmp", keyed: white, yellow, grey and red.
class color_font : public glyph_set {
public:
    color_font(const char* font_name, int32_t top, int32_t bottom);
    int32_t bitmap_for_colour(int32_t colour) const override;
    void draw_glyph(bitmap_imp& dest, const bitmap_imp& bitmap, int32_t x, int32_t y, const glyph_record& glyph,
                    int32_t colour) const override;
};

// One picture "%s.bmp": pixels 1 take the text colour, 0 are not drawn,
// others are drawn as they are.
class plain_font : public glyph_set {
public:
    plain_font(const char* font_name, int32_t top, int32_t bottom);
    int32_t bitmap_for_colour(int32_t colour) const override;
    void draw_glyph(bitmap_imp& dest, const bitmap_imp& bitmap, int32_t x, int32_t y, const glyph_record& glyph,
                    int32_t colour) const override;
};

// A position, font and colour for code that prints piece by piece.
class text_cursor {
public:
    text_cursor(bitmap_imp* destination, const glyph_set* glyphs, int32_t style, int32_t a, int32_t b);
    void move_to(int32_t new_x, int32_t new_y);
    void set_color(int32_t new_colour);
    void print(const char* text);

    int32_t x = 0;
    int32_t y = 0;
    int32_t kept_a = 0;  // kept for the owner (the controls keep their clip range here)
    int32_t kept_b = 0;
    int32_t colour = 0;
    const glyph_set* font = nullptr;
    bitmap_imp* dest = nullptr;
    int32_t flags = 0;
};

// Tab stops, like the menus, scale with the display: its width / 320 in whole
// steps, 0 without a display.
int32_t menu_scale();

// The text of the input bound to a control action ("JUMP_KEY" gives "Space"):
// null when the name is no action, empty when the action is not bound. The
// owner of the control sets fills it; until then no name is an action.
using key_text_lookup = const char* (*)(const char* action_name);
void set_key_text_lookup(key_text_lookup lookup);

// Longest text that expand_key_names hands back.
inline constexpr size_t expanded_text_capacity = 1024;
// text unchanged when it holds no '^'; otherwise a shared buffer, valid until
// the next call, where each "^ACTION" of a known action is the key's text.
const char* expand_key_names(const char* text);

// Does nothing; menus and pages call it.
void font_empty_hook();
