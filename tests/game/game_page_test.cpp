// The game page playing the sample set's courtyard fight, headless: the
// frame render's counting and capture, where play leads when it stops, the
// save requests, the chat filter, and a whole round of play with the
// in-game menu opened, continued and quit.
#include "game/game_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/registry_key.h"
#include "frontend/control_layout.h"
#include "frontend/options_menu.h"
#include "frontend/melee_setup.h"
#include "frontend/message_bar.h"
#include "frontend/tavmenus.h"
#include "frontend/tourney_pages.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "game/game_render.h"
#include "game/game_step.h"
#include "game/ingame_keys.h"
#include "game/net_messages.h"
#include "game/save_file.h"
#include "host/clock.h"
#include "host/video.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/frame_buffer.h"
#include "render/palette.h"
#include "render/shadow.h"
#include "tests/game/play_fixture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/memory_devices.h"
#include "ui/menu_panel.h"
#include "ui/text_box.h"
#include "ui/window.h"

namespace {

using namespace play_support;

// Scan codes for tap, which presses keys on the keyboard play reads; typed_char takes characters
// instead, where Escape is 27.
constexpr uint8_t escape = 0x01, f3 = 0x3D, f5 = 0x3F;

TEST_F(game_page_test, the_first_eleven_renders_draw_nothing_but_count) {
    frame();
    ASSERT_EQ(g_screen.pixel_buffer->width, 640);
    g_render_counter = 0;
    direct_render screen;
    const int32_t all = 640 * 480;
    screen.fill(77);
    // The end is included: i runs from 0 to 10, eleven renders, so the one after the loop brings
    // the counter to 12.
    for (int32_t i = 0; i <= g_warm_up_frames; ++i) {
        game_object->render_frame();
        EXPECT_EQ(g_render_counter, i + 1);
        ASSERT_EQ(screen.count(77), all) << "render " << i << " drew";
    }
    game_object->render_frame();
    EXPECT_EQ(g_render_counter, 12);
    // The level may use colour 77 itself, so the test asks that under half of the pixels keep it,
    // not that none do.
    EXPECT_LT(screen.count(77), all / 2) << "the twelfth render draws the level";
}

TEST_F(game_page_test, a_capture_of_twenty_frames_at_interval_three_writes_twenty_multiples_of_three) {
    frame();
    fs::create_directories(data_ / "Movies");
    g_render_counter = 0;
    g_capture_on = 1;
    g_capture_frames_left = 20;
    g_capture_interval = 3;
    direct_render screen;
    // 100 renders run well past the last captured one, so a capture that failed to stop itself
    // after twenty would leave more files.
    for (int32_t i = 0; i < 100; ++i) game_object->render_frame();
    EXPECT_EQ(g_capture_on, 0);
    EXPECT_EQ(g_capture_frames_left, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data_ / "Movies")) names.push_back(e.path().filename().string());
    // The directory lists its files in no fixed order; the numbers are padded to five digits, so
    // sorting by name sorts by number.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 20u);
    // Nothing is drawn, so nothing is captured, before the twelfth render.
    EXPECT_EQ(names.front(), "FR00012.BMP");
    // Twenty multiples of three starting at 12 end at 12 + 19 * 3 = 69.
    EXPECT_EQ(names.back(), "FR00069.BMP");
    for (const std::string& n : names) EXPECT_EQ(std::stoi(n.substr(2, 5)) % 3, 0) << n;
    EXPECT_GT(fs::file_size(data_ / "Movies" / "FR00012.BMP"), 640u * 480u);
}

// Makes one save in ordinary play first, to show that the request works, then asks again together
// with a stop. The counter is compared with its earlier value, since it is static and other tests
// may have added to it.
TEST_F(game_page_test, a_save_asked_for_in_the_step_that_ends_play_saves_nothing) {
    frame();
    const int32_t saves = game::saves_asked;
    std::strcpy(g_save_file_name.data(), "asked.dbs");
    g_save_requested = 1;
    frame();
    EXPECT_EQ(game::saves_asked, saves + 1) << "a save in play is made";
    EXPECT_EQ(g_save_requested, 0);
    EXPECT_TRUE(fs::exists(*save_file::save_path(melee_setup_object.player_name(0), "asked.dbs")));

    g_save_requested = 1;
    game_object->request_stop({1, 0}, "");
    EXPECT_EQ(frame(), &g_main_menu_page);
    EXPECT_EQ(game_object, nullptr);
    // The file of the first save is still on disk, so only the counter can show that no second one
    // was made.
    EXPECT_EQ(game::saves_asked, saves + 1);
}

struct quit_case {
    const char* name;
    page* next;
    page* leads_to;
};

class quitting : public game_page_test, public ::testing::WithParamInterface<quit_case> {};

TEST_P(quitting, quit_leaves_play_for_the_statistics_of_a_melee_and_the_main_menu_otherwise) {
    const quit_case& c = GetParam();
    page_.next = c.next;
    frame();
    post_page_message(name_string("Quit", 1));
    // The condition never holds, so the wait can end in a page only because play handed over to
    // it.
    EXPECT_EQ(frames_until([] { return false; }, 5), c.leads_to);
    EXPECT_EQ(game_object, nullptr);
}

// Quitting a melee goes on to its next page, but a quest goes to the main menu although its next
// is the quest page. The name of a case ends the test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(cases, quitting,
                         ::testing::Values(quit_case{"melee", &g_battle_stats_page, &g_battle_stats_page},
                                           quit_case{"quest", &g_quest_page, &g_main_menu_page}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(game_page_test, the_chat_line_takes_letters_digits_spaces_and_two_accented_bytes) {
    // Covers a byte read as signed and as unsigned: -4 and -10 are allowed, while 252 and 246, the
    // same bytes unsigned, are refused.
    for (int32_t c = -128; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        const bool want = letter || c == -4 || c == -10;
        EXPECT_EQ(game_page::chat_char_allowed(c), want) << c;
    }
}

TEST_F(game_page_test, the_windows_over_play_follow_the_screen) {
    frame();
    ASSERT_NE(g_message_bar, nullptr);
    EXPECT_EQ(g_message_bar->y1 - g_message_bar->y0, 48) << "24 pixels a unit, two units at 640";
    // The chat line and the rate box exist from the first frame and are only hidden, whereas the
    // score box is not made here at all.
    ASSERT_NE(g_chat_line, nullptr);
    EXPECT_NE(g_chat_line->flags & window::hidden, 0u);
    ASSERT_NE(g_rate_box, nullptr);
    EXPECT_NE(g_rate_box->flags & window::hidden, 0u);
    EXPECT_EQ(g_score_box, nullptr) << "the quest's row respawns nobody";
    EXPECT_EQ(g_keys_to_page_off, 1) << "play reads the keyboard itself";
}

TEST_F(game_page_test, the_courtyard_fight_plays_with_the_menu_opened_continued_and_quit) {
    game_config_object.hero_shadow = 2;
    game_config_object.others_shadow = 0;
    game_config_object.overlays_key = 0;
    game_config_object.compass_key = 0;
    frame();
    tap(f3);
    tap(f5);
    EXPECT_EQ(game_config_object.overlays_key, 1);
    EXPECT_EQ(game_config_object.compass_key, 1);
    frames_until([] { return g_frame_counter >= 40; });
    EXPECT_GT(g_render_counter, g_warm_up_frames);
    screenshot("game_page_software.bmp");
    tap(escape);
    frames_until([] { return g_options_menu != nullptr && g_options_menu->is_open(); });
    ASSERT_NE(g_options_menu, nullptr);
    EXPECT_EQ(g_paused, 1);
    EXPECT_EQ(g_game_keyboard, 0);
    // Taken once the game is paused and compared after the banner's animation and one more frame,
    // so it shows that frames go on while the world does not step.
    const uint32_t still = state_checksum(*game_object);
    frames_until([] { return g_options_banner != nullptr && g_options_banner->anim_done; });
    frame();
    screenshot("game_page_menu_software.bmp");
    EXPECT_EQ(state_checksum(*game_object), still) << "the world waits under the menu";
    const int32_t steps = g_frame_counter;

    post_page_message(name_string("Continue", 0));
    frames_until([] { return g_options_menu == nullptr; });
    EXPECT_EQ(g_options_banner, nullptr);
    EXPECT_EQ(g_paused, 0);
    EXPECT_EQ(g_game_keyboard, 1);
    frames_until([steps] { return g_frame_counter > steps + 5; });

    // Escape typed while the menu is open continues too.
    tap(escape);
    // Waits until the menu is open, not merely made, because the next Escape is meant to close it.
    frames_until([] { return g_options_menu != nullptr && g_options_menu->is_open(); });
    tap(escape);
    frames_until([] { return g_options_menu == nullptr; });
    EXPECT_EQ(g_paused, 0);

    tap(escape);
    frames_until([] { return g_options_menu != nullptr && g_options_menu->is_open(); });
    post_page_message(name_string("Quit", 0));
    EXPECT_EQ(frames_until([] { return false; }), &g_main_menu_page);
    EXPECT_EQ(game_object, nullptr);
}

// The settings in play: the video mode switches the display and the menu
// is built anew for it; the control layout only shows the keys, scrolls by
// the arrows and closes at Escape; Escape closes an open list of values.
TEST_F(game_page_test, the_options_in_play_switch_the_video_mode_and_show_the_keys) {
    // Set before the first frame, so play starts at 640 and the menu's Video Mode has 320 to
    // switch to.
    user_registry().set_string("Video Mode", "High Resolution");
    frame();
    ASSERT_EQ(g_screen.pixel_buffer->width, 640);
    tap(escape);
    frames_until([] { return g_options_menu != nullptr && g_options_menu->is_open(); });
    post_page_message(name_string("Video Mode", 0));
    // The old menu is still open when the message is posted, so the wait looks for the place of
    // the new one, x0 of 41.
    frames_until([] { return g_options_menu != nullptr && g_options_menu->x0 == 41 && g_options_menu->is_open(); });
    EXPECT_EQ(g_screen.pixel_buffer->width, 320);
    EXPECT_EQ(game_config_object.video_mode, 0);
    EXPECT_EQ(g_options_menu->y1 <= 200, true) << "the whole menu on the screen";

    post_page_message(name_string("Control", 0));
    frames_until([] { return g_options_menu->open_list == 2; });
    EXPECT_EQ(page_.typed_char(27), 1);
    EXPECT_EQ(g_options_menu->open_list, -1) << "Escape closes the list, not the menu";

    post_page_message(name_string("Control Layout", 0));
    frames_until([] { return g_control_layout != nullptr; });
    EXPECT_EQ(g_control_layout->keys_picture.image.width(), 320) << "keys_cfg.bmp of the terrain";
    EXPECT_NE(g_control_layout->entries[0].text, "    Restore Defaults");
    for (uint32_t i = 0; i < g_control_layout->entry_count; ++i)
        EXPECT_EQ(g_control_layout->entries[i].enabled, 0) << g_control_layout->entries[i].text;
    // 336 moves the list down a row and '8' moves it back; the frame after each lets the change
    // arrive before first_row is read.
    EXPECT_EQ(page_.typed_char(336), 1);
    frame();
    EXPECT_EQ(g_control_layout->first_row, 1);
    EXPECT_EQ(page_.typed_char('8'), 1);
    frame();
    EXPECT_EQ(g_control_layout->first_row, 0);
    EXPECT_EQ(page_.typed_char('x'), 0);
    EXPECT_EQ(page_.typed_char(27), 1);
    // Waits for the banner to show again as well as for the layout to go, so the last check sees
    // the menu as the player returns to it.
    frames_until([] { return g_control_layout == nullptr && (g_options_banner->flags & window::hidden) == 0; });
    EXPECT_TRUE(g_options_menu->is_open());
}

}  // namespace
