#pragma once
// The game page: the page on which a level is played. Each frame its update
// runs one call of the play loop and its draw renders the level; when play
// stops it goes on to a new scene, a restored save or its next page. It owns
// the windows shown over the 3D view (the message bar, the chat line, the
// score box of melees, the frame-rate box) and hosts the in-game options menu.
#include <array>
#include <cstdint>

#include "ui/page.h"

class menu_panel;
class message_box;
class options_menu;
class picture;
class text_box;
class window;

class game_page : public page {
public:
    // The page that follows when play leaves; no background picture.
    explicit game_page(page* next_page);

    void open() override;
    void close() override;
    // The game page ignores mouse buttons.
    int32_t mouse_pressed(int32_t x, int32_t y) override;
    // Reaches the page only while the game does not read the keyboard itself
    // (the options menu or the chat line has it): Escape steps back.
    int32_t typed_char(int32_t key) override;
    // Play redraws the whole page.
    void add_dirty_rect(const rect& r) override;
    void draw() override;
    void update() override;
    // The in-game options menu, the chat line, save confirmations and the
    // death restore.
    void handle_message(const name_string& message) override;

    // (Re)builds the menu font, the message bar, the chat line and the score box.
    void build_options_menu();
    // Letters, digits, the space and the bytes 0xFC and 0xF6; never the
    // text renderer's markup characters.
    static bool chat_char_allowed(int32_t code);
};

// The first serves quest, arena, tournament and network play, the second the
// tutorial; both lead to the main menu unless the pages starting play say
// otherwise.
extern game_page g_game_pages[2];

extern text_box* g_chat_line;
extern message_box* g_score_box;
extern message_box* g_rate_box;
extern picture* g_options_banner;
// The in-game options menu (the settings, "Control Layout" and the three
// items of play); null while closed.
extern options_menu* g_options_menu;
// The text last put into the score box.
extern std::array<char, 256> g_score_text;
// The file or scene name that comes with a stop.
extern std::array<char, 260> g_stop_name;
// A save asked for by a script: the flag, the file name and a description
// of at most 31 characters.
extern int32_t g_save_requested;
extern std::array<char, 260> g_save_file_name;
extern std::array<char, 32> g_save_description;
// The pointer's speed in play, from the "Mouse Sensitivity" setting; 1.0 in
// the menus.
extern float mouse_sensitivity;

// Shows and switches on a window, or switches it off and hides it.
void show_window(window* w, bool on);
// Chat line text (value 0x8007) and the confirmation of a requested save
// (0x8008).
inline constexpr int32_t chat_message_value = 0x8007;
inline constexpr int32_t save_confirm_value = 0x8008;
