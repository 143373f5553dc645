#pragma once
// The base of every control: a rectangle on one page with up to five target
// names, a parent and children. Windows never call each other; they post their
// targets into the page message ring, and the page or another window reacts to
// the message by name.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/name_string.h"
#include "base/rect.h"

class page;

class window {
public:
    // flags
    static constexpr uint32_t temporary = 1;  // deleted when its page is left
    static constexpr uint32_t hidden = 2;     // not drawn, no idle time, no messages, no focus or clicks
    static constexpr uint32_t centred = 4;    // move_to places the centre
    static constexpr uint32_t selectable = 8;
    static constexpr uint32_t enabled = 16;
    static constexpr uint32_t fit_title = 32;         // set_title sizes the window to the title
    static constexpr uint32_t empty_text_ok = 64;     // a text box may submit an empty text
    static constexpr uint32_t text_markup = 128;      // a text box draws its text with markup
    static constexpr uint32_t screen_offsets = 0x10000;  // a text button's offsets are screen positions

    // targets
    static constexpr int32_t target_click = 0;   // left click and keyboard activation
    static constexpr int32_t target_right = 1;   // right click
    static constexpr int32_t target_third = 2;
    static constexpr int32_t target_focus = 3;   // posted when the focus comes or goes
    static constexpr int32_t target_finished = 4;  // an animation or slide ended

    static constexpr uint32_t default_child_capacity = 128;

    // An empty window on the null page: it takes part in nothing until it
    // takes over another window's settings with copy_from.
    window();
    virtual ~window();
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    void init(::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t new_flags,
              window* parent_window, const char* title_text);

    virtual void handle_message(const name_string& message);
    virtual bool idle();
    virtual void draw();
    virtual bool mouse_move(int32_t x, int32_t y);
    virtual bool mouse_button(int32_t x, int32_t y, int32_t n);
    virtual bool key(int32_t code);
    virtual void activate(int32_t n);

    void add_child(window* child);
    // Takes over other's targets, title, rectangle, page, parent, flags and
    // children; the children then belong to this window, not to other.
    void copy_from(window& other);
    void delete_children();

    void set_visible(bool on);
    void enable();
    void disable();
    void move_to(int32_t x, int32_t y);
    void set_size(int32_t width, int32_t height);
    void set_title(const char* text);
    void reserve_title(uint32_t size);
    void bring_to_front();
    void repaint();
    bool has_focus() const;
    void set_focus(bool on);
    bool is_inactive() const;

    std::array<name_string, 5> targets{};
    std::string title;
    uint32_t title_size = 0;  // bytes the title may take, its terminator included
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    ::page* page = nullptr;  // only windows of the current page take part in dispatch
    window* parent = nullptr;
    uint32_t flags = 0;
    uint32_t child_capacity = default_child_capacity;  // grows when more children come
    std::vector<window*> children;

private:
    void move_by(int32_t dx, int32_t dy);
};

// Every live window in creation order (changed only by bring_to_front);
// drawing and every input dispatch follow it.
extern std::vector<window*> window_list;
extern int32_t live_window_count;
extern window* focus_window;
// The text box that receives typed characters.
extern window* active_text_entry;
// Set by a handle_message to stop the broadcast of the current message.
extern int32_t message_taken;
// While 0 the navigation keys and Enter, Return and Space are not used by windows.
extern int32_t keyboard_navigation;

::page& null_page();

// Dispatch to the windows of the current page.
bool idle_page_windows();
void draw_page_windows();
void offer_message_to_windows(const name_string& message);
bool mouse_move_to_windows(int32_t x, int32_t y);
bool mouse_button_to_windows(int32_t x, int32_t y, int32_t n);
bool key_to_focused_window(int32_t code);
void delete_page_windows(::page* p);
// enable (on) or disable (off) for every window of the current page.
void enable_page_windows(bool on);
