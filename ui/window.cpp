/*
 * Keeps the windows in one global list and carries drawing, idle time, messages and input to those
 * on the current page. A window enters the list when constructed and leaves it when destroyed, and
 * its place there decides both what is drawn on top and who is offered input first. The focus and
 * the active text entry are plain pointers beside the list, which the destructor clears. A window
 * reports events by posting one of its targets to the page and marks changed areas with repaint.
 */
#include "ui/window.h"

#include <algorithm>
#include <cstring>

#include "render/font.h"
#include "ui/page.h"

std::vector<window*> window_list;
int32_t live_window_count = 0;
window* focus_window = nullptr;
window* active_text_entry = nullptr;
int32_t message_taken = 0;
int32_t keyboard_navigation = 1;

namespace {

bool on_current_page(const window* w) { return w != nullptr && w->page != nullptr && w->page == current_page; }

bool valid_target(int32_t n) { return n >= 1 && n <= 5; }

void remove_from(std::vector<window*>& list, window* w) {
    auto found = std::find(list.begin(), list.end(), w);
    if (found != list.end()) list.erase(found);
}

// Compares addresses without reading the window, so it may be asked about one that has been
// deleted.
bool is_live(const window* w) { return std::find(window_list.begin(), window_list.end(), w) != window_list.end(); }

}  // namespace

::page& null_page() {
    // Built on the first call, so even a window constructed before main finds it ready.
    static ::page the_null_page("");
    return the_null_page;
}

window::window() {
    page = &null_page();
    window_list.push_back(this);
    ++live_window_count;
}

window::~window() {
    // The global pointers must let go of the window here, or the next key or repaint would reach
    // freed memory.
    if (focus_window == this) focus_window = nullptr;
    if (active_text_entry == this) active_text_entry = nullptr;
    if (g_pending_repaint_window == this) g_pending_repaint_window = nullptr;
    // Children outlive their parent and just lose the link; an owner that wants them gone calls
    // delete_children first.
    for (window* child : children)
        if (child != nullptr) child->parent = nullptr;
    if (parent != nullptr) remove_from(parent->children, this);
    remove_from(window_list, this);
    --live_window_count;
    // Swapping with an empty vector gives the storage back, where clear would keep its capacity.
    if (live_window_count == 0) std::vector<window*>().swap(window_list);
}

void window::init(::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t new_flags,
                  window* parent_window, const char* title_text) {
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
    // Page, flags and corners must be in place before set_title, which reads the flags, may resize
    // the window and repaints it on its page.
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
    // The right and bottom edges lie outside, so two windows that share an edge do not both claim
    // a pixel. The result stays false, which lets the windows further down the list gain or lose
    // the focus on the same move.
    if (x0 <= x && x < x1 && y0 <= y && y < y1)
        set_focus(true);
    else if (has_focus())
        set_focus(false);
    return false;
}

// Buttons 1 to 5 stand for targets 0 to 4. True ends the walk in mouse_button_to_windows; false
// offers the click to the next window.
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
    // A child that has a parent already must leave that list first, as copy_from arranges, or two
    // lists would hold it.
    children.push_back(child);
    child->parent = this;
    // This is a bare count, since the vector manages its own storage: the 129th child turns 128
    // into 256.
    if (children.size() > child_capacity) child_capacity *= 2;
}

void window::copy_from(window& other) {
    // Copying onto itself would detach the window from its parent and then clear its own children.
    if (&other == this) return;
    if (parent != nullptr) remove_from(parent->children, this);
    parent = nullptr;
    targets = other.targets;
    title = other.title;
    title_size = other.title_size;
    x0 = other.x0;
    y0 = other.y0;
    x1 = other.x1;
    y1 = other.y1;
    page = other.page;
    if (other.parent != nullptr) other.parent->add_child(this);
    flags = other.flags;
    child_capacity = other.child_capacity;
    // The children move here: they would otherwise point at a temporary
    // that is about to go, and its destructor would cut them loose.
    children = other.children;
    other.children.clear();
    for (window* child : children)
        if (child != nullptr) child->parent = this;
}

void window::delete_children() {
    while (!children.empty()) {
        window* last = children.back();
        delete last;  // its destructor leaves this list
        // Needed for a null entry, or for a child whose parent pointer no longer names this
        // window: its destructor does not shorten this list, and the loop would meet the same
        // pointer again.
        if (!children.empty() && children.back() == last) children.pop_back();
    }
}

void window::set_visible(bool on) {
    if (on) {
        flags &= ~hidden;
    } else {
        flags |= hidden;
        // Hiding drops the focus without posting target_focus, whereas disable goes through
        // set_focus, which posts it on the current page.
        if (focus_window == this) focus_window = nullptr;
    }
    repaint();
    for (size_t i = 0; i < children.size(); ++i) children[i]->set_visible(on);
}

void window::enable() {
    flags |= enabled;
    repaint();
    for (size_t i = 0; i < children.size(); ++i) children[i]->enable();
}

void window::disable() {
    if (has_focus()) set_focus(false);
    flags &= ~enabled;
    repaint();
    for (size_t i = 0; i < children.size(); ++i) children[i]->disable();
}

// Moves the children along but repaints nothing; a caller that wants the old and new places
// redrawn does so itself, as set_title does.
void window::move_by(int32_t dx, int32_t dy) {
    x0 += dx;
    x1 += dx;
    y0 += dy;
    y1 += dy;
    for (size_t i = 0; i < children.size(); ++i) children[i]->move_by(dx, dy);
}

void window::move_to(int32_t x, int32_t y) {
    const int32_t left = (flags & centred) != 0 ? x - (x1 - x0) / 2 : x;
    const int32_t top = (flags & centred) != 0 ? y - (y1 - y0) / 2 : y;
    move_by(left - x0, top - y0);
}

void window::set_size(int32_t width, int32_t height) {
    // The anchor is taken from the old corners, before they change. A centred window from 100 to
    // 140 has its centre at 120; at width 60 it ends up from 90 to 150, and its children shift by
    // -10. Without the flag the anchor is the top left corner and nothing moves.
    const bool centre = (flags & centred) != 0;
    const int32_t x = centre ? (x0 + x1) / 2 : x0;
    const int32_t y = centre ? (y0 + y1) / 2 : y0;
    x1 = x0 + width;
    y1 = y0 + height;
    move_to(x, y);
}

void window::set_title(const char* text) {
    if (text == nullptr) text = "";
    const auto needed = static_cast<uint32_t>(std::strlen(text) + 1);
    // Here the reserved size can grow but not shrink; reserve_title is the way to lower it.
    if (title_size == 0 || needed > title_size) title_size = needed;
    title = text;
    int32_t width = x1 - x0;
    int32_t height = y1 - y0;
    if ((flags & fit_title) != 0) {
        width = shared_menu_font != nullptr ? shared_menu_font->text_width(title.c_str(), 0) : 0;
        height = shared_menu_font != nullptr ? shared_menu_font->line_height() : 0;
    }
    if ((flags & (centred | fit_title)) != 0) {
        // The old rectangle is marked before set_size moves it, otherwise remains of a wider title
        // would stay on screen.
        repaint();
        set_size(width, height);
    }
    repaint();
}

void window::reserve_title(uint32_t size) {
    if (size == title_size) return;
    title_size = size;
    if (size == 0)
        title.clear();
    else if (title.size() + 1 > size)
        title.resize(size - 1);
}

// The end of the list is drawn last and so lies on top, but is also offered input last. The
// children follow their parent so that they stay above it.
void window::bring_to_front() {
    remove_from(window_list, this);
    window_list.push_back(this);
    for (size_t i = 0; i < children.size(); ++i) children[i]->bring_to_front();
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
        // The focus changes hands before anything is posted. In a takeover the old window is
        // repainted, but the target posted is the new one's. No test for an inactive window is
        // made here; mouse_move and move_focus make it themselves.
        focus_window = this;
        // The page hears the new focus twice when the old one was on it too.
        if (old != nullptr && on_current_page(old)) {
            old->repaint();
            post_page_message(targets[target_focus]);
        }
        repaint();
        post_page_message(targets[target_focus]);
    } else if (!on && focus_window == this) {
        focus_window = nullptr;
        if (on_current_page(this)) {
            repaint();
            post_page_message(targets[target_focus]);
        }
    }
}

bool window::is_inactive() const { return (flags & selectable) == 0 || (flags & hidden) != 0 || (flags & enabled) == 0; }

bool idle_page_windows() {
    bool changed = false;
    // An index and a fresh size on each turn keep the walk valid when idle adds or deletes
    // windows, which would break an iterator.
    for (size_t i = 0; i < window_list.size(); ++i) {
        window* w = window_list[i];
        if (!on_current_page(w) || (w->flags & window::hidden) != 0) continue;
        if (w->idle()) {
            // The idle step may have deleted the window (a finished slide).
            if (i < window_list.size() && window_list[i] == w) w->repaint();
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
    // A handler may delete windows (a dialog deletes itself and its
    // children): walk a copy and skip those that are gone.
    const std::vector<window*> order = window_list;
    for (window* w : order) {
        // The is_live test has to come first, because the other two read the window.
        if (!is_live(w) || !on_current_page(w) || (w->flags & window::hidden) != 0) continue;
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

// Looks for the next window that can take the focus, going round the end of the list. With 4
// windows and the focus on index 3, forward starts at 0; from index 0, backward starts at 3. The
// focused window is tried last, so a sole candidate keeps the focus. With no candidate the focus
// is dropped.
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
    // The focused window goes first, then the text entry, then the whole list, where those two may
    // be asked again. Keys that move the focus are looked at after all of them have refused, so a
    // window can use such a key itself.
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

void delete_page_windows(::page* p) {
    bool again = true;
    while (again) {
        again = false;
        // The index is tested before it is lowered, so entry 0 is reached without wrapping below
        // zero. After each delete the search starts afresh, since a destructor may take further
        // windows out of the list.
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

// Sets one state for all, so a window disabled on its own comes back enabled. A child can be
// reached both through the list and through its parent, which changes nothing the second time.
void enable_page_windows(bool on) {
    for (size_t i = 0; i < window_list.size(); ++i) {
        window* w = window_list[i];
        if (!on_current_page(w)) continue;
        if (on)
            w->enable();
        else
            w->disable();
    }
}
