/*
 * Drives the global g_screen against the in-memory video device and checks the frames, palettes
 * and capture files that come out. Most tests take the same road: set_mode picks a mode and gives
 * a pixel buffer, the test writes into it between lock and unlock, present shows it, and
 * host::last_shown_frame returns what a viewer would have seen. Palettes go through
 * g_screen.display in 6-bit values and come back widened in the shown frame. The screen and its
 * settings are globals shared by the tests, so the fixture sets the common ones before each test
 * and closes the screen after it.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <array>
#include <iterator>
#include <string>

#include "base/config/game_config.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "host/video.h"
#include "tests/support/data_fixture.h"

namespace {

using host::video_mode;

class screen_test : public ::testing::Test {
protected:
    // Several tests change double_low_res and g_capture_ring_size, so they are set again each
    // time. The ring size must be known before set_mode, because set_mode presents a frame itself
    // and a ring of nonzero size would capture it.
    void SetUp() override {
        host::use_virtual_clock(5000);
        host::use_memory_video();
        double_low_res = 1;
        threaded_flip = 0;
        g_capture_ring_size = 0;
    }
    void TearDown() override {
        g_screen.close();
        host::use_real_clock();
    }
};

// One row of the mode table: the modes on offer, the request with its depth in bytes per pixel,
// and the expected answer. The mode size is compared only where found is true, so the zeros in the
// failing rows are never checked.
struct mode_case {
    std::vector<video_mode> offered;
    int32_t width, height, bytes;
    int32_t double_low;
    bool found;
    int32_t mode_width, mode_height;
};

// Depth must match exactly: 1 byte needs an 8-bit mode and 2 bytes a 16-bit one. A size with no
// mode of its own may fall back on 640x480, as 640x400 does here. With double_low at 0, 320x200
// takes its own mode when offered, yet still accepts 640x400 when that is all there is.
TEST_F(screen_test, find_mode_follows_the_table) {
    const std::vector<mode_case> cases = {
        {{{640, 400, 8}, {640, 480, 8}}, 320, 200, 1, 1, true, 640, 400},
        {{{640, 480, 8}}, 320, 200, 1, 1, true, 640, 480},
        {{{640, 480, 8}}, 640, 400, 1, 1, true, 640, 480},
        {{{320, 200, 8}, {640, 480, 8}}, 320, 200, 1, 0, true, 320, 200},
        {{{640, 400, 8}}, 320, 200, 1, 0, true, 640, 400},  // doubled
        {{{640, 480, 8}}, 320, 240, 1, 0, true, 640, 480},
        {{{640, 480, 16}}, 640, 480, 1, 1, false, 0, 0},
        {{{800, 600, 8}}, 640, 480, 1, 1, false, 0, 0},
        {{{640, 480, 16}}, 640, 480, 2, 1, true, 640, 480},
    };
    for (const mode_case& c : cases) {
        host::set_memory_video_modes(c.offered);
        double_low_res = c.double_low;
        int32_t w = 0, h = 0;
        EXPECT_EQ(g_screen.find_mode(c.width, c.height, c.bytes, w, h), c.found) << c.width << "x" << c.height;
        if (c.found) {
            EXPECT_EQ(w, c.mode_width);
            EXPECT_EQ(h, c.mode_height);
        }
    }
}

// Doubling 320x200 gives 640x400, which leaves 80 of the 480 rows over: 40 black ones above and 40
// below, with the picture on rows 40 to 439. Screen pixel (2, 41) therefore comes from source (1,
// 0), whose value is 1 + 1 = 2.
TEST_F(screen_test, low_resolution_is_doubled_into_the_middle_with_black_bands) {
    host::set_memory_video_modes({{640, 480, 8}});
    g_screen.set_mode(320, 200, 1, 0);
    ASSERT_EQ(g_screen.pixel_buffer->width, 320);
    uint8_t* p = g_screen.pixel_buffer->lock();
    // The values run from 1 to 200 and are never 0, so no picture pixel can be mistaken for the
    // black bands.
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x) p[y * g_screen.pixel_buffer->pitch + x] = static_cast<uint8_t>(1 + (x + y) % 200);
    g_screen.pixel_buffer->unlock();
    g_screen.present();
    const host::shown_frame& f = host::last_shown_frame();
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    auto at = [&](int32_t x, int32_t y) { return f.pixels[static_cast<size_t>(y * 640 + x)]; };
    for (int32_t y : {0, 39, 440, 479}) EXPECT_EQ(at(5, y), 0) << y;
    EXPECT_EQ(at(0, 40), 1);
    EXPECT_EQ(at(1, 40), 1);
    EXPECT_EQ(at(2, 41), 2);
    EXPECT_EQ(at(639, 439), 1 + (319 + 199) % 200);
}

// A repeated request must return early. A real mode change presents a frame, which would raise the
// count, and on the virtual clock the time comparison does not depend on the speed of the machine.
TEST_F(screen_test, same_mode_twice_changes_nothing) {
    g_screen.set_mode(640, 480, 1, 0);
    const uint32_t after_first = host::time_ms();
    const int32_t shown = host::last_shown_frame().count;
    g_screen.set_mode(640, 480, 1, 0);
    EXPECT_EQ(host::time_ms(), after_first);
    EXPECT_EQ(host::last_shown_frame().count, shown);
}

// Callers give and read back colours of 0 to 63, while the shown frame holds them times four: 63
// becomes 252 and 1 becomes 4. Both the full-screen and the windowed display have to keep this
// rule.
TEST_F(screen_test, palette_is_widened_by_four_and_read_back) {
    for (int32_t flags : {0, static_cast<int32_t>(screen::windowed)}) {
        g_screen.set_mode(640, 480, 1, flags);
        std::array<uint8_t, 768> rgb{};
        rgb[3 * 7] = 63;
        rgb[3 * 7 + 1] = 1;
        g_screen.display->set_palette(rgb.data(), 0, 256);
        g_screen.present();
        EXPECT_EQ(host::last_shown_frame().palette[3 * 7], 252);
        EXPECT_EQ(host::last_shown_frame().palette[3 * 7 + 1], 4);
        std::array<uint8_t, 768> back{};
        g_screen.display->get_palette(back.data(), 0, 256);
        EXPECT_EQ(back, rgb);
    }
}

TEST_F(screen_test, palette_is_kept_across_a_mode_change_but_not_in_16_bit) {
    g_screen.set_mode(640, 480, 1, 0);
    std::array<uint8_t, 768> rgb{};
    rgb[30] = 40;
    g_screen.display->set_palette(rgb.data(), 0, 256);
    g_screen.set_mode(640, 400, 1, 0);
    std::array<uint8_t, 768> back{};
    g_screen.display->get_palette(back.data(), 0, 256);
    EXPECT_EQ(back[30], 40);
    // A 16-bit mode has no palette to report, so get_palette must leave the caller's array as it
    // was; the 9 is a marker that would be lost if anything were written.
    g_screen.set_mode(640, 480, 2, 0);
    std::array<uint8_t, 768> untouched{};
    untouched[0] = 9;
    g_screen.display->get_palette(untouched.data(), 0, 256);
    EXPECT_EQ(untouched[0], 9);
}

// The windowed buffer is stored bottom row first, hence the negative pitch. lock returns the
// address of the top row, and adding the pitch moves one row down the picture although the address
// falls. The shown frame runs from the top, so its second row starts at 640.
TEST_F(screen_test, windowed_frame_is_right_side_up) {
    g_screen.set_mode(640, 480, 1, screen::windowed);
    ASSERT_EQ(g_screen.pixel_buffer->pitch, -640);
    uint8_t* top = g_screen.pixel_buffer->lock();
    top[0] = 5;
    top[g_screen.pixel_buffer->pitch] = 6;  // the row below
    g_screen.present();
    EXPECT_EQ(host::last_shown_frame().pixels[0], 5);
    EXPECT_EQ(host::last_shown_frame().pixels[640], 6);
}

// With three slots, the frame from set_mode goes to slot 0, the values 1 and 2 to slots 1 and 2,
// and 3 goes over the old slot 0. The index names the slot to be written next, so it ends at 1.
TEST_F(screen_test, capture_ring_rolls_over) {
    g_capture_ring_size = 3;
    g_screen.set_mode(640, 480, 1, 0);
    // set_mode itself presented once: that was frame slot 0.
    for (uint8_t v = 1; v <= 3; ++v) {
        g_screen.clear();
        uint8_t* p = g_screen.pixel_buffer->lock();
        p[0] = v;
        g_screen.pixel_buffer->unlock();
        g_screen.present();
    }
    EXPECT_EQ(g_capture_ring.index, 1);
    EXPECT_EQ(g_capture_ring.buffers[0][0], 3);
    EXPECT_EQ(g_capture_ring.buffers[1][0], 1);
    const test_support::temp_folder folder;
    const auto& dir = folder.path();
    // write_captures puts its files in the current directory, so the test moves into a temporary
    // folder and goes back at once, before later code can depend on the path.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    g_screen.write_captures();
    std::filesystem::current_path(old);
    // An 8-bit BMP has 14 + 40 bytes of headers and 256 palette entries of 4 bytes, 1078 in all.
    // Rows of 640 bytes are already a multiple of 4 and need no padding.
    for (const char* name : {"CAPTURE0.BMP", "CAPTURE1.BMP", "CAPTURE2.BMP"})
        EXPECT_EQ(std::filesystem::file_size(dir / name), 1078u + 640u * 480u) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "CAPTURE3.BMP"));
}

// At x = -1 the first source column falls away, so row 0 puts 2 and 3 at the start of frame row 2.
// Row 1 is 4, 9, 6: the 4 is cut, the 9 is the key and leaves the frame as it was, and the 6 lands
// in column 1. Source row 2 would fall on frame row 4, which does not exist.
TEST_F(screen_test, clipped_and_keyed_blits) {
    std::array<uint8_t, 16> frame{};
    const std::array<uint8_t, 9> source{1, 2, 3, 4, 9, 6, 7, 8, 9};
    screen::blit_clipped(frame.data(), 4, 4, -1, 2, source.data(), 3, 0, 0, 3, 3, 9);
    // One column cut on the left, one row cut at the bottom; 9 is the key.
    const std::array<uint8_t, 16> expect{0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 0, 6, 0, 0};
    EXPECT_EQ(frame, expect);
    std::array<uint8_t, 16> none{};
    // x = 4 is one past the last column, so the whole picture lies outside. The source has no zero
    // byte, so a single stray write would show.
    screen::blit_clipped(none.data(), 4, 4, 4, 0, source.data(), 3, 0, 0, 3, 3, -1);
    EXPECT_EQ(none, (std::array<uint8_t, 16>{}));
}

TEST_F(screen_test, clear_rect_counts_bytes_and_clear_blackens_the_whole_frame) {
    for (int32_t bytes : {1, 2}) {
        SCOPED_TRACE(bytes);
        g_screen.set_mode(640, 480, bytes, 0);
        ::pixel_buffer& b = *g_screen.pixel_buffer;
        // x counts bytes here, not pixels, to match clear_rect: in the 16-bit mode byte 8 is the
        // start of pixel 4.
        auto at = [&](int32_t x, int32_t y) -> uint8_t& { return b.lock()[b.pitch * y + x]; };
        for (int32_t y = 0; y < b.height; ++y)
            for (int32_t x = 0; x < b.row_bytes(); ++x) at(x, y) = 7;
        g_screen.clear_rect(8, 184, 312, 192);
        EXPECT_EQ(at(8, 184), 0);
        EXPECT_EQ(at(311, 191), 0);
        // One probe just outside each edge. The right and bottom limits are exclusive, so byte 312
        // and row 192 must keep their 7.
        for (auto [x, y] : {std::pair{7, 184}, std::pair{312, 191}, std::pair{8, 183}, std::pair{8, 192}})
            EXPECT_EQ(at(x, y), 7) << x << "," << y;
        // Every byte of the frame, also the right half of a 16-bit row.
        g_screen.clear();
        EXPECT_EQ(at(b.row_bytes() - 1, b.height - 1), 0);
        b.unlock();
    }
}

// Source and result share the same memory, with the small picture in the top left corner at the
// full pitch. Plain doubling from the top left would overwrite source pixels before reading them:
// the pixel at (1, 0) is itself a target for the one at (0, 0).
TEST_F(screen_test, a_320x200_picture_is_doubled_in_place) {
    g_screen.set_mode(640, 400, 1, 0);
    ::pixel_buffer& b = *g_screen.pixel_buffer;
    uint8_t* p = b.lock();
    auto source = [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 7 + y * 13); };
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x) p[b.pitch * y + x] = source(x, y);
    g_screen.double_320x200(p);
    // Mismatches are counted and checked once, since a check for each of the 256000 pixels would
    // flood the log on failure.
    int32_t wrong = 0;
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 640; ++x) wrong += p[b.pitch * y + x] != source(x / 2, y / 2);
    EXPECT_EQ(wrong, 0);
    b.unlock();
}

// EXPECT_EXIT runs the call in a child process, so the exit does not end the test program; the
// text is matched against what the child writes to stderr.
TEST_F(screen_test, unavailable_mode_is_fatal) {
    host::set_memory_video_modes({{640, 480, 8}});
    EXPECT_EXIT(g_screen.set_mode(512, 384, 2, 0), ::testing::ExitedWithCode(255), "Unavailable video mode");
}

// The report joins the name of the failed call and the device's reason. The failure is armed in
// the parent, but present runs only in the child, so it has to be disarmed here or the next flip
// would meet it.
TEST_F(screen_test, device_failure_report_names_the_call) {
    g_screen.set_mode(640, 480, 1, 0);
    host::fail_video_call(host::video_call::flip, host::video_result::surface_busy);
    EXPECT_EXIT(g_screen.present(), ::testing::ExitedWithCode(255), "Flip:Surface busy");
    host::fail_video_call(host::video_call::flip, host::video_result::ok, 0);  // only the child used it
}

// A device still drawing is a passing state, not a failure: present tries again through three
// refusals and still counts as a single shown frame. After the primary surface is lost, lock must
// still give a usable address.
TEST_F(screen_test, still_drawing_is_retried_and_lost_surfaces_restored) {
    g_screen.set_mode(640, 480, 1, 0);
    host::fail_video_call(host::video_call::flip, host::video_result::was_still_drawing, 3);
    const int32_t before = host::last_shown_frame().count;
    g_screen.present();
    EXPECT_EQ(host::last_shown_frame().count, before + 1);
    primary_surface()->mark_lost();
    uint8_t* p = g_screen.pixel_buffer->lock();
    EXPECT_NE(p, nullptr);
    g_screen.pixel_buffer->unlock();
}

TEST_F(screen_test, a_palette_change_recolours_the_screen_at_once_in_every_display) {
    // An 8-bit mode's palette acts on what is shown without a new frame; the
    // windowed display presents itself for the same reason.
    for (int32_t flags : {0, static_cast<int32_t>(screen::windowed)}) {
        SCOPED_TRACE(flags);
        g_screen.set_mode(640, 480, 1, flags);
        uint8_t* p = g_screen.pixel_buffer->lock();
        p[0] = 9;
        g_screen.pixel_buffer->unlock();
        g_screen.present();
        // No present follows this palette change, so the new colour can only appear if set_palette
        // acts on the frame already shown. Byte 3 * 9 + 2 is the blue of entry 9, and 50 widens to
        // 200, the lowest byte of the packed rgb value.
        std::array<uint8_t, 768> rgb{};
        rgb[3 * 9 + 2] = 50;
        g_screen.display->set_palette(rgb.data(), 0, 256);
        const host::shown_frame& f = host::last_shown_frame();
        EXPECT_EQ(f.pixels[0], 9);
        EXPECT_EQ(f.palette[3 * 9 + 2], 200);
        EXPECT_EQ(f.rgb[0], 200u);
    }
}

TEST_F(screen_test, a_device_without_hardware_support_is_told_once_and_the_program_goes_on) {
    host::use_memory_message_boxes(true);
    // The list of boxes is global and may hold some from earlier tests, which would spoil the
    // count below.
    host::memory_message_box_state().boxes.clear();
    host::video_caps caps;
    caps.hardware = false;
    host::set_memory_video_caps(caps);
    g_screen.set_mode(640, 480, 1, 0);
    g_screen.set_mode(640, 400, 1, 0);  // the exclusive mode is held: no second box
    const auto& boxes = host::memory_message_box_state().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "DirectDraw not found");
    EXPECT_EQ(boxes[0].text, "Talvane will perform better if you install video drivers that exploit DirectDraw.");
    EXPECT_NE(g_screen.pixel_buffer, nullptr);
    host::use_memory_message_boxes(false);
}

}  // namespace

namespace {

// On 3D hardware the display hands frames and palettes to the library; a
// capture written there shows the colours it was given, not black, and a
// mode change keeps them.
TEST_F(screen_test, a_capture_on_3d_hardware_keeps_the_palette_shown) {
    // The fixture does not reset these two globals, so the test keeps their values and puts them
    // back at its end.
    const int32_t saved_hardware = game_config_object.hardware_3d;
    const display_3d_calls saved_calls = g_display_3d_calls;
    g_display_3d_calls = {};
    game_config_object.hardware_3d = 1;
    // With a single slot each present overwrites the last, so CAPTURE0 holds the final frame,
    // shown after the mode change.
    g_capture_ring_size = 1;
    g_screen.set_mode(640, 480, 1, 0);
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i % 64);
    g_screen.display->set_palette(palette.data(), 0, 256);
    g_screen.set_mode(512, 384, 1, 0);
    std::array<uint8_t, 768> kept{};
    g_screen.display->get_palette(kept.data(), 0, 256);
    EXPECT_EQ(kept, palette) << "kept across the mode change";
    g_screen.present();
    const test_support::temp_folder folder;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    g_screen.write_captures();
    std::filesystem::current_path(old);
    std::ifstream in(folder.path() / "CAPTURE0.BMP", std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bmp.size(), 1078u);
    // Entry 5: red 15, green 16, blue 17 of 63, blue first and times four.
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 4 * 5]), 17 * 4);
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 4 * 5 + 1]), 16 * 4);
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 4 * 5 + 2]), 15 * 4);
    // Closed while hardware_3d is still set, so the display goes down under the same setting it
    // was made with; TearDown then closes the screen a second time.
    g_screen.close();
    game_config_object.hardware_3d = saved_hardware;
    g_display_3d_calls = saved_calls;
}

}  // namespace
