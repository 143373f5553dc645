#pragma once
// The mouse arrow of the menus: each frame it hands mouse moves and clicks to
// the current page and its windows, and draws itself over the presented frame
// only, never into the page's own drawing.
#include <cstdint>

class arrow_cursor {
public:
    // TODO: the arrow picture "mainmenu\arrow.bmp" and its background copy.
    void load();
    void set_visible(int32_t on) { visible = on; }
    void update(int32_t force);

    int32_t visible = 0;
    int32_t loaded = 0;
};

extern arrow_cursor g_arrow_cursor;

// Set while the key-configuration screen waits for a key: the arrow then
// delivers no clicks.
extern int32_t mouse_clicks_suspended;
