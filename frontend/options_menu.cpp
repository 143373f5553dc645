/*
 * Builds the settings menu and turns the messages posted by its items, sliders and value lists
 * into changed settings. The constructor lays out the rows with a value box or slider beside each,
 * plus a closed list of values for each setting. From then on control runs through handle_message:
 * a row's name goes to activate_row, and while a list is rolled down a name that no row claims
 * goes to choose_value. open_list links the two, holding the row whose list is down, or -1. The
 * control layout screen is opened and closed in numbered stages, with the stage carried in the
 * message's value.
 */
#include "frontend/options_menu.h"

#include <algorithm>
#include <string>

#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "frontend/control_layout.h"
#include "frontend/melee_setup.h"
#include "frontend/melee_widget.h"
#include "frontend/options_pages.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/game_step.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/menu_sound.h"
#include "ui/page.h"
#include "ui/text_box.h"
#include "ui/weapon_icons.h"
#include "ui/window.h"

control_layout_screen* g_control_layout = nullptr;

namespace {

constexpr int32_t loading_disabled_feature = 1;
constexpr int32_t qelm_invert_item = 4;  // the fifth item of the menu
constexpr int32_t shade_level = 8;

// The frame's width: what the windows draw into (a scaled display's own
// mode may be larger).
int32_t screen_width() { return g_screen.pixel_buffer ? g_screen.pixel_buffer->width : 640; }
int32_t line_height() { return shared_menu_font != nullptr ? shared_menu_font->line_height() : 0; }

bool valid_row(int32_t row) { return row >= 0 && row < setting_row_count; }

// A message box sized anew to its text.
void set_box_text(message_box* box, const char* text) {
    // Rows left out of the menu have no box, so null is accepted here and callers need not test.
    // The box is repainted both before and after the change because the old and the new text can
    // cover different widths.
    if (box == nullptr) return;
    box->repaint();
    box->set_title(text != nullptr ? text : "");
    // Without a font the text counts as 0 wide and the box becomes 2 wide; the height is kept in
    // either case.
    const int32_t width = shared_menu_font != nullptr ? shared_menu_font->text_width(box->title.c_str(), 0) : 0;
    box->set_size(width + 2, box->y1 - box->y0);
    box->repaint();
}

// The panel shown again with only the items its slide has brought into view.
void show_panel(menu_panel& panel, bool on) {
    if (!on) {
        panel.close_menu(0);
        return;
    }
    panel.flags &= ~window::hidden;
    panel.repaint();
    // A child shows only if some of the panel has slid out and the child's top is not above the
    // panel's top, so items still waiting above the edge stay hidden.
    for (window* child : panel.children) child->set_visible(panel.shown > 0 && child->y0 >= panel.y0);
}

}  // namespace

// The old prefix is saved in the initializer, before the body overwrites it. Each object puts back
// what it found, so nested ones unwind correctly as their scopes end.
terrain_option_art::terrain_option_art() : saved_(menu_bitmap_prefix) { menu_bitmap_prefix = g_terrain_prefix; }

terrain_option_art::~terrain_option_art() { menu_bitmap_prefix = saved_; }

options_menu::options_menu(::page* owner, int32_t x, int32_t y, int32_t width, int32_t argument,
                           picture* banner_picture, int32_t item_style) {
    // Has to exist before the first item is made, and lasts until the constructor returns.
    const terrain_option_art art;
    construct(owner, x, y, x + width, argument, 0, item_style, true);
    open_list = -1;
    g_control_layout = nullptr;
    // Whole-number scale of the layout, never below 1. A 640 wide frame gives 2, so the value
    // column starts 60 right of the menu's x1 and ends at 630.
    const int32_t s = std::max(1, screen_width() / 320);
    const int32_t column_left = x1 + 30 * s;
    const int32_t column_right = screen_width() - 5 * s;
    const int32_t control = setting_value::from_row(setting_rows::control).index;
    int32_t column_top = -1;
    int32_t column_bottom = y;
    for (int32_t r = 0; r < setting_row_count; ++r) {
        // A row skipped here leaves null in items, value_boxes and sliders, which is why the other
        // methods test those entries. Its value list is still made further down.
        if (r == setting_rows::video_mode && game_config_object.hardware_3d != 0) continue;
        if (r == setting_rows::difficulty && game_object == nullptr) continue;
        text_button* item = add_item(setting_row_name(r), name_string("", 0), 0);
        items[static_cast<size_t>(r)] = item;
        if ((game_mode::features & loading_disabled_feature) != 0) item->flags &= ~selectable;
        // Where the item stands once the menu is open: the adds that follow
        // move it up and grow the menu by the same amount.
        const int32_t line = item->y0 + (y1 - y0) - shown;
        const setting_value current = setting_value::from_row(r);
        window* shown_value = nullptr;
        if (current.is_slider() != 0) {
            // The index can be negative, in which case the slider starts at 0.
            auto* bar = new slider(owner, column_left, line, setting_value_count(r), std::max(current.index, 0),
                                   0);
            // The row is packed above the slider's position, 256 steps per row, and handle_message
            // splits the two again. This works only while a slider has at most 256 positions.
            bar->targets[target_click] = name_string("munge_setting", 256 * r);
            sliders[static_cast<size_t>(r)] = bar;
            shown_value = bar;
        } else {
            message_box* box = message_box::create(current.value_name() != nullptr ? current.value_name() : "", owner,
                                                   column_left, line, 0, colour_grey, nullptr);
            value_boxes[static_cast<size_t>(r)] = box;
            shown_value = box;
        }
        // Values start hidden and appear when light(true) runs, normally on the LIGHT_UP message.
        shown_value->set_visible(false);
        // The first value made fixes the column's top and the lowest one its bottom, so the frame
        // drawn later fits the rows that were really kept.
        if (column_top < 0) column_top = shown_value->y0;
        column_bottom = std::max(column_bottom, shown_value->y1);
        bool inactive = false;
        // Some settings have no effect, or must not change, in the present state. Their rows are
        // still listed but cannot be selected. The two tests on control are repeated in
        // choose_value, so a change to one must be made in both.
        switch (r) {
        case setting_rows::control:
            inactive = network_running() != 0;
            break;
        case setting_rows::mouse_sensitivity:
            inactive = control != 4;
            break;
        case setting_rows::invert_y:
            inactive = control != 3 && control != 4;
            break;
        case setting_rows::netplay_lag:
        case setting_rows::ipx_lag:
            inactive = game_object != nullptr;
            break;
        case setting_rows::difficulty:
            inactive = network_running() != 0 || melee_setup_object.tourney_round >= 0;
            break;
        default:
            break;
        }
        if (inactive) item->flags &= ~selectable;
    }
    add_item("Control Layout", name_string("", 0), 0);
    // No row gave a value, so the column falls back to the menu's own top.
    if (column_top < 0) column_top = y;

    const int32_t lh = line_height();
    for (int32_t r = 0; r < setting_row_count; ++r) {
        // Made for every row, even those left out above, so value_lists holds no null once
        // construction is done and can be used without a test.
        auto* list = new menu_panel(owner, column_left, y + lh / 2, column_right, argument, 0, 0, true);
        for (int32_t i = 0; i < setting_value_count(r); ++i)
            list->add_item(setting_value::from_index(r, i).value_name(), name_string("", 0), 0);
        // Made closed: it rolls down only when its row is activated.
        list->step = 0;
        // activate_row clears this flag just before it starts the slide.
        list->flags |= hidden;
        value_lists[static_cast<size_t>(r)] = list;
    }

    const int32_t frame_top = column_top - 6 * s;
    const int32_t frame_bottom = column_bottom + 4 * s;
    frame = new melee_widget(nullptr, column_left - 6 * s, frame_top, column_right, frame_bottom, 0, shade_level);
    frame->page = owner;
    // This stencil is only a source: it is copied into column_edge, which outlives the
    // constructor, and the shade is carried over by a separate assignment.
    tatter_stencil torn(owner, column_left - 6 * s, frame_bottom, column_right, 0, shade_level);
    column_edge.copy_from(torn);
    column_edge.shade = torn.shade;
    divider = new weapon_icons(nullptr, column_left, frame_top, column_right - 4 * s, 0);
    // The values lie over the darkened column.
    for (int32_t r = 0; r < setting_row_count; ++r) {
        // The order of these calls is the stacking order: values above the frame, the divider
        // above them, and the lists last so that an open list covers the values behind it.
        if (value_boxes[static_cast<size_t>(r)] != nullptr) value_boxes[static_cast<size_t>(r)]->bring_to_front();
        if (sliders[static_cast<size_t>(r)] != nullptr) sliders[static_cast<size_t>(r)]->bring_to_front();
    }
    divider->bring_to_front();
    for (menu_panel* list : value_lists) list->bring_to_front();

    banner = banner_picture;
    if (banner != nullptr) {
        // The banner's offset depends on the width of the frame, with a smaller one for the 320
        // wide screen.
        if (screen_width() != 320)
            banner->move_to(x - 81, y - 89);
        else
            banner->move_to(x - 41, y - 42);
        banner->bring_to_front();
    }
}

options_menu::~options_menu() {
    // The layout screen can still be open when the menu goes. Keyboard navigation is switched back
    // on because opening the screen during a game turns it off.
    if (g_control_layout != nullptr) {
        g_control_layout->delete_children();
        delete g_control_layout;
        g_control_layout = nullptr;
        keyboard_navigation = 1;
    }
    // Frees what the menu made outside its own children. The items are left to delete_children,
    // which the owner calls before deleting the menu, and the banner belongs to someone else.
    delete divider;
    for (menu_panel*& list : value_lists) {
        delete list;
        list = nullptr;
    }
    for (message_box*& box : value_boxes) {
        delete box;
        box = nullptr;
    }
    for (slider*& bar : sliders) {
        delete bar;
        bar = nullptr;
    }
    delete frame;
}

void options_menu::light(bool on) {
    for (message_box* box : value_boxes)
        if (box != nullptr) box->set_visible(on);
    for (slider* bar : sliders)
        if (bar != nullptr) bar->set_visible(on);
}

void options_menu::set_row_selectable(int32_t row, bool on) {
    window* item = valid_row(row) ? items[static_cast<size_t>(row)] : nullptr;
    if (item == nullptr) return;
    if (on)
        item->flags |= selectable;
    else
        item->flags &= ~selectable;
    item->repaint();
}

// Also works when no list is open: the slide is skipped and the rest only restores the normal
// state. open_list is read before it is reset, since it says which list to roll up.
void options_menu::close_all() {
    light(true);
    for (slider* bar : sliders)
        if (bar != nullptr) bar->enable();
    enable();
    if (valid_row(open_list)) value_lists[static_cast<size_t>(open_list)]->start_slide(1);
    open_list = -1;
    if (frame != nullptr) frame->set_visible(true);
    column_edge.set_visible(true);
}

void options_menu::show(int32_t on) {
    if (banner != nullptr) banner->set_visible(on != 0);
    if (divider != nullptr) divider->set_visible(on != 0);
    if (frame != nullptr) frame->set_visible(on != 0);
    column_edge.set_visible(on != 0);
    // Values are not touched here; a caller that wants them hidden as well calls light(false)
    // first.
    show_panel(*this, on != 0);
    if (window* item = items[qelm_invert_item]) {
        if (game_config_object.menu_layout_flag != 0)
            item->disable();
        else
            item->enable();
    }
}

// A row acts in one of three ways: a slider moves on to its next value, a setting with one or two
// values steps in place, and one with three or more rolls down its list.
void options_menu::activate_row(int32_t row) {
    message_taken = 1;
    const setting_value current = setting_value::from_row(row);
    if (current.is_slider() != 0) {
        // The setting is changed first and then read back, so the bar shows what was really
        // stored.
        setting_next_value(row);
        if (slider* bar = sliders[static_cast<size_t>(row)]) bar->set_value(setting_value::from_row(row).index);
        // The click is heard at the new volume.
        if (row == setting_rows::sound_volume) play_menu_sound("s_click0.wav");
        return;
    }
    if (setting_value_count(row) < 3) {
        // Changing the video mode anywhere but on the options page hides the values and the menu
        // before the screen changes under them.
        const bool in_play = row == setting_rows::video_mode && get_current_page() != &g_options_page;
        if (in_play) {
            light(false);
            show(0);
        }
        const char* name = setting_next_value(row);
        set_box_text(value_boxes[static_cast<size_t>(row)], name);
        if (in_play) {
            // The menu follows the new screen size: the game page builds its
            // windows anew, this menu with them, and opens it again.
            post_page_message(name_string("open_options_menu", 0));
            // The rebuild can replace this very menu, so no member may be used after this call.
            if (auto* play = dynamic_cast<game_page*>(get_current_page())) play->build_options_menu();
        }
        return;
    }
    // While the list is down the menu is disabled and the values, frame and torn edge are off.
    // choose_value and close_all are the two ways back, and both undo all of this.
    light(false);
    disable();
    if (frame != nullptr) frame->set_visible(false);
    column_edge.set_visible(false);
    menu_panel* list = value_lists[static_cast<size_t>(row)];
    list->targets[target_finished] = name_string();
    list->flags &= ~hidden;
    list->start_slide(0);
    open_list = row;
}

// Needs an open list: open_list is used as an index without a test, and handle_message checks it
// before calling. The message's text is the name of the chosen value, looked up among the values
// of that row.
void options_menu::choose_value(const name_string& message) {
    const int32_t row = open_list;
    const setting_value chosen(row, message.c_str(), 1);
    chosen.apply();
    set_box_text(value_boxes[static_cast<size_t>(row)], chosen.value_name());
    light(true);
    enable();
    value_lists[static_cast<size_t>(row)]->start_slide(1);
    if (frame != nullptr) frame->set_visible(true);
    column_edge.set_visible(true);
    if (row == setting_rows::control) {
        // Choosing control 3 makes only the invert row selectable, 4 makes both rows selectable,
        // and other values neither.
        set_row_selectable(setting_rows::invert_y, chosen.index == 3 || chosen.index == 4);
        set_row_selectable(setting_rows::mouse_sensitivity, chosen.index == 4);
    }
    open_list = -1;
}

// Stage 0 slides the menu away and hides the values, stage 1 runs the banner's animation, and
// stage 2 builds the screen. Each of the first two names the next stage as the message for when
// its movement ends, so nothing waits in a loop.
void options_menu::show_control_layout(int32_t stage) {
    if (stage == 0) {
        start_slide(1);
        targets[target_finished] = name_string("Control Layout", 1);
        post_page_message(name_string("light_down", 0));
    } else if (stage == 1) {
        if (banner != nullptr) {
            banner->image.restart(-1);
            banner->anim_done = false;
            banner->targets[target_finished] = name_string("Control Layout", 2);
        } else {
            // With no banner there is no animation to wait for, so the last stage is posted at
            // once.
            post_page_message(name_string("Control Layout", 2));
        }
        if (frame != nullptr) frame->set_visible(false);
        column_edge.set_visible(false);
        if (divider != nullptr) divider->set_visible(false);
    } else if (stage == 2) {
        if (banner != nullptr) banner->set_visible(false);
        // A repeated message finds the screen already there and does not make a second one.
        if (g_control_layout != nullptr) return;
        const terrain_option_art art;
        g_control_layout = new control_layout_screen(page);
        g_control_layout->keys_picture.set_visible(true);
        if (game_object != nullptr) keyboard_navigation = 0;
    }
}

void options_menu::hide_control_layout(int32_t stage) {
    if (stage == 0) {
        if (g_control_layout == nullptr) return;
        // Only a visible screen starts the menu's return; a hidden one is just deleted and stage 1
        // is not asked for.
        if ((g_control_layout->flags & hidden) == 0) {
            g_control_layout->close_menu(0);
            g_control_layout->keys_picture.set_visible(false);
            start_slide(0);
            targets[target_finished] = name_string("Hide Control Layout", 1);
        }
        g_control_layout->delete_children();
        delete g_control_layout;
        g_control_layout = nullptr;
        keyboard_navigation = 1;
        if (page != nullptr) page->redraw();
    } else if (stage == 1) {
        if (banner != nullptr) {
            banner->set_visible(true);
            banner->image.restart(1);
            banner->anim_done = false;
            // Opening left "Control Layout" stage 2 as this target. Were it kept, the end of the
            // returning animation would open the screen again.
            banner->targets[target_finished] = name_string();
        }
        if (frame != nullptr) frame->set_visible(true);
        column_edge.set_visible(true);
        if (divider != nullptr) divider->set_visible(true);
        start_slide(0);
        // Replaces the target set in stage 0, so the end of this slide lights the values instead
        // of running stage 1 once more.
        targets[target_finished] = name_string("light_up", 0);
    }
}

void options_menu::handle_message(const name_string& message) {
    if (message.equals("munge_setting") != 0) {
        // Undoes the packing done in the constructor: 773 gives row 3 (773 / 256) and position 5
        // (773 % 256). An invalid row changes nothing, yet the message still counts as taken.
        const int32_t row = message.value / 256;
        if (valid_row(row)) {
            setting_value::from_index(row, message.value % 256).apply();
            play_menu_sound("s_click0.wav");
        }
        message_taken = 1;
        return;
    }
    if (message.equals("LIGHT_UP") != 0 && message.value == 0) {
        light(true);
        return;
    }
    if (message.equals("LIGHT_DOWN") != 0 && message.value == 0) {
        light(false);
        return;
    }
    if (message.equals("options_die") != 0 && message.value == 0) {
        // Only the menu that g_options_menu points to may end itself this way; another one, such
        // as the options page's, ignores the message.
        if (g_options_menu != this) return;
        message_taken = 1;
        g_options_menu = nullptr;
        delete g_options_banner;
        g_options_banner = nullptr;
        if (game_object != nullptr) g_game_keyboard = 1;
        g_paused = 0;
        delete_children();
        // The object is gone after this, so the return must follow directly. The globals were
        // cleared or restored beforehand.
        delete this;
        return;
    }
    // The value is the stage: 0 from the menu item itself, 1 and 2 from the steps that follow.
    // This has to come before the test below, which drops values other than 0.
    if (message.equals("Control Layout") != 0) {
        message_taken = 1;
        show_control_layout(message.value);
        return;
    }
    if (message.equals("Hide Control Layout") != 0) {
        message_taken = 1;
        hide_control_layout(message.value);
        return;
    }
    if (message.value != 0) return;
    for (int32_t r = 0; r < setting_row_count; ++r) {
        // Row names are tried before the open list's values, so a value spelled like a row would
        // activate that row.
        if (items[static_cast<size_t>(r)] == nullptr || message.equals(setting_row_name(r)) == 0) continue;
        activate_row(r);
        return;
    }
    // With a list open, whatever name is left is treated as one of its values. With none open,
    // message_taken is left as it was.
    if (valid_row(open_list)) {
        message_taken = 1;
        choose_value(message);
    }
}
