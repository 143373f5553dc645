/*
 * Checks the logo slides shown at the start: their fades, how long they stay, which page follows,
 * and how keys and clicks cut them short. Clock and display are virtual, so times and colors can
 * be compared exactly. The helper frame() makes a page current and runs one frame of it, and the
 * test moves the clock in between. A slide measures from start_time, which is known only after its
 * first frame, so tests run one frame before they count time. The logo slides are static objects,
 * and the fixture clears their opened flag after each test.
 */
#include "frontend/slide_pages.h"

#include <gtest/gtest.h>

#include "base/data_file.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ui/arrow_cursor.h"
#include "ui/window.h"
#include "frontend/tavmenus.h"
#include "base/config/game_config.h"
#include "host/clock.h"
#include "host/input.h"
#include "host/video.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/palette.h"
#include "render/palette_manager.h"
#include "tests/support/data_fixture.h"
#include "tests/support/menu_data.h"
#include "tests/support/memory_devices.h"
#include "tools/writers/bmp_writer.h"

namespace {

TEST(fade_level, fades_last_500_ms_at_each_end) {
    // The level is a percentage of full brightness at t ms. Mode 1 fades at both ends, mode 2
    // shows no fade at the end and mode 3 none at the start. For 4 seconds at t 3750, 250 of the
    // last 500 ms remain, which gives 50.
    struct fade_case { int32_t mode, seconds, t, level; };
    for (const fade_case& c : {fade_case{1, 4, 0, 0}, fade_case{1, 4, 250, 50}, fade_case{1, 4, 500, 100},
                               fade_case{1, 4, 3500, 100}, fade_case{1, 4, 3750, 50}, fade_case{1, 4, 4000, 0},
                               fade_case{2, 4, 3900, 100}, fade_case{3, 4, 0, 100}, fade_case{3, 4, 3750, 50}}) {
        EXPECT_EQ(fade_level(c.mode, c.seconds, c.t), c.level) << c.mode << " " << c.t;
    }
}

// What is expected of one logo. The seconds include both fades.
struct logo_case {
    fading_slide* slide;
    const char* file;  // under the data root
    int32_t seconds;
    page* next;
};

// In the order they are shown, each row's next being the slide of the row below. The position also
// matters to the fixture, which derives each logo's pixel value from it.
const std::array<logo_case, 4> k_logos = {{
    {&publisher_logo_slide, "mainmenu/qvlogo.bmp", 2, &developer_logo_slide},
    {&developer_logo_slide, "mainmenu/quillogo.bmp", 2, &scheme_logo_slide},
    {&scheme_logo_slide, "mainmenu/qelmlogo.bmp", 2, &big_logo_slide},
    {&big_logo_slide, "mainmenu/biglogo.bmp", 4, &g_main_menu_page},
}};

// The logo slides over a data folder holding small logos: logo i has pixels
// 1 + i and entry 1 + i of its palette at (63, 40, 20).
class slide_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;  // plain files, no packs
        test_support::write_menu_files(data_);  // the first page open loads the font and arrow
        init_color_matching();
        palette_manager_object.base.clear();
        host::use_virtual_clock(10000);
        host::use_memory_video();
        for (size_t i = 0; i < k_logos.size(); ++i) {
            writers::bmp_picture p;
            p.width = 64;
            p.height = 48;
            p.pixels.assign(64 * 48, static_cast<uint8_t>(1 + i));
            // The palette has three bytes to an entry, so logo 3 uses entry 4 and writes bytes 12
            // to 14. A separate entry for each logo tells which picture is on display.
            p.palette[3 * (1 + i)] = 63;
            p.palette[3 * (1 + i) + 1] = 40;
            p.palette[3 * (1 + i) + 2] = 20;
            const std::vector<uint8_t> bytes = writers::bmp_bytes(p);
            write_data(k_logos[i].file, std::string(bytes.begin(), bytes.end()));
        }
        g_last_page_name.fill('\0');
        // Removes the background an earlier test may have left. The null keeps the pointer from
        // being used or deleted again.
        delete page_background;
        page_background = nullptr;
    }
    void TearDown() override {
        // The slides are static: a test that stops inside one leaves it opened.
        for (const logo_case& c : k_logos) c.slide->flags &= ~page::opened;
        devices_.reset();
        current_page = nullptr;
        game_config_object.windowed = 0;
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    // Each call builds new devices and destroys the earlier ones, so call it once in a test and
    // keep the reference.
    host::memory_input& devices() { return devices_.emplace().input(); }

    static int32_t frame(page& p, page*& next) {
        current_page = &p;
        // A result other than 0 means that the page was left, with its successor in next.
        return p.run_frame(next);
    }

    // Runs frames 10 ms apart until the page leaves; the ms from its first
    // update, or -1 past the limit.
    static int32_t run_until_left(fading_slide& p, page*& next, int32_t limit_ms) {
        if (frame(p, next) != 0) return 0;
        // Read only now, because the first frame sets it.
        const uint32_t start = p.start_time;
        do {
            host::advance_virtual_clock(10);
            // The clock moves before each frame, so the time returned is that of the frame that
            // left. The limit ends the loop for a slide that never leaves.
            if (static_cast<int32_t>(host::time_ms() - start) > limit_ms) return -1;
        } while (frame(p, next) == 0);
        return static_cast<int32_t>(host::time_ms() - start);
    }

    // Entry i of what the display shows, 8-bit red.
    static int32_t shown_red(size_t i) { return host::last_shown_frame().palette[3 * i]; }

private:
    std::optional<test_support::memory_devices> devices_;
};

TEST_F(slide_test, the_first_page_is_the_publisher_logo) { EXPECT_EQ(g_first_page, &publisher_logo_slide); }

TEST_F(slide_test, each_logo_shows_for_its_seconds_then_goes_to_the_next) {
    for (const logo_case& c : k_logos) {
        SCOPED_TRACE(c.file);
        // Starts as a page that follows none of the logos, so a frame that fails to set it is
        // noticed.
        page* next = &publisher_logo_slide;
        const int32_t took = run_until_left(*c.slide, next, 10000);
        // An exact match is possible because the 10 ms steps land on 2000 and 4000.
        EXPECT_EQ(took, c.seconds * 1000);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(g_screen.pixel_buffer->width, 640);
        EXPECT_EQ(g_screen.pixel_buffer->height, 480);
    }
}

TEST_F(slide_test, the_picture_fades_in_and_out_over_500_ms_windowed_and_full_screen) {
    for (int32_t windowed : {0, 1}) {
        SCOPED_TRACE(windowed);
        game_config_object.windowed = windowed;
        g_last_page_name.fill('\0');
        page* next = nullptr;
        ASSERT_EQ(frame(big_logo_slide, next), 0);
        // The big logo is number 3, so its pixels are 4. It is 64 wide and sits in the top left
        // corner, so pixel 64 of the first row is already background.
        EXPECT_EQ(host::last_shown_frame().pixels[0], 4);
        EXPECT_EQ(host::last_shown_frame().pixels[64], 0);
        EXPECT_EQ(shown_red(4), 0);  // black at the start
        // The red of entry 4 (63, after the brightness adjustment r) at p
        // percent is trunc(r p / 100), shown times 4.
        const int32_t r = palette_manager_object.shown.red(4);
        // The brightness adjustment may take at most one from the 63 in the file. A value near
        // zero would make the steps below impossible to tell apart.
        EXPECT_GE(r, 62);
        struct step { int32_t at_ms, percent; };
        // At 3990 ms, 10 of the last 500 ms remain, which is 2 percent. With r at 63 that is 126 /
        // 100, cut to 1 and shown as 4; at 50 percent it is 31, shown as 124.
        for (const step& s : {step{250, 50}, step{500, 100}, step{2000, 100}, step{3750, 50}, step{3990, 2}}) {
            // Moves to a fixed distance from the slide's start, whatever the clock reads now. The
            // times must rise, since the difference is handed over as unsigned.
            host::advance_virtual_clock(static_cast<uint32_t>(big_logo_slide.start_time + s.at_ms - host::time_ms()));
            ASSERT_EQ(frame(big_logo_slide, next), 0) << s.at_ms;
            EXPECT_EQ(shown_red(4), r * s.percent / 100 * 4) << s.at_ms;
        }
        // From 3990 to 4000 ms: the slide leaves on the very millisecond its 4 seconds are over.
        host::advance_virtual_clock(10);
        EXPECT_EQ(frame(big_logo_slide, next), 1);
        EXPECT_EQ(next, &g_main_menu_page);
    }
}

// Frames do not land on the 500 ms mark: one just before and one just after
// it must still end the fade-in at full brightness, and keep it there.
TEST_F(slide_test, a_fade_in_ends_at_full_brightness_whenever_the_frames_land) {
    page* next = nullptr;
    ASSERT_EQ(frame(big_logo_slide, next), 0);
    const int32_t r = palette_manager_object.shown.red(4);
    for (const int32_t at_ms : {499, 506, 2000}) {
        host::advance_virtual_clock(static_cast<uint32_t>(big_logo_slide.start_time + at_ms - host::time_ms()));
        ASSERT_EQ(frame(big_logo_slide, next), 0) << at_ms;
        // 499 of 500 ms is 99.8 percent, cut to 99. With r at 63 that shows 248, against 252 at
        // full brightness.
        EXPECT_EQ(shown_red(4), r * (at_ms == 499 ? 99 : 100) / 100 * 4) << at_ms;
    }
}

TEST_F(slide_test, a_key_or_a_click_goes_to_the_next_logo_and_escape_to_the_main_menu) {
    host::memory_input& in = devices();
    struct input_case {
        const char* label;
        uint8_t scan;  // 0: a left click
        page* expected;
    };
    for (const input_case& c : {input_case{"space", 57, &developer_logo_slide},
                                input_case{"click", 0, &developer_logo_slide},
                                input_case{"escape", 1, &g_main_menu_page}}) {
        SCOPED_TRACE(c.label);
        page* next = &big_logo_slide;
        // Opens the slide before any input is queued, so that the key or click reaches a page
        // already running.
        ASSERT_EQ(frame(publisher_logo_slide, next), 0);
        if (c.scan != 0) {
            // Press and release are both queued, so that no key is still down in the next case.
            in.push_key(c.scan, true);
            in.push_key(c.scan, false);
        } else {
            // 0x80 reports the button as down. The 0 sent at the end of the round releases it
            // before the Escape case.
            in.push_mouse(host::mouse_offset_button0, 0x80);
        }
        int32_t frames = 0;
        while (frame(publisher_logo_slide, next) == 0 && frames < 5) ++frames;
        // The count covers frames that did not leave; 5 means that the loop gave up.
        EXPECT_LT(frames, 5);
        EXPECT_EQ(next, c.expected);
        EXPECT_EQ(g_arrow_cursor.visible, 1);  // shown again on leaving
        if (c.scan == 0) in.push_mouse(host::mouse_offset_button0, 0);
    }
}

TEST_F(slide_test, keys_and_clicks) {
    // Two different destinations show which one was taken: a key or a click picks the first page,
    // Escape the second.
    fading_slide slide("", 20, &developer_logo_slide, &scheme_logo_slide, 0, 0);
    EXPECT_EQ(slide.typed_char(' '), 1);
    EXPECT_EQ(slide.target, &developer_logo_slide);
    slide.typed_char(27);
    EXPECT_EQ(slide.target, &scheme_logo_slide);
    EXPECT_EQ(slide.mouse_pressed(1, 1), 1);
    EXPECT_EQ(slide.target, &developer_logo_slide);
    slide_page plain("", &big_logo_slide);
    EXPECT_EQ(plain.typed_char(27), 0);  // a plain slide reports the key as not used
    EXPECT_EQ(plain.target, &big_logo_slide);
    // It never leaves by itself.
    page* next = nullptr;
    // Drops the destination set by the key above, so that the passing of time is all that could
    // end the slide.
    plain.target = nullptr;
    frame(plain, next);
    host::advance_virtual_clock(60000);
    EXPECT_EQ(frame(plain, next), 0);
}

TEST_F(slide_test, twenty_second_slide_without_fade_leaves_after_twenty) {
    fading_slide slide("", 20, &developer_logo_slide, nullptr, 0, 0);
    page* next = nullptr;
    frame(slide, next);
    // Ten ms short of the 20 seconds the slide must stay, and at exactly 20000 ms it must go.
    host::advance_virtual_clock(19990);
    EXPECT_EQ(frame(slide, next), 0);
    host::advance_virtual_clock(10);
    EXPECT_EQ(frame(slide, next), 1);
}

TEST_F(slide_test, a_slide_text_shows_in_a_message_box_until_the_slide_is_left) {
    fading_slide slide("", 1, &developer_logo_slide, nullptr, 0, 0);
    std::snprintf(slide.text.data(), slide.text.size(), "%s", "Loading");
    slide.text_x = 30;
    slide.text_y = 40;
    // Searches the window list afresh on each call. Pointers from an earlier call must not be used
    // once the slide is left, because its box is then gone from the list.
    const auto boxes = [&slide] {
        std::vector<window*> found;
        for (window* w : window_list)
            if (w->page == &slide && w->title == "Loading") found.push_back(w);
        return found;
    };
    page* next = nullptr;
    frame(slide, next);
    const std::vector<window*> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->x0, 30);
    EXPECT_EQ(shown[0]->y0, 40);
    // The end of the list is the front of the display order.
    EXPECT_EQ(window_list.back(), shown[0]) << "brought to the front";
    host::advance_virtual_clock(1000);
    EXPECT_EQ(frame(slide, next), 1);
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
