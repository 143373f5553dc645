#include "ui/controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/melee_widget.h"
#include "host/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "render/palette_manager.h"
#include "tests/support/menu_data.h"
#include "tests/support/ui_fixture.h"
#include "tools/writers/ban_writer.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/menu_palette.h"
#include "ui/arrow_cursor.h"
#include "ui/page.h"
#include "ui/text_box.h"

namespace {

using test_support::test_line_height;
using test_support::test_text_width;

constexpr uint8_t k_tab = 15, k_enter = 28, k_escape = 1, k_up = 200, k_down = 208, k_left = 203, k_right = 205;

class controls_test : public test_support::ui_test {
protected:
    // A button on the test page at (x, y) posting text with value 0.
    std::unique_ptr<text_button> button(const char* text, int32_t x, int32_t y, uint32_t flags = 0) {
        auto b = std::make_unique<text_button>(text, name_string(text, 0), &page_, x, y, nullptr, flags);
        b->targets[window::target_focus] = name_string((std::string("focus ") + text).c_str(), 0);
        return b;
    }
};

TEST_F(controls_test, a_text_button_is_as_big_as_its_title_in_the_menu_font) {
    auto b = button("Okay", 10, 20);
    EXPECT_EQ(b->x1 - b->x0, test_text_width("Okay"));
    EXPECT_EQ(b->y1 - b->y0, test_line_height);
    EXPECT_EQ(b->flags & (window::selectable | window::enabled), window::selectable | window::enabled);
    // Centred and fitted: the title's size about the given point.
    auto c = button("Cancel", 100, 50, window::centred | window::fit_title);
    EXPECT_EQ(c->x0, 100 - test_text_width("Cancel") / 2);
    EXPECT_EQ(c->y0, 50 - test_line_height / 2);
}

TEST_F(controls_test, tab_and_the_arrow_keys_move_the_focus_in_list_order_skipping_inactive_windows) {
    auto a = button("A", 0, 0);
    auto off = button("Off", 0, 20);
    off->disable();
    auto hidden = button("Hid", 0, 40);
    hidden->set_visible(false);
    auto b = button("B", 0, 60);
    auto c = button("C", 0, 80);
    struct step {
        uint8_t scan;
        window* focus;
    };
    // Keys reach the windows as typed codes: Tab 9, the arrows 0x148..0x150.
    for (const step& s : {step{k_tab, a.get()}, step{k_tab, b.get()}, step{k_down, c.get()}, step{k_right, a.get()},
                          step{k_up, c.get()}, step{k_left, b.get()}}) {
        type_scan(s.scan);
        EXPECT_EQ(focus_window, s.focus) << int(s.scan);
    }
    EXPECT_TRUE(page_.keys.empty());  // every one was taken by a window

    // Only one eligible window: the focus stays on it.
    a->disable();
    c->disable();
    type_scan(k_tab);
    EXPECT_EQ(focus_window, b.get());
    // None: the focus goes and the key falls through to the page.
    b->disable();
    EXPECT_EQ(focus_window, nullptr);
    b->flags |= window::enabled;
    b->set_focus(true);
    b->flags &= ~window::enabled;
    type_scan(k_tab);
    EXPECT_EQ(focus_window, nullptr);
    EXPECT_EQ(page_.keys, std::vector<int32_t>{9});

    // While the key-configuration screen waits, navigation is off.
    b->enable();
    keyboard_navigation = 0;
    type_scan(k_tab);
    EXPECT_EQ(focus_window, nullptr);
    keyboard_navigation = 1;
}

TEST_F(controls_test, enter_activates_the_focused_button_once_with_one_click_sound) {
    auto a = button("Start", 0, 0);
    auto volume = button("Sound Volume", 0, 20);
    a->set_focus(true);
    dispatch_all();
    page_.messages.clear();
    type_scan(k_enter);
    dispatch_all();
    EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"Start=0"});
    EXPECT_EQ(sounds(), std::vector<std::string>{"s_click0.wav"});
    // Drawn pressed in the next frame, then repainted after that frame's present.
    EXPECT_EQ(g_pending_repaint_window, a.get());
    frame();
    EXPECT_EQ(g_pending_repaint_window, nullptr);

    // The volume button makes no click, in any letter case.
    volume->set_focus(true);
    dispatch_all();
    page_.messages.clear();
    type_scan(57);  // Space activates too
    dispatch_all();
    EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"Sound Volume=0"});
    EXPECT_EQ(sounds().size(), 1u);

    // A hotkey activates without the focus; an inactive button ignores it.
    a->hotkey = 'x';
    type_scan(45);  // X
    dispatch_all();
    EXPECT_EQ(page_.message_texts().back(), "Start=0");
    a->disable();
    page_.messages.clear();
    type_scan(45);
    dispatch_all();
    EXPECT_TRUE(page_.messages.empty());
}

TEST_F(controls_test, a_focus_move_between_two_buttons_posts_the_new_focus_twice_when_it_comes_first) {
    auto one = button("One", 100, 100);
    auto two = button("Two", 100 + test_text_width("One"), 100);
    g_arrow_cursor.set_visible(1);
    struct move_case {
        window* from;
        window* to;
        std::vector<std::string> heard;
    };
    // Every window sees every move in list order: "One" comes first, so on a
    // move to it "One" takes the focus from "Two" (the page hears it twice)
    // before "Two" sees the move; on a move to "Two", "One" lets go first.
    const move_case cases[] = {
        {two.get(), one.get(), {"focus One=0", "focus One=0"}},
        {one.get(), two.get(), {"focus One=0", "focus Two=0"}},
    };
    for (const move_case& c : cases) {
        g_mouse.set_position(c.from->x0 + 1, 101);
        frame();
        ASSERT_EQ(focus_window, c.from);
        dispatch_all();
        page_.messages.clear();
        g_mouse.set_position(c.to->x0 + 1, 101);
        frame();
        dispatch_all();
        EXPECT_EQ(focus_window, c.to);
        EXPECT_EQ(page_.message_texts(), c.heard);
    }
    // Off both: the focus goes with the owner's own message.
    page_.messages.clear();
    g_mouse.set_position(5, 400);
    frame();
    dispatch_all();
    EXPECT_EQ(focus_window, nullptr);
    EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"focus Two=0"});
}

TEST_F(controls_test, clicks_go_to_the_window_under_the_arrow_unless_its_target_is_empty) {
    auto a = std::make_unique<text_button>("Go", name_string("Go", 0), &page_, 50, 50, nullptr, 0);
    auto silent = std::make_unique<text_button>("Mute", name_string("", 0), &page_, 50, 80, nullptr, 0);
    g_arrow_cursor.set_visible(1);
    for (const test_support::recording_page::point p : {test_support::recording_page::point{51, 51}, {51, 81}}) {
        g_mouse.set_position(p.x, p.y);
        frame();
        input().push_mouse(host::mouse_offset_button0, 0x80);
        frame();
        input().push_mouse(host::mouse_offset_button0, 0);
        frame();
    }
    dispatch_all();
    EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"Go=0"});
    ASSERT_EQ(page_.clicks.size(), 1u);  // the empty target falls through to the page
    EXPECT_EQ(page_.clicks[0].y, 81);
}

TEST_F(controls_test, a_hidden_window_is_left_out_and_a_disabled_one_drawn_grey_without_focus) {
    struct counting : window {
        bool idle() override {
            ++idles;
            return false;
        }
        void draw() override { ++draws; }
        void handle_message(const name_string&) override { ++messages; }
        int idles = 0, draws = 0, messages = 0;
    };
    counting shown, hidden;
    for (counting* w : {&shown, &hidden}) w->init(&page_, 0, 0, 10, 10, 0, nullptr, nullptr);
    hidden.set_visible(false);
    page_.redraw();
    post_page_message(name_string("hello", 0));
    frame();
    EXPECT_EQ(shown.idles, 1);
    EXPECT_EQ(shown.draws, 1);
    EXPECT_EQ(shown.messages, 1);
    EXPECT_EQ(hidden.idles + hidden.draws + hidden.messages, 0);

    auto b = button("Grey", 200, 200);
    b->disable();
    g_arrow_cursor.set_visible(1);
    g_mouse.set_position(201, 201);
    page_.redraw();
    frame();
    EXPECT_EQ(focus_window, nullptr);
    EXPECT_EQ(b->state(), text_button::state_disabled);
    EXPECT_EQ(back_pixel(201, 200 + test_support::test_line_height / 2), colour_grey);
}

TEST_F(controls_test, a_slider_of_5_steps_at_scale_2_is_100_pixels_and_a_click_45_pixels_in_gives_2) {
    slider s(&page_, 100, 200, 5, 1, 0);
    s.targets[window::target_click] = name_string("volume", 10);
    const int32_t bar_left = s.caps[0].x1;
    EXPECT_EQ(s.caps[1].x0 - bar_left, 100);
    EXPECT_EQ(s.thumb.x0, bar_left + 20 + 2);
    EXPECT_EQ(s.children.size(), 5u + 3u);
    for (int32_t n : {1, 2}) {
        SCOPED_TRACE(n);
        page_.messages.clear();
        EXPECT_TRUE(s.mouse_button(bar_left + 45, 205, n));
        dispatch_all();
        EXPECT_EQ(s.value, 2);
        EXPECT_EQ(s.thumb.x0, bar_left + 2 * 20 + 2);
        EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"volume=12"});
    }
    // Outside the bar (on the caps) or hidden: not taken.
    EXPECT_FALSE(s.mouse_button(bar_left - 1, 205, 1));
    EXPECT_FALSE(s.mouse_button(s.caps[1].x0, 205, 1));
    s.set_value(4);
    EXPECT_EQ(s.thumb.x0, bar_left + 4 * 20 + 2);
    s.set_visible(false);
    EXPECT_FALSE(s.mouse_button(bar_left + 45, 205, 1));
    // Without a display the steps have no width: a click is refused, not divided by 0.
    s.set_visible(true);
    g_screen.close();
    EXPECT_FALSE(s.mouse_button(bar_left + 45, 205, 1));
}

// The value counts whole steps from the left cap's right edge, where the bar
// begins; the cap's own width never adds to it.
TEST_F(controls_test, a_slider_click_counts_whole_steps_from_the_end_of_the_left_cap) {
    slider s(&page_, 100, 200, 5, 3, 0);
    s.targets[window::target_click] = name_string("volume", 0);
    const int32_t bar_left = s.caps[0].x1;
    // A cap at least a quarter step wide, so that counting from its left
    // edge would move a click at +15 into the next step.
    ASSERT_GE(s.caps[0].x1 - s.caps[0].x0, 5);
    struct click_case {
        int32_t offset;
        int32_t value;
    };
    for (const click_case& c : {click_case{15, 0}, click_case{0, 0}, click_case{19, 0}, click_case{20, 1},
                                click_case{45, 2}, click_case{99, 4}}) {
        SCOPED_TRACE(c.offset);
        page_.messages.clear();
        EXPECT_TRUE(s.mouse_button(bar_left + c.offset, 205, 1));
        dispatch_all();
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(s.thumb.x0, bar_left + c.value * 20 + 2);
        EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"volume=" + std::to_string(c.value)});
    }
}

TEST_F(controls_test, a_picture_plays_its_animation_and_posts_its_finished_message_once) {
    // Three 4x2 frames filled with 10, 11 and 12, the key colour in the
    // corner of each; 10 frames a second, not repeating.
    for (int32_t f = 0; f < 3; ++f) {
        writers::bmp_picture frame_picture;
        frame_picture.width = 4;
        frame_picture.height = 2;
        frame_picture.pixels.assign(8, static_cast<uint8_t>(10 + f));
        frame_picture.pixels[0] = writers::menu_colour::key;
        frame_picture.palette = writers::menu_palette();
        ASSERT_TRUE(writers::write_bmp_file(data_ / "anim" / ("f" + std::to_string(f) + ".bmp"), frame_picture));
    }
    writers::ban_description ban;
    ban.rate = 10;
    ban.repeat = false;
    ban.frames = {"f0", "f1", "f2"};
    ASSERT_TRUE(writers::write_ban_file(data_ / "anim" / "spin.ban", ban));

    picture p("anim\\spin.ban", &page_, 30, 40, 0, nullptr);
    p.targets[window::target_finished] = name_string("spun", 0);
    EXPECT_EQ(p.x1 - p.x0, 4);
    EXPECT_EQ(p.y1 - p.y0, 2);
    struct idle_step {
        uint32_t after_ms;
        bool changed;
        int32_t frame;
    };
    // The first step starts the clock; then one frame every 100 ms until the last.
    const idle_step steps[] = {{0, true, 0}, {50, false, 0}, {60, true, 1}, {100, true, 2}, {100, false, 2}, {500, false, 2}};
    std::vector<std::string> finished;
    for (const idle_step& s : steps) {
        host::advance_virtual_clock(s.after_ms);
        EXPECT_EQ(p.idle(), s.changed) << s.after_ms;
        EXPECT_EQ(p.image.current_frame, s.frame) << s.after_ms;
        dispatch_all();
    }
    EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"spun=0"});

    // The page draws the frame shown, keyed, and set_bitmap keeps the key.
    page_.redraw();
    frame();
    EXPECT_EQ(back_pixel(31, 40), 12);
    EXPECT_EQ(back_pixel(30, 40), 0);  // the key colour leaves the page
    p.set_bitmap("anim\\f1.bmp");
    page_.redraw();
    frame();
    EXPECT_EQ(back_pixel(31, 40), 11);
    EXPECT_EQ(back_pixel(30, 40), 0);
    p.set_bitmap(nullptr);
    EXPECT_EQ(p.x1, p.x0);
    EXPECT_FALSE(p.idle());
}

class dialog_test : public controls_test {
protected:
    void SetUp() override {
        controls_test::SetUp();
        set_dialog_backdrop_maker(make_dialog_backdrop);
    }
    void TearDown() override {
        set_dialog_backdrop_maker(nullptr);
        controls_test::TearDown();
    }
};

TEST_F(dialog_test, a_yes_no_box_answers_no_to_escape_and_yes_to_enter_on_yes) {
    auto behind = button("Behind", 0, 0);
    enable_page_windows(false);
    std::unique_ptr<dialog> d(dialog::create(&page_, "Quit?", nullptr, 0, 7, dialog::kind_yes_no, nullptr, 8, 0, 0));
    EXPECT_EQ(d->x1, 640);
    EXPECT_EQ(d->y1, 480);
    // Backdrop, stencil, frame picture, message box, Yes and No.
    ASSERT_EQ(d->children.size(), 6u);
    EXPECT_EQ(d->edge->y0, 330);
    type_scan(k_escape);
    dispatch_all();
    EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"No=7"});

    page_.messages.clear();
    window* yes = d->children[4];
    EXPECT_STREQ(yes->title.c_str(), "Yes");
    EXPECT_EQ(yes->x0, 640 / 4 + 20);
    window* no = d->children[5];
    EXPECT_EQ(no->x1, 3 * 160 - 20);
    type_scan(k_tab);  // the first window of the page that takes the focus
    EXPECT_EQ(focus_window, yes);
    type_scan(k_enter);
    dispatch_all();
    EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"Yes=7"});
    EXPECT_TRUE(behind->is_inactive());
}

TEST_F(dialog_test, an_entry_box_ignores_okay_while_empty_unless_empty_text_is_allowed) {
    for (uint32_t flags : {0u, static_cast<uint32_t>(window::empty_text_ok)}) {
        SCOPED_TRACE(flags);
        std::unique_ptr<dialog> d(
            dialog::create(&page_, "Name:", "Old", flags, 3, dialog::kind_entry, is_name_char, 8, 12, 0));
        ASSERT_NE(d->entry, nullptr);
        EXPECT_EQ(active_text_entry, d->entry);
        EXPECT_EQ(d->entry->title, "");  // not kept
        page_.messages.clear();
        post_page_message(name_string("Okay", okay_value));
        dispatch_all();
        if (flags == 0)
            EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"Okay=32783"});
        else
            EXPECT_EQ(page_.message_texts(), (std::vector<std::string>{"Okay=32783", "=3"}));
        type_scan(30);  // a
        page_.messages.clear();
        post_page_message(name_string("Okay", okay_value));
        dispatch_all();
        EXPECT_EQ(page_.message_texts().back(), "a=3");
        type_scan(k_escape);
        dispatch_all();
        EXPECT_EQ(page_.message_texts().back(), "Cancel=32782");
    }
}

TEST_F(dialog_test, an_okay_box_deletes_itself_when_answered_and_frees_the_page) {
    auto behind = button("Behind", 0, 0);
    enable_page_windows(false);
    const int32_t before = live_window_count;
    dialog::create(&page_, "Saved.", nullptr, 0, 5, dialog::kind_okay, nullptr, 8, 0, 0);
    EXPECT_EQ(live_window_count, before + 6);
    type_scan(k_tab);
    type_scan(k_enter);
    dispatch_all();
    EXPECT_EQ(live_window_count, before);
    EXPECT_EQ(page_.message_texts(), (std::vector<std::string>{"Okay=32783", "Dude, Snacky Cakes!=5"}));
    EXPECT_FALSE(behind->is_inactive());
}

TEST_F(controls_test, leaving_a_page_deletes_its_temporary_windows_with_their_temporary_children) {
    test_support::recording_page other;
    auto* parent = new text_button("P", name_string("P", 0), &page_, 0, 0, nullptr, window::temporary);
    auto* child = new text_button("C", name_string("C", 0), &page_, 0, 0, parent, window::temporary);
    (void)child;
    text_button kept("K", name_string("K", 0), &page_, 0, 0, parent, 0);
    auto* elsewhere = new text_button("E", name_string("E", 0), &other, 0, 0, nullptr, window::temporary);
    const int32_t before = live_window_count;
    delete_page_windows(&page_);
    EXPECT_EQ(live_window_count, before - 2);
    EXPECT_EQ(kept.parent, nullptr);  // cut loose, not deleted
    EXPECT_EQ(elsewhere->page, &other);
    delete elsewhere;
}

TEST_F(controls_test, copy_from_moves_the_children_so_the_temporary_can_go) {
    window member;
    text_button* child = nullptr;
    {
        window built;
        built.init(&page_, 1, 2, 30, 40, window::selectable, nullptr, "built");
        child = new text_button("child", name_string("c", 0), &page_, 5, 5, &built, 0);
        member.copy_from(built);
        EXPECT_TRUE(built.children.empty());
    }
    EXPECT_EQ(member.x1, 30);
    EXPECT_EQ(member.title, "built");
    EXPECT_EQ(member.page, &page_);
    ASSERT_EQ(member.children.size(), 1u);
    EXPECT_EQ(child->parent, &member);
    member.move_to(11, 2);
    EXPECT_EQ(child->x0, 15);  // children move with their new parent
    delete child;
    EXPECT_TRUE(member.children.empty());  // no dangling entry left behind
}

TEST_F(controls_test, bring_to_front_draws_the_window_and_its_subtree_last) {
    window a, b, c;
    a.init(&page_, 0, 0, 1, 1, 0, nullptr, nullptr);
    b.init(&page_, 0, 0, 1, 1, 0, &a, nullptr);
    c.init(&page_, 0, 0, 1, 1, 0, nullptr, nullptr);
    a.bring_to_front();
    ASSERT_GE(window_list.size(), 3u);
    const std::vector<window*> last(window_list.end() - 3, window_list.end());
    EXPECT_EQ(last, (std::vector<window*>{&c, &a, &b}));
}

TEST(is_name_char, takes_letters_the_space_and_two_umlauts_as_signed_bytes) {
    for (int32_t c : std::initializer_list<int32_t>{'a', 'Z', ' ', -4, -10}) EXPECT_TRUE(is_name_char(c)) << c;
    for (int32_t c : std::initializer_list<int32_t>{'1', '_', '-', 0xFC, -3, 0}) EXPECT_FALSE(is_name_char(c)) << c;
}

}  // namespace
