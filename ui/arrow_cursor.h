#pragma once
// The mouse arrow of the menus: each frame it hands mouse moves and clicks to
// the current page and its windows, and draws itself over the presented frame
// only, never into the page's own drawing, so the back buffer never keeps it.
#include <cstdint>

#include "render/bitmap.h"

class arrow_cursor : public bitmap_imp {
public:
    // "mainmenu\arrow.bmp", keyed; a missing picture is the data file's error.
    void load();
    void set_visible(int32_t on) { visible = on; }
    // force: the page drew this frame, so the screen is presented whether or
    // not the mouse moved.
    void update(int32_t force);

    bitmap_imp background;  // the screen pixels under the arrow
    bitmap_imp arrow;
    int32_t visible = 0;
};

extern arrow_cursor g_arrow_cursor;

// Set while the key-configuration screen waits for a key: the arrow then
// delivers no clicks.
extern int32_t mouse_clicks_suspended;
