/*
 * Shows the placeholder page with the level's scene name; leaving it leads to the next page only
 * without a scene name, otherwise to the main menu.
 */
#include "frontend/loading_page.h"

#include "frontend/tavmenus.h"

loading_page::loading_page(int32_t page_mode)
    : unbuilt_page("Quest and tutorial levels are", "mainmenu\\loading.bmp"), mode(page_mode) {}

void loading_page::open() {
    subject = scene_name;
    unbuilt_page::open();
}

page* loading_page::leave_to() { return scene_name[0] == '\0' && next != nullptr ? next : &g_main_menu_page; }

loading_page quest_loading_page(1);
loading_page tutorial_loading_page(2);
std::array<char, 260> level_caption{};
