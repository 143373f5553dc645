/*
 * Runs full-screen pictures that lead from one to the next: the start-up logos and the splash
 * chains shown on leaving or from the menu. Opening a slide clears its clock, the first update
 * starts it, and later updates tint the palette and move on once the time is up. A key or a click
 * moves on earlier through the same links. The slides are globals pointing at one another, so a
 * chain is changed through the constructor arguments at the end.
 */
#include "frontend/slide_pages.h"

#include "frontend/tavmenus.h"

#include <algorithm>

#include "ui/arrow_cursor.h"
#include "base/config/game_config.h"
#include "host/clock.h"
#include "platform/music.h"
#include "platform/screen.h"
#include "render/palette_manager.h"
#include "ui/text_box.h"

namespace {

constexpr int32_t k_escape = 27;
page* const k_main_menu = &g_main_menu_page;

}  // namespace

slide_page::slide_page(const char* background, page* next_page) : page(background) {
    next = next_page;
    flags |= keep_tables;
}

int32_t slide_page::mouse_pressed(int32_t, int32_t) {
    go_to(next);
    return 1;
}

int32_t slide_page::typed_char(int32_t) {
    go_to(next);
    return 0;
}

fading_slide::fading_slide(const char* background, int32_t show_seconds, page* next_page, page* escape,
                           int32_t fade, int32_t track)
    : slide_page(background, next_page) {
    seconds = show_seconds;
    escape_page = escape;
    fade_mode = fade;
    music_track = track;
}

void fading_slide::open() {
    g_arrow_cursor.set_visible(0);
    page::open();
    g_screen.set_mode(640, 480, 1, game_config_object.windowed != 0 ? screen::windowed : 0);
    // A slide can be opened again, so the clock and the flag start over here. Otherwise a second
    // showing would measure its time from the first one and end at once.
    start_time = 0;
    full_brightness_shown_ = false;
    if (text[0] != '\0') {
        // The page deletes the box when it is left.
        message_box::create(text.data(), this, text_x, text_y, window::temporary, colour_yellow, nullptr)
            ->bring_to_front();
    }
    if (music_track != 0) {
        play_music_track(music_track, 0);
    }
}

void fading_slide::close() {
    page::close();
    g_arrow_cursor.set_visible(1);
}

int32_t fading_slide::typed_char(int32_t key) {
    // On the logos Escape skips the rest of the chain to the menu, while another key goes one
    // slide on.
    go_to(key == k_escape ? escape_page : next);
    return 1;
}

int32_t fade_level(int32_t mode, int32_t show_seconds, int32_t t) {
    // Both half-second ramps run on past 100 and the smaller one wins. In mode 1 with 2 seconds, t
    // = 250 gives in 50 and out 350, so 50; t = 1000 gives 200; t = 1750 gives out 50. A side
    // without a ramp is a flat 100, which caps modes 2 and 3 there.
    const int32_t in = (mode == 1 || mode == 2) ? t * 100 / 500 : 100;
    const int32_t out = (mode == 1 || mode == 3) ? (show_seconds * 1000 - t) * 100 / 500 : 100;
    return std::min(in, out);
}

void fading_slide::update() {
    // Timing starts at the first frame and not in open(), so the time spent opening the page is
    // not taken from the slide.
    if (start_time == 0) start_time = host::time_ms();
    const auto t = static_cast<int32_t>(host::time_ms() - start_time);
    if (fade_mode != 0) {
        g_palette_pending = 0;
        const int32_t level = fade_level(fade_mode, seconds, t);
        // Past the fade-in the level passes 100 and nothing more is shown; a
        // frame that lands there before one at 100 exactly would leave the
        // picture dimmed, so the first such frame shows it at 100.
        if (level <= 100 || !full_brightness_shown_) {
            // A late frame can turn the fade-out negative: t = 2100 on a 2 second slide gives -20,
            // which is shown as 0.
            const int32_t shown = std::clamp(level, 0, 100);
            palette_manager_object.shown.tint(shown, 0, 256, 0, 0, 0);
            full_brightness_shown_ = shown == 100;
        }
    }
    if (t / 1000 >= seconds) {
        go_to(next);
    } else if (fade_mode == 0 || (full_brightness_shown_ && fade_level(fade_mode, seconds, t) > 100)) {
        // Held still: the next change is the fade-out's start, or the end.
        const int32_t fade_out = fade_mode == 1 || fade_mode == 3 ? 500 : 0;
        g_page_next_change = start_time + static_cast<uint32_t>(seconds * 1000 - fade_out);
    }
}

// Only the addresses of later slides are taken in these chains, so it does not matter that those
// are constructed afterwards.
fading_slide publisher_logo_slide("mainmenu\\qvlogo.bmp", 2, &developer_logo_slide, k_main_menu, 1, 9);
fading_slide developer_logo_slide("mainmenu\\quillogo.bmp", 2, &scheme_logo_slide, k_main_menu, 1, 0);
fading_slide scheme_logo_slide("mainmenu\\qelmlogo.bmp", 2, &big_logo_slide, k_main_menu, 1, 0);
fading_slide big_logo_slide("mainmenu\\biglogo.bmp", 4, k_main_menu, k_main_menu, 1, 0);

namespace {
extern fading_slide exit_splash_1, exit_splash_2, exit_splash_3, exit_splash_4, exit_upsell;
extern fading_slide menu_splash_1, menu_splash_2, menu_splash_3, menu_splash_4;
}  // namespace

// Escape on the exit chain goes on as any key does.
fading_slide exit_splash_chain("mainmenu\\splash00.bmp", 20, &exit_splash_1, &exit_splash_1, 0, 0);
fading_slide menu_splash_chain("mainmenu\\splash00.bmp", 20, &menu_splash_1, k_main_menu, 0, 0);

namespace {
fading_slide exit_splash_1("mainmenu\\splash01.bmp", 20, &exit_splash_2, &exit_splash_2, 0, 0);
fading_slide exit_splash_2("mainmenu\\splash02.bmp", 20, &exit_splash_3, &exit_splash_3, 0, 0);
fading_slide exit_splash_3("mainmenu\\splash03.bmp", 20, &exit_splash_4, &exit_splash_4, 0, 0);
fading_slide exit_splash_4("mainmenu\\splash04.bmp", 20, &exit_upsell, &exit_upsell, 0, 0);
// A null next ends the chain; it is the value the main menu passes to go_to() for Quit outside the
// demos.
fading_slide exit_upsell("mainmenu\\upsell.bmp", 20, nullptr, nullptr, 0, 0);
fading_slide menu_splash_1("mainmenu\\splash01.bmp", 20, &menu_splash_2, k_main_menu, 0, 0);
fading_slide menu_splash_2("mainmenu\\splash02.bmp", 20, &menu_splash_3, k_main_menu, 0, 0);
fading_slide menu_splash_3("mainmenu\\splash03.bmp", 20, &menu_splash_4, k_main_menu, 0, 0);
fading_slide menu_splash_4("mainmenu\\splash04.bmp", 20, k_main_menu, k_main_menu, 0, 0);
}  // namespace
