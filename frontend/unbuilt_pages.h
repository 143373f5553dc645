#pragma once
// Stand-ins for the pages that come later: each says on the common list
// background that its part of the game is not built yet and goes on to its
// next page at a key or a click, so every road through the menus keeps
// leading somewhere.
#include <array>
#include <cstdint>
#include <string>

#include "ui/page.h"

class unbuilt_page : public page {
public:
    // `what` names the missing part with its verb: "The options are".
    explicit unbuilt_page(const char* what, const char* background = "mainmenu\\questbak.bmp");

    void open() override;
    int32_t typed_char(int32_t key) override;
    int32_t mouse_pressed(int32_t x, int32_t y) override;
    // Where a key or a click leads: the next page.
    virtual page* leave_to() { return next; }

    // What the page would have worked on: a scene, a save, a movie.
    std::array<char, 260> subject{};
    std::string what;
};

// TODO: the quest page with its saved games.
extern unbuilt_page g_quest_page;
// TODO: the cut-scene page; `subject` holds its movie name.
extern unbuilt_page g_cut_scene_page;
// TODO: the Move Editor page.
extern unbuilt_page g_move_editor;

// The game pages: the first serves quest, arena, tournament and network
// play, the second the tutorial.
page* first_game_page();
page* second_game_page();
