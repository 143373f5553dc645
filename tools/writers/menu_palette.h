#pragma once
// The palette every menu picture of the sample set is drawn in, so that the
// key colour and the named colours sit at the same index in all of them.
#include <array>
#include <cstddef>
#include <cstdint>

namespace writers {

namespace menu_colour {
inline constexpr uint8_t black = 2;        // 0 is "no colour"; this is black to look at
inline constexpr uint8_t white = 1;
inline constexpr uint8_t grey = 18;        // level 32 of 63: disabled text
inline constexpr uint8_t yellow = 238;
inline constexpr uint8_t red = 252;
inline constexpr uint8_t key = 253;        // pure green: not drawn
// Ramps of 64 steps, darkest first.
inline constexpr uint8_t grey_ramp = 2;    // 32 steps: 0, 2, ... 62
inline constexpr uint8_t steel_ramp = 34;
inline constexpr uint8_t bronze_ramp = 98;
inline constexpr uint8_t parchment_ramp = 162;
// Shades of the four font colours at 40, 60 and 80 percent, for soft edges.
inline constexpr uint8_t yellow_soft = 234;
inline constexpr uint8_t red_soft = 248;
}  // namespace menu_colour

// 6-bit red, green, blue per entry.
std::array<uint8_t, 768> menu_palette();

// The entry of font colour c (0 white, 1 yellow, 2 grey, 3 red) for a
// coverage of 0 to 255; the key where the glyph does not reach.
uint8_t menu_font_ink(int32_t c, int32_t coverage);

}  // namespace writers
