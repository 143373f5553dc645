/*
 * Checks how a scroller page moves its three captions over a longer list of entries. Steps are
 * "scroll_up" and "scroll_down" messages handed straight to handle_message(), so no frames are
 * run. Each step moves top, the index of the first entry shown, by one within its range, and the
 * button of a direction with nothing more to show is inactive.
 */
#include "frontend/scroller_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data_file.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/data_fixture.h"
#include "ui/window.h"
#include "ui/controls.h"
#include "ui/text_box.h"

namespace {

constexpr int32_t page_down_key = 338;

class scroller_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        test_support::write_menu_page_files(data_, {"mainmenu/questbak.bmp", "mainmenu/scroller.bmp"});
        test_support::start_menu_display(1000);
        current_page = &page_;
        page_.open();
        for (const char* title : {"zero", "one", "two", "three", "four"}) page_.add_entry(nullptr, title, title);
        // The captions are filled from the entries by this call, so it has to follow the last
        // add_entry().
        page_.refresh();
    }
    void TearDown() override {
        page_.close();
        // The page is a member of the fixture, so its windows must go before it does, and
        // current_page must not keep pointing at it.
        delete_page_windows(&page_);
        current_page = nullptr;
        g_page_messages = page_message_ring{};
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    std::vector<std::string> shown() const {
        std::vector<std::string> titles;
        for (const message_box* c : page_.captions) titles.emplace_back(c->title);
        return titles;
    }

    scroller_page page_{"mainmenu\\questbak.bmp"};
};

TEST_F(scroller_test, five_entries_show_two_to_four_after_two_steps_down) {
    EXPECT_EQ(shown(), (std::vector<std::string>{"zero", "one", "two"}));
    EXPECT_TRUE(page_.scroll_up_button->is_inactive());
    EXPECT_FALSE(page_.scroll_down_button->is_inactive());
    page_.handle_message(name_string("scroll_down", 0));
    page_.handle_message(name_string("scroll_down", 0));
    // Five entries under three captions allow a top of at most 5 - 3 = 2.
    EXPECT_EQ(page_.top, 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_TRUE(page_.scroll_down_button->is_inactive());
    EXPECT_FALSE(page_.scroll_up_button->is_inactive());
}

TEST_F(scroller_test, steps_past_either_end_are_refused) {
    page_.handle_message(name_string("scroll_up", 0));
    EXPECT_EQ(page_.top, 0);
    // The first two steps bring top to 2; the other two must change nothing.
    for (int32_t i = 0; i < 4; ++i) page_.handle_message(name_string("scroll_down", 0));
    EXPECT_EQ(page_.top, 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"two", "three", "four"}));
    g_page_messages = page_message_ring{};
    page_.typed_char(page_down_key);  // the down button is off: nothing is posted
    EXPECT_EQ(g_page_messages.count, 0);
}

}  // namespace
