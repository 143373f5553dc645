/*
 * Builds the 256-colour table that the menu pictures share and picks entries of it for font
 * pixels. Colours are 6-bit, 0 to 63 a channel, stored as red, green, blue triples. The ramps are
 * computed and the single colours set by hand. Font edges are smoothed by choosing a darker entry
 * of the ink's own colour, as indexed pixels cannot be blended.
 */
#include "tools/writers/menu_palette.h"

namespace writers {

namespace {

void set(std::array<uint8_t, 768>& p, int32_t i, int32_t r, int32_t g, int32_t b) {
    p[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(r);
    p[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(g);
    p[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(b);
}

// Grey ramp entry of a 6-bit level (even levels only).
uint8_t grey_of(int32_t level) { return static_cast<uint8_t>(menu_colour::grey_ramp + level / 2); }

}  // namespace

std::array<uint8_t, 768> menu_palette() {
    // Entries that nothing below sets stay black.
    std::array<uint8_t, 768> p{};
    set(p, 1, 63, 63, 63);
    for (int32_t i = 0; i < 32; ++i) set(p, menu_colour::grey_ramp + i, 2 * i, 2 * i, 2 * i);
    // The integer division makes entry 0 black and entry 63 the ramp's full colour: bronze ends at
    // 58, 40, 18.
    for (int32_t i = 0; i < 64; ++i) {
        set(p, menu_colour::steel_ramp + i, i * 14 / 63, i * 26 / 63, i * 44 / 63);
        set(p, menu_colour::bronze_ramp + i, i * 58 / 63, i * 40 / 63, i * 18 / 63);
        set(p, menu_colour::parchment_ramp + i, i * 62 / 63, i * 56 / 63, i * 42 / 63);
    }
    set(p, 226, 4, 38, 8);   // dark green
    set(p, 227, 0, 20, 34);  // dark blue
    set(p, 228, 0, 0, 63);   // blue
    set(p, 229, 0, 48, 0);   // green
    set(p, 230, 63, 32, 0);  // orange
    set(p, 231, 40, 0, 40);
    set(p, 232, 20, 0, 20);
    set(p, 233, 63, 40, 40);
    set(p, 234, 25, 25, 0);
    set(p, 235, 38, 38, 0);
    set(p, 236, 50, 50, 0);
    set(p, 237, 63, 63, 32);
    set(p, menu_colour::yellow, 63, 63, 0);
    for (int32_t i = 239; i < 248; ++i) set(p, i, 30 + 3 * (i - 239), 34 + 3 * (i - 239), 40 + 2 * (i - 239));
    set(p, 248, 25, 0, 0);
    set(p, 249, 38, 0, 0);
    set(p, 250, 50, 0, 0);
    set(p, 251, 63, 24, 0);
    set(p, menu_colour::red, 63, 0, 0);
    set(p, menu_colour::key, 0, 63, 0);
    set(p, 254, 32, 0, 0);
    set(p, 255, 63, 48, 32);
    return p;
}

uint8_t menu_font_ink(int32_t c, int32_t coverage) {
    // Thin coverage becomes the key colour, so no faint fringe is drawn around a letter.
    if (coverage < 48) return menu_colour::key;
    // Coverage 120 is step 1, which for ink 0 is level 38, the grey ramp's entry 19.
    const int32_t step = coverage < 112 ? 0 : coverage < 176 ? 1 : coverage < 232 ? 2 : 3;
    switch (c) {
    case 0: {
        static constexpr uint8_t levels[4] = {24, 38, 50, 0};
        return step == 3 ? menu_colour::white : grey_of(levels[step]);
    }
    // Steps 0 to 2 need three entries in a row from yellow_soft, darkest first; the red ink below
    // relies on the same layout.
    case 1: return step == 3 ? menu_colour::yellow : static_cast<uint8_t>(menu_colour::yellow_soft + step);
    case 2: {
        static constexpr uint8_t levels[4] = {12, 18, 26, 32};
        return grey_of(levels[step]);
    }
    // Any ink other than 0, 1 and 2 comes out red.
    default: return step == 3 ? menu_colour::red : static_cast<uint8_t>(menu_colour::red_soft + step);
    }
}

}  // namespace writers
