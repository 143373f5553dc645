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
#include "host/clock.h"
#include "host/video.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/frame_buffer.h"
#include "render/palette.h"
#include "render/shadow.h"
#include "tests/support/data_fixture.h"
#include "tests/support/memory_devices.h"
#include "ui/menu_panel.h"
#include "ui/text_box.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t escape = 0x01, f3 = 0x3D, f5 = 0x3F;

// The first quest scene of the sample set (the hero and an orc in the
// courtyard) loaded into a new game, the game page current, the screen in
// memory, the clock virtual and play unpaced.
class game_page_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        const std::string built = std::string(TALVANE_BINARY_DIR) + "/data/";
        g_source_data_root.fill('\0');
        std::strncpy(g_source_data_root.data(), built.c_str(), g_source_data_root.size() - 1);
        set_source_data_root();
        host::use_virtual_clock(10000);
        host::use_memory_video();
        // The start-up's colour matching, which the palette's gamma needs.
        init_color_matching();
        devices_.emplace();
        melee_list.clear();
        melee_entry quest;
        quest.time_limit = 999999;
        quest.kill_target = 9999;
        melee_list.add(quest);
        melee_setup_object.melee_index = 0;
        saved_config_ = game_config_object;
        game_config_object.real_time = 0;
        game_config_object.set_video_mode(1);
        game_object = new game;
        game_object->load_level("scenes\\level1.scn", 0, nullptr);
        page_.next = &g_main_menu_page;
        current_page = &page_;
    }
    void TearDown() override {
        if ((page_.flags & page::opened) != 0) {
            delete_page_windows(&page_);
            page_.close();
            page_.flags &= ~page::opened;
        }
        current_page = nullptr;
        focus_window = nullptr;
        active_text_entry = nullptr;
        delete game_object;
        game_object = nullptr;
        g_page_messages = page_message_ring{};
        g_save_requested = 0;
        g_capture_on = 0;
        g_capture_frames_left = 0;
        g_capture_interval = 1;
        g_render_counter = 0;
        g_frame_counter = 0;
        g_frames_sent = 0;
        g_paused = 0;
        g_game_keyboard = 0;
        g_keys_to_page_off = 0;
        reset_network_game_state();
        melee_list.clear();
        game_config_object = saved_config_;
        set_shared_menu_font(nullptr);
        devices_.reset();
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    // One frame of the current page; the page it went to, or null.
    page* frame() {
        host::advance_virtual_clock(20);
        page* next = nullptr;
        if (current_page->run_frame(next) == 0) return nullptr;
        return next;
    }
    // Frames until the page leaves or the test holds; the page left to.
    template <typename Until>
    page* frames_until(Until until, int32_t limit = 400) {
        for (int32_t i = 0; i < limit; ++i) {
            if (page* left = frame()) return left;
            if (until()) return nullptr;
        }
        ADD_FAILURE() << "not within " << limit << " frames";
        return nullptr;
    }
    void tap(uint8_t scan) {
        devices_->input().push_key(scan, true);
        frame();
        devices_->input().push_key(scan, false);
        frame();
    }
    // The frame as the screen holds it, written where the test runs.
    static void screenshot(const char* name) {
        uint8_t* top = g_screen.pixel_buffer->lock();
        frame_buffer_object.pixels = top;
        EXPECT_TRUE(frame_buffer_object.save_frame(name)) << name;
        g_screen.pixel_buffer->unlock();
        frame_buffer_object.pixels = nullptr;
    }

    game_page& page_ = g_game_pages[0];
    std::optional<test_support::memory_devices> devices_;
    game_config saved_config_;
};

// The render straight into the screen's pixels, as the page's draw sees them.
class direct_render {
public:
    direct_render() {
        pixels_ = g_screen.pixel_buffer->lock();
        view_ = std::make_unique<bitmap_imp>(pixels_, g_screen.pixel_buffer->width, g_screen.pixel_buffer->height,
                                             g_screen.pixel_buffer->pitch);
        g_draw_target = view_.get();
    }
    ~direct_render() {
        g_draw_target = nullptr;
        g_screen.pixel_buffer->unlock();
    }
    int32_t count(uint8_t colour) const {
        const auto* b = g_screen.pixel_buffer.get();
        int32_t n = 0;
        for (int32_t y = 0; y < b->height; ++y)
            n += static_cast<int32_t>(std::count(pixels_ + static_cast<ptrdiff_t>(b->pitch) * y,
                                                 pixels_ + static_cast<ptrdiff_t>(b->pitch) * y + b->width, colour));
        return n;
    }
    void fill(uint8_t colour) {
        const auto* b = g_screen.pixel_buffer.get();
        for (int32_t y = 0; y < b->height; ++y)
            std::memset(pixels_ + static_cast<ptrdiff_t>(b->pitch) * y, colour, static_cast<size_t>(b->width));
    }

private:
    uint8_t* pixels_ = nullptr;
    std::unique_ptr<bitmap_imp> view_;
};

TEST_F(game_page_test, the_first_eleven_renders_draw_nothing_but_count) {
    frame();
    ASSERT_EQ(g_screen.pixel_buffer->width, 640);
    g_render_counter = 0;
    direct_render screen;
    const int32_t all = 640 * 480;
    screen.fill(77);
    for (int32_t i = 0; i <= g_warm_up_frames; ++i) {
        game_object->render_frame();
        EXPECT_EQ(g_render_counter, i + 1);
        ASSERT_EQ(screen.count(77), all) << "render " << i << " drew";
    }
    game_object->render_frame();
    EXPECT_EQ(g_render_counter, 12);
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
    for (int32_t i = 0; i < 100; ++i) game_object->render_frame();
    EXPECT_EQ(g_capture_on, 0);
    EXPECT_EQ(g_capture_frames_left, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data_ / "Movies")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 20u);
    // Nothing is drawn, so nothing is captured, before the twelfth render.
    EXPECT_EQ(names.front(), "FR00012.BMP");
    EXPECT_EQ(names.back(), "FR00069.BMP");
    for (const std::string& n : names) EXPECT_EQ(std::stoi(n.substr(2, 5)) % 3, 0) << n;
    EXPECT_GT(fs::file_size(data_ / "Movies" / "FR00012.BMP"), 640u * 480u);
}

TEST_F(game_page_test, a_save_asked_for_in_the_step_that_ends_play_saves_nothing) {
    frame();
    const int32_t saves = game::saves_asked;
    g_save_requested = 1;
    frame();
    EXPECT_EQ(game::saves_asked, saves + 1) << "a save in play is made";
    EXPECT_EQ(g_save_requested, 0);

    g_save_requested = 1;
    game_object->request_stop({1, 0}, "");
    EXPECT_EQ(frame(), &g_main_menu_page);
    EXPECT_EQ(game_object, nullptr);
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
    EXPECT_EQ(frames_until([] { return false; }, 5), c.leads_to);
    EXPECT_EQ(game_object, nullptr);
}

INSTANTIATE_TEST_SUITE_P(cases, quitting,
                         ::testing::Values(quit_case{"melee", &g_battle_stats_page, &g_battle_stats_page},
                                           quit_case{"quest", &g_quest_page, &g_main_menu_page}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(game_page_test, the_chat_line_takes_letters_digits_spaces_and_two_accented_bytes) {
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

}  // namespace
