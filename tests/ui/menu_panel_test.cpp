#include "ui/menu_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/clock.h"
#include "tests/support/menu_data.h"
#include "tests/support/ui_fixture.h"
#include "ui/page.h"

namespace {

using test_support::test_line_height;

class menu_panel_test : public test_support::ui_test {
protected:
    // One idle step of the panel after ms milliseconds.
    static bool step_after(menu_panel& p, uint32_t ms) {
        host::advance_virtual_clock(ms);
        return p.idle();
    }
};

TEST_F(menu_panel_test, three_items_make_a_42_pixel_panel_that_opens_in_ticks_of_8_24_and_42) {
    menu_panel p(&page_, 100, 50, 300, 2, 0, 0, true);
    p.targets[window::target_finished] = name_string("opened", 0);
    for (const char* item : {"One", "Two", "Three"}) p.add_item(item, name_string("", 0), 0);
    ASSERT_EQ(p.y1 - p.y0, 42);
    EXPECT_EQ(p.children.size(), 3u);
    // Items stack upwards above the panel's top, the newest lowest, hidden.
    EXPECT_EQ(p.children[2]->y1, 50);
    for (window* item : p.children) {
        EXPECT_NE(item->flags & window::hidden, 0u);
        EXPECT_NE(item->flags & window::temporary, 0u);
        EXPECT_EQ(item->x0, 116);
        EXPECT_STREQ(item->targets[window::target_click].c_str(), item->title.c_str());
    }

    EXPECT_FALSE(p.idle());  // the first step only starts the clock
    EXPECT_EQ(sounds(), std::vector<std::string>{"s_snikt.wav"});
    // Frames of exactly one tick: the budget comes back to 0 after each, and
    // the slide keeps ticking without starting (and sounding) again.
    EXPECT_FALSE(step_after(p, 33));  // the budget is spent, not overdrawn
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(step_after(p, 33));
        seen.push_back(p.shown);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{8, 24, 42}));
    EXPECT_TRUE(p.is_open());
    // An item shows once its top has come down to the panel's top.
    for (window* item : p.children) EXPECT_EQ((item->flags & window::hidden) == 0, item->y0 >= p.y0);
    EXPECT_EQ(p.edge.y0, p.y0 + 42);
    EXPECT_EQ(p.edge.flags & window::hidden, 0u);

    EXPECT_FALSE(step_after(p, 33));
    EXPECT_EQ(sounds(), (std::vector<std::string>{"s_snikt.wav", "s_blades.wav"}));
    dispatch_all();
    EXPECT_EQ(page_.message_texts(), std::vector<std::string>{"opened=0"});
    EXPECT_EQ(p.step, 0);
    EXPECT_FALSE(step_after(p, 100));  // ended: nothing moves

    // Closing starts from where the panel is and ends at 0 with the edge hidden.
    p.start_slide(1);
    for (int i = 0; i < 10 && p.step != 0; ++i) step_after(p, 40);
    EXPECT_EQ(p.shown, 0);
    EXPECT_NE(p.edge.flags & window::hidden, 0u);
    for (window* item : p.children) EXPECT_NE(item->flags & window::hidden, 0u);
}

TEST_F(menu_panel_test, a_slow_frame_of_100_ms_runs_three_ticks_at_once) {
    menu_panel p(&page_, 0, 0, 200, 0, 200, 1, false);
    p.idle();
    EXPECT_TRUE(step_after(p, 100));  // a budget of -67: (32 + 67) / 33 = 3 ticks
    EXPECT_EQ(p.velocity, 24);
    EXPECT_EQ(p.shown, 8 + 16 + 24);
    EXPECT_EQ(p.tick_budget, 32);
}

TEST_F(menu_panel_test, centred_items_sit_on_the_middle_and_titles_follow_their_target) {
    menu_panel p(&page_, 100, 50, 300, 0, 0, 1, false);
    text_button* item = p.add_item("Wide title", name_string("wide", 0), 0);
    EXPECT_EQ((item->x0 + item->x1) / 2, 200);
    p.set_item_title("WIDE", "Short");
    EXPECT_EQ(item->title, "Short");
    EXPECT_EQ(item->x1 - item->x0, test_support::test_text_width("Short"));
}

class scroll_list_test : public test_support::ui_test {};

TEST_F(scroll_list_test, five_rows_over_twelve_entries_page_down_from_0_to_4_to_7_and_stay) {
    scroll_list list(&page_, 100, 100, 400, 100 + 5 * test_line_height, 60, 0, "pick", 0, false, 420);
    ASSERT_EQ(list.rows(), 5);
    for (int i = 0; i < 12; ++i) list.add_entry(("entry " + std::to_string(i)).c_str());
    list.refresh();
    EXPECT_EQ(list.children[0]->title, "entry 0");
    EXPECT_EQ(list.children[0]->x1, 400 - 32);
    EXPECT_NE(list.up_button.flags & window::enabled, window::enabled);
    EXPECT_EQ(list.down_button.flags & window::enabled, window::enabled);
    EXPECT_EQ(list.up_button.x1 - list.up_button.x0, 28);  // the scale-2 arrows

    struct page_step {
        int32_t first_row;
        bool redrawn;
    };
    std::vector<page_step> steps;
    for (int i = 0; i < 3; ++i) {
        page_.flags &= ~page::redraw_all;
        list.page_down();
        steps.push_back({list.first_row, (page_.flags & page::redraw_all) != 0});
    }
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].first_row, 4);
    EXPECT_EQ(steps[1].first_row, 7);
    EXPECT_EQ(steps[2].first_row, 7);
    EXPECT_TRUE(steps[0].redrawn);
    EXPECT_TRUE(steps[1].redrawn);
    EXPECT_FALSE(steps[2].redrawn);
    EXPECT_EQ(list.children[4]->title, "entry 11");
    EXPECT_EQ(list.down_button.flags & window::enabled, 0u);

    // The page keys and the scroll messages.
    EXPECT_TRUE(list.key(337));
    EXPECT_EQ(list.first_row, 3);
    EXPECT_FALSE(list.key('a'));
    list.handle_message(name_string("SCROLL_UP", 0));
    EXPECT_EQ(list.first_row, 2);
    list.handle_message(name_string("scroll_down", 0));
    EXPECT_EQ(list.first_row, 3);
    list.page_up();
    list.page_up();
    EXPECT_EQ(list.first_row, 0);
    page_.flags &= ~page::redraw_all;
    list.scroll_up();  // at the top: nothing moves, but the page is redrawn
    EXPECT_EQ(list.first_row, 0);
    EXPECT_NE(page_.flags & page::redraw_all, 0u);
}

TEST_F(scroll_list_test, an_entry_posts_the_list_target_with_its_index_or_its_own_text) {
    for (uint32_t flags : {0u, scroll_list::target_is_text}) {
        SCOPED_TRACE(flags);
        scroll_list list(&page_, 0, 0, 300, 3 * test_line_height, 60, 0, "pick", flags, false, -1);
        for (const char* e : {"red", "green", "blue"}) list.add_entry(e);
        list.refresh();
        const name_string& third = list.children[2]->targets[window::target_click];
        if (flags == 0) {
            EXPECT_STREQ(third.c_str(), "pick");
            EXPECT_EQ(third.value, 2);
        } else {
            EXPECT_STREQ(third.c_str(), "blue");
            EXPECT_EQ(third.value, 60);
        }
    }
    // More rows than entries: the rest are empty and disabled; a disabled entry too.
    scroll_list list(&page_, 0, 0, 300, 4 * test_line_height, 0, 0, "pick", 0, false, -1);
    list.set_entries("off", name_string("off", 1), 0);
    list.refresh();
    EXPECT_TRUE(list.children[0]->is_inactive());
    EXPECT_EQ(list.children[3]->title, "");
    EXPECT_TRUE(list.children[3]->is_inactive());
    // The 513th entry is refused.
    for (int i = 1; i < 512; ++i) ASSERT_TRUE(list.add_entry("x"));
    EXPECT_FALSE(list.add_entry("one too many"));
    EXPECT_EQ(list.entry_count, 512u);
}

}  // namespace

namespace {

// A closed menu or list takes its rows with it: none is left in the page's
// windows, to be drawn or to hold the focus, once the panel is deleted.
TEST_F(menu_panel_test, deleting_a_panel_or_a_list_deletes_its_rows) {
    const auto on_page = [&] {
        size_t count = 0;
        for (window* w : window_list)
            if (w->page == &page_) ++count;
        return count;
    };
    const size_t before = on_page();
    auto* menu = new menu_panel(&page_, 20, 120, 300, 4, 0, 0, true);
    for (const char* item : {"TCP/IP", "Cancel"}) menu->add_item(item, name_string("", 0), 0);
    menu->children[1]->set_focus(true);
    auto* list = scroll_list::create(&page_, 105, 41, 581, 41 + 3 * test_line_height, 60, 1, "", 0, true, 563);
    list->set_entries("Duel", name_string("Duel", 60), 1);
    list->refresh();
    EXPECT_GT(on_page(), before + 4);
    delete menu;
    EXPECT_EQ(focus_window, nullptr);
    delete list;
    // The list's scroll arrows and torn edges are its own members.
    EXPECT_EQ(on_page(), before);
}

}  // namespace
