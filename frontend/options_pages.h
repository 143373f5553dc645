#pragma once
// The options page of the main menu (the options menu and its own items:
// the 3D renderer's question again, the custom moves, the credits, back),
// the difficulty page that asks how hard a new quest or tournament is, and
// the sound test of a hidden code.
#include <cstdint>

#include "ui/page.h"

class menu_panel;
class melee_widget;
class message_box;
class options_menu;
class picture;
class tatter_stencil;
class weapon_icons;

class options_page : public page {
public:
    options_page();

    void open() override;
    void close() override;
    int32_t typed_char(int32_t key) override;
    void handle_message(const name_string& message) override;

    picture* sword = nullptr;
    options_menu* menu = nullptr;
};

extern options_page g_options_page;

// A question page: a framed question over a list of choices, one of them
// the default; the chosen index is written where the result points.
class difficulty_page : public page {
public:
    difficulty_page();
    ~difficulty_page() override;

    void open() override;
    void close() override;
    int32_t typed_char(int32_t key) override;
    void handle_message(const name_string& message) override;

    void build_question(const char* question, int32_t* result_pointer, int32_t panel_argument);
    // A choice posting ("menu_item", its index).
    void add_choice(const char* text);

    picture* sword = nullptr;
    menu_panel* panel = nullptr;
    melee_widget* frame = nullptr;
    weapon_icons* divider = nullptr;
    tatter_stencil* edge = nullptr;
    message_box* question_box = nullptr;
    int32_t* result = nullptr;
    int32_t choices = 0;

private:
    void release_windows();
};

extern difficulty_page g_difficulty_page;

// Every file of the data's sounds folder played once at full volume, one
// after another; returns when the last has stopped. Nothing is drawn.
void play_all_sounds();
