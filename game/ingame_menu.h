#pragma once
// The in-game options menu: Escape in play lets a sword banner draw across
// the view and a menu slide in over it with "Continue", "Load Saved Game"
// (where the game type saves) and "Quit". A choice first lets the menu slide
// out and the banner close, and only then is carried out.
#include "base/name_string.h"

class game_page;

// Menu and banner gone, in any state.
void close_ingame_menu();
// The menu's share of the game page's messages: true when it took this one.
bool handle_ingame_menu_message(game_page& p, const name_string& message);
// A chat message (kind 7) with the text to every player.
void send_chat_message(const char* text);
