/*
 * Checks what the main menu does besides opening its items: hidden typed codes, Escape, the demo
 * after a long wait, and how long the page may sleep between frames. The tests call typed_char()
 * and update() directly and run no frames of their own. Posted messages therefore stay in the
 * ring, where posted() reads them, and a wish to leave shows as a flag and a target on the page.
 * The wait is measured on a virtual clock that moves only when a test advances it.
 */
#include "frontend/tavmenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "base/static_array.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/data_fixture.h"
#include "tests/support/page_session.h"
#include "tools/writers/ban_writer.h"
#include "ui/menu_panel.h"
#include "ui/window.h"

namespace {

constexpr int32_t escape_key = 27;

// The main menu opened over a small data set: the test font, the menu art
// and small stand-ins for its background, logo and sword.
class main_menu_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        test_support::write_menu_page_files(
            data_, {"mainmenu/copyright.bmp", "mainmenu/tlvnlogo.bmp", "mainmenu/swordbg0.bmp"});
        writers::ban_description sword;
        sword.frames = {"swordbg0"};
        sword.repeat = false;
        write_data("mainmenu/swordbg.ban", writers::ban_text(sword));
        test_support::start_menu_display(50000);
        // Index 0 stands for no fighter, so real characters count from 1. A test that wants the
        // demo to start has to add some.
        characters_.add("None");
        g_melee_name_lists = {&characters_, nullptr};
        game_mode::type = 0;
        game_config_object.fast_attract = 0;
        test_support::open_page_by_hand(g_main_menu_page);
    }
    void TearDown() override {
        test_support::close_page_by_hand(g_main_menu_page);
        // The lists point into this fixture, so they must be cleared before it is destroyed.
        g_melee_name_lists = {};
        typed_code_buffer.fill('\0');
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    static window* menu_item(const char* text) {
        // Looks for the message an item posts on a click, not for its title, and gives null when
        // no item has it.
        for (window* child : g_main_menu_page.panel->children)
            if (child->targets[window::target_click].equals(text) != 0) return child;
        return nullptr;
    }
    static std::vector<std::string> posted() {
        std::vector<std::string> texts;
        // Reads from head and wraps at the capacity without taking anything out: with head on the
        // last slot, the second message is in slot 0.
        for (int32_t i = 0; i < g_page_messages.count; ++i)
            texts.emplace_back(
                g_page_messages.slots[static_cast<size_t>((g_page_messages.head + i) % page_message_capacity)].c_str());
        return texts;
    }
    static bool left_for(const page* p) {
        // The target counts only together with the flag; update() asks to leave but does not
        // change the page.
        return (g_main_menu_page.flags & page::leaving) != 0 && g_main_menu_page.target == p;
    }

    static_array<std::string> characters_{8};
};

TEST_F(main_menu_test, hidden_codes_work_in_any_case_after_other_typing) {
    struct code_case {
        const char* typed;
        const char* message;
    };
    // Letters match in either case, and text typed before the code does not matter, as "xxTROMU"
    // shows. The last code posts a message that differs from what was typed.
    for (const code_case& c : {code_case{"dravo", "dravo"}, code_case{"xxTROMU", "tromu"},
                               code_case{"SuLpA", "sulpa"}, code_case{"qRinKo", "Move Editor"}}) {
        g_page_messages = page_message_ring{};
        typed_code_buffer.fill('\0');
        for (const char* k = c.typed; *k != '\0'; ++k) g_main_menu_page.typed_char(*k);
        EXPECT_EQ(posted(), std::vector<std::string>{c.message}) << c.typed;
    }
    g_page_messages = page_message_ring{};
    // Ends in the digit 0 and not in the letter o, so no code matches.
    for (const char* k = "drav0"; *k != '\0'; ++k) g_main_menu_page.typed_char(*k);
    EXPECT_TRUE(posted().empty());
}

TEST_F(main_menu_test, escape_moves_the_focus_to_quit) {
    ASSERT_NE(menu_item("Quit"), nullptr);
    // The focus starts on another item, so that its move to "Quit" can be seen.
    menu_item("Arena")->set_focus(true);
    EXPECT_EQ(g_main_menu_page.typed_char(escape_key), 1);
    EXPECT_EQ(focus_window, menu_item("Quit"));
}

TEST_F(main_menu_test, more_than_180_idle_seconds_start_the_ai_demo) {
    characters_.add("Kara");
    characters_.add("Brom");
    host::advance_virtual_clock(180 * 1000);
    g_main_menu_page.update();
    EXPECT_FALSE(left_for(&g_melee_loading_page)) << "180 s is not more than 180 s";
    // Without this key the next update would see 360 idle seconds. With it the count is 180 again,
    // still not enough, and one second more makes 181.
    g_main_menu_page.typed_char('x');  // a key starts the wait anew
    host::advance_virtual_clock(180 * 1000);
    g_main_menu_page.update();
    EXPECT_FALSE(left_for(&g_melee_loading_page));
    host::advance_virtual_clock(1000);
    g_main_menu_page.update();
    ASSERT_TRUE(left_for(&g_melee_loading_page));
    EXPECT_EQ(melee_setup_object.character[0], 0) << "no player fighter in the demo";
    // Places 1 and 2 are filled from the two names added above, so any index from 1 to 2 is right,
    // and 0 would mean an empty place.
    for (int32_t s = 1; s <= 2; ++s) {
        EXPECT_GE(melee_setup_object.character[static_cast<size_t>(s)], 1);
        EXPECT_LE(melee_setup_object.character[static_cast<size_t>(s)], 2);
    }
    EXPECT_EQ(g_melee_loading_page.demo_end_frame, 120 * 18);
}

TEST_F(main_menu_test, with_no_character_after_none_the_demo_is_skipped_and_the_wait_starts_anew) {
    host::advance_virtual_clock(181 * 1000);
    g_main_menu_page.update();
    EXPECT_FALSE(left_for(&g_melee_loading_page));
    // Restarting the wait keeps the menu from trying the demo again on each update.
    EXPECT_EQ(menu_idle_since, menu_seconds());
}

TEST_F(main_menu_test, a_moving_menu_takes_every_frame_and_a_still_one_sleeps_until_the_demo_is_due) {
    g_main_menu_page.panel->start_slide(1);
    // A next change of 0 asks for a frame at once, so update() must leave it at 0 while something
    // moves.
    g_page_next_change = 0;
    g_main_menu_page.update();
    EXPECT_EQ(g_page_next_change, 0u) << "the panel slides";
    // Ends the slide by hand, so that the sword is the only thing still moving.
    g_main_menu_page.panel->step = 0;
    g_main_menu_page.sword->anim_done = false;
    g_main_menu_page.update();
    EXPECT_EQ(g_page_next_change, 0u) << "the sword moves";
    g_main_menu_page.sword->anim_done = true;
    g_main_menu_page.update();
    // The demo needs more than 180 seconds, so the first second it can start is 181 after the wait
    // began, given here in ms. A wait begun at second 50 would give 231000.
    EXPECT_EQ(g_page_next_change, static_cast<uint32_t>(menu_idle_since + 181) * 1000u);
}

}  // namespace
