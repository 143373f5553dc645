/*
 * Lets the player give one character four custom moves. open() builds the windows, and
 * show_character() fills in whatever depends on the character: portrait, slot titles and move
 * list. Clicks and Escape arrive as named messages in handle_message(), which changes
 * selected_slot, selected_move or a slot's title and then has place_checks() move the two check
 * marks. The slot titles are the working copy of the choices: save() reads them back from the
 * buttons and writes them to the registry when "done" arrives, so the windows must still exist
 * then.
 */
#include "frontend/custom_moves_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/config/game_mode.h"
#include "base/registry_key.h"
#include "behaviour/move_editor/move_list_box.h"
#include "frontend/character_ring.h"
#include "frontend/fighter_portrait.h"
#include "frontend/melee_setup.h"
#include "frontend/page_windows.h"
#include "render/font.h"
#include "ui/arrow_cursor.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/weapon_icons.h"
#include "ui/window.h"

custom_moves_page g_custom_moves_page;

namespace {

constexpr int32_t escape_key = 27;
constexpr int32_t slot_count = 4;
constexpr int32_t move_check_x = 328;
constexpr int32_t slot_check_x = 4;
constexpr int32_t list_buttons_x = 576;

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// above 127 may hold.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

custom_moves_page::custom_moves_page() : page("mainmenu\\meleebak.bmp") {}

custom_moves_page::~custom_moves_page() { release_windows(); }

// Cuts at the first dot. Without a dot, find() gives npos and substr() returns the whole name.
std::string custom_moves_page::character_file() const {
    const std::string file = melee_list_text(g_melee_name_lists.character_files, character);
    return file.substr(0, file.find('.'));
}

// Slot n is child n of the slot menu, in the order open() added them. Gives null before the menu
// exists or when n is out of range, so callers test the result. The cast is unchecked and relies
// on the menu holding only items made by add_item().
text_button* custom_moves_page::slot_item(int32_t n) const {
    if (slot_menu == nullptr || n < 0 || n >= static_cast<int32_t>(slot_menu->children.size())) return nullptr;
    return static_cast<text_button*>(slot_menu->children[static_cast<size_t>(n)]);
}

void custom_moves_page::open() {
    set_shared_menu_font(new plain_font("stencils\\velbonl", 6, 2));
    page::open();
    g_arrow_cursor.set_visible(1);
    const int32_t count = character_list_count();
    // Keeps the index within the lists and off entry 0. With 12 entries, 15 becomes 11 and 0
    // becomes 1. The test on count is needed because clamp is undefined when its upper bound is
    // below its lower one.
    if (count > 1) character = std::clamp(character, 1, count - 1);
    slot_menu = new menu_panel(this, 32, 250, 32 + 256, 4, 0, 0, true);
    // The items start blank and get their titles from show_character(), so they must be added
    // before it is called. The value n comes back in the message as the slot number.
    for (int32_t n = 0; n < slot_count; ++n) slot_menu->add_item("", name_string("replace_this", n), 0);
    slot_divider = new weapon_icons(nullptr, slot_menu->x0, slot_menu->y0, slot_menu->x1 - 4, 0);
    suck_left = new bitmap_button("mainmenu\\sucklt", name_string("suck_left", 0), this, 300, 300, nullptr, 0);
    suck_right = new bitmap_button("mainmenu\\suckrt", name_string("suck_right", 0), this, 300, 340, nullptr, 0);
    scroll_edge = new picture("mainmenu\\thinscro.bmp", this, 258, 0, 0, nullptr);
    // Comes after the slot items and the scroll edge, which it uses, and before place_checks(),
    // which needs the move list made here.
    show_character();
    character_menu = new menu_panel(this, 32, 150, 32 + 256, 4, 0, 0, true);
    character_name_item =
        character_menu->add_item(melee_list_text(g_melee_name_lists.characters, character), name_string("", 0), 0);
    // A label: it names the character and takes no choice.
    character_name_item->targets[window::target_click] = name_string();
    character_name_item->flags &= ~window::selectable;
    character_menu->add_item("Restore Defaults", name_string("restore_defaults", 0), 0);
    character_menu->add_item("Done", name_string("done", 0), 0);
    character_divider = new weapon_icons(nullptr, character_menu->x0, character_menu->y0, character_menu->x1, 0);
    selected_slot = 0;
    selected_move = 0;
    // The height of 400 is only a start; place_checks() below sets the real positions.
    slot_check = new picture("mainmenu\\check.bmp", this, slot_check_x, 400, 0, nullptr);
    move_check = new picture("mainmenu\\check.bmp", this, move_check_x, 400, 0, nullptr);
    place_checks();
    slot_menu->bring_to_front();
    character_menu->bring_to_front();
}

// Deletes and remakes the portrait and the move list, so pointers to the old ones, or to their
// rows, must not be kept across a call.
void custom_moves_page::show_character() {
    const std::string file = character_file();
    delete_window(portrait);
    char name[64];
    // Takes at most four letters of the base name: "abcdefgh" gives "mainmenu\abcd00".
    std::snprintf(name, sizeof name, "mainmenu\\%.4s00", melee_list_text(g_melee_name_lists.character_bases, character));
    portrait = new bitmap_button(name, name_string("portrait", 0), this, 0, 0, nullptr, 0);
    draw_fighter_portrait(character, portrait->images);
    // The button's box is set from its first picture, so width and height follow the loaded image.
    portrait->x1 = portrait->x0 + portrait->images[0].width();
    portrait->y1 = portrait->y0 + portrait->images[0].height();
    if (demo_game()) portrait->flags &= ~window::selectable;
    for (int32_t n = 0; n < slot_count; ++n) {
        // Starts as an empty string, so a lookup that writes nothing leaves a blank title.
        char move[32] = "";
        move_default_name(file.c_str(), n, move, 0);
        if (text_button* item = slot_item(n)) item->set_title(lower(move).c_str());
    }
    delete_window(move_list);
    move_list = new move_list_box(this, 360, 23, 604, 440, file.c_str(), 0, "replace_with", 0, true, list_buttons_x);
    // The list has just been made anew, after the edge, so the edge has to be raised over it
    // again.
    if (scroll_edge != nullptr) scroll_edge->bring_to_front();
    move_list->refresh();
    redraw();
}

// Puts each mark 4 pixels above the top of its row. Repainting before and after a move covers both
// the place left and the place reached.
void custom_moves_page::place_checks() {
    if (slot_check != nullptr) {
        if (text_button* item = slot_item(selected_slot)) {
            slot_check->repaint();
            slot_check->move_to(slot_check_x, open_top(*slot_menu, *item) - 4);
            slot_check->repaint();
        }
    }
    if (move_check == nullptr || move_list == nullptr) return;
    // Noted even if the mark ends up hidden; otherwise update() would place the checks again on
    // every call.
    checked_first_row = move_list->first_row;
    // Row on the screen of the chosen move. With first_row 5, move 7 is row 2, while move 3 gives
    // -2 and hides the mark. The test against entry_count also hides it for an empty list.
    const int32_t r = selected_move - move_list->first_row;
    move_check->repaint();
    if (r >= 0 && r < move_list->rows() && selected_move < static_cast<int32_t>(move_list->entry_count)) {
        move_check->set_visible(true);
        const window& row = *move_list->children[static_cast<size_t>(r)];
        move_check->move_to(move_check_x, open_top(*move_list, row) - 4);
    } else {
        move_check->set_visible(false);
    }
    move_check->repaint();
}

// The value name joins file and slot without a separator: "the_hero\the_hero" and slot 2 give
// "the_hero\the_heromove 2". The fighter loader looks moves up by the character's file name, so
// the format must not change on one side alone.
void custom_moves_page::save() {
    const std::string file = character_file();
    for (int32_t n = 0; n < slot_count; ++n) {
        text_button* item = slot_item(n);
        if (item == nullptr) continue;
        char value_name[300];
        std::snprintf(value_name, sizeof value_name, "%smove %d", file.c_str(), n);
        user_registry().set_string(value_name, item->title.c_str());
    }
}

void custom_moves_page::update() {
    if (move_list != nullptr && move_list->first_row != checked_first_row) place_checks();
}

// Escape closes an open chooser with -1, meaning no new character; otherwise it acts as Done and
// therefore saves too. Other keys return 0.
int32_t custom_moves_page::typed_char(int32_t key) {
    if (key != escape_key) return 0;
    if (chooser != nullptr && (chooser->flags & window::hidden) == 0)
        post_page_message(name_string("newguy", -1));
    else
        post_page_message(name_string("done", 0));
    return 1;
}

void custom_moves_page::handle_message(const name_string& message) {
    if (message.equals("replace_this") != 0) {
        selected_slot = std::clamp(message.value, 0, slot_count - 1);
        place_checks();
    } else if (message.equals("replace_with") != 0) {
        // Stored without a range check, so each use of selected_move tests it against the list
        // first.
        selected_move = message.value;
        place_checks();
    } else if (message.equals("suck_left") != 0) {
        // Nothing to copy from an empty list or past its end.
        if (move_list == nullptr || selected_move < 0 || selected_move >= static_cast<int32_t>(move_list->entry_count))
            return;
        // Changes the title only; the registry gets it in save().
        if (text_button* item = slot_item(selected_slot))
            item->set_title(move_list->entries[static_cast<size_t>(selected_move)].text.c_str());
    } else if (message.equals("suck_right") != 0) {
        char move[32] = "";
        move_default_name(character_file().c_str(), selected_slot, move, 1);
        if (text_button* item = slot_item(selected_slot)) item->set_title(lower(move).c_str());
    } else if (message.equals("portrait") != 0) {
        // The page's windows are disabled before the chooser is made and enabled, so that only the
        // chooser takes input. The "newguy" branch enables them again.
        enable_page_windows(false);
        delete_window(chooser);
        chooser = new character_chooser(this, "mainmenu\\", "mainmenu\\ring05.bmp", 4, "Choose your character");
        chooser->set_visible(true);
        chooser->enable();
        // Puts the focus on the current character's button. Entry 0 is left out, and a button may
        // be null.
        if (character > 0 && character < static_cast<int32_t>(chooser->buttons.size()))
            if (bitmap_button* lit = chooser->buttons[static_cast<size_t>(character)]) lit->set_focus(true);
    } else if (message.equals("newguy") != 0) {
        // Repainted while it still exists, since its area must be drawn again once it is gone.
        if (chooser != nullptr) chooser->repaint();
        delete_window(chooser);
        enable_page_windows(true);
        redraw();
        // A negative value means the choice was cancelled, and the character stays.
        if (message.value >= 0) {
            character = message.value;
            if (character_name_item != nullptr)
                character_name_item->set_title(melee_list_text(g_melee_name_lists.characters, character));
            show_character();
            // The old index belonged to the former character's list, so the choice returns to the
            // first move before the checks are placed.
            selected_move = 0;
            place_checks();
        }
    } else if (message.equals("restore_defaults") != 0) {
        const std::string file = character_file();
        for (int32_t n = 0; n < slot_count; ++n) {
            char move[32] = "";
            // The name returned here is dropped; the titles are filled by show_character() after
            // the loop, which asks again with 0 as the last argument.
            move_default_name(file.c_str(), n, move, 1);
        }
        show_character();
        redraw();
    } else if (message.equals("done") != 0) {
        // Must come before leaving, because close() deletes the buttons that hold the titles.
        save();
        go_to(next);
    }
}

// Serves both close() and the destructor. Each menu's children go before the menu itself, and
// character_name_item, being one of those children, is cleared and not deleted separately.
void custom_moves_page::release_windows() {
    delete_window(chooser);
    if (slot_menu != nullptr) slot_menu->delete_children();
    delete_window(slot_menu);
    if (character_menu != nullptr) character_menu->delete_children();
    delete_window(character_menu);
    character_name_item = nullptr;
    delete_window(slot_divider);
    delete_window(character_divider);
    delete_window(move_list);
    delete_window(suck_left);
    delete_window(suck_right);
    delete_window(slot_check);
    delete_window(move_check);
    delete_window(scroll_edge);
    delete_window(portrait);
}

void custom_moves_page::close() { release_windows(); }
