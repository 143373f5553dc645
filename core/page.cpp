#include "core/page.h"

#include <algorithm>
#include <cstring>

#include "core/profiler.h"
#include "core/ui/arrow_cursor.h"
#include "core/ui/window.h"

page* current_page = nullptr;
std::array<char, 256> g_last_page_name{};
int32_t g_key_colour = 0;
int32_t g_palette_pending = 0;
int32_t g_skip_palette_blackout = 0;
window* g_pending_repaint_window = nullptr;
int32_t g_keys_to_page_off = 0;
int32_t g_page_run_count = 0;
page_message_ring g_page_messages{};
dirty_rect_list g_dirty_rects{};

namespace {

// "Full Pageflip": the arrow's present.
constexpr int full_pageflip_section = 10;

int32_t g_page_count = 0;
int32_t g_suppress_forced_present = 0;
bool g_first_open_done = false;

void copy_name(std::array<char, 256>& out, const std::string& text) {
    size_t n = std::min(text.size(), out.size() - 1);
    std::memcpy(out.data(), text.data(), n);
    out[n] = '\0';
}

bool overlaps(const rect& a, const rect& b) {
    rect both{};
    rect_intersect(both, a, b);
    return both.x0 < both.x1 && both.y0 < both.y1;
}

}  // namespace

page::page(const char* page_name) : name(page_name != nullptr ? page_name : "") { ++g_page_count; }

page::~page() {
    if (--g_page_count == 0) {
        // TODO(wire): delete the shared menu font and page_background
    }
}

void page::open() {
    // TODO(wire): flush the keyboard's typed characters
    if (!g_first_open_done) {
        g_first_open_done = true;
        g_arrow_cursor.load();
        // TODO(wire): dinput_mouse::set_position(320, 400)
        // TODO(wire): set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2))
    }
    if (std::strcmp(name.c_str(), g_last_page_name.data()) != 0) {
        // TODO(wire): delete page_background; unless the name is empty, load an
        // animbmp of that name (all frames, no options)
    }
    flags |= redraw_all;
    // TODO(wire): with a background: take its palette into the palette manager
    // and, when it differs from the old one, reload "misc\alpha.bin" (unless
    // keep_tables), find the standard colours, black out from the old palette
    // unless g_skip_palette_blackout (which is then cleared), set
    // g_palette_pending and find g_key_colour nearest to (0, 255, 0).
    g_page_messages.count = 0;
    redraw();
}

void page::close() {}

int32_t page::run_frame(page*& next_page) {
    flags &= ~leaving;
    if ((flags & opened) == 0) {
        open();
        flags |= opened;
    }
    // TODO(wire): when page_background advances to a new frame, set redraw_all
    bool windows_changed = idle_page_windows();
    update();
    if (g_page_run_count % 32 == 0) {
        // TODO(wire): cd_audio_play_from()
    }
    ++g_page_run_count;

    bool drawn = false;
    if ((flags & leaving) == 0) {
        if ((flags & redraw_all) != 0) {
            // TODO(wire): lock the screen surface; g_draw_target over its pixels
            // (through the 3D library while 3D hardware draws play)
            draw();
            draw_page_windows();
            // TODO(wire): unlock the screen surface
            drawn = true;
        } else if (g_dirty_rects.count > 0) {
            // TODO(wire): lock the screen surface and choose g_draw_target
            for (int32_t i = 0; i < g_dirty_rects.count && i < dirty_rect_capacity; ++i) {
                // TODO(wire): reset the draw target's clip, clip to g_dirty_rects.rects[i]
                draw();
                draw_page_windows();
            }
            // TODO(wire): unlock the screen surface
            drawn = true;
        }
    }
    flags &= ~redraw_all;
    g_dirty_rects.count = 0;

    profiler::clear_frame();
    profile_timer_sums[full_pageflip_section] = 0;
    profiler::start(full_pageflip_section);
    g_arrow_cursor.update((drawn && g_suppress_forced_present == 0) ? 1 : 0);
    g_suppress_forced_present = 0;
    profiler::stop(full_pageflip_section);
    profile_frame_sums[full_pageflip_section] += profile_timer_sums[full_pageflip_section];

    if (g_palette_pending != 0) {
        // TODO(wire): wait for the vertical blank; palette_manager::upload(0, 256)
        g_palette_pending = 0;
    }
    if (g_pending_repaint_window != nullptr) {
        window* w = g_pending_repaint_window;
        g_pending_repaint_window = nullptr;
        w->repaint();
    }
    if (g_keys_to_page_off == 0) {
        int32_t key = 0;  // TODO(wire): the keyboard's next typed character
        if (key != 0 && !windows_changed && !key_to_focused_window(key)) typed_char(key);
        // TODO(wire): let the keyboard device process its input
    }
    dispatch_message();
    // TODO(wire): poll the keyboard device

    if ((flags & leaving) != 0) {
        active_text_entry = nullptr;
        current_page = nullptr;
        delete_page_windows(this);
        next_page = target;
        flags &= ~opened;
        close();
        copy_name(g_last_page_name, name);
        return 1;
    }
    return 0;
}

int32_t page::mouse_moved(int32_t, int32_t) { return 0; }

int32_t page::mouse_pressed(int32_t, int32_t) { return 0; }

int32_t page::typed_char(int32_t) { return 0; }

void page::dispatch_message() {
    if (g_page_messages.count <= 0) return;
    name_string message = g_page_messages.slots[static_cast<size_t>(g_page_messages.head)];
    g_page_messages.head = (g_page_messages.head + 1) % page_message_capacity;
    --g_page_messages.count;
    offer_message_to_windows(message);
    handle_message(message);
}

void page::add_dirty_rect(const rect& r) {
    rect bounds{};
    bounds.set(0, 0, background_width(), background_height());
    rect clipped{};
    rect_intersect(clipped, r, bounds);
    if (clipped.x0 >= clipped.x1 || clipped.y0 >= clipped.y1) return;
    for (int32_t i = 0; i < g_dirty_rects.count; ++i) {
        rect& old = g_dirty_rects.rects[static_cast<size_t>(i)];
        if (!overlaps(old, clipped)) continue;
        rect merged{};
        merged.set(std::min(old.x0, clipped.x0), std::min(old.y0, clipped.y0), std::max(old.x1, clipped.x1),
                   std::max(old.y1, clipped.y1));
        std::copy(g_dirty_rects.rects.begin() + i + 1, g_dirty_rects.rects.begin() + g_dirty_rects.count,
                  g_dirty_rects.rects.begin() + i);
        --g_dirty_rects.count;
        add_dirty_rect(merged);
        return;
    }
    if (g_dirty_rects.count >= dirty_rect_capacity) {
        // No room left for one more disjoint rectangle: draw the whole page.
        redraw();
        return;
    }
    g_dirty_rects.rects[static_cast<size_t>(g_dirty_rects.count++)] = clipped;
}

void page::draw() {
    // TODO(wire): draw the current frame of page_background at (0, 0) into g_draw_target
}

void page::update() {}

void page::handle_message(const name_string&) {}

void page::go_to(page* target_page) {
    target = target_page;
    flags |= leaving;
}

void page::redraw() { flags |= redraw_all; }

void page::set_background_name(const char* new_name) { name = new_name != nullptr ? new_name : ""; }

// TODO(wire): the size of page_background, else of the screen surface, else 0;
// until those exist the menu screen's 640x480.
int32_t page::background_width() { return 640; }

int32_t page::background_height() { return 480; }

page* get_current_page() { return current_page; }

void post_page_message(name_string message) {
    if (message.text[0] == '\0' && message.value == 0) return;
    if (g_page_messages.count >= page_message_capacity) return;
    int32_t slot = (g_page_messages.head + g_page_messages.count) % page_message_capacity;
    g_page_messages.slots[static_cast<size_t>(slot)] = message;
    ++g_page_messages.count;
}

void suppress_forced_present() { g_suppress_forced_present = 1; }

int32_t page_count() { return g_page_count; }
