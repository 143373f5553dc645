#pragma once
// The ornamental divider of the menus: a black rule between two axe heads,
// with daggers at its ends and a row of three-pointed studs along it. Option
// menus, the message bar, the scroller's marker and several pages draw it.
#include <cstdint>

#include "ui/window.h"

class weapon_icons : public window {
public:
    // Along y from x0 to x1, on the parent's page (the current page without
    // a parent); the pieces are "options\<prefix>axeleft.bmp", "axeright",
    // "dagger" and "tripoint", each a child with the style.
    weapon_icons(window* parent_window, int32_t left, int32_t y, int32_t right, uint32_t style, int32_t a = 0,
                 int32_t b = 0);
    ~weapon_icons() override;

    void draw() override;
};
