/*
 * Checks bitmap fonts by comparing two views of the same text: the width a font reports and the
 * pixels it leaves in a small picture. Expected values come from the test font's known glyph
 * widths, and drawn rows are scanned for pixels that are not 0. The fixture writes the font files
 * before it builds a plain font from them, and some tests rewrite those files and load a fresh
 * font. Translation and key names work through global state, which a test switches on and the
 * teardown puts back.
 */
#include "render/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/errors.h"
#include "base/string_table.h"
#include "platform/screen.h"
#include "render/palette_manager.h"
#include "tests/support/menu_data.h"
#include "tests/support/ui_fixture.h"
#include "tools/writers/menu_palette.h"
#include "ui/page.h"

namespace {

using test_support::test_glyph_width;
using test_support::test_line_height;
using test_support::test_text_width;

int32_t w(const std::string& text) { return test_text_width(text); }

// The test font as the menu font (colours) and as a plain font, on the
// 640x480 memory screen.
class font_test : public test_support::ui_test {
protected:
    // The base set-up runs first, then the files are written, and only then is the font built,
    // because its constructor reads them and throws when one is missing.
    void SetUp() override {
        ui_test::SetUp();
        test_support::write_test_font(data_, "fonts/plain", true);
        plain = std::make_unique<plain_font>("fonts\\plain", test_support::test_top_trim,
                                             test_support::test_bottom_trim);
    }
    // The key lookup, the translation flag and the string table are globals that outlive the
    // fixture. Left set, they would change the widths measured by whichever test runs next.
    void TearDown() override {
        set_key_text_lookup(nullptr);
        game_config_object.translated_texts = 0;
        g_string_table.unload();
        plain.reset();
        ui_test::TearDown();
    }
    // Draws into a cleared 200 x 40 picture and returns it.
    bitmap_imp drawn(const glyph_set& font, const char* text, int32_t colour, int32_t style = 0) {
        // Text starts at (10, 10), so the expected columns below are 10 plus an offset, and row 12
        // cuts through the ink of the first line.
        bitmap_imp b(200, 40, -1, 1);
        font.draw(b, 10, 10, text, colour, style);
        return b;
    }
    // Rows are stride bytes apart, which need not equal the width. x and y must lie inside the
    // picture.
    static uint8_t at(const bitmap_imp& b, int32_t x, int32_t y) {
        return b.pixels[static_cast<size_t>(y * b.stride + x)];
    }
    // The columns of row y that are not 0.
    static std::vector<int32_t> inked(const bitmap_imp& b, int32_t y) {
        // Columns are gathered from left to right, so front() is the leftmost inked column and
        // back() the rightmost. Both need a row that has ink.
        std::vector<int32_t> xs;
        for (int32_t x = 0; x < b.width(); ++x)
            if (at(b, x, y) != 0) xs.push_back(x);
        return xs;
    }

    // Held by pointer because it can be built only after SetUp has written its files.
    std::unique_ptr<plain_font> plain;
};

struct width_case {
    const char* label;
    std::string text;
    int32_t style;
    int32_t width;
};

TEST_F(font_test, widths_follow_the_glyphs_and_the_markup) {
    // 132 characters with the brackets. It has the shape of markup but is measured as plain text,
    // brackets included.
    const std::string overlong = "<" + std::string(130, 'x') + ">";
    const width_case cases[] = {
        {"glyphs", "AB", 0, w("AB")},
        {"empty", "", 0, 0},
        {"widest line", "ab\nabcd\nx", 0, w("abcd")},
        {"tab at s = 2", "<TAB=40>x", 0, 80 + w("x")},
        {"colour", "<COLOR=7>ab", 0, w("ab")},
        {"unknown name", "<SIZE=5>ab", 0, w("ab")},
        {"digit run", "<D=42>", 0, w("42")},
        {"run between", "a<D=(x)>b", 0, w("a(x)b")},
        {"run after a blank", "<D =+>", 0, w("+")},
        {"literal", "<TAB=40>", font_literal, w("<TAB=40>")},
        {"no closing", "a<b", 0, w("a<b")},
        {"overlong markup is text", overlong, 0, w(overlong)},
        {"code 200 is glyph 199", "\xC8", 0, 3 + 199 % 4},
        {"space", "a b", 0, w("a") + test_glyph_width('!') + w("b")},
    };
    for (const width_case& c : cases) EXPECT_EQ(shared_menu_font->text_width(c.text.c_str(), c.style), c.width) << c.label;
    EXPECT_EQ(shared_menu_font->line_height(), test_line_height);
}

TEST_F(font_test, tab_stops_scale_with_the_screen) {
    // At this size a tab unit is one pixel, so TAB=40 stops at 40, where the fixture's 640x480
    // screen gives 80.
    g_screen.set_mode(320, 200, 1, screen::windowed);
    EXPECT_EQ(shared_menu_font->text_width("<TAB=40>x", 0), 40 + w("x"));
}

struct spacing_case {
    const char* label;
    std::string ofs;  // for '!', '"', ... up to 'B'
    int32_t b_starts;  // where B's ink begins after A at 0
};

TEST_F(font_test, the_ofs_spacing_moves_the_next_glyph) {
    // A is glyph 65, the 33rd line; B the 34th.
    auto lines = [](int32_t a_right, int32_t b_left) {
        // Each line holds a character, its left value and its right value. B starts at A's width +
        // A's right + B's left - 2: values 2 and 0 give the bare width, 5 and 1 give 4 more. A's
        // left and B's right do not affect the result.
        std::string text;
        for (int32_t g = 33; g < 65; ++g) text += std::string(1, static_cast<char>(g)) + " 1 1\n";
        text += "A 1 " + std::to_string(a_right) + "\n";
        text += "B " + std::to_string(b_left) + " 1\n";
        return text;
    };
    const int32_t wa = test_glyph_width('A');
    const spacing_case cases[] = {
        {"right 2, left 0: as wide as A plus B", lines(2, 0), wa},
        {"right 5 adds 3 more", lines(5, 1), wa + 4},
        {"no .ofs lines: the defaults make them touch", "", wa},
    };
    for (const spacing_case& c : cases) {
        SCOPED_TRACE(c.label);
        // The spacing is read when a font is built, so each case writes its file first and then
        // makes its own font.
        write_data("fonts/plain.ofs", c.ofs);
        plain_font font("fonts\\plain", 6, 2);
        EXPECT_EQ(font.text_width("AB", 0), c.b_starts + test_glyph_width('B'));
        const std::vector<int32_t> row = inked(drawn(font, "AB", 5), 12);
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row.front(), 10);
        EXPECT_EQ(row.back(), 10 + c.b_starts + test_glyph_width('B') - 1);
    }
}

TEST_F(font_test, drawing_honours_colour_tab_run_line_end_and_literal_markup) {
    // A plain font takes the colour of the markup; its ink is 1 in the file.
    EXPECT_EQ(inked(drawn(*plain, "AB", 9), 12).size(), static_cast<size_t>(w("AB")));
    EXPECT_EQ(at(drawn(*plain, "A", 9), 10, 12), 9);
    // The markup colour 7 wins over the 9 passed in.
    EXPECT_EQ(at(drawn(*plain, "<COLOR=7>A", 9), 10, 12), 7);
    // A colour font chooses its picture by the colour passed; the markup
    // colour changes nothing it draws.
    EXPECT_EQ(at(drawn(*shared_menu_font, "<COLOR=7>A", colour_red), 10, 12), writers::menu_colour::red);
    EXPECT_EQ(at(drawn(*shared_menu_font, "A", colour_yellow), 10, 12), writers::menu_colour::yellow);
    // Glyphs stand top_trim rows higher than their cells: the ink of a cell
    // (rows 6 to 15) fills the line from y.
    const bitmap_imp one = drawn(*plain, "A", 9);
    EXPECT_EQ(at(one, 10, 9), 0);
    EXPECT_EQ(at(one, 10, 10), 9);
    EXPECT_EQ(at(one, 10, 10 + test_line_height - 1), 9);
    EXPECT_EQ(at(one, 10, 10 + test_line_height), 0);

    // The tab stop counts from where the line starts: 40 doubled is 80, plus the starting 10.
    EXPECT_EQ(inked(drawn(*plain, "<TAB=40>x", 9), 12).front(), 10 + 80);
    const bitmap_imp run = drawn(*plain, "<D=42>", 9);
    const bitmap_imp digits = drawn(*plain, "42", 9);
    EXPECT_EQ(inked(run, 12), inked(digits, 12));
    EXPECT_EQ(inked(drawn(*plain, "<TAB=40>", 9, font_literal), 12).size(), static_cast<size_t>(w("<TAB=40>")));
    // The second line goes back to the starting column, 10, one line height further down.
    const bitmap_imp two_lines = drawn(*plain, "ab\nc", 9);
    EXPECT_EQ(inked(two_lines, 12 + test_line_height).front(), 10);
    EXPECT_EQ(inked(two_lines, 12 + test_line_height).size(), static_cast<size_t>(w("c")));
    // Code 200 draws glyph 199.
    EXPECT_EQ(inked(drawn(*plain, "\xC8", 9), 12).size(), static_cast<size_t>(3 + 199 % 4));
}

// The draw ends the process, so it runs as a death test: the exit code and the text on the error
// stream are what can be checked.
TEST_F(font_test, a_colour_font_asked_for_another_colour_stops_the_program) {
    EXPECT_EXIT(drawn(*shared_menu_font, "A", 99), testing::ExitedWithCode(255), "Unavailable font color");
}

TEST_F(font_test, a_def_of_more_than_223_lines_stops_at_glyph_255) {
    std::string def;
    for (int i = 0; i < 240; ++i) def += std::to_string(i) + " 0 " + std::to_string(i + 3) + " 18 3 18\n";
    write_data("fonts/long.def", def);
    write_data("fonts/long.ofs", "");
    write_data("fonts/long.bmp", test_support::read_file(data_ / "fonts" / "plain.bmp"));
    plain_font font("fonts\\long", 6, 2);
    EXPECT_EQ(font.glyphs[255].present, 1);
    EXPECT_EQ(font.glyphs[255].x0, 222);
    EXPECT_EQ(font.glyph_count, 256);
    // A line without six numbers ends the table there; hostile numbers are
    // kept within the picture's reach.
    write_data("fonts/long.def", "1 2 3\nfoo\n");
    plain_font cut("fonts\\long", 6, 2);
    // The short first line still marks '!' as present; '"' is the first glyph left out.
    EXPECT_EQ(cut.glyphs['!'].present, 1);
    EXPECT_EQ(cut.glyphs['"'].present, 0);
    write_data("fonts/long.def", "-2147483648 0 2147483647 99999999 0 0\n");
    plain_font wild("fonts\\long", 6, 2);
    EXPECT_EQ(wild.glyphs['!'].x0, 0);
    EXPECT_LE(wild.glyphs['!'].x1, 16384);
    EXPECT_GE(wild.text_width("!!!!", 0), 0);
    // No pixel is compared here: the draw only has to return with such extreme numbers in the
    // file.
    drawn(wild, "!!", 1);
}

TEST_F(font_test, a_missing_font_file_is_a_file_error_naming_it) {
    for (const char* file : {"fonts/plain.def", "fonts/plain.ofs", "fonts/plain.bmp"}) {
        SCOPED_TRACE(file);
        // All three files are written anew each round, so that only the one removed next is
        // missing.
        test_support::write_test_font(data_, "fonts/plain", true);
        std::filesystem::remove(data_ / file);
        try {
            plain_font font("fonts\\plain", 6, 2);
            ADD_FAILURE() << "no error";
        } catch (const file_error& e) {
            // Only the bare file name is looked for, so the message may spell the folder with
            // either kind of slash.
            const std::string name = std::filesystem::path(file).filename().string();
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST_F(font_test, texts_are_translated_before_they_are_measured_and_drawn) {
    write_data("Testish.txt", "txt 1\nBack\nBak\n");
    g_string_table.load("Testish.txt");
    EXPECT_EQ(shared_menu_font->text_width("Back", 0), w("Back"));  // translation off
    game_config_object.translated_texts = 1;
    EXPECT_EQ(shared_menu_font->text_width("Back", 0), w("Bak"));
    // The tab stop is a position on the line, not a gap added to the word: 10 doubled is 20,
    // whatever the width of the word before it.
    EXPECT_EQ(shared_menu_font->text_width("Back<TAB=10>", 0), 20);
    // The leading blanks do not stop the word from being found in the table, and they leave no ink
    // of their own.
    EXPECT_EQ(inked(drawn(*plain, "  Back", 9), 12).size(), static_cast<size_t>(w("Bak")));
}

// Covers the answers a lookup can give: a key name, an empty string for an action without a key,
// and null for an unknown action. The long name is static so that the returned pointer stays valid
// after the call.
const char* fake_keys(const char* action) {
    static const std::string long_name(200, 'K');
    const std::string a(action);
    if (a == "JUMP_KEY") return "Space";
    if (a == "UNBOUND") return "";
    if (a == "LONG") return long_name.c_str();
    return nullptr;
}

TEST_F(font_test, carets_name_the_key_bound_to_an_action_and_leave_other_words) {
    const char* plain_text = "no caret";
    // This compares addresses, not characters: text without a caret comes back as the very pointer
    // passed in.
    EXPECT_EQ(expand_key_names(plain_text), plain_text);
    EXPECT_STREQ(expand_key_names("Press ^JUMP_KEY now"), "Press ^JUMP_KEY now");  // no lookup yet
    set_key_text_lookup(fake_keys);
    EXPECT_STREQ(expand_key_names("Press ^JUMP_KEY now"), "Press Space now");
    // Null leaves the word and its caret as they were, while an empty name removes both. The '!'
    // is not part of the action's name and stays.
    EXPECT_STREQ(expand_key_names("^NOPE and ^UNBOUND!"), "^NOPE and !");
    EXPECT_STREQ(expand_key_names("^"), "^");
    EXPECT_EQ(shared_menu_font->text_width("^JUMP_KEY", 0), w("Space"));
    // Expansions stay within their buffer.
    std::string many;
    while (many.size() < 250) many += "^LONG ";
    // 42 copies of "^LONG " would grow to 42 * 201 = 8442 characters. Staying strictly below the
    // capacity leaves room for the closing zero.
    EXPECT_LT(std::string(expand_key_names(many.c_str())).size(), expanded_text_capacity);
    EXPECT_GT(shared_menu_font->text_width(many.c_str(), 0), 0);
}

TEST_F(font_test, a_cursor_prints_piece_by_piece) {
    bitmap_imp b(200, 40, -1, 1);
    text_cursor cursor(&b, plain.get(), 0, 0, 200);
    EXPECT_EQ(cursor.colour, colour_yellow);
    cursor.move_to(10, 10);
    cursor.set_color(3);
    cursor.print("ab");
    // Printing moves the cursor on by the width of the text, so the next piece joins without a
    // gap.
    EXPECT_EQ(cursor.x, 10 + w("ab"));
    cursor.print("c");
    EXPECT_EQ(inked(b, 12).size(), static_cast<size_t>(w("abc")));
    // The first column of "c" has colour 3, so the colour set earlier lasts from one print to the
    // next.
    EXPECT_EQ(at(b, 10 + w("ab"), 12), 3);
}

}  // namespace
