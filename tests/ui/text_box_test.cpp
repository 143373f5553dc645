#include "ui/text_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/video.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "render/palette_manager.h"
#include "tests/support/menu_data.h"
#include "tests/support/ui_fixture.h"
#include "tools/writers/menu_palette.h"
#include "ui/arrow_cursor.h"
#include "ui/controls.h"
#include "ui/page.h"

namespace {

using test_support::test_glyph_width;
using test_support::test_line_height;
using test_support::test_text_width;

constexpr uint8_t k_backspace = 14, k_enter = 28, k_a = 30, k_b = 48, k_z = 44;

class text_box_test : public test_support::ui_test {
protected:
    std::unique_ptr<text_box> box(const char* text, int32_t width, uint32_t flags = 0, int32_t limit = 20) {
        return std::make_unique<text_box>(text, &page_, 100, 100, 100 + width, 100 + test_line_height, is_name_char,
                                          flags, colour_yellow, nullptr, 9, limit);
    }
    void type(const std::vector<uint8_t>& scans) {
        for (uint8_t s : scans) type_scan(s);
    }
};

TEST_F(text_box_test, a_kept_text_is_replaced_by_the_first_letter_but_backspace_trims_it) {
    auto b = box("Hello", 200);
    b->set_focus(1, 1);
    EXPECT_EQ(active_text_entry, b.get());
    type({k_z});
    EXPECT_EQ(b->title, "z");
    type({k_a});
    EXPECT_EQ(b->title, "za");

    b->title = "Hello";
    b->set_focus(1, 1);
    type({k_backspace});
    EXPECT_EQ(b->title, "Hell");
    type({k_a});
    EXPECT_EQ(b->title, "Hella");  // the replace state went with the Backspace
}

TEST_F(text_box_test, enter_submits_the_text_and_an_empty_one_only_with_flag_64) {
    for (uint32_t flags : {0u, static_cast<uint32_t>(window::empty_text_ok)}) {
        SCOPED_TRACE(flags);
        page_.messages.clear();
        auto b = box("", 200, flags);
        b->set_focus(1, 0);
        type({k_enter});
        dispatch_all();
        if (flags == 0) {
            EXPECT_TRUE(page_.messages.empty());
            EXPECT_EQ(active_text_entry, b.get());
        } else {
            EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"=9"});
            EXPECT_EQ(active_text_entry, nullptr);
        }
    }
    auto b = box("", 200);
    b->set_focus(1, 0);
    type({k_a, k_b, k_enter});
    dispatch_all();
    EXPECT_EQ(page_.message_texts().back(), "ab=9");
    type({k_a});  // no longer the active entry: the text stays
    EXPECT_EQ(b->title, "ab");
}

TEST_F(text_box_test, a_long_text_scrolls_and_backspacing_below_the_scroll_moves_back_five) {
    // Room for 40 pixels: "aaaa..." glyphs of 4 (a is 97: 3 + 1), "_" 6 (95: 3 + 3).
    ASSERT_EQ(test_glyph_width('a'), 4);
    ASSERT_EQ(test_glyph_width('_'), 6);
    auto b = box("", 40);
    b->set_focus(1, 0);
    for (int i = 0; i < 12; ++i) type({k_a});
    EXPECT_EQ(b->title, std::string(12, 'a'));
    // Before each letter the view scrolls until the text from it, "_" and a
    // pixel fit: 8 letters are left in view before the 12th is added.
    EXPECT_EQ(b->scroll, 3);
    for (int i = 0; i < 10; ++i) type({k_backspace});
    EXPECT_EQ(b->title.size(), 2u);
    EXPECT_EQ(b->scroll, 0);
    b->title = std::string(10, 'a');
    b->scroll = 10;
    type({k_backspace, k_backspace});
    EXPECT_EQ(b->scroll, 5);
}

TEST_F(text_box_test, typing_past_the_limit_sounds_the_error_and_keeps_the_text) {
    // Limits beyond the 128-byte title buffer hold their whole text.
    for (int32_t limit : {3, 200}) {
        SCOPED_TRACE(limit);
        auto b = box("", 10000, 0, limit);
        b->set_focus(1, 0);
        for (int32_t i = 0; i < limit; ++i) b->key('a');
        EXPECT_EQ(static_cast<int32_t>(b->title.size()), limit);
        EXPECT_TRUE(b->key('b'));
        EXPECT_EQ(static_cast<int32_t>(b->title.size()), limit);
        EXPECT_EQ(sounds().back(), "s_error.wav");
    }
    // The filter's refusals fall to the base keys: nothing typed.
    auto b = box("", 200);
    b->set_focus(1, 0);
    EXPECT_FALSE(b->key('1'));
    EXPECT_TRUE(b->key(0xFC));  // u umlaut, which the name filter takes as -4
    EXPECT_EQ(b->title, "\xFC");
    EXPECT_FALSE(b->key(0x148));  // a key, not a character
}

TEST_F(text_box_test, clicking_a_box_with_either_button_makes_it_the_entry_and_empties_it) {
    for (int32_t n : {1, 2}) {
        SCOPED_TRACE(n);
        page_.messages.clear();
        auto b = box("Old", 100);
        b->flags |= window::selectable | window::enabled;
        EXPECT_TRUE(b->mouse_button(105, 105, n));
        dispatch_all();
        EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"Uqudxtjf=1"});
        EXPECT_EQ(active_text_entry, b.get());
        EXPECT_EQ(b->title, "");
    }
}

TEST_F(text_box_test, a_message_box_is_sized_to_its_text_and_never_edits) {
    std::unique_ptr<message_box> m(message_box::create("One\nTwo\nThree", &page_, 10, 10, 0, colour_yellow, nullptr));
    EXPECT_EQ(m->y1 - m->y0, 3 * test_line_height);
    EXPECT_EQ(m->x1 - m->x0, test_text_width("Three") + 2);
    EXPECT_EQ(m->fixed_text, 1);
    EXPECT_EQ(m->title_size, 14u);
    m->flags |= window::selectable | window::enabled;
    EXPECT_TRUE(m->mouse_button(11, 11, 1));
    EXPECT_EQ(active_text_entry, nullptr);
    EXPECT_FALSE(m->key('a'));
    EXPECT_EQ(m->title, "One\nTwo\nThree");
}

TEST_F(text_box_test, the_box_draws_black_with_a_white_frame_and_an_underscore_while_it_is_the_entry) {
    auto b = box("ab", 60);
    b->set_focus(1, 1);
    page_.redraw();
    frame();
    EXPECT_EQ(back_pixel(100, 100), colour_white);        // the frame
    EXPECT_EQ(back_pixel(158, 108), colour_black);        // the background
    EXPECT_EQ(back_pixel(101, 105), colour_white);        // the focused text
    const int32_t underscore_x = 100 + test_text_width("ab");
    EXPECT_EQ(back_pixel(underscore_x + 1, 105), colour_white);
    b->set_focus(0, 0);
    EXPECT_EQ(active_text_entry, nullptr);
}

// The arrow over the page: only in the presented frame, never in the back buffer.
class arrow_test : public test_support::ui_test {
protected:
    void SetUp() override {
        ui_test::SetUp();
        g_arrow_cursor.load();
        g_arrow_cursor.set_visible(1);
    }
    static uint8_t shown_pixel(int32_t x, int32_t y) {
        const host::shown_frame& f = host::last_shown_frame();
        return f.pixels[static_cast<size_t>(y * f.width + x)];
    }
};

TEST_F(arrow_test, the_arrow_is_only_in_the_presented_frame) {
    page_.redraw();
    g_mouse.set_position(300, 200);
    const int32_t shown_before = host::last_shown_frame().count;
    frame();
    EXPECT_EQ(host::last_shown_frame().count, shown_before + 1);
    // The arrow's tip is its outline colour at its top-left pixel; the
    // back buffer holds what the page drew there.
    EXPECT_EQ(shown_pixel(300, 200), writers::menu_colour::black);
    EXPECT_EQ(shown_pixel(306, 208), writers::menu_colour::white);
    EXPECT_EQ(back_pixel(300, 200), 0);
    EXPECT_EQ(back_pixel(306, 208), 0);
    EXPECT_EQ(shown_pixel(311, 200), 0);  // keyed: the page shows through

    // Nothing drawn and no move: nothing presented.
    frame();
    EXPECT_EQ(host::last_shown_frame().count, shown_before + 1);
    // Forced by a drawn frame without a move: drawn, presented and taken away.
    page_.redraw();
    frame();
    EXPECT_EQ(host::last_shown_frame().count, shown_before + 2);
    EXPECT_EQ(shown_pixel(300, 200), writers::menu_colour::black);
    EXPECT_EQ(back_pixel(300, 200), 0);
}

TEST_F(arrow_test, what_lies_under_the_arrow_goes_back_even_in_the_key_colour) {
    // A patch of the key colour under the arrow: the arrow covers it in the
    // shown frame, and the back buffer gets it back whole.
    struct patch : window {
        void draw() override {
            if (g_draw_target != nullptr) g_draw_target->fill_rect(x0, y0, x1, y1, writers::menu_colour::key);
        }
    } green;
    green.init(&page_, 290, 190, 340, 240, 0, nullptr, nullptr);
    page_.redraw();
    g_mouse.set_position(300, 200);
    frame();
    EXPECT_EQ(shown_pixel(300, 200), writers::menu_colour::black);
    for (int32_t y = 200; y < 200 + g_arrow_cursor.arrow.height(); ++y)
        for (int32_t x = 300; x < 300 + g_arrow_cursor.arrow.width(); ++x)
            ASSERT_EQ(back_pixel(x, y), writers::menu_colour::key) << x << "," << y;
}

TEST_F(arrow_test, while_hidden_moves_reach_nobody_and_clicks_land_at_minus_one) {
    text_button b("Here", name_string("Here", 0), &page_, 0, 0, nullptr, 0);
    g_arrow_cursor.set_visible(0);
    g_mouse.set_position(2, 2);
    frame();
    EXPECT_EQ(focus_window, nullptr);
    input().push_mouse(host::mouse_offset_button0, 0x80);
    frame();
    dispatch_all();
    EXPECT_TRUE(page_.messages.empty());
    ASSERT_EQ(page_.clicks.size(), 1u);
    EXPECT_EQ(page_.clicks[0].x, -1);
    EXPECT_EQ(page_.clicks[0].y, -1);
}

}  // namespace
