/*
 * Checks that text written through g_mono lands in the 25 by 80 grid of cells behind
 * host::mono_cells. Each cell is a 16-bit word with the character in its low byte and the
 * attribute in its high byte. Screen and cells are global state, so the fixture turns writing on
 * and blanks the grid before a test and turns writing off after it. The tests place the cursor by
 * setting its fields, write, and then compare cells and cursor.
 */
#include "base/mono_screen.h"
#include "host/mono.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class mono_screen_test : public ::testing::Test {
protected:
    void SetUp() override {
        g_mono_off = 0;
        host::show_mono(false);
        host::mono_cells().fill(0);
        g_mono.clear();
    }
    void TearDown() override { g_mono_off = 1; }

    static uint16_t cell(int row, int column) {
        return host::mono_cells()[static_cast<std::size_t>(row * 80 + column)];
    }
    static std::string row_text(int row) {
        std::string text;
        for (int c = 0; c < 80; ++c) text += static_cast<char>(cell(row, c) & 0xFF);
        return text;
    }
    // Fills every row with its own letter so that moves are visible.
    static void fill_rows() {
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                // Row 0 gets 'A' and row 24 gets 'Y', so a row that has moved up by one shows the
                // next letter.
                host::mono_cells()[static_cast<std::size_t>(r * 80 + c)] = static_cast<uint16_t>(0x0700 | ('A' + r));
            }
        }
    }
};

}  // namespace

TEST_F(mono_screen_test, clear_blanks_every_cell_with_attribute_7_and_homes) {
    g_mono.attribute = 0x70;
    g_mono.column = 12;
    g_mono.row = 7;
    g_mono.clear();
    EXPECT_EQ(g_mono.attribute, 7);
    EXPECT_EQ(g_mono.column, 0);
    EXPECT_EQ(g_mono.row, 0);
    for (uint16_t c : host::mono_cells()) ASSERT_EQ(c, 0x0720);
}

TEST_F(mono_screen_test, characters_carry_the_attribute_and_81_wrap_to_the_next_row) {
    g_mono.attribute = 0x0F;
    g_mono.write(std::string(80, 'x').c_str()).write("y");
    EXPECT_EQ(cell(0, 0), 0x0F00 | 'x');
    EXPECT_EQ(cell(0, 79), 0x0F00 | 'x');
    EXPECT_EQ(cell(1, 0), 0x0F00 | 'y');
    EXPECT_EQ(g_mono.row, 1);
    EXPECT_EQ(g_mono.column, 1);
}

TEST_F(mono_screen_test, line_feed_on_the_last_row_scrolls_and_keeps_the_last_cell) {
    fill_rows();
    g_mono.row = 24;
    g_mono.column = 5;
    g_mono.write("\n");
    for (int r = 0; r < 24; ++r) ASSERT_EQ(row_text(r), std::string(80, static_cast<char>('B' + r))) << r;
    // 79 blanks, then the old bottom row's last cell.
    EXPECT_EQ(row_text(24), std::string(79, ' ') + 'Y');
    EXPECT_EQ(g_mono.row, 24);
    EXPECT_EQ(g_mono.column, 0);
}

TEST_F(mono_screen_test, writing_past_column_79_on_the_last_row_scrolls_once) {
    fill_rows();
    g_mono.row = 24;
    g_mono.column = 78;
    g_mono.write("123");
    EXPECT_EQ(row_text(22), std::string(80, 'X'));
    EXPECT_EQ(row_text(23).substr(76), "YY12");
    // '1' and '2' fill columns 78 and 79 before the row scrolls. The scroll leaves the last cell
    // of the bottom row in place, so '2' stays at column 79 while '3' goes to column 0.
    EXPECT_EQ(row_text(24), "3" + std::string(78, ' ') + '2');
    EXPECT_EQ(g_mono.row, 24);
    EXPECT_EQ(g_mono.column, 1);
    // The row above the bottom one was not scrolled twice.
    EXPECT_EQ(row_text(0), std::string(80, 'B'));
}

TEST_F(mono_screen_test, numbers_are_formatted_and_nothing_happens_while_off) {
    g_mono.write_int(-42).write(" ").write_float(1.5f);
    // The 13th character is a cell that clear() blanked, which shows that nothing follows the six
    // decimals.
    EXPECT_EQ(row_text(0).substr(0, 13), "-42 1.500000 ");

    g_mono_off = 1;
    g_mono.column = 0;
    g_mono.row = 3;
    g_mono.write("hidden\n").write_int(7).write_float(2.0f);
    EXPECT_EQ(row_text(3), std::string(80, ' '));
    EXPECT_EQ(g_mono.row, 3);
    EXPECT_EQ(g_mono.column, 0);
}

TEST_F(mono_screen_test, a_position_off_the_screen_stores_nothing) {
    const auto before = host::mono_cells();
    g_mono.row = 30;
    g_mono.column = 3;
    g_mono.write("abc");
    g_mono.row = -1;
    g_mono.write("abc");
    g_mono.row = 2;
    // Row 2 with column 200 gives index 360, which lies inside the 2000 cells. A check of the
    // index alone would let 'z' land in row 4.
    g_mono.column = 200;
    g_mono.write("z");
    EXPECT_EQ(host::mono_cells(), before);
}

TEST_F(mono_screen_test, the_shown_monitor_echoes_to_stderr) {
    host::show_mono(true);
    ::testing::internal::CaptureStderr();
    g_mono.write("!!!: ").write_int(3).write("\n");
    const std::string echoed = ::testing::internal::GetCapturedStderr();
    host::show_mono(false);
    EXPECT_EQ(echoed, "!!!: 3\n");
}
