#pragma once
// A darkened panel that drops open from its top edge with a column of text
// button items sliding into view, a torn edge following its open bottom, and
// the scroll list built on it: a fixed number of rows over up to 512 entries.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls.h"

class menu_panel : public window {
public:
    static constexpr int32_t tick_ms = 33;
    static constexpr int32_t edge_shade_level = 8;

    menu_panel();
    // y1 = 0 makes a panel 6 pixels high; items make it grow.
    menu_panel(::page* owner, int32_t left, int32_t top, int32_t right, int32_t item_gap, int32_t bottom,
               int32_t item_style, bool with_edge);
    // The items go with the panel: left behind, a closed menu's rows would
    // still be drawn and still take the keyboard's focus.
    ~menu_panel() override;
    menu_panel(const menu_panel&) = delete;
    menu_panel& operator=(const menu_panel&) = delete;

    bool idle() override;
    void draw() override;
    bool mouse_move(int32_t x, int32_t y) override;
    bool key(int32_t code) override;

    // A text button stacked on the panel, temporary and hidden until it
    // slides into view; the target's text empty makes it (text, 0).
    text_button* add_item(const char* text, const name_string& target, uint32_t item_flags);
    // 0 opens, 1 closes, from where the panel is now.
    void start_slide(int32_t slide_direction);
    bool is_open() const;
    // 0 hides the edge, the panel and its items; 1 shows the panel and items again.
    void close_menu(int32_t keep);
    void set_item_title(const char* target_name, const char* text);

    int32_t shown = 0;
    int32_t velocity = 0;
    int32_t gap = 0;
    int32_t tick_budget = 0;  // milliseconds until the next tick
    // Whether the first step of this slide has run. The budget cannot tell:
    // it comes back to 0 whenever a frame takes a whole number of ticks.
    bool slide_started = false;
    uint32_t last_time = 0;
    int32_t style = 0;  // 0 left with a 16-pixel indent, 1 centred, other values at x0
    ::page* item_page = nullptr;
    int32_t top = 0;
    tatter_stencil edge;
    int32_t edge_shade = edge_shade_level;
    int32_t direction = 0;
    int32_t step = 0;

protected:
    void construct(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t item_gap, int32_t bottom,
                   int32_t item_style, bool with_edge);
};

struct scroll_entry {
    std::string text;
    name_string target;
    int32_t enabled = 1;
};

class scroll_list : public menu_panel {
public:
    static constexpr uint32_t entry_capacity_max = 512;
    static constexpr uint32_t target_is_text = 2;  // list flag: an entry's target is its own text

    scroll_list(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t bottom, int32_t target_value,
                int32_t item_style, const char* target_text, uint32_t flags_of_list, bool with_edge,
                int32_t button_x);
    static scroll_list* create(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t bottom,
                               int32_t target_value, int32_t item_style, const char* target_text,
                               uint32_t flags_of_list, bool with_edge, int32_t button_x);

    void handle_message(const name_string& message) override;
    bool key(int32_t code) override;

    // Both refuse an entry past the 512th (false); neither refreshes.
    bool add_entry(const char* text);
    bool set_entries(const char* text, const name_string& target, int32_t enabled);
    void clear();
    void refresh();
    void scroll_up();
    void scroll_down();
    void page_up();
    void page_down();
    int32_t rows() const { return static_cast<int32_t>(children.size()); }

    uint32_t entry_capacity = entry_capacity_max;
    uint32_t entry_count = 0;
    std::vector<scroll_entry> entries;
    int32_t first_row = 0;
    name_string entry_target;
    uint32_t list_flags = 0;
    bitmap_button up_button;
    bitmap_button down_button;
};
