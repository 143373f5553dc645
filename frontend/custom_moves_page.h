#pragma once
// The custom moves page: a character's four custom move slots with the moves
// assigned to them, and the moves recorded for that character; the arrows
// copy the chosen move into the chosen slot or put the slot back to its
// default. The portrait opens the character ring to change the character.
#include <cstdint>
#include <string>

#include "ui/page.h"

class bitmap_button;
class character_chooser;
class menu_panel;
class move_list_box;
class picture;
class text_button;
class weapon_icons;

class custom_moves_page : public page {
public:
    custom_moves_page();
    ~custom_moves_page() override;

    void open() override;
    void close() override;
    int32_t typed_char(int32_t key) override;
    // The move check follows the list when Page Up or Page Down scrolls it.
    void update() override;
    void handle_message(const name_string& message) override;

    void show_character();
    // The four slot titles into the registry.
    void save();
    void place_checks();

    // The character's file name without its extension ("the_hero\the_hero"),
    // under which the fighter loader looks up its custom moves.
    std::string character_file() const;

    bitmap_button* portrait = nullptr;
    menu_panel* slot_menu = nullptr;
    menu_panel* character_menu = nullptr;
    weapon_icons* slot_divider = nullptr;
    weapon_icons* character_divider = nullptr;
    character_chooser* chooser = nullptr;
    move_list_box* move_list = nullptr;
    bitmap_button* suck_left = nullptr;
    bitmap_button* suck_right = nullptr;
    int32_t character = 3;
    int32_t selected_slot = 0;
    int32_t selected_move = 0;
    picture* slot_check = nullptr;
    picture* move_check = nullptr;
    picture* scroll_edge = nullptr;
    text_button* character_name_item = nullptr;
    // The list's top row when the checks were last placed.
    int32_t checked_first_row = 0;

private:
    void release_windows();
    text_button* slot_item(int32_t n) const;
};

extern custom_moves_page g_custom_moves_page;
