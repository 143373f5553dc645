#include "tools/writers/font_writer.h"

#include <cstdio>

namespace writers {

std::string def_text(const std::vector<glyph_cell>& cells) {
    std::string text;
    char line[96];
    for (const glyph_cell& c : cells) {
        // The last two values are read and not used.
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d\n", c.x0, c.y0, c.x1, c.y1, c.x1 - c.x0, c.y1 - c.y0);
        text += line;
    }
    return text;
}

std::string ofs_text(const std::vector<glyph_cell>& cells) {
    std::string text;
    char line[64];
    for (size_t i = 0; i < cells.size(); ++i) {
        // The character itself is read and not used; past 255 a dot stands in.
        const int32_t code = 33 + static_cast<int32_t>(i);
        const char shown = code < 256 ? static_cast<char>(code) : '.';
        std::snprintf(line, sizeof line, "%c %d %d\n", shown, cells[i].left, cells[i].right);
        text += line;
    }
    return text;
}

std::vector<uint8_t> system_font_bytes(uint8_t first, uint8_t second, const system_glyphs& glyphs) {
    std::vector<uint8_t> bytes;
    bytes.reserve(2 + glyphs.size());
    bytes.push_back(first);
    bytes.push_back(second);
    bytes.insert(bytes.end(), glyphs.begin(), glyphs.end());
    return bytes;
}

}  // namespace writers
