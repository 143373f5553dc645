#pragma once
// The options menu: a sliding menu of the eleven settings, each with its
// value beside it in a column of its own (a name, or a slider), and "Control
// Layout". Activating a setting steps it or opens the list of its values;
// moving a slider sets it. The options page and the in-game options menu
// each make one and add their own items below.
#include <array>
#include <cstdint>
#include <string>

#include "game/settings_table.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"

class control_layout_screen;
class melee_widget;
class message_box;
class weapon_icons;

class options_menu : public menu_panel {
public:
    // banner: the picture behind the menu, kept (not owned) and moved to
    // its place; style: the items' style.
    options_menu(::page* owner, int32_t x, int32_t y, int32_t width, int32_t argument, picture* banner_picture,
                 int32_t item_style);
    ~options_menu() override;

    void handle_message(const name_string& message) override;

    // Every value box and slider on, the menu and the sliders active again,
    // the open value list rolled up.
    void close_all();
    // Banner, divider, frame and torn edge on or off; the embedded menu
    // kept or closed.
    void show(int32_t on);

    // The item of the settings row, null for a row left out.
    window* row_item(int32_t row) const { return items[static_cast<size_t>(row)]; }

    picture* banner = nullptr;
    std::array<menu_panel*, setting_row_count> value_lists{};
    weapon_icons* divider = nullptr;
    melee_widget* frame = nullptr;
    tatter_stencil column_edge;
    std::array<window*, setting_row_count> items{};
    std::array<message_box*, setting_row_count> value_boxes{};
    std::array<slider*, setting_row_count> sliders{};
    int32_t open_list = -1;

private:
    void light(bool on);
    void choose_value(const name_string& message);
    void activate_row(int32_t row);
    void show_control_layout(int32_t stage);
    void hide_control_layout(int32_t stage);
    void set_row_selectable(int32_t row, bool on);
};

// The control layout screen while it is open, else null.
extern control_layout_screen* g_control_layout;

// While one lives, the option pictures come from the terrain's own folder
// (its palette is the one play shows), as the divider's and the keys'
// pictures do; outside play the prefix is empty.
class terrain_option_art {
public:
    terrain_option_art();
    ~terrain_option_art();
    terrain_option_art(const terrain_option_art&) = delete;
    terrain_option_art& operator=(const terrain_option_art&) = delete;

private:
    std::string saved_;
};
