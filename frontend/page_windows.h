#pragma once
// What the front end's pages share over their windows.
#include <cstdint>

#include "base/config/game_mode.h"
#include "ui/menu_panel.h"

template <class shown>
void delete_window(shown*& w) {
    delete w;
    w = nullptr;
}

// Where a window of a sliding panel stands once the panel is open.
inline int32_t open_top(const menu_panel& panel, const window& w) {
    return w.y0 + (panel.y1 - panel.y0) - panel.shown;
}

// The web and sales demos, which offer less.
inline bool demo_game() { return game_mode::type == 7 || game_mode::type == 8; }
