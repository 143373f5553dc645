#include "ui/window.h"

#include <algorithm>

#include "ui/page.h"

std::vector<window*> window_list;
window* focus_window = nullptr;
window* active_text_entry = nullptr;
int32_t message_taken = 0;
int32_t keyboard_navigation = 1;

namespace {

// Windows made by the default constructor live here and take part in nothing.
page g_null_page("");

bool on_current_page(const window* w) { return w != nullptr && w->page != nullptr && w->page == current_page; }

bool valid_target(int32_t n) { return n >= 1 && n <= 5; }

void remove_from(std::vector<window*>& list, window* w) {
    auto found = std::find(list.begin(), list.end(), w);
    if (found != list.end()) list.erase(found);
}

}  // namespace

window::window() {
    page = &g_null_page;
    window_list.push_back(this);
}

window::~window() {
    if (focus_window == this) focus_window = nullptr;
    if (active_text_entry == this) active_text_entry = nullptr;
    if (g_pending_repaint_window == this) g_pending_repaint_window = nullptr;
    for (window* child : children)
        if (child != nullptr) child->parent = nullptr;
    if (parent != nullptr) remove_from(parent->children, this);
    remove_from(window_list, this);
}

void window::init(::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t new_flags,
                  window* parent_window, const char* title_text) {
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
    page = owner;
    flags = new_flags;
    if (parent_window != nullptr) parent_window->add_child(this);
    if (title_text != nullptr) set_title(title_text);
}

void window::handle_message(const name_string&) {}

bool window::idle() { return false; }

void window::draw() {}

bool window::mouse_move(int32_t x, int32_t y) {
    if (is_inactive()) return false;
    if (x0 <= x && x < x1 && y0 <= y && y < y1)
        set_focus(true);
    else if (has_focus())
        set_focus(false);
    return false;
}

bool window::mouse_button(int32_t x, int32_t y, int32_t n) {
    if (is_inactive() || !valid_target(n)) return false;
    const name_string& t = targets[static_cast<size_t>(n - 1)];
    if (t.equals("") != 0 && t.value == 0) return false;
    if (!(x0 <= x && x < x1 && y0 <= y && y < y1)) return false;
    activate(n);
    return true;
}

bool window::key(int32_t code) {
    if (keyboard_navigation == 1 && (code == 10 || code == 13 || code == 32) && has_focus()) {
        activate(1);
        return true;
    }
    return false;
}

void window::activate(int32_t n) {
    if (valid_target(n)) post_page_message(targets[static_cast<size_t>(n - 1)]);
}

void window::add_child(window* child) {
    if (child == nullptr) return;
    children.push_back(child);
    child->parent = this;
}

void window::repaint() {
    if (page == nullptr) return;
    rect r{};
    page->add_dirty_rect(r.set(x0, y0, x1, y1));
}

bool window::has_focus() const { return focus_window == this; }

void window::set_focus(bool on) {
    if (on && focus_window != this) {
        window* old = focus_window;
        focus_window = this;
        if (old != nullptr && on_current_page(old)) {
            old->repaint();
            post_page_message(targets[3]);
        }
        repaint();
        post_page_message(targets[3]);
    } else if (!on && focus_window == this) {
        focus_window = nullptr;
        if (on_current_page(this)) {
            repaint();
            post_page_message(targets[3]);
        }
    }
}

bool window::is_inactive() const { return (flags & selectable) == 0 || (flags & hidden) != 0 || (flags & enabled) == 0; }

void window::set_title(const char* text) {
    title = text != nullptr ? text : "";
    repaint();
}

bool idle_page_windows() {
    bool changed = false;
    for (size_t i = 0; i < window_list.size(); ++i) {
        window* w = window_list[i];
        if (!on_current_page(w) || (w->flags & window::hidden) != 0) continue;
        if (w->idle()) {
            w->repaint();
            changed = true;
        }
    }
    return changed;
}

void draw_page_windows() {
    for (size_t i = 0; i < window_list.size(); ++i) {
        window* w = window_list[i];
        if (on_current_page(w) && (w->flags & window::hidden) == 0) w->draw();
    }
}

void offer_message_to_windows(const name_string& message) {
    for (size_t i = 0; i < window_list.size(); ++i) {
        window* w = window_list[i];
        if (!on_current_page(w) || (w->flags & window::hidden) != 0) continue;
        message_taken = 0;
        w->handle_message(message);
        if (message_taken != 0) return;
    }
}

bool mouse_move_to_windows(int32_t x, int32_t y) {
    for (size_t i = 0; i < window_list.size(); ++i) {
        window* w = window_list[i];
        if (on_current_page(w) && w->mouse_move(x, y)) return true;
    }
    return false;
}

bool mouse_button_to_windows(int32_t x, int32_t y, int32_t n) {
    for (size_t i = 0; i < window_list.size(); ++i) {
        window* w = window_list[i];
        if (on_current_page(w) && w->mouse_button(x, y, n)) return true;
    }
    return false;
}

namespace {

bool move_focus(bool forward) {
    const size_t n = window_list.size();
    if (n == 0) return false;
    size_t start = 0;
    bool from_focus = false;
    if (focus_window != nullptr && on_current_page(focus_window) && !focus_window->is_inactive()) {
        auto found = std::find(window_list.begin(), window_list.end(), focus_window);
        if (found != window_list.end()) {
            size_t at = static_cast<size_t>(found - window_list.begin());
            start = forward ? (at + 1) % n : (at + n - 1) % n;
            from_focus = true;
        }
    }
    if (!from_focus) start = forward ? 0 : n - 1;
    for (size_t step = 0; step < n; ++step) {
        size_t i = forward ? (start + step) % n : (start + n - step) % n;
        window* w = window_list[i];
        if (on_current_page(w) && !w->is_inactive()) {
            w->set_focus(true);
            return true;
        }
    }
    if (focus_window != nullptr) focus_window->set_focus(false);
    return false;
}

}  // namespace

bool key_to_focused_window(int32_t code) {
    bool taken = false;
    if (focus_window != nullptr && on_current_page(focus_window)) taken = focus_window->key(code);
    if (!taken && active_text_entry != nullptr) taken = active_text_entry->key(code);
    for (size_t i = 0; !taken && i < window_list.size(); ++i) {
        window* w = window_list[i];
        if (on_current_page(w)) taken = w->key(code);
    }
    if (taken || keyboard_navigation != 1) return taken;
    if (code == 9 || code == 0x14D || code == 0x150) return move_focus(true);
    if (code == 0x148 || code == 0x14B) return move_focus(false);
    return false;
}

void delete_page_windows(page* p) {
    bool again = true;
    while (again) {
        again = false;
        for (size_t i = window_list.size(); i-- > 0;) {
            window* w = window_list[i];
            if (w->page == p && (w->flags & window::temporary) != 0) {
                delete w;
                again = true;
                break;
            }
        }
    }
}
