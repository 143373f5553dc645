/*
 * Checks which items the options page adds below its settings and where they lead, how a
 * difficulty is chosen or cancelled, and how many sounds play_all_sounds() starts. The page tests
 * post an item's message and read the destination from left_for_, which the fixture sets when a
 * frame leaves the page. While it is set no further frames run, so a test that goes on to post to
 * another page must clear it first. Game mode and difficulty are globals, and the fixtures put
 * them back afterwards.
 */
#include "frontend/options_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "base/registry_key.h"
#include "frontend/credits_page.h"
#include "frontend/custom_moves_page.h"
#include "frontend/tavmenus.h"
#include "platform/sound_system.h"
#include "tests/frontend/options_fixture.h"
#include "tests/support/sound_fixture.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"

namespace {

using test_support::stored_user_value;

class options_pages_test : public test_support::options_test {
protected:
    // One test switches the mode to 7; setting it back here covers a test that stops early as
    // well.
    void TearDown() override {
        game_mode::type = 0;
        options_test::TearDown();
    }
    // The items the options page adds below the settings.
    static std::vector<std::string> page_items() {
        std::vector<std::string> out;
        bool after = false;
        for (const window* item : g_options_page.menu->children) {
            // The title is compared after the push, so "Control Layout", the last of the settings,
            // is not listed itself. This relies on the children standing in the order they were
            // added.
            if (after) out.push_back(item->title);
            if (item->title == "Control Layout") after = true;
        }
        return out;
    }
};

TEST_F(options_pages_test, the_page_offers_its_own_items_below_the_settings) {
    open(g_options_page);
    EXPECT_EQ(page_items(), (std::vector<std::string>{"Custom Moves", "Credits", "Back"}));
    // The items are chosen when the page opens, so a new game mode shows only after closing and
    // opening it again.
    test_support::close_page_by_hand(g_options_page);
    game_mode::type = 7;
    open(g_options_page);
    EXPECT_EQ(page_items(), (std::vector<std::string>{"Custom Moves", "Back"})) << "no credits in a demo";
}

TEST_F(options_pages_test, re_enable_3d_detection_forgets_the_renderer_and_reopens_without_itself) {
    // The extra item is offered only when a renderer name is stored at opening.
    user_registry().set_string("RL_DLL_NAME", "OpenGL");
    open(g_options_page);
    ASSERT_EQ(page_items(), (std::vector<std::string>{"Re-enable 3D Detection", "Custom Moves", "Credits", "Back"}));
    post("Re-enable 3D Detection");
    // The page names itself as its destination: opening it anew is what rebuilds the list without
    // the item.
    EXPECT_EQ(left_for_, &g_options_page);
    EXPECT_EQ(stored_user_value("RL_DLL_NAME"), "");
    open(g_options_page);
    EXPECT_EQ(page_items(), (std::vector<std::string>{"Custom Moves", "Credits", "Back"}));
}

TEST_F(options_pages_test, custom_moves_and_credits_come_back_to_the_options) {
    struct item_case {
        const char* item;
        page* goes_to;
    };
    for (const item_case& c : {item_case{"Custom Moves", &g_custom_moves_page}, item_case{"Credits", &g_credits_page},
                               item_case{"Back", &g_main_menu_page}}) {
        // With the destination of the round before still set, post() would run no frame and this
        // item's message would stay in the ring.
        left_for_ = nullptr;
        open(g_options_page);
        post(c.item);
        EXPECT_EQ(left_for_, c.goes_to) << c.item;
    }
    // Both pages get their way back from the options page, so leaving them returns here and not to
    // the main menu.
    EXPECT_EQ(g_custom_moves_page.next, &g_options_page);
    EXPECT_EQ(g_credits_page.next, &g_options_page);
}

class difficulty_page_test : public test_support::options_test {
protected:
    void SetUp() override {
        options_test::SetUp();
        // Starts from 1 and not from the default 2, so that a stored default can be told from a
        // value nobody touched. The page's next is where a confirmed choice leads.
        game_config_object.difficulty = 1;
        g_difficulty_page.next = &g_custom_moves_page;
        open(g_difficulty_page);
    }
    void TearDown() override {
        game_config_object.difficulty = 2;
        options_test::TearDown();
    }
    static window* focused_choice() { return focus_window; }
};

TEST_F(difficulty_page_test, the_default_takes_the_focus_once_the_choices_are_in_and_enter_stores_it) {
    // Nothing has the focus until the choices have come in, so the test must wait before it reads
    // focus_window.
    ASSERT_TRUE(frames_until([] { return focus_window != nullptr; }));
    EXPECT_EQ(focused_choice()->title, "Champion - Default");
    // The click message carries the index that is stored as the difficulty, here 2.
    EXPECT_EQ(focused_choice()->targets[window::target_click].value, 2);
    EXPECT_TRUE(focused_choice()->key(13));
    frames_until([] { return false; }, 3);
    EXPECT_EQ(game_config_object.difficulty, 2);
    EXPECT_EQ(left_for_, &g_custom_moves_page);
}

TEST_F(difficulty_page_test, escape_and_cancel_go_to_the_main_menu_storing_nothing) {
    EXPECT_EQ(g_difficulty_page.typed_char(27), 1);
    // Escape sets the flag and the target at once, before a frame runs.
    EXPECT_NE(g_difficulty_page.flags & page::leaving, 0u);
    EXPECT_EQ(g_difficulty_page.target, &g_main_menu_page);
    post("Cancel");
    EXPECT_EQ(left_for_, &g_main_menu_page);
    EXPECT_EQ(game_config_object.difficulty, 1);
}

TEST_F(difficulty_page_test, a_choice_stores_its_index) {
    post("menu_item", 3);
    EXPECT_EQ(game_config_object.difficulty, 3);
    // The first choice left the page, so this must be cleared before the reopened page can run
    // frames. An index of 7 has no choice behind it and leaves the stored 3 alone.
    left_for_ = nullptr;
    open(g_difficulty_page);
    post("menu_item", 7);
    EXPECT_EQ(game_config_object.difficulty, 3) << "no such choice";
}

class sound_test_page : public test_support::sound_test {};

TEST_F(sound_test_page, every_wave_of_the_sounds_folder_plays_once_and_the_rest_is_passed_over) {
    g_packs_on = 0;
    start();
    write_wav("sounds/bell.wav", std::vector<int16_t>(2205, 4000));
    write_wav("sounds/horn.wav", std::vector<int16_t>(2205, -4000));
    write_data("sounds/sounds.lst", "not a sound\n");
    // The counter is a running total, so only its difference counts. Three files are in the
    // folder, and the list file must add nothing, which leaves 2.
    const int32_t before = g_play_requests;
    play_all_sounds();
    EXPECT_EQ(g_play_requests - before, 2);
}

TEST_F(sound_test_page, without_a_sounds_folder_the_test_ends_at_once) {
    g_packs_on = 0;
    start();
    const int32_t before = g_play_requests;
    play_all_sounds();
    EXPECT_EQ(g_play_requests, before);
}

}  // namespace
