/*
 * Fills a scrolling list with move names gathered from the data's move files. The constructor asks
 * listed_moves for the names, adds them as rows and refreshes once at the end.
 */
#include "behaviour/move_editor/move_list_box.h"

#include "base/data_file.h"
#include "base/name_compare.h"
#include "behaviour/scripts/move_script.h"
#include "frontend/list_pages.h"

std::vector<std::string> listed_moves(const char* actor_name) {
    std::vector<std::string> out;
    // The folder the fighters load their custom moves from ("moves\%s.dmv"
    // of the data), so that every move listed is one a fighter can play.
    for (const std::string& file : data_folder_names(g_data_root, "moves", ".dmv")) {
        // Without an actor name no file has to be read; with one, the name stored inside each file
        // decides, not the file's own name.
        if (actor_name != nullptr) {
            const std::string stored = move_script::load_data_name(("moves\\" + file).c_str());
            if (!equal_no_case(stored, actor_name)) continue;
        }
        // A file "kick.old.dmv" is listed as "kick".
        out.push_back(file.substr(0, file.find('.')));
    }
    return out;
}

move_list_box::move_list_box(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t bottom,
                             const char* actor_name, int32_t item_style, const char* entry_target_text,
                             uint32_t flags_of_list, bool with_edge, int32_t button_x)
    : scroll_list(owner, left, top_line, right, bottom, 0, item_style, entry_target_text, flags_of_list, with_edge,
                  button_x) {
    // The first refused row ends the filling, and the names after it are left out.
    for (const std::string& name : listed_moves(actor_name))
        if (!add_entry(name.c_str())) break;
    refresh();
}
