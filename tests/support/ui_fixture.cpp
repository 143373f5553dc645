/*
 * Puts a page on a memory screen under a virtual clock before each test and clears the shared menu
 * state after it, so that a test can drive frames, keys and messages by hand. SetUp and TearDown
 * work on globals (screen, palette, font, message ring, current page), so the fixture's page is
 * the one that is current. A test pushes input, steps the page with frame() or empties the ring
 * with dispatch_all(), then reads the outcome from pixels, sound requests or the page's own
 * records.
 */
#include "tests/support/ui_fixture.h"

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "host/clock.h"
#include "host/video.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "tests/support/menu_data.h"
#include "tools/writers/menu_palette.h"
#include "ui/arrow_cursor.h"
#include "ui/menu_sound.h"
#include "ui/window.h"

namespace test_support {

std::vector<std::string> recording_page::message_texts() const {
    std::vector<std::string> out;
    for (const name_string& m : messages) out.push_back(std::string(m.c_str()) + "=" + std::to_string(m.value));
    return out;
}

void ui_test::SetUp() {
    data_set_test::SetUp();
    g_packs_on = 0;
    write_menu_files(data_);
    host::use_virtual_clock(1000);
    host::use_memory_video();
    g_screen.set_mode(640, 480, 1, 0);
    devices_.emplace();
    const std::array<uint8_t, 768> rgb = writers::menu_palette();
    // Entry i takes bytes 3i to 3i + 2, so entry 255 ends at byte 767, the last one.
    for (int32_t i = 0; i < 256; ++i)
        palette_manager_object.base.set_color(i, rgb[static_cast<size_t>(3 * i)], rgb[static_cast<size_t>(3 * i + 1)],
                                              rgb[static_cast<size_t>(3 * i + 2)]);
    palette_manager_object.find_standard_colours();
    palette_manager_object.build_shade_tables();
    g_key_colour = writers::menu_colour::key;
    set_shared_menu_font(new color_font("mainmenu\\alphabe", test_top_trim, test_bottom_trim));
    g_page_messages = page_message_ring{};
    g_dirty_rects = dirty_rect_list{};
    menu_sound_requests().clear();
    keyboard_navigation = 1;
    page_.flags |= page::opened;
    current_page = &page_;
}

void ui_test::TearDown() {
    // As leaving the page would: its temporary windows (menu items) go.
    delete_page_windows(&page_);
    current_page = nullptr;
    // These may still point at windows just deleted; cleared, they cannot reach into the next
    // test.
    focus_window = nullptr;
    active_text_entry = nullptr;
    g_pending_repaint_window = nullptr;
    g_arrow_cursor.set_visible(0);
    set_shared_menu_font(nullptr);
    devices_.reset();
    g_screen.close();
    host::use_real_clock();
    data_set_test::TearDown();
}

// Stays on the fixture's page: whatever run_frame leaves in next is dropped and current_page is
// set back.
void ui_test::frame() {
    current_page = &page_;
    page* next = nullptr;
    page_.run_frame(next);
    current_page = &page_;
}

void ui_test::dispatch_all() {
    while (g_page_messages.count > 0) page_.dispatch_message();
}

void ui_test::type_scan(uint8_t scan) {
    input().push_key(scan, true);
    input().push_key(scan, false);
    frame();
    frame();
}

// Rows are a pitch apart, which need not be the width. The position is not checked and must lie on
// the screen.
uint8_t ui_test::back_pixel(int32_t x, int32_t y) {
    const uint8_t* top = g_screen.pixel_buffer->lock();
    const uint8_t v = top[static_cast<ptrdiff_t>(g_screen.pixel_buffer->pitch) * y + x];
    g_screen.pixel_buffer->unlock();
    return v;
}

std::vector<std::string> ui_test::sounds() {
    return std::vector<std::string>(menu_sound_requests().begin(), menu_sound_requests().end());
}

}  // namespace test_support
