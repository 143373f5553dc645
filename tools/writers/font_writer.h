#pragma once
// The font files: "%s.def" (a glyph rectangle per line, from '!' on), "%s.ofs"
// (the character and the spacing before and after it) and the 8x8 system font
// (2 header bytes, then 256 glyphs of 8 rows, highest bit leftmost).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct glyph_cell {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 excluded
    int32_t left = 1;
    int32_t right = 1;
};

// One line per cell, in order from glyph 33.
std::string def_text(const std::vector<glyph_cell>& cells);
std::string ofs_text(const std::vector<glyph_cell>& cells);

using system_glyphs = std::array<uint8_t, 2048>;
std::vector<uint8_t> system_font_bytes(uint8_t first, uint8_t second, const system_glyphs& glyphs);

}  // namespace writers
