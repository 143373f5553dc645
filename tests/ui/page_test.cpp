/*
 * Runs the page loop one frame at a time on an in-memory 640x480 display and checks opening,
 * switching, drawing, palette changes, input and messages. A recording page overrides the hooks
 * the framework calls and writes them to a shared log or to its own lists, and the tests compare
 * these with what a frame should have caused. Much of the state under test is global (current
 * page, message ring, dirty list, background, palette), so the fixtures reset it around each test.
 * A second, lighter fixture checks the merging of dirty rectangles from a table of cases.
 */
#include "ui/page.h"

#include <gtest/gtest.h>

#include "base/data_file.h"

#include <array>
#include <optional>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "ui/arrow_cursor.h"
#include "ui/window.h"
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

// Shared by all recording pages, so one sequence shows the order of calls across a switch. Tests
// clear it between steps to look at a single frame.
std::vector<std::string> g_log;

// A page that records what the framework asks of it and switches to the page
// labelled by a message, the way menus switch. The background (the page's
// name) is separate from the label, so most test pages have none.
class recording_page : public page {
public:
    explicit recording_page(const char* page_label, const char* background = "")
        : page(background), label(page_label) {}
    // The entry is logged after the base open returns, so an open that throws leaves no ".open" in
    // the log.
    void open() override {
        page::open();
        g_log.push_back(label + ".open");
    }
    // The base close is not called. The tests still see the opened flag cleared and the last page
    // name stored after a switch, so that work must stay outside this hook.
    void close() override { g_log.push_back(label + ".close"); }
    // The flag is not reset here: a page with leave_in_update set asks for the switch again on
    // every visit until the test clears it.
    void update() override {
        g_log.push_back(label + ".update");
        if (leave_in_update) go_to(leave_to);
    }
    // The fill comes after the base draw, so it covers the background. It asks for the full
    // 640x480, which leaves the clipping to the draw target; the dirty rectangle test relies on
    // that.
    void draw() override {
        g_log.push_back(label + ".draw");
        page::draw();
        if (fill_colour >= 0) g_draw_target->fill_rect(0, 0, 640, 480, fill_colour);
    }
    int32_t typed_char(int32_t key) override {
        keys.push_back(key);
        return 0;
    }
    int32_t mouse_pressed(int32_t x, int32_t y) override {
        clicks.emplace_back(x, y);
        return 0;
    }
    bool takes_keys() const override { return !holding_keys; }
    // A message that matches no target is only logged. The comparison ignores case: "OPTIONS"
    // finds the page labelled "options".
    void handle_message(const name_string& message) override {
        g_log.push_back(label + ".message " + message.c_str());
        for (recording_page* p : targets)
            if (message.equals(p->label.c_str()) != 0) go_to(p);
    }

    std::string label;
    bool leave_in_update = false;
    page* leave_to = nullptr;
    std::vector<recording_page*> targets;
    int32_t fill_colour = -1;  // draw fills the whole target with it
    std::vector<int32_t> keys;
    bool holding_keys = false;
    std::vector<std::pair<int32_t, int32_t>> clicks;
};

// A 640x480 screen on the memory display, with no earlier page.
void fresh_screen() {
    // The memory display is chosen first and the mode set last, so the screen opens on that
    // display with the queues already empty. An existing background is not freed here; no_screen
    // does that.
    host::use_memory_video();
    g_page_messages = page_message_ring{};
    g_dirty_rects = dirty_rect_list{};
    current_page = nullptr;
    g_last_page_name.fill('\0');
    g_screen.set_mode(640, 480, 1, 0);
}

// Also usable when the screen is already gone, since the background pointer is nulled after the
// delete. One test calls it in its body and TearDown then calls it again.
void no_screen() {
    current_page = nullptr;
    delete page_background;
    page_background = nullptr;
    g_screen.close();
}

// Every page test runs on the memory screen with its own data folder.
class page_test : public test_support::data_set_test {
protected:
    // The base set-up comes first because the menu files are written into its data folder.
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;  // plain files, no packs
        test_support::write_menu_files(data_);  // the first page open loads the font and arrow
        init_color_matching();
        palette_manager_object.base.clear();  // every test's first palette is a change
        host::use_virtual_clock(1000);
        g_log.clear();
        fresh_screen();
    }
    // These globals outlive the fixture object, so a value left by one test would reach the next.
    // The base goes last, after the screen and background are released.
    void TearDown() override {
        devices_.reset();
        g_arrow_cursor.set_visible(0);
        g_skip_palette_blackout = 0;
        g_palette_pending = 0;
        g_capture_ring_size = 0;
        no_screen();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    // The keyboard and the mouse on the memory input service.
    host::memory_input& devices() { return devices_.emplace().input(); }

    // A picture in the data folder: row y has colour 10 + y, entry 200 is pure
    // green, and `shade` (the green of every other entry) tells palettes apart.
    writers::bmp_picture write_picture(const std::string& relative, uint8_t shade) {
        writers::bmp_picture p;
        p.width = 64;
        p.height = 32;
        // The 32 rows take colours 10 to 41, so a pixel's value tells which picture row it came
        // from.
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) p.pixels.push_back(static_cast<uint8_t>(10 + y));
        // Components are 6-bit, 0 to 63. With shade 10, entry 7 becomes red 7, green 10, blue 1.
        // Entry 0 is left as the writer initialises it.
        for (size_t i = 1; i < 256; ++i) {
            p.palette[3 * i] = static_cast<uint8_t>(i % 64);
            p.palette[3 * i + 1] = shade;
            p.palette[3 * i + 2] = static_cast<uint8_t>((i / 4) % 64);
        }
        // Written after the loop, which would otherwise overwrite it. This is the entry the tests
        // expect to find as g_key_colour.
        p.palette[3 * 200] = 0;
        p.palette[3 * 200 + 1] = 63;
        p.palette[3 * 200 + 2] = 0;
        const std::vector<uint8_t> bytes = writers::bmp_bytes(p);
        write_data(relative, std::string(bytes.begin(), bytes.end()));
        return p;
    }

    // One pass of the loop: the frame, then the switch it asks for.
    static int32_t pass(page*& now) {
        // The caller's pointer is taken by reference and moves to the next page when run_frame
        // returns nonzero, so repeated calls follow the switches. It becomes null when the page
        // leaves to nowhere.
        current_page = now;
        page* next = nullptr;
        int32_t left = now->run_frame(next);
        if (left != 0) now = next;
        return left;
    }

    static int count(const std::string& entry) {
        int n = 0;
        for (const std::string& e : g_log) n += e == entry ? 1 : 0;
        return n;
    }

    static std::array<uint8_t, 768> display_palette() {
        // Three bytes for each of 256 entries, at 8 bits a component, unlike the 6-bit values held
        // by the palette manager.
        std::array<uint8_t, 768> rgb8{};
        host::video().get_palette(0, 256, rgb8.data());
        return rgb8;
    }

    static uint8_t screen_pixel(int32_t x, int32_t y) {
        // Rows are pitch bytes apart, which need not equal the width. The value is copied out
        // before the unlock because the pointer is good only while the buffer is locked.
        const uint8_t* top = g_screen.pixel_buffer->lock();
        const uint8_t v = top[static_cast<ptrdiff_t>(g_screen.pixel_buffer->pitch) * y + x];
        g_screen.pixel_buffer->unlock();
        return v;
    }

private:
    // Empty unless a test calls devices(). A second call would destroy the first set and leave the
    // earlier input reference dangling, so a test calls it once and keeps the reference.
    std::optional<test_support::memory_devices> devices_;
};

TEST_F(page_test, messages_switch_pages_by_name_one_per_frame_and_are_dropped_by_open) {
    write_picture("pics/menu.bmp", 10);
    recording_page menu("menu", "pics\\menu.bmp");
    menu.flags |= page::keep_tables;
    recording_page options("options");
    recording_page credits("credits");
    menu.targets = {&options, &credits};

    post_page_message(name_string("stale", 0));
    page* now = &menu;
    EXPECT_EQ(pass(now), 0);  // opens: the stale message is gone
    EXPECT_EQ(count("menu.message stale"), 0);
    EXPECT_EQ(g_page_messages.count, 0);

    post_page_message(name_string("nothing", 0));
    // The ring holds two messages now. The next pass takes "nothing", which matches no target, and
    // the one after takes this one and switches.
    post_page_message(name_string("OPTIONS", 0));
    EXPECT_EQ(pass(now), 0);
    EXPECT_EQ(count("menu.message nothing"), 1);
    EXPECT_EQ(count("menu.message OPTIONS"), 0);  // waits for the next frame
    EXPECT_EQ(pass(now), 1);
    EXPECT_EQ(now, &options);
    EXPECT_EQ(count("menu.close"), 1);
    EXPECT_EQ(current_page, nullptr);
    // The name remembered is the background's path, not the label; the next page's background is
    // compared with it.
    EXPECT_STREQ(g_last_page_name.data(), "pics\\menu.bmp");
    EXPECT_EQ(menu.flags & page::opened, 0u);  // the next visit opens it again
}

TEST_F(page_test, go_to_in_update_closes_without_drawing_and_reopens_on_return) {
    recording_page a("a");
    recording_page b("b");
    a.leave_in_update = true;
    a.leave_to = &b;
    page* now = &a;
    ASSERT_EQ(pass(now), 1);
    EXPECT_EQ(now, &b);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.open", "a.update", "a.close"}));

    g_log.clear();
    b.leave_in_update = true;
    b.leave_to = nullptr;
    // Starts as a real page so that the null seen afterwards must have been written by run_frame.
    // The pass helper starts from null and would hide the difference.
    page* next = &a;
    current_page = &b;
    ASSERT_EQ(b.run_frame(next), 1);
    EXPECT_EQ(next, nullptr);  // no page left: the program ends

    g_log.clear();
    a.leave_in_update = false;
    now = &a;
    EXPECT_EQ(pass(now), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.open", "a.update", "a.draw"}));
    g_log.clear();
    EXPECT_EQ(pass(now), 0);  // nothing dirty: nothing drawn
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.update"}));
}

TEST_F(page_test, each_dirty_rectangle_is_drawn_once_clipped_to_itself_and_the_list_emptied) {
    recording_page a("a");
    a.fill_colour = 1;
    page* now = &a;
    // The first frame draws the whole page in colour 1, so any later pixel of colour 2 must come
    // from a dirty rectangle.
    pass(now);
    EXPECT_EQ(screen_pixel(0, 0), 1);
    g_log.clear();
    a.fill_colour = 2;
    rect r{};
    a.add_dirty_rect(r.set(0, 0, 10, 10));
    a.add_dirty_rect(r.set(20, 20, 30, 30));
    pass(now);
    EXPECT_EQ(count("a.draw"), 2);
    EXPECT_EQ(g_dirty_rects.count, 0);
    EXPECT_EQ(screen_pixel(9, 9), 2);
    EXPECT_EQ(screen_pixel(25, 29), 2);
    // Right and bottom edges are exclusive: (9, 9) belongs to the first rectangle and (10, 10)
    // does not. (15, 25) lies between the two, and (30, 20) is just past the second.
    EXPECT_EQ(screen_pixel(10, 10), 1);
    EXPECT_EQ(screen_pixel(15, 25), 1);
    EXPECT_EQ(screen_pixel(30, 20), 1);
}

TEST_F(page_test, without_a_screen_nothing_is_drawn_and_the_page_goes_on) {
    // Undoes the screen SetUp opened. The page still opens and updates, but no draw is logged.
    no_screen();
    recording_page a("a");
    page* now = &a;
    EXPECT_EQ(pass(now), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.open", "a.update"}));
    EXPECT_EQ(page::background_width(), 0);
    EXPECT_EQ(page::background_height(), 0);
}

TEST_F(page_test, the_background_is_drawn_presented_and_its_palette_shown_after_the_present) {
    for (int32_t mode_flags : {0, static_cast<int32_t>(screen::windowed)}) {
        SCOPED_TRACE(mode_flags);
        // The second round needs the first round's background gone and the palette base cleared;
        // otherwise the same picture and palette would count as unchanged.
        no_screen();
        fresh_screen();
        palette_manager_object.base.clear();
        g_screen.set_mode(640, 480, 1, mode_flags);
        const writers::bmp_picture picture = write_picture("pics/one.bmp", 10);
        recording_page a("a", "pics\\one.bmp");
        a.flags |= page::keep_tables;
        page* now = &a;
        pass(now);
        EXPECT_EQ(g_palette_pending, 0);
        EXPECT_EQ(g_key_colour, 200);
        EXPECT_EQ(page::background_width(), 64);
        EXPECT_EQ(page::background_height(), 32);
        const host::shown_frame& shown = host::last_shown_frame();
        ASSERT_EQ(shown.width, 640);
        EXPECT_EQ(shown.pixels[0], 10);
        // Row 31, column 63 is the picture's last pixel, 10 + 31 = 41. The two checks below look
        // one column right of the picture and one row under it.
        EXPECT_EQ(shown.pixels[31 * 640 + 63], 41);
        EXPECT_EQ(shown.pixels[64], 0);
        EXPECT_EQ(shown.pixels[32 * 640], 0);
        // The palette (after the brightness adjustment) reached the display
        // after the present and recoloured what is on the screen at once, as
        // an 8-bit mode's palette does.
        EXPECT_EQ(palette_manager_object.base.green(7), picture.palette[3 * 7 + 1]);
        std::array<uint8_t, 768> wide{};
        // Widens 6-bit components to 8 bits, so 63 becomes 252.
        for (size_t i = 0; i < 768; ++i) wide[i] = static_cast<uint8_t>(palette_manager_object.shown.entries[i] * 4);
        EXPECT_EQ(display_palette(), wide);
        EXPECT_EQ(shown.palette, wide);
    }
}

TEST_F(page_test, a_palette_change_blacks_out_reloads_the_tables_unless_kept_and_an_equal_palette_changes_nothing) {
    write_picture("pics/one.bmp", 10);
    write_picture("pics/same.bmp", 10);
    write_picture("pics/two.bmp", 20);
    palette_manager_object.base.clear();
    // The saved tables carry 0.125 while the live value goes back to 0.5, so the factor after an
    // open tells whether the file was read.
    translucency_factor[0] = 0.125f;
    const std::string tables = palette_manager_object.tables_to_bytes();
    translucency_factor[0] = 0.5f;

    // One change from the first picture to the named background. The first group of fields sets
    // the scene, and the fields from throws on are the expected outcome.
    struct palette_case {
        const char* label;
        const char* background;
        bool keep_tables;
        const char* tables_before;  // what the tables in place were made for
        bool tables_file;
        bool skip_blackout;
        bool throws;
        bool pending;
        bool blacked_out;
        float factor_after;
    };
    // "tables reloaded" does not keep its tables and finds the file, so the factor ends at 0.125;
    // "no tables file" is the same without the file and throws. "equal palette" lacks both the
    // flag and the file yet does not throw, because an unchanged palette never asks for the
    // tables.
    const palette_case cases[] = {
        {"kept tables", "pics\\two.bmp", true, "", false, false, false, true, true, 0.5f},
        {"kept menu tables", "pics\\two.bmp", true, "misc\\alpha.bin", false, false, false, true, true, 0.5f},
        // After a fight the level's tables are in place: a page that keeps
        // its tables must not keep those.
        {"a level's tables", "pics\\two.bmp", true, "yard\\alpha.bin", true, false, false, true, true, 0.125f},
        {"tables built for a level", "pics\\two.bmp", true, palette_manager::k_built_tables, true, false, false, true, true,
         0.125f},
        {"tables reloaded", "pics\\two.bmp", false, "", true, false, false, true, true, 0.125f},
        {"no tables file", "pics\\two.bmp", false, "", false, false, true, false, false, 0.5f},
        {"no blackout once", "pics\\two.bmp", true, "", false, true, false, true, false, 0.5f},
        {"equal palette", "pics\\same.bmp", false, "", false, false, false, false, false, 0.5f},
    };
    for (const palette_case& c : cases) {
        SCOPED_TRACE(c.label);
        // A file left by an earlier case would let the missing-file case succeed.
        std::filesystem::remove(data_ / "misc" / "alpha.bin");
        if (c.tables_file) write_data("misc/alpha.bin", tables);
        translucency_factor[0] = 0.5f;
        g_last_page_name.fill('\0');
        recording_page first("first", "pics\\one.bmp");
        first.flags |= page::keep_tables;
        first.open();
        // The first page is opened without running a frame, so nothing has presented its palette
        // yet. The upload and the cleared flag stand in for that, giving a known display to
        // compare with.
        palette_manager_object.upload(0, 256);
        g_palette_pending = 0;
        const std::array<uint8_t, 768> before = display_palette();
        // Twelve characters and the terminating zero. This stands in for the name a finished frame
        // stores when the page is left.
        std::copy_n("pics\\one.bmp", 13, g_last_page_name.begin());
        // Set after the first open, so that the second open sees exactly the origin this case
        // describes.
        palette_manager_object.tables_file = c.tables_before;

        recording_page second("second", c.background);
        if (c.keep_tables) second.flags |= page::keep_tables;
        g_skip_palette_blackout = c.skip_blackout ? 1 : 0;
        if (c.throws) {
            EXPECT_THROW(second.open(), file_error);
            continue;
        }
        second.open();
        EXPECT_EQ(g_palette_pending != 0, c.pending);
        const std::array<uint8_t, 768> black{};
        EXPECT_EQ(display_palette() == black, c.blacked_out);
        // The new palette is still waiting for a present, so without a blackout the display must
        // hold the old colours.
        if (!c.blacked_out) {
            EXPECT_EQ(display_palette(), before);
        }
        // The skip request lasts for one open, whether or not the palette changed.
        EXPECT_EQ(g_skip_palette_blackout, 0);
        EXPECT_EQ(translucency_factor[0], c.factor_after);
        if (c.factor_after != 0.5f) {
            EXPECT_EQ(palette_manager_object.tables_file, "misc\\alpha.bin");
        }
        EXPECT_EQ(g_key_colour, 200);
    }
    translucency_factor[0] = 0.5f;
}

TEST_F(page_test, the_background_stays_for_a_page_of_the_same_name_and_goes_with_another) {
    write_picture("pics/one.bmp", 10);
    write_picture("pics/two.bmp", 20);
    recording_page a("a", "pics\\one.bmp");
    recording_page same("same", "pics\\one.bmp");
    recording_page other("other", "pics\\two.bmp");
    recording_page none("none");
    for (recording_page* p : {&a, &same, &other}) p->flags |= page::keep_tables;
    // Each pass opens one page and leaves it in update, so the background can be checked after
    // every step of the chain a, same, other, none.
    a.leave_in_update = same.leave_in_update = other.leave_in_update = true;
    a.leave_to = &same;
    same.leave_to = &other;
    other.leave_to = &none;

    page* now = &a;
    pass(now);
    const bitmap_imp* kept = page_background;
    ASSERT_NE(kept, nullptr);
    pass(now);
    EXPECT_EQ(page_background, kept);
    pass(now);
    ASSERT_NE(page_background, nullptr);
    // A new bitmap could land at the freed one's address, so the content is checked instead of the
    // pointer. Green 20 times 4 is 80, held in the second byte.
    EXPECT_EQ((page_background->get_palette_entry(1) >> 8) & 0xFF, 80u);  // green 20, widened
    pass(now);
    EXPECT_EQ(page_background, nullptr);
}

TEST_F(page_test, a_missing_background_is_the_data_file_error_naming_it) {
    recording_page a("a", "pics\\absent.bmp");
    page* now = &a;
    try {
        pass(now);
        ADD_FAILURE() << "no error";
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("absent.bmp"), std::string::npos) << e.what();
    }
}

TEST_F(page_test, typed_keys_reach_the_page_as_characters_one_a_frame) {
    host::memory_input& in = devices();
    recording_page a("a");
    page* now = &a;
    // The opening frame comes before the key presses because opening flushes waiting keys.
    pass(now);
    // Escape, Space, Up arrow; a press waiting at the open is flushed.
    for (uint8_t scan : {uint8_t{1}, uint8_t{57}, uint8_t{200}}) {
        in.push_key(scan, true);
        in.push_key(scan, false);
    }
    for (int i = 0; i < 6; ++i) pass(now);
    // Escape and Space arrive as their character codes. The arrow key has none and arrives as 328,
    // which is 0x148, above the character range.
    EXPECT_EQ(a.keys, (std::vector<int32_t>{27, 32, 328}));

    g_keys_to_page_off = 1;
    in.push_key(57, true);
    for (int i = 0; i < 3; ++i) pass(now);
    // Put back before the check because TearDown does not reset this global.
    g_keys_to_page_off = 0;
    EXPECT_EQ(a.keys.size(), 3u);
}

// A page that cannot take keys yet (a menu sliding in) leaves them queued:
// each reaches it, in order, once it can.
TEST_F(page_test, keys_wait_while_the_page_holds_them_and_none_is_lost) {
    host::memory_input& in = devices();
    recording_page a("a");
    page* now = &a;
    pass(now);
    a.holding_keys = true;
    for (uint8_t scan : {uint8_t{1}, uint8_t{28}}) {
        in.push_key(scan, true);
        in.push_key(scan, false);
    }
    // Far more frames than keys, so a press dropped while held would show up as missing from the
    // list below.
    for (int i = 0; i < 6; ++i) pass(now);
    EXPECT_TRUE(a.keys.empty());
    a.holding_keys = false;
    for (int i = 0; i < 3; ++i) pass(now);
    EXPECT_EQ(a.keys, (std::vector<int32_t>{27, 13}));
}

TEST_F(page_test, a_click_reaches_the_page_where_the_arrow_is_or_at_minus_one_while_it_is_hidden) {
    host::memory_input& in = devices();
    recording_page a("a");
    page* now = &a;
    pass(now);
    g_mouse.set_position(100, 50);
    for (int32_t visible : {0, 1}) {
        g_arrow_cursor.set_visible(visible);
        in.push_mouse(host::mouse_offset_button0, 0x80);
        pass(now);
        pass(now);  // held: no second click
        in.push_mouse(host::mouse_offset_button0, 0);
        // The next button's byte follows the first one's. Each round therefore gives two clicks,
        // at (-1, -1) while the arrow is hidden and at the mouse position once it is visible.
        in.push_mouse(host::mouse_offset_button0 + 1, 0x80);
        pass(now);
        in.push_mouse(host::mouse_offset_button0 + 1, 0);
        pass(now);
    }
    using click = std::pair<int32_t, int32_t>;
    EXPECT_EQ(a.clicks, (std::vector<click>{{-1, -1}, {-1, -1}, {100, 50}, {100, 50}}));
}

TEST_F(page_test, the_capture_key_writes_the_ring_of_the_frame_just_shown) {
    // SetUp opened the screen with no ring, so it is closed and opened again with the ring size
    // already set.
    g_screen.close();
    g_capture_ring_size = 1;
    g_screen.set_mode(640, 480, 1, 0);
    host::memory_input& in = devices();
    write_picture("pics/one.bmp", 10);
    recording_page a("a", "pics\\one.bmp");
    a.flags |= page::keep_tables;
    page* now = &a;
    pass(now);
    pass(now);
    const std::filesystem::path old = std::filesystem::current_path();
    // The capture goes to the current directory, so the test moves into its own folder and moves
    // back before the asserts that can end it early.
    std::filesystem::current_path(folder_.path());
    in.push_key(183, true);
    in.push_key(183, false);
    pass(now);
    EXPECT_FALSE(std::filesystem::exists("CAPTURE0.BMP"));  // the press arrives with this frame's poll
    pass(now);
    std::filesystem::current_path(old);
    const std::string bmp = test_support::read_file(folder_.path() / "CAPTURE0.BMP");
    // The headers take 54 bytes and the colour table 256 * 4 = 1024, so pixels start at 1078.
    ASSERT_EQ(bmp.size(), 1078u + 640u * 480u);
    // Rows bottom-up: the picture's first row is the file's last.
    const size_t top_row = 1078 + 479u * 640u;
    EXPECT_EQ(static_cast<uint8_t>(bmp[top_row]), 10);
    EXPECT_EQ(static_cast<uint8_t>(bmp[top_row + 64]), 0);
    // The colour table is the palette shown: green of entry 200.
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 4 * 200 + 1]), palette_manager_object.shown.green(200) * 4);
    EXPECT_GT(palette_manager_object.shown.green(200), 60);
}

TEST_F(page_test, post_ignores_empty_zero_messages_and_never_grows_past_the_ring) {
    post_page_message(name_string("", 0));
    EXPECT_EQ(g_page_messages.count, 0);
    // An empty name is dropped only together with a zero value; with 5 it is queued like any
    // other.
    post_page_message(name_string("", 5));
    EXPECT_EQ(g_page_messages.count, 1);
    // More posts than the ring has room for: the surplus is dropped and the count stops at the
    // capacity.
    for (int i = 0; i < 40; ++i) post_page_message(name_string("m", i));
    EXPECT_EQ(g_page_messages.count, page_message_capacity);

    // The ring keeps its order across the wrap.
    recording_page a("a");
    // Marked as opened by hand, since a real open would empty the ring.
    a.flags |= page::opened;
    for (int i = 0; i < 10; ++i) a.dispatch_message();
    // Ten taken and five added leaves capacity - 5, with the new entries stored past the wrap. The
    // drain below must then end with a "late" one.
    for (int i = 0; i < 5; ++i) post_page_message(name_string("late", i));
    EXPECT_EQ(g_page_messages.count, page_message_capacity - 5);
    g_log.clear();
    while (g_page_messages.count > 0) a.dispatch_message();
    ASSERT_EQ(g_log.size(), static_cast<size_t>(page_message_capacity - 5));
    EXPECT_EQ(g_log.back(), "a.message late");
    EXPECT_EQ(g_page_messages.count, 0);
}

TEST_F(page_test, a_window_that_takes_a_message_hides_it_from_later_windows_but_not_the_page) {
    struct taker : window {
        void handle_message(const name_string& m) override {
            g_log.push_back(std::string("window ") + m.c_str());
            message_taken = take ? 1 : 0;
        }
        bool take = false;
    };
    recording_page a("a");
    current_page = &a;
    taker first;
    taker second;
    first.page = &a;
    second.page = &a;
    first.take = true;
    post_page_message(name_string("go", 0));
    // The first window takes the message, so the second logs nothing, while the page still gets it
    // after the windows.
    a.dispatch_message();
    EXPECT_EQ(g_log, (std::vector<std::string>{"window go", "a.message go"}));
}

struct merge_case {
    const char* label;
    std::vector<rect> added;
    std::vector<rect> expected;
};

rect r4(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    rect r{};
    return r.set(x0, y0, x1, y1);
}

// Without a background the screen's 640x480 bounds the rectangles.
class dirty_merge_test : public testing::TestWithParam<merge_case> {
protected:
    void SetUp() override {
        // No data folder or menu files are needed, because the pages here are never opened.
        host::use_virtual_clock(1000);
        fresh_screen();
    }
    void TearDown() override {
        no_screen();
        host::use_real_clock();
    }
};

TEST_P(dirty_merge_test, keeps_the_list_disjoint) {
    g_dirty_rects = dirty_rect_list{};
    recording_page a("a");
    for (const rect& r : GetParam().added) a.add_dirty_rect(r);
    // Only the first count entries are in use; the rest of the array is not part of the list.
    std::vector<rect> got(g_dirty_rects.rects.begin(), g_dirty_rects.rects.begin() + g_dirty_rects.count);
    ASSERT_EQ(got.size(), GetParam().expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x0, GetParam().expected[i].x0) << i;
        EXPECT_EQ(got[i].y0, GetParam().expected[i].y0) << i;
        EXPECT_EQ(got[i].x1, GetParam().expected[i].x1) << i;
        EXPECT_EQ(got[i].y1, GetParam().expected[i].y1) << i;
    }
    g_dirty_rects = dirty_rect_list{};
}

// Expected lists are in storage order. In "later ones move down" the fourth rectangle overlaps the
// second: that one is removed, the third moves into its place, and the union (100, 100, 120, 110)
// goes to the end. "touching" stays as two because edges are exclusive, and (-20, -20, 0, 5) in
// "outside" clips to zero width.
INSTANTIATE_TEST_SUITE_P(
    cases, dirty_merge_test,
    testing::Values(
        merge_case{"overlap", {r4(0, 0, 10, 10), r4(5, 5, 15, 15)}, {r4(0, 0, 15, 15)}},
        merge_case{"touching", {r4(0, 0, 10, 10), r4(10, 0, 20, 10)}, {r4(0, 0, 10, 10), r4(10, 0, 20, 10)}},
        // The union of the first two now overlaps the third, which merges again.
        merge_case{"chain",
                   {r4(0, 0, 10, 10), r4(30, 0, 40, 10), r4(8, 0, 32, 4)},
                   {r4(0, 0, 40, 10)}},
        merge_case{"later ones move down",
                   {r4(0, 0, 5, 5), r4(100, 100, 110, 110), r4(200, 0, 210, 5), r4(102, 102, 120, 104)},
                   {r4(0, 0, 5, 5), r4(200, 0, 210, 5), r4(100, 100, 120, 110)}},
        merge_case{"outside", {r4(700, 10, 800, 20), r4(-20, -20, 0, 5)}, {}},
        merge_case{"clipped", {r4(-5, -5, 10, 10)}, {r4(0, 0, 10, 10)}},
        merge_case{"empty", {r4(10, 10, 10, 20), r4(30, 30, 20, 40)}, {}}),
    [](const testing::TestParamInfo<merge_case>& info) {
        // Test names may hold only letters, digits and underscores, so the spaces in the labels
        // are replaced.
        std::string n = info.param.label;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST_F(page_test, a_full_dirty_list_turns_into_a_whole_page_redraw) {
    recording_page a("a");
    // The 10x10 squares sit on a 20-pixel grid, 32 to a row, so none overlap and none merge; i =
    // 33 lands at (20, 20). The one beyond the capacity is not stored and sets redraw_all instead,
    // so its area is still repainted.
    for (int32_t i = 0; i < dirty_rect_capacity + 1; ++i) {
        int32_t x = (i % 32) * 20;
        int32_t y = (i / 32) * 20;
        a.add_dirty_rect(r4(x, y, x + 10, y + 10));
    }
    EXPECT_EQ(g_dirty_rects.count, dirty_rect_capacity);
    EXPECT_NE(a.flags & page::redraw_all, 0u);
}

}  // namespace
