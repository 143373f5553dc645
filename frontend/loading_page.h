#pragma once
// The loading page: builds the game of a quest or tutorial level (from a
// scene file or a saved game) and shows the score sheet of the level before.
#include <array>
#include <cstdint>

#include "frontend/unbuilt_pages.h"

// TODO: opening, the score sheet, building the game, the label and going on
// come with the loading page; so far it holds what the scene event leaves
// and, shown, says that levels are not built yet and goes to its next page.
class loading_page : public unbuilt_page {
public:
    // Mode bit 1: the game is a quest game; bit 2: the tutorial's speech.
    explicit loading_page(int32_t page_mode);

    void open() override;
    // Without the game the pages after a level have nothing to show: back
    // to the main menu. With no level to build (the quest's end) it goes on
    // to its next page.
    page* leave_to() override;

    int32_t mode = 0;
    // The scene file under "scenes\", or the save file of a restore.
    std::array<char, 260> scene_name{};
    int32_t restore_flag = 0;
    // A background left by the scene event for the next score sheet.
    std::array<char, 260> background_override{};
};

extern loading_page quest_loading_page;
extern loading_page tutorial_loading_page;

// The caption of the level to come, as the scene event gives it.
// TODO: the page that shows it reads it.
extern std::array<char, 260> level_caption;
