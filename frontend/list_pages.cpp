/*
 * Runs three pages that offer a list of names and pass the chosen one on: players, scenes and
 * cut-scenes. open() gathers the names and fills the list; a click returns to handle_message() as
 * a value that tells the kind of row and a text that carries the name. The scene and cut-scene
 * pages copy that text into the following page before going to it. The players page also puts
 * dialogs over its list, to type a new name or confirm a deletion, and works on the folders that
 * hold each player's saves.
 */
#include "frontend/list_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/data_file.h"
#include "base/directory_walker.h"
#include "base/global.h"
#include "frontend/loading_page.h"
#include "frontend/melee_setup.h"
#include "frontend/tavmenus.h"
#include "frontend/unbuilt_pages.h"
#include "game/score_table.h"
#include "host/directory.h"
#include "host/files.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/menu_sound.h"

users_page g_users_page;
scene_list_page g_scene_list_page;
cut_list_page g_cut_list_page;

namespace {

constexpr int32_t escape_key = 27;
constexpr int32_t delete_key = 46;
constexpr int32_t name_length = 10;
constexpr const char* list_background = "mainmenu\\questbak.bmp";

// Only the ASCII letters change case, whatever the locale; other bytes pass through unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The size test comes first so that b[i] stays in range in the loop.
bool same_without_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string os_path(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string lower_text(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

// The extension includes its dot, and something must stand before it: "Arena.SCN" matches ".scn",
// but a file named just ".scn" does not.
bool has_extension(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    return name.size() > n && same_without_case(name.substr(name.size() - n), extension);
}

}  // namespace

// Gathers loose files first, then those in the folder's pack. Duplicates are dropped without
// regard to case, so a loose file's spelling and place in the list win over the pack's. A null
// extension accepts every file name.
std::vector<std::string> data_folder_names(const std::string& root, const char* folder, const char* extension) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (name.empty() || name == "." || name == "..") return;
        if (extension != nullptr && !has_extension(name, extension)) return;
        for (const std::string& known : names)
            if (same_without_case(known, name)) return;
        names.push_back(name);
    };
    // A folder that cannot be opened adds nothing, and the pack may still supply names.
    if (auto listing = host::open_directory_listing(os_path(root + folder))) {
        host::directory_entry entry;
        while (listing->next(entry))
            if ((entry.attributes & host::attribute_directory) == 0) add(entry.name);
    }
    if (g_packs_on != 0) {
        // The pack is named after the folder alone, without root: "scenes" gives "scenes.atd".
        const std::string pack_name = std::string(folder) + ".atd";
        auto& packs = pack_map();
        auto it = packs.find(pack_name);
        if (it == packs.end()) {
            auto pack = std::make_unique<atd_pack>(pack_name);
            // Only a pack that opened is kept in the shared map. One that failed is tried again on
            // the next call, and the end iterator then skips the loop below.
            if (pack->is_open()) it = packs.emplace(pack_name, std::move(pack)).first;
        }
        if (it != packs.end())
            for (const auto& [name, entry] : it->second->directory)
                if (name.find('\\') == std::string::npos && name.find('/') == std::string::npos) add(name);
    }
    return names;
}

// Works in place and keeps the length. Only a space starts a word, so "RED-fox two" becomes
// "Red-fox Two".
void capitalise_name(char* name) {
    if (name == nullptr) return;
    bool word_start = true;
    for (char* c = name; *c != '\0'; ++c) {
        *c = word_start ? upper(*c) : lower(*c);
        word_start = *c == ' ';
    }
}

// Trims the spaces, cuts to the longest length and then sets the case, so "  red FOX " becomes
// "Red Fox". If a folder "RED FOX" already exists, that spelling is returned instead. Null, empty
// or all-space input gives an empty string, which the caller must refuse.
std::string player_name_from(const char* typed) {
    std::string name = typed != nullptr ? typed : "";
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (name.size() > longest_player_name) name.resize(longest_player_name);
    capitalise_name(name.data());
    // A folder that differs only in case is this player's: its saves stay found.
    std::vector<std::string> known;
    list_player_names(known);
    for (const std::string& folder : known)
        if (same_without_case(folder, name)) return folder;
    return name;
}

// False means the saves folder could not be opened; true with no names means it holds no usable
// ones. users_page::open() tells the two apart.
bool list_player_names(std::vector<std::string>& names) {
    names.clear();
    auto listing = host::open_directory_listing(saves_folder());
    if (!listing) return false;
    host::directory_entry entry;
    while (listing->next(entry)) {
        const std::string& n = entry.name;
        // Names with a dot are no players, which also removes the "." and ".." entries.
        if (n.empty() || n[0] == '.' || n.find('.') != std::string::npos) continue;
        // A longer name could never be matched again, because player_name_from() cuts what it is
        // given to this length.
        if (n.size() > longest_player_name || player_save_folder(n.c_str()).empty()) continue;
        // A folder made by hand with letters the menu font cannot draw would
        // show as a blank row that cannot be read.
        if (!std::all_of(n.begin(), n.end(), [](char c) { return c >= ' ' && c <= '~'; })) continue;
        names.push_back(n);
    }
    return true;
}

// A name without a save folder deletes nothing. The inner block ends the walker's life before the
// folder it walks is itself removed.
void delete_user_saves(const char* name, int32_t remove_folder) {
    const std::string folder = player_save_folder(name);
    if (folder.empty()) return;
    {
        dir_walker walker(folder.c_str());
        char path[dir_walker::max_path + 1];
        while (walker.done == 0) {
            // Cleared before each step, so a step that yields no path is seen as empty and
            // skipped.
            path[0] = '\0';
            const int32_t kind = walker.next(path, sizeof path);
            const std::string entry = os_path(path);
            const size_t slash = entry.find_last_of('/');
            const std::string leaf = slash == std::string::npos ? entry : entry.substr(slash + 1);
            // Needed before any removal: ".." would name the folder above the player's own.
            if (path[0] == '\0' || leaf == "." || leaf == "..") continue;
            if (kind == 1)
                host::remove_folder(entry);
            else
                host::remove_file(entry);
        }
    }
    if (remove_folder != 0) host::remove_folder(folder);
}

users_page::users_page() : page(list_background) {}

// Replaces any dialog already open. The answer carries player_chosen_value, the same as a row of
// the list, so typed and picked names take one path through handle_message().
void users_page::open_name_dialog(int32_t frame_kind) {
    // The list under the dialog takes no input while the question is open.
    enable_page_windows(false);
    delete open_dialog;
    open_dialog = dialog::create(this, "What is your\nname?", "Dovan", 0, player_chosen_value, dialog::kind_entry,
                                 is_name_char, frame_kind, name_length, 1);
}

void users_page::open() {
    page::open();
    open_dialog = nullptr;
    list = nullptr;
    player_count = 0;
    std::vector<std::string> names;
    // With no saves folder there is nothing to list, so the name is asked for at once and list
    // stays null.
    if (!list_player_names(names)) {
        open_name_dialog(8);
        return;
    }
    list = scroll_list::create(this, 105, 41, 581, 420, player_chosen_value, 0, "", scroll_list::target_is_text, true,
                               563);
    new picture("mainmenu\\scroller.bmp", this, 0, 0, window::temporary, nullptr);
    player_count = static_cast<int32_t>(names.size());
    // New User is offered only below the limit on players. It and Cancel carry values of their
    // own, which keeps them apart from a player who bears the same name.
    if (new_user_allowed != 0 && player_count < most_players)
        list->set_entries("New User", name_string("", new_user_value), 1);
    for (const std::string& n : names) list->add_entry(n.c_str());
    list->set_entries("Cancel", name_string("", list_cancel_value), 1);
    list->refresh();
    // The focus goes to the first row, which typed_char() can then act on without a click.
    if (!list->children.empty()) list->children[0]->set_focus(true);
}

void users_page::close() {
    delete open_dialog;
    open_dialog = nullptr;
    delete list;
    list = nullptr;
}

void users_page::handle_message(const name_string& message) {
    switch (message.value) {
    case new_user_value:
        open_name_dialog(0);
        break;
    case list_cancel_value:
    case dialog_cancel_value:
        go_to(&g_main_menu_page);
        break;
    // Reached from a row of the list or from the name dialog.
    case player_chosen_value: {
        const std::string name = player_name_from(message.c_str());
        if (name.empty() || player_save_folder(name.c_str()).empty()) {
            // Nothing usable was typed: the question stays.
            play_menu_sound("s_error.wav");
            // A name picked from the list has no dialog behind it, so one is opened here.
            if (open_dialog == nullptr) open_name_dialog(0);
            break;
        }
        melee_setup_object.set_player_name(name.c_str(), 0);
        // The common folder comes first, since the player's own lies inside it and the first
        // player may find neither.
        host::make_folder(saves_folder());
        host::make_folder(player_save_folder(melee_setup_object.player_name(0)));
        quest_loading_page.restore_flag = 0;
        go_to(next);
        redraw();
        break;
    }
    case delete_answer_value:
        // Anything but "yes", in any case, deletes nothing. The name comes from name_to_delete
        // because the message holds only the answer.
        if (same_without_case(message.c_str(), "yes")) delete_user_saves(name_to_delete.c_str(), 1);
        go_to(this);
        break;
    default:
        break;
    }
}

// Escape leaves for the main menu even while a dialog is open. Delete asks about the focused
// player but still returns 0.
int32_t users_page::typed_char(int32_t key) {
    if (key == escape_key) {
        go_to(&g_main_menu_page);
        return 1;
    }
    if (key == delete_key && open_dialog == nullptr && focus_window != nullptr && focus_window->page == this) {
        // The row's value, not its title, shows whether it is New User or Cancel, neither of which
        // can be deleted.
        const int32_t v = focus_window->targets[window::target_click].value;
        const std::string text = focus_window->title;
        if (v != new_user_value && v != list_cancel_value && !text.empty()) {
            name_to_delete = text;
            enable_page_windows(false);
            char question[200];
            std::snprintf(question, sizeof question, "Are you sure you\nwant to delete\n%s?", text.c_str());
            open_dialog = dialog::create(this, question, "", 0, delete_answer_value, dialog::kind_yes_no, nullptr, 0,
                                         0, 0);
        }
    }
    return 0;
}

scene_list_page::scene_list_page() : page(list_background) {}

void scene_list_page::open() {
    page::open();
    panel = new menu_panel(this, 201, 0, 433, 0, 0, 1, true);
    const std::vector<std::string> names = data_folder_names(g_data_root, "scenes", ".scn");
    // The page cannot work without at least one scene, so an empty result ends in a fatal error.
    if (names.empty()) fatal_error("No *.scn files.\n");
    for (const std::string& n : names) {
        // The lower-case name is both the row's title and the text sent when it is chosen.
        const std::string text = lower_text(n);
        panel->add_item(text.c_str(), name_string(text.c_str(), scene_chosen_value), 0);
    }
}

void scene_list_page::close() {
    delete panel;
    panel = nullptr;
}

void scene_list_page::handle_message(const name_string& message) {
    if (message.value != scene_chosen_value) return;
    // Clears the whole array, so no tail of a longer earlier name remains; snprintf then cuts an
    // overlong name and still ends it with a zero.
    quest_loading_page.scene_name.fill('\0');
    std::snprintf(quest_loading_page.scene_name.data(), quest_loading_page.scene_name.size(), "%s", message.c_str());
    quest_loading_page.restore_flag = 0;
    // The loading page must know its successor, and the scores must be reset, before control goes
    // to it.
    quest_loading_page.next = first_game_page();
    score_table_object.reset();
    go_to(&quest_loading_page);
}

cut_list_page::cut_list_page() : page(list_background) {}

void cut_list_page::open() {
    page::open();
    panel = new menu_panel(this, 201, 0, 433, 0, 0, 1, true);
    // No extension is given, so every file in the folder is offered, its name spelled as found.
    const std::vector<std::string> names = data_folder_names(get_source_data_root(), "cuts", nullptr);
    if (names.empty()) fatal_error("No cut-scene files in cuts.\n");
    for (const std::string& n : names) panel->add_item(n.c_str(), name_string(n.c_str(), cut_chosen_value), 0);
}

void cut_list_page::close() {
    delete panel;
    panel = nullptr;
}

void cut_list_page::handle_message(const name_string& message) {
    if (message.value != cut_chosen_value) return;
    g_cut_scene_page.subject.fill('\0');
    std::snprintf(g_cut_scene_page.subject.data(), g_cut_scene_page.subject.size(), "%s", message.c_str());
    // Set on each choice, so the cut-scene page returns to the main menu whatever its next page
    // was before.
    g_cut_scene_page.next = &g_main_menu_page;
    go_to(&g_cut_scene_page);
}
