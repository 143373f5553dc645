#pragma once
// The menu pages of the front end: the main menu, the hub that wires the
// page chains of every mode of play, with its idle attract mode and its
// hidden codes, and the font table pages.
#include <array>
#include <cstdint>
#include <memory>

#include "render/color_lookup.h"
#include "render/palette.h"
#include "ui/page.h"

class menu_panel;
class picture;
class slide_page;
class text_button;

class main_menu_page : public page {
public:
    main_menu_page();

    void open() override;
    void close() override;
    int32_t mouse_moved(int32_t x, int32_t y) override;
    int32_t typed_char(int32_t key) override;
    void update() override;
    void handle_message(const name_string& message) override;

    menu_panel* panel = nullptr;
    picture* sword = nullptr;
    picture* logo = nullptr;

private:
    void start_quest();
    text_button* item(const char* text) const;
};

extern main_menu_page g_main_menu_page;

// Whole seconds of the program's clock when the menu last saw input.
extern int32_t menu_idle_since;
// Alternates the two attract pages of the sales demo.
extern int32_t attract_toggle;
// The last five characters typed on the menu.
extern std::array<char, 6> typed_code_buffer;

// The menu's palette and its colour lookup, kept for the save pictures.
extern rgb_palette g_menu_palette;
extern color_lookup g_menu_color_lookup;

// Whole seconds of the program's clock: the menus' idle and refresh timers.
int32_t menu_seconds();

// The melee set-up and the configuration for an AI demo: two or three
// computer fighters on their own teams, no player fighter, play ending
// after 120 s. False (nothing changed) when the character list offers
// nothing to choose from.
bool setup_ai_demo();

// The six font table pages, built on the first "tromu", chained to the menu.
extern std::array<std::unique_ptr<slide_page>, 6> font_table_pages;
void build_font_table_pages();
// The text of font table page k (1 to 6).
std::string font_table_text(int32_t k);

// The first page of the program; the start-up loader makes it current.
extern page* g_first_page;
