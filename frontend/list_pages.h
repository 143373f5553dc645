#pragma once
// Three list pages: the users page (pick a player name, make one, delete one;
// each player has a folder of saved games under "saves"), and the hidden
// scene and cut-scene lists of the main menu's codes.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/page.h"

class dialog;
class menu_panel;
class scroll_list;

// The page messages of these lists.
inline constexpr int32_t player_chosen_value = 0x800b;
inline constexpr int32_t dialog_cancel_value = 0x800e;
inline constexpr int32_t list_cancel_value = 0x8010;
inline constexpr int32_t new_user_value = 0x8011;
inline constexpr int32_t delete_answer_value = 0x8019;
inline constexpr int32_t scene_chosen_value = 0x8009;
inline constexpr int32_t cut_chosen_value = 0x800a;

// The longest player name the list offers: the melee set-up's name field.
inline constexpr size_t longest_player_name = 63;
// Players the list offers "New User" below.
inline constexpr int32_t most_players = 32;

class users_page : public page {
public:
    users_page();
    void open() override;
    void close() override;
    int32_t typed_char(int32_t key) override;
    void handle_message(const name_string& message) override;

    // Set by the main menu before each use: the list offers "New User".
    int32_t new_user_allowed = 0;
    dialog* open_dialog = nullptr;
    scroll_list* list = nullptr;
    int32_t player_count = 0;
    // The whole name of the player whose deletion waits for the answer.
    std::string name_to_delete;

    // The name dialog: "What is your\nname?", at most 10 letters and blanks.
    void open_name_dialog(int32_t frame_kind);
};

class scene_list_page : public page {
public:
    scene_list_page();
    void open() override;
    void close() override;
    void handle_message(const name_string& message) override;

    menu_panel* panel = nullptr;
};

class cut_list_page : public page {
public:
    cut_list_page();
    void open() override;
    void close() override;
    void handle_message(const name_string& message) override;

    menu_panel* panel = nullptr;
};

extern users_page g_users_page;
extern scene_list_page g_scene_list_page;
extern cut_list_page g_cut_list_page;

// The names the users page lists, in the order of the folder listing: every
// entry without an extension, none starting with '.', none longer than the
// melee set-up's name, none with a character outside printable ASCII. False when the folder cannot be listed at all.
bool list_player_names(std::vector<std::string>& names);
// Deletes the player's saved files and sub-folders; the folder too when
// remove_folder is nonzero. Single failures are not reported; a name that
// cannot be a folder name of its own deletes nothing.
void delete_user_saves(const char* name, int32_t remove_folder);
// In place: the first character and every one after a blank upper case,
// all others lower case.
void capitalise_name(char* name);
// The name as a player name: blanks at either end dropped, capitalised, and
// spelled as an existing player folder spells it when one matches without
// regard to case. Empty when nothing is left.
std::string player_name_from(const char* typed);

// The names of a data folder's files ("scenes"): the plain folder under the
// root given, then the entries of the folder's pack while packs are on; each
// name once, only those with the extension when one is given (".scn").
std::vector<std::string> data_folder_names(const std::string& root, const char* folder, const char* extension);
