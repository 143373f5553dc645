// The courtyard fight on the game page in a real window of SDL's own X11
// driver, on a private X server (Xvfb): the frame reaches the screen with
// its shadows, meters and compass, Escape opens the in-game menu, Continue
// resumes and Quit ends play. The keys come from the memory devices, so the
// run is paced by its own frames. Without Xvfb the test skips and says why.
#include "game/game_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "frontend/options_menu.h"
#include "host/video.h"
#include "host/window.h"
#include "tests/game/play_fixture.h"
#include "tests/support/environment_value.h"
#include "tests/support/x_display.h"
#include "ui/menu_panel.h"

// The X libraries keep some memory to the end: none of it is the program's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace play_support;

constexpr uint8_t escape = 0x01;

using test_support::environment_value;

// The server outlives the window and the page's screen: both go before it.
class game_page_x11 : public game_page_test {
protected:
    void TearDown() override {
        game_page_test::TearDown();
        if (window_) host::destroy_window();
        display_.reset();
        driver_.reset();
    }
    test_support::x_display x_;
    std::optional<environment_value> driver_;
    std::optional<environment_value> display_;
    bool window_ = false;
};

TEST_F(game_page_x11, the_fight_plays_in_a_real_x11_window_and_escape_opens_the_menu) {
    if (!x_.usable()) GTEST_SKIP() << "no private X server (Xvfb) to run under: " << x_.problem();
    driver_.emplace("SDL_VIDEODRIVER", "x11");
    display_.emplace("DISPLAY", x_.name());
    host::use_real_video();
    window_ = host::create_window("Talvane", true);
    ASSERT_TRUE(window_) << "no window on the X server";
    game_config_object.hero_shadow = 2;
    game_config_object.others_shadow = 0;
    game_config_object.overlays_key = 1;
    game_config_object.compass_key = 1;
    frames_until([] { return g_frame_counter >= 40; });
    EXPECT_GT(g_render_counter, g_warm_up_frames);

    int w = 0, h = 0;
    const rgb_frame screen = x_.screenshot(w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    write_bmp24("game_page_x11.bmp", screen);
    int32_t distinct = 0;
    std::vector<bool> seen(1 << 12);
    for (const uint32_t c : screen) {
        const uint32_t key = ((c >> 12) & 0xF00u) | ((c >> 8) & 0xF0u) | ((c >> 4) & 0xFu);
        if (!seen[key]) ++distinct;
        seen[key] = true;
    }
    EXPECT_GT(distinct, 40) << "the screen shows the textured courtyard (game_page_x11.bmp)";

    tap(escape);
    frames_until([] { return g_options_menu != nullptr && g_options_menu->is_open(); });
    ASSERT_NE(g_options_menu, nullptr);
    EXPECT_EQ(g_paused, 1);
    post_page_message(name_string("Continue", 0));
    frames_until([] { return g_options_menu == nullptr; });
    EXPECT_EQ(g_paused, 0);
    const int32_t steps = g_frame_counter;
    frames_until([steps] { return g_frame_counter > steps + 5; });

    tap(escape);
    frames_until([] { return g_options_menu != nullptr && g_options_menu->is_open(); });
    post_page_message(name_string("Quit", 0));
    EXPECT_EQ(frames_until([] { return false; }), &g_main_menu_page);
    EXPECT_EQ(game_object, nullptr);
}

}  // namespace
