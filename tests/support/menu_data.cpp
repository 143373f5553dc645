/*
 * Builds menu fonts and pictures whose sizes a test can work out by hand. write_test_font lays
 * solid blocks side by side in one strip, then writes the cell tables and the pictures from the
 * same cells. test_glyph_width repeats the width rule used there, so the two must change together.
 */
#include "tests/support/menu_data.h"

#include <stdexcept>
#include <vector>

#include "tests/support/data_fixture.h"
#include "tools/writers/atd_writer.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/font_writer.h"
#include "tools/writers/menu_art.h"
#include "tools/writers/menu_palette.h"

namespace test_support {

namespace {

constexpr int32_t cell_height = test_top_trim + test_line_height + test_bottom_trim;

void write_text(const std::filesystem::path& path, const std::string& text) { write_file(path, text); }

}  // namespace

int32_t test_glyph_width(unsigned char c) {
    if (c == ' ') return test_glyph_width('!');
    // Codes from 128 up use the glyph numbered one lower: code 200 takes glyph 199, which is 3 +
    // 199 % 4 = 6 pixels wide.
    const int32_t glyph = c >= 128 ? c - 1 : c;
    return 3 + glyph % 4;
}

int32_t test_text_width(const std::string& text) {
    int32_t w = 0;
    for (char c : text) w += test_glyph_width(static_cast<unsigned char>(c));
    return w;
}

void write_test_font(const std::filesystem::path& data_folder, const std::string& name, bool plain) {
    std::vector<writers::glyph_cell> cells;
    int32_t x = 0;
    for (int32_t g = 33; g <= 254; ++g) {
        writers::glyph_cell cell;
        cell.x0 = x;
        cell.x1 = x + 3 + g % 4;
        cell.y0 = 0;
        cell.y1 = cell_height;
        cells.push_back(cell);
        // One blank column separates the cells. Glyph 33 covers 0 to 4, x becomes 5, and the gap
        // for the space moves it to 10, where glyph 34 starts. The final x is the picture's width.
        x = cell.x1 + 1;
        if (g == '!') x += cell.x1 - cell.x0 + 1;  // room for the space made from '!'
    }
    write_text(data_folder / (name + ".def"), writers::def_text(cells));
    write_text(data_folder / (name + ".ofs"), writers::ofs_text(cells));
    const std::array<uint8_t, 4> inks = {writers::menu_colour::white, writers::menu_colour::yellow,
                                         writers::menu_colour::grey, writers::menu_colour::red};
    for (int32_t c = 0; c < (plain ? 1 : 4); ++c) {
        writers::bmp_picture p;
        p.width = x;
        p.height = cell_height;
        p.palette = writers::menu_palette();
        const uint8_t background = plain ? 0 : writers::menu_colour::key;
        const uint8_t ink = plain ? 1 : inks[static_cast<size_t>(c)];
        p.pixels.assign(static_cast<size_t>(p.width * p.height), background);
        // Only the ten line rows are inked; the trim rows above and below keep the background. x1
        // is exclusive.
        for (const writers::glyph_cell& cell : cells)
            for (int32_t y = test_top_trim; y < test_top_trim + test_line_height; ++y)
                for (int32_t i = cell.x0; i < cell.x1; ++i) p.pixels[static_cast<size_t>(y * p.width + i)] = ink;
        const std::string file = plain ? name + ".bmp" : name + std::to_string(c) + ".bmp";
        if (!writers::write_bmp_file(data_folder / file, p)) throw std::runtime_error("cannot write " + file);
    }
}

std::string test_system_font_bytes() {
    writers::system_glyphs bits{};
    for (size_t c = 0; c < 256; ++c)
        for (size_t r = 0; r < 8; ++r) bits[c * 8 + r] = static_cast<uint8_t>(c);
    const std::vector<uint8_t> bytes = writers::system_font_bytes(8, 8, bits);
    return std::string(bytes.begin(), bytes.end());
}

void write_menu_files(const std::filesystem::path& data_folder) {
    write_test_font(data_folder, "mainmenu/alphabe", false);
    writers::write_menu_art(data_folder);
    for (const char* folder : {"mainmenu", "options", "stencils"}) {
        // Packing comes last because it takes the files already written in each folder, the font
        // in mainmenu among them.
        const writers::atd_writer pack = writers::pack_folder(data_folder / folder);
        if (!pack.save(data_folder / (std::string(folder) + ".atd")))
            throw std::runtime_error(std::string("cannot write the pack of ") + folder);
    }
}

}  // namespace test_support
