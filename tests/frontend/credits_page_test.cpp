/*
 * Runs the credits page from the parsing of its text to the rolling of its lines up the screen.
 * The fixture writes a background picture and a credits text into the data folder and then opens
 * the one global page, so both files must be there before the open. From then on time passes only
 * as a test moves the virtual clock, and nothing rolls until update() is called. The tests read
 * the result from the page's text boxes, its dirty rectangles and its target.
 */
#include "frontend/credits_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontend/tavmenus.h"
#include "host/clock.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "tests/frontend/options_fixture.h"
#include "tools/writers/bmp_writer.h"
#include "ui/text_box.h"

namespace {

// Five pieces go in and four come out, because the last has no feed. The carriage return after
// "Design:" must go before the colon is looked for, or the line would not count as a heading.
TEST(credits_text, headings_lose_their_colon_and_a_line_without_its_feed_is_none) {
    const auto lines = parse_credits("Design:\r\nAnn\nBo: the second\n\nlast without a feed");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "Design");
    EXPECT_TRUE(lines[0].heading);
    EXPECT_EQ(lines[1].text, "Ann");
    EXPECT_FALSE(lines[1].heading);
    EXPECT_EQ(lines[2].text, "Bo") << "cut at the first colon";
    EXPECT_EQ(lines[3].text, "") << "an empty line is a gap";
    EXPECT_TRUE(parse_credits("").empty());
}

class credits_page_test : public test_support::options_test {
protected:
    void start(const std::string& text) {
        // A picture as large as the screen: the page redraws within it.
        writers::bmp_picture hall;
        hall.width = 640;
        hall.height = 480;
        hall.pixels.assign(640 * 480, 5);
        const std::vector<uint8_t> bytes = writers::bmp_bytes(hall);
        write_data("mainmenu/credits.bmp", std::string(bytes.begin(), bytes.end()));
        write_data("misc/credits.lst", text);
        open(g_credits_page);
    }
    // The centre is compared, not the top, so the checks do not depend on how tall a box is.
    static int32_t centre_y(size_t i) {
        const message_box* box = g_credits_page.lines[i];
        return box->y0 + (box->y1 - box->y0) / 2;
    }
};

TEST_F(credits_page_test, a_heading_and_two_names_roll_a_line_height_a_second) {
    start("Heading:\nOne\nTwo\n");
    ASSERT_EQ(g_credits_page.lines.size(), 3u);
    // The font's lines with no spacing trimmed off.
    const int32_t h = shared_menu_font->line_height();
    ASSERT_EQ(h, 18);
    EXPECT_EQ(g_credits_page.lines[0]->colour, colour_grey);
    EXPECT_EQ(g_credits_page.lines[1]->colour, colour_white);
    EXPECT_EQ(g_credits_page.lines[0]->title, "Heading");
    // The first centre starts on the bottom edge of the screen and the others wait below it: 480,
    // 498, 516.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(centre_y(i), 480 + static_cast<int32_t>(i) * h) << i;
    EXPECT_EQ((g_credits_page.lines[1]->x0 + g_credits_page.lines[1]->x1) / 2, 320);
    // Less than one pixel's worth moves nothing; a whole second moves h.
    host::advance_virtual_clock(1000 / static_cast<uint32_t>(h) - 10);
    g_credits_page.update();
    EXPECT_EQ(centre_y(0), 480);
    host::advance_virtual_clock(1000 - (1000 / static_cast<uint32_t>(h) - 10));
    g_credits_page.update();
    EXPECT_EQ(centre_y(0), 480 - h);
    EXPECT_EQ(centre_y(2), 480 + h);
}

TEST_F(credits_page_test, after_the_last_line_leaves_the_top_all_start_again_from_below) {
    start("A\nB\n");
    const int32_t h = shared_menu_font->line_height();
    // 480 + h pixels take the last line's centre to 0; half a line more, out.
    host::advance_virtual_clock(static_cast<uint32_t>((480 + h + h) * 1000 / h));
    g_credits_page.update();
    EXPECT_EQ(centre_y(0), 480);
    EXPECT_EQ(centre_y(1), 480 + h);
}

TEST_F(credits_page_test, a_file_too_long_for_the_buffer_is_cut_and_its_lines_kept_to_their_width) {
    std::string text;
    while (text.size() < 2 * credits_page::buffer_size) text += std::string(300, 'x') + "\n";
    start(text);
    // Each line takes 301 bytes with its feed, and one byte of the buffer holds no text. The
    // division drops the line broken by the cut, which has no feed.
    const size_t whole_lines = (credits_page::buffer_size - 1) / 301;
    EXPECT_EQ(g_credits_page.lines.size(), whole_lines) << "only lines ended within the buffer";
    EXPECT_GT(g_credits_page.lines[0]->x1 - g_credits_page.lines[0]->x0, 320);
    // The wide lines are redrawn whole as they roll.
    g_dirty_rects.count = 0;
    host::advance_virtual_clock(500);
    g_credits_page.update();
    ASSERT_GT(g_dirty_rects.count, 0);
    EXPECT_LE(g_dirty_rects.rects[0].x0, std::max(0, g_credits_page.lines[0]->x0));
    EXPECT_GE(g_dirty_rects.rects[0].x1, std::min(640, g_credits_page.lines[0]->x1));
}

TEST_F(credits_page_test, a_key_or_a_click_goes_on) {
    start("A\n");
    g_credits_page.next = &g_main_menu_page;
    EXPECT_EQ(g_credits_page.typed_char('x'), 0) << "the key is not used";
    EXPECT_EQ(g_credits_page.target, &g_main_menu_page);
}

}  // namespace
