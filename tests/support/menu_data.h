#pragma once
// Menu data for tests: a small menu font of block glyphs with widths easy to
// add up, and the sample set's own arrow, option pictures and stencils.
#include <cstdint>
#include <filesystem>
#include <string>

namespace test_support {

// The test font: glyph c (33 to 254) is a block 3 + c % 4 pixels wide, the
// space as wide as '!' (4); every glyph has left and right 1, so a text is as
// wide as its glyphs. Cells are 18 rows, drawn 6 rows higher; lines are 10.
inline constexpr int32_t test_line_height = 10;
inline constexpr int32_t test_top_trim = 6;
inline constexpr int32_t test_bottom_trim = 2;
int32_t test_glyph_width(unsigned char c);
int32_t test_text_width(const std::string& text);

// "<name>.def", "<name>.ofs" and the pictures: "<name>0.bmp" to "<name>3.bmp"
// (white, yellow, grey, red ink of the menu palette on its key), or with
// plain set one "<name>.bmp" of ink 1 on 0. name is OS-relative ("mainmenu/alphabe").
void write_test_font(const std::filesystem::path& data_folder, const std::string& name, bool plain);

// A system font whose glyph c has every row equal to c, so each drawn cell
// shows which code it holds (glyph 0 is blank).
std::string test_system_font_bytes();

// The test font as "mainmenu\alphabe", the arrow, the option pictures and the
// stencils, as plain files and as the packs of their folders.
void write_menu_files(const std::filesystem::path& data_folder);

}  // namespace test_support
