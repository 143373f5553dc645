// A page with every kind of control and text in the sample set's own fonts
// and pictures, drawn and presented on the memory screen and compared with
// its golden frame. The sample fonts come from DejaVu through FreeType at
// build time, so a new FreeType or DejaVu changes the frame too: look at the
// BMP the failure names.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "frontend/melee_widget.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/video.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "render/animbmp.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "render/system_text.h"
#include "tests/support/golden_frame.h"
#include "tests/support/memory_devices.h"
#include "tests/support/ui_fixture.h"
#include "tools/writers/menu_palette.h"
#include "ui/arrow_cursor.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/page.h"
#include "ui/text_box.h"

namespace {

constexpr uint64_t k_golden_hash = 0x4e4e4523a5576cb9ull;
constexpr uint64_t k_entry_golden_hash = 0xf00b0672f6892fd9ull;

// Text in the plain menu font of play, in a colour of its own.
class plain_text : public window {
public:
    plain_text(::page* owner, const glyph_set& glyphs, int32_t x, int32_t y, const char* text, int32_t ink)
        : font_(glyphs), ink_(ink) {
        init(owner, x, y, x + glyphs.text_width(text, 0), y + glyphs.line_height(), 0, nullptr, text);
    }
    void draw() override {
        if (g_draw_target != nullptr) font_.draw(*g_draw_target, x0, y0, title.c_str(), ink_, 0);
    }

private:
    const glyph_set& font_;
    int32_t ink_;
};

class menu_frame_test : public testing::Test {
protected:
    void SetUp() override {
        pack_map().clear();
        host::clear_path_cache();
        set_data_root_only((std::filesystem::path(TALVANE_BINARY_DIR) / "data").string().append("/").c_str());
        take_pack_roots();
        g_packs_on = 0;
        host::use_virtual_clock(5000);
        host::use_memory_video();
        g_screen.set_mode(640, 480, 1, 0);
        devices_.emplace();
        palette = writers::menu_palette();
        for (int32_t i = 0; i < 256; ++i)
            palette_manager_object.base.set_color(i, palette[static_cast<size_t>(3 * i)],
                                                  palette[static_cast<size_t>(3 * i + 1)],
                                                  palette[static_cast<size_t>(3 * i + 2)]);
        palette_manager_object.find_standard_colours();
        palette_manager_object.build_shade_tables();
        g_key_colour = writers::menu_colour::key;
        set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
        set_dialog_backdrop_maker(make_dialog_backdrop);
        text_stream_object.load_font("misc\\system.fnt");
        // A background of the menu palette: steel rising to bronze, with a weave.
        page_background = new animbmp(640, 480, -1, 1);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                page_background->pixels[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(
                    ((x / 16 + y / 16) % 2 == 0 ? writers::menu_colour::steel_ramp : writers::menu_colour::bronze_ramp) +
                    20 + y * 24 / 480);
        page_.flags |= page::opened;
        current_page = &page_;
    }
    void TearDown() override {
        delete_page_windows(&page_);
        current_page = nullptr;
        focus_window = nullptr;
        active_text_entry = nullptr;
        g_pending_repaint_window = nullptr;
        g_arrow_cursor.set_visible(0);
        set_dialog_backdrop_maker(nullptr);
        set_shared_menu_font(nullptr);
        delete page_background;
        page_background = nullptr;
        devices_.reset();
        g_screen.close();
        host::use_real_clock();
        set_data_root_only("");
        take_pack_roots();
        g_packs_on = 1;
    }

    test_support::recording_page page_;
    std::optional<test_support::memory_devices> devices_;
    std::array<uint8_t, 768> palette{};
};

TEST_F(menu_frame_test, every_control_and_both_fonts_draw_the_golden_frame) {
    plain_font plain("stencils\\velbonl", 6, 2);
    const int32_t lh = shared_menu_font->line_height();

    message_box title("Golden<TAB=70>frame<D= - 42>", &page_, 100, 4, 0, colour_yellow, nullptr);

    scroll_list list(&page_, 0, 40, 84, 40 + 5 * lh, 0, 2, "tree", 0, true, 56);
    for (const char* tree : {"Ash", "Birch", "Cedar", "Elm", "Fir", "Oak", "Yew"}) list.add_entry(tree);
    list.refresh();
    list.page_down();

    menu_panel panel(&page_, 558, 40, 638, 4, 0, 1, true);
    for (const char* item : {"One", "Two", "Six"}) panel.add_item(item, name_string("", 0), 0);
    for (int i = 0; i < 20 && !(panel.is_open() && list.is_open()); ++i) {
        host::advance_virtual_clock(34);
        panel.idle();
        list.idle();
    }
    ASSERT_TRUE(panel.is_open());
    ASSERT_TRUE(list.is_open());

    slider volume(&page_, 20, 366, 5, 2, 0);
    text_box name("Player", &page_, 160, 364, 360, 364 + lh, is_name_char, 0, colour_yellow, nullptr, 0, 20);
    name.set_focus(1, 1);
    plain_text plain_line(&page_, plain, 380, 364, "Plain: <COLOR=230>orange<COLOR=1> <D=1, 2, 3>", colour_white);
    text_button normal("Normal", name_string("normal", 0), &page_, 20, 404, nullptr, 0);
    text_button focused("Focus", name_string("focus", 0), &page_, 120, 404, nullptr, 0);
    text_button grey("Grey", name_string("grey", 0), &page_, 220, 404, nullptr, 0);
    text_button pressed("Pressed", name_string("pressed", 0), &page_, 300, 404, nullptr, 0);
    grey.disable();
    bitmap_button down("options\\scrldn2", name_string("down", 0), &page_, 600, 400, nullptr, 0);
    picture pointer("mainmenu\\arrow.bmp", &page_, 570, 404, 0, nullptr);
    message_box lines("Two lines\nof <COLOR=252>text", &page_, 20, 434, 0, colour_red, nullptr);

    std::unique_ptr<dialog> question(
        dialog::create(&page_, "Save the game?", nullptr, 0, 1, dialog::kind_yes_no, nullptr, 8, 0, 0));
    focused.set_focus(true);
    g_pending_repaint_window = &pressed;

    text_console console(320, 440, 639, 479);
    g_arrow_cursor.load();
    g_arrow_cursor.set_visible(1);
    g_mouse.set_position(470, 300);

    page_.redraw();
    page* next = nullptr;
    page_.run_frame(next);
    // The system text and consoles write straight into the back buffer, after
    // the page; the arrow then presents the frame as a page's frame would.
    console << "System text 8x8\n" << "Frame " << 1 << "\n";
    console.redraw();
    text_stream_object.set_color(static_cast<uint8_t>(colour_yellow));
    text_stream_object.column = 0;
    text_stream_object.row = 0;
    text_stream_object.put_string("Talvane");
    g_arrow_cursor.update(1);
    const std::vector<uint8_t>& frame = host::last_shown_frame().pixels;
    ASSERT_EQ(frame.size(), 640u * 480u);
    EXPECT_TRUE(test_support::matches_golden_frame("menu_frame", frame, 640, 480, palette, k_golden_hash));
}

// A page that asks for a name the way the menus do: it freezes its own
// windows and opens an entry dialog, which the page loop then feeds with
// typed keys and draws; the answer comes back as a page message.
class asking_page : public test_support::recording_page {
public:
    void update() override {
        if (asked_) return;
        asked_ = true;
        enable_page_windows(false);
        entry = dialog::create(this, "Your name, stranger?", "Old", 0, 7, dialog::kind_entry, is_name_char, 8, 12, 1);
    }
    dialog* entry = nullptr;

private:
    bool asked_ = false;
};

TEST_F(menu_frame_test, an_entry_dialog_takes_typed_text_through_the_page_loop) {
    asking_page asking;
    asking.flags |= page::opened;
    current_page = &asking;
    text_button behind("Behind", name_string("behind", 0), &asking, 20, 404, nullptr, 0);
    g_arrow_cursor.load();
    g_arrow_cursor.set_visible(1);
    g_mouse.set_position(470, 300);
    page* next = nullptr;
    auto frame = [&] {
        asking.run_frame(next);
        current_page = &asking;
    };
    auto type = [&](uint8_t scan) {
        devices_->input().push_key(scan, true);
        devices_->input().push_key(scan, false);
        frame();
        frame();
    };
    frame();
    ASSERT_NE(asking.entry, nullptr);
    EXPECT_TRUE(behind.is_inactive());
    EXPECT_EQ(active_text_entry, asking.entry->entry);
    // The kept text goes with the first letter.
    type(30);  // a
    type(48);  // b
    EXPECT_EQ(asking.entry->entry->title, "ab");
    asking.redraw();
    frame();
    const std::vector<uint8_t>& shown = host::last_shown_frame().pixels;
    ASSERT_EQ(shown.size(), 640u * 480u);
    EXPECT_TRUE(test_support::matches_golden_frame("entry_dialog", shown, 640, 480, palette, k_entry_golden_hash));

    type(14);  // Backspace
    type(46);  // c
    type(2);   // 1: not a name character
    type(28);  // Enter
    EXPECT_EQ(asking.message_texts(), std::vector<std::string>{"ac=7"});
    EXPECT_EQ(active_text_entry, nullptr);
    // Escape answers Cancel whatever has the focus.
    type(1);
    EXPECT_EQ(asking.message_texts().back(), "Cancel=32782");
    delete asking.entry;
    current_page = &page_;
}

}  // namespace

namespace {

// Every kind of dialog is drawn whole over any page: its frame picture's
// area shows the same pixels over two different page backgrounds (nothing
// of the page behind shows through), and its buttons and entry lie inside
// the frame, clear of its edges.
class whole_dialog_test : public menu_frame_test, public testing::WithParamInterface<int32_t> {
protected:
    void fill_background(int32_t pattern) {
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                page_background->pixels[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(
                    pattern == 0 ? writers::menu_colour::parchment_ramp + 30 + (x * 7 + y * 3) % 30
                                 : writers::menu_colour::bronze_ramp + 10 + (x / 8 + y / 8) % 40);
    }
    std::vector<uint8_t> shown_after_redraw() {
        page_.redraw();
        page* next = nullptr;
        page_.run_frame(next);
        return host::last_shown_frame().pixels;
    }
};

TEST_P(whole_dialog_test, covers_the_page_behind_and_holds_its_buttons) {
    const int32_t kind = GetParam();
    enable_page_windows(false);
    std::unique_ptr<dialog> d(dialog::create(&page_, "Quit Arena?", "", 0, 9, kind, is_name_char, 8, 12, 0));
    const picture* frame_picture = nullptr;
    for (window* w : d->children)
        if (const auto* p = dynamic_cast<const picture*>(w)) frame_picture = p;
    ASSERT_NE(frame_picture, nullptr);
    const int32_t s = 2;
    const int32_t x0 = frame_picture->x0, y0 = frame_picture->y0, x1 = frame_picture->x1, y1 = frame_picture->y1;
    ASSERT_GT(x1 - x0, 200 * s);
    ASSERT_GT(y1 - y0, 140 * s);

    fill_background(0);
    const std::vector<uint8_t> first = shown_after_redraw();
    fill_background(1);
    const std::vector<uint8_t> second = shown_after_redraw();
    ASSERT_EQ(first.size(), 640u * 480u);
    ASSERT_EQ(second.size(), first.size());
    int32_t differing = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (first[static_cast<size_t>(y * 640 + x)] != second[static_cast<size_t>(y * 640 + x)]) ++differing;
    EXPECT_EQ(differing, 0) << "pixels of the page behind show in the dialog";
    // Outside the frame the page is seen, so the comparison means something.
    EXPECT_NE(first[0], second[0]);

    int32_t lowest = y0;
    for (const window* w : d->children) {
        if (dynamic_cast<const text_button*>(w) == nullptr && w != d->entry) continue;
        SCOPED_TRACE(w->title);
        EXPECT_GE(w->x0, x0 + 8 * s);
        EXPECT_LE(w->x1, x1 - 8 * s);
        EXPECT_GE(w->y0, y0 + 40 * s) << "below the header";
        EXPECT_LE(w->y1, y1 - 6 * s) << "above the bottom rail";
        lowest = std::max(lowest, w->y1);
    }
    // Below the buttons the panel shows its own picture, unmarked by
    // anything of the dialog drawn over it.
    const bitmap_imp& art = frame_picture->image;
    int32_t marred = 0;
    for (int32_t y = lowest; y < y1 - 6 * s; ++y)
        for (int32_t x = x0 + 30 * s; x < x1 - 30 * s; ++x)
            if (second[static_cast<size_t>(y * 640 + x)] != art.pixels[(y - y0) * art.stride + (x - x0)]) ++marred;
    EXPECT_EQ(marred, 0) << "rows of the panel below the buttons";
}

INSTANTIATE_TEST_SUITE_P(kinds, whole_dialog_test,
                         testing::Values(dialog::kind_entry, dialog::kind_yes_no, dialog::kind_okay),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == dialog::kind_entry    ? "entry"
                                                : info.param == dialog::kind_yes_no ? "yes_no"
                                                                                    : "okay");
                         });

}  // namespace
