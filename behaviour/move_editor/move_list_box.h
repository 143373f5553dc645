#pragma once
// A scrolling list of the saved moves: every move file of the data's "moves"
// folder (and of its pack), by its file name up to the first '.', only those
// saved from the actor named when one is given. A chosen row posts the
// entry target with its index.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/menu_panel.h"

class move_list_box : public scroll_list {
public:
    move_list_box(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t bottom, const char* actor_name,
                  int32_t item_style, const char* entry_target_text, uint32_t flags_of_list, bool with_edge,
                  int32_t button_x);
};

// The entries such a list holds, in the order the folder and the pack give them.
std::vector<std::string> listed_moves(const char* actor_name);
