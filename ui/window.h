#pragma once
// The base of every control: a rectangle on one page with up to five target
// names, a parent and children. Windows never call each other; they post their
// targets into the page message ring.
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
    static constexpr uint32_t hidden = 2;
    static constexpr uint32_t centred = 4;
    static constexpr uint32_t selectable = 8;
    static constexpr uint32_t enabled = 16;
    static constexpr uint32_t fit_title = 32;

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
    void repaint();
    bool has_focus() const;
    void set_focus(bool on);
    bool is_inactive() const;
    // TODO: sizing to the title in the shared menu font (flags 4 and 32).
    void set_title(const char* text);

    std::array<name_string, 5> targets{};
    std::string title;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    ::page* page = nullptr;  // only windows of the current page take part in dispatch
    window* parent = nullptr;
    uint32_t flags = 0;
    std::vector<window*> children;
};

// Every live window in creation order (changed only by bring_to_front).
extern std::vector<window*> window_list;
extern window* focus_window;
extern window* active_text_entry;
extern int32_t message_taken;
extern int32_t keyboard_navigation;

bool idle_page_windows();
void draw_page_windows();
void offer_message_to_windows(const name_string& message);
bool mouse_move_to_windows(int32_t x, int32_t y);
bool mouse_button_to_windows(int32_t x, int32_t y, int32_t n);
bool key_to_focused_window(int32_t code);
void delete_page_windows(page* p);
