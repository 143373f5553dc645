#include "render/system_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/screen.h"
#include "render/palette_manager.h"
#include "tests/support/menu_data.h"
#include "tests/support/ui_fixture.h"

namespace {

// The test system font: every row of glyph c is the byte c.
class system_text_test : public test_support::ui_test {
protected:
    void SetUp() override {
        ui_test::SetUp();
        write_data("misc/system.fnt", test_support::test_system_font_bytes());
        text_stream_object.load_font("misc\\system.fnt");
    }
    // The 8 pixels of cell (column, row), row r of the glyph, as a byte.
    static uint8_t cell_row(int32_t column, int32_t row, int32_t r, uint8_t ink) {
        uint8_t bits = 0;
        for (int32_t x = 0; x < 8; ++x)
            if (back_pixel(8 * column + x, 8 * row + r) == ink) bits |= static_cast<uint8_t>(0x80 >> x);
        return bits;
    }
};

TEST_F(system_text_test, the_font_file_keeps_its_header_swapped_and_must_be_2050_bytes) {
    std::string bytes = test_support::test_system_font_bytes();
    bytes[0] = 0x12;
    bytes[1] = 0x34;
    write_data("misc/other.fnt", bytes);
    text_stream s;
    s.column = 5;
    s.load_font("misc\\other.fnt");
    EXPECT_EQ(s.header[0], 0x34);
    EXPECT_EQ(s.header[1], 0x12);
    EXPECT_EQ(s.font_bits[8 * 'A'], 'A');
    EXPECT_EQ(s.column, 0);
    EXPECT_EQ(s.text_colour, 255);
    for (size_t size : {size_t{2049}, size_t{2051}, size_t{0}}) {
        write_data("misc/other.fnt", bytes.substr(0, std::min(size, bytes.size())) + std::string(size > 2050 ? 1 : 0, 'x'));
        EXPECT_THROW(s.load_font("misc\\other.fnt"), file_error) << size;
    }
    try {
        s.load_font("misc\\absent.fnt");
        ADD_FAILURE();
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("absent.fnt"), std::string::npos);
    }
}

TEST_F(system_text_test, characters_wrap_at_the_right_edge_and_a_line_end_draws_its_own_glyph) {
    g_screen.set_mode(320, 200, 1, screen::windowed);
    text_stream_object.column = 0;
    text_stream_object.row = 0;
    text_stream_object.put_string(std::string(40, 'a').c_str());
    EXPECT_EQ(text_stream_object.column, 0);
    EXPECT_EQ(text_stream_object.row, 1);
    text_stream_object.put_char('b');  // the 41st
    EXPECT_EQ(cell_row(0, 1, 0, 255), 'b');

    text_stream_object.put_string("\nc");
    EXPECT_EQ(text_stream_object.row, 2);
    EXPECT_EQ(cell_row(0, 2, 3, 255), '\n');
    EXPECT_EQ(cell_row(1, 2, 3, 255), 'c');
    // At the bottom the rows start again at the top.
    text_stream_object.row = 200 / 8 - 1;
    text_stream_object.put_char('\n');
    EXPECT_EQ(text_stream_object.row, 0);
}

TEST_F(system_text_test, codes_above_127_draw_their_own_glyphs_and_opaque_clears_the_rest) {
    text_stream_object.column = 2;
    text_stream_object.row = 3;
    text_stream_object.set_color(7);
    text_stream_object.put_char(static_cast<char>(200));
    EXPECT_EQ(cell_row(2, 3, 5, 7), 200);
    EXPECT_EQ(cell_row(2, 3, 5, 0), static_cast<uint8_t>(~200));  // left alone: still 0
    // Over ink, the opaque form writes 0 where the glyph is clear.
    text_stream_object.column = 2;
    text_stream_object.set_color(9);
    text_stream_object.put_char_opaque(0x0F);
    EXPECT_EQ(cell_row(2, 3, 5, 9), 0x0F);
    EXPECT_EQ(cell_row(2, 3, 5, 0), 0xF0);
    EXPECT_EQ(text_stream_object.set_color(1), 9);
}

TEST_F(system_text_test, a_three_row_console_scrolls_on_its_fourth_line_and_fills_line_ends_with_blanks) {
    text_console console(320, 0, 639, 23);
    ASSERT_EQ(console.columns, 40);
    ASSERT_EQ(console.rows, 3);
    console << "one\n" << "two\n" << "three\n";
    EXPECT_EQ(console.cursor_row, 2);
    EXPECT_EQ(console.cell(0, 0), 't');  // "one" scrolled away
    EXPECT_EQ(console.cell(1, 0), 'w');
    EXPECT_EQ(console.cell(3, 0), ' ');
    EXPECT_EQ(console.cell(0, 1), 't');
    EXPECT_EQ(console.cell(4, 1), 'e');
    EXPECT_EQ(console.cell(0, 2), ' ');  // the new last row is blank
    // The scroll drew every row at once, in white, cells at x0 / 8.
    EXPECT_EQ(cell_row(40, 0, 0, static_cast<uint8_t>(colour_white)), 't');
    console << 42 << " " << 1.5;
    EXPECT_EQ(std::string(&console.cells[80], 12), "42 1.500000 ");
    EXPECT_EQ(console.row_dirty[2], 1);
    console.redraw();
    EXPECT_EQ(console.row_dirty[2], 0);
    EXPECT_EQ(cell_row(41, 2, 0, static_cast<uint8_t>(colour_white)), '2');

    // A full row starts a new line by itself.
    text_console narrow_row(0, 100, 15, 115);
    narrow_row.write("abc");
    EXPECT_EQ(narrow_row.cursor_row, 1);
    EXPECT_EQ(narrow_row.cursor_column, 1);
    // Narrower than a cell: no cells, nothing written.
    text_console thin(0, 0, 6, 100);
    EXPECT_EQ(thin.columns, 0);
    thin.write("ignored\n");
    thin.redraw();
    EXPECT_TRUE(thin.cells.empty());
}

}  // namespace
