#include "ui/page.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/global.h"
#include "base/profiler.h"
#include "ui/arrow_cursor.h"
#include "ui/window.h"
#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "host/video.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/music.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/bitmap_3d_target.h"
#include "render/font.h"
#include "render/palette_manager.h"

page* current_page = nullptr;
glyph_set* shared_menu_font = nullptr;
animbmp* page_background = nullptr;
bitmap_imp* g_draw_target = nullptr;
std::array<char, 256> g_last_page_name{};
int32_t g_palette_pending = 0;
int32_t g_skip_palette_blackout = 0;
window* g_pending_repaint_window = nullptr;
int32_t g_keys_to_page_off = 0;
int32_t g_page_run_count = 0;
int32_t g_page_frame_still = 0;
uint32_t g_page_next_change = 0;
page_message_ring g_page_messages{};
dirty_rect_list g_dirty_rects{};

namespace {

// "Full Pageflip": the arrow's present.
constexpr int full_pageflip_section = 10;
// SysRq (Print Screen) writes the capture ring of the option "cap%d".
constexpr int32_t capture_key = 183;
// The pages' shade and translucency tables.
constexpr const char* k_menu_tables = "misc\\alpha.bin";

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

// The screen surface locked for one frame's drawing, with g_draw_target a
// view over it; unlocked again on leaving the scope, also by an exception.
class locked_frame {
public:
    locked_frame() {
        ::pixel_buffer* buffer = g_screen.pixel_buffer.get();
        if (buffer == nullptr) return;
        uint8_t* top = buffer->lock();
        buffer_ = buffer;
        if (top == nullptr) return;
        // While 3D hardware draws play, picture copies go through the 3D library.
        if (game_config_object.hardware_3d != 0 && g_in_game_drawing != 0)
            view_ = std::make_unique<bitmap_3d_target>(buffer->width, buffer->height);
        else
            view_ = std::make_unique<bitmap_imp>(top, buffer->width, buffer->height, buffer->pitch);
        g_draw_target = view_.get();
    }
    ~locked_frame() {
        g_draw_target = nullptr;
        if (buffer_ != nullptr) buffer_->unlock();
    }
    locked_frame(const locked_frame&) = delete;
    locked_frame& operator=(const locked_frame&) = delete;

    // False without a screen surface: nothing can be drawn this frame.
    bool held() const { return view_ != nullptr; }
    bitmap_imp& view() { return *view_; }

private:
    ::pixel_buffer* buffer_ = nullptr;
    std::unique_ptr<bitmap_imp> view_;
};

}  // namespace

page::page(const char* page_name) : name(page_name != nullptr ? page_name : "") { ++g_page_count; }

page::~page() {
    if (--g_page_count == 0) {
        set_shared_menu_font(nullptr);
        delete page_background;
        page_background = nullptr;
    }
}

void page::open() {
    // Keys typed on the page before are not this page's. The program's first
    // page takes those typed while the program started: it polls (the key
    // stream counts it) and keeps them.
    if (g_first_open_done)
        g_keyboard.flush();
    else
        g_keyboard.poll();
    if (!g_first_open_done) {
        g_first_open_done = true;
        g_arrow_cursor.load();
        g_mouse.set_position(320, 400);
        set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
    }
    if (std::strcmp(name.c_str(), g_last_page_name.data()) != 0) {
        delete page_background;
        page_background = nullptr;
        if (!name.empty()) page_background = new animbmp(name.c_str(), -1, 0);
    }
    flags |= redraw_all;
    if (page_background != nullptr) {
        rgb_palette old;
        palette_manager_object.copy_palette(old);
        palette_manager_object.set_from_bitmap(*page_background);
        if (!(palette_manager_object.base == old)) {
            // A page that keeps its tables keeps the menu's, never a level's.
            const std::string& made_for = palette_manager_object.tables_file;
            if ((flags & keep_tables) == 0 || !(made_for.empty() || made_for == k_menu_tables))
                palette_manager_object.load_tables(k_menu_tables);
            palette_manager_object.find_standard_colours();
            if (g_skip_palette_blackout == 0)
                old.fade_to_black(1);
            else
                g_skip_palette_blackout = 0;
            g_palette_pending = 1;
            // Pure green given in 8 bits against 6-bit entries: the greenest entry wins.
            g_key_colour = palette_manager_object.base.nearest_color(0, 255, 0, false);
        }
    }
    g_page_messages.count = 0;
    redraw();
}

void page::close() {}

int32_t page::run_frame(page*& next_page) {
    const uint64_t shown_before = host::video_output_changes();
    const int32_t messages_before = g_page_messages.count;
    g_page_frame_still = 0;
    g_page_next_change = 0;
    flags &= ~leaving;
    if ((flags & opened) == 0) {
        open();
        flags |= opened;
    }
    if (page_background != nullptr && page_background->advance() != 0) flags |= redraw_all;
    bool windows_changed = idle_page_windows();
    update();
    if (g_page_run_count % 32 == 0) cd_audio_play_from();
    ++g_page_run_count;

    bool drawn = false;
    if ((flags & leaving) == 0 && ((flags & redraw_all) != 0 || g_dirty_rects.count > 0)) {
        locked_frame frame;
        if (frame.held()) {
            if ((flags & redraw_all) != 0) {
                draw();
                draw_page_windows();
            } else {
                for (int32_t i = 0; i < g_dirty_rects.count && i < dirty_rect_capacity; ++i) {
                    frame.view().reset_clip();
                    frame.view().set_clip(g_dirty_rects.rects[static_cast<size_t>(i)]);
                    draw();
                    draw_page_windows();
                }
            }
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
    // Here the capture ring's newest frame is the one just shown, and the
    // display still holds the palette it was shown with.
    // In play the game's step takes the keyboard's batch and clears it
    // before the page gets here, so a capture key that went down since the
    // last frame and is still held counts as pressed too.
    static bool capture_key_was_down = false;
    const bool capture_key_down = g_keyboard.is_down(capture_key) != 0;
    if ((g_keyboard.control_state(capture_key) & 1) != 0 || (capture_key_down && !capture_key_was_down))
        g_screen.write_captures();
    capture_key_was_down = capture_key_down;

    const bool palette_shown = g_palette_pending != 0;
    if (g_palette_pending != 0) {
        g_screen.wait_retrace();
        palette_manager_object.upload(0, 256);
        g_palette_pending = 0;
    }
    if (g_pending_repaint_window != nullptr) {
        window* w = g_pending_repaint_window;
        g_pending_repaint_window = nullptr;
        w->repaint();
    }
    int32_t key = 0;
    if (g_keys_to_page_off == 0) {
        // Pages and windows get the typed character (Escape 27, Enter 13, the
        // arrows 0x148..0x150), not the scan code.
        // The capture key writes the captures only: it is no key typed to the page.
        while (g_keyboard.peek_char() == capture_key) g_keyboard.next_char();
        // While a window moves (a panel sliding in) a key waits in the queue
        // for a later frame: it is not lost, and a key stream played back
        // reaches the page in the same state however the frames fell.
        if (!windows_changed && takes_keys()) key = g_keyboard.read_line_char();
        if (key != 0 && !key_to_focused_window(key)) typed_char(key);
        g_keyboard.process();
    }
    dispatch_message();
    // While the game reads the keyboard, its step polls it: a batch read
    // here would be cleared by the step before the game saw it.
    if (g_keys_to_page_off == 0) g_keyboard.poll();

    g_page_frame_still = !drawn && !windows_changed && !palette_shown && key == 0 && messages_before == 0 &&
                         g_page_messages.count == 0 && (flags & (leaving | redraw_all)) == 0 &&
                         host::video_output_changes() == shown_before;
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
    if (g_draw_target != nullptr && page_background != nullptr) g_draw_target->draw(*page_background, 0, 0, 0, 0);
}

void page::update() {}

void page::handle_message(const name_string&) {}

void page::go_to(page* target_page) {
    target = target_page;
    flags |= leaving;
}

void page::redraw() { flags |= redraw_all; }

void page::set_background_name(const char* new_name) { name = new_name != nullptr ? new_name : ""; }

int32_t page::background_width() {
    if (page_background != nullptr) return page_background->width();
    if (g_screen.pixel_buffer) return g_screen.pixel_buffer->width;
    return 0;
}

int32_t page::background_height() {
    if (page_background != nullptr) return page_background->height();
    if (g_screen.pixel_buffer) return g_screen.pixel_buffer->height;
    return 0;
}

page* get_current_page() { return current_page; }

void post_page_message(name_string message) {
    if (message.text[0] == '\0' && message.value == 0) return;
    if (g_page_messages.count >= page_message_capacity) return;
    int32_t slot = (g_page_messages.head + g_page_messages.count) % page_message_capacity;
    g_page_messages.slots[static_cast<size_t>(slot)] = message;
    ++g_page_messages.count;
}

void suppress_forced_present() { g_suppress_forced_present = 1; }

void set_shared_menu_font(glyph_set* font) {
    if (font == shared_menu_font) return;
    delete shared_menu_font;
    shared_menu_font = font;
}

int32_t page_count() { return g_page_count; }
