#include "core/ui/arrow_cursor.h"

#include "core/page.h"
#include "core/ui/window.h"
#include "game/game.h"

arrow_cursor g_arrow_cursor;

namespace {
int32_t g_last_mouse_x = 0;
int32_t g_last_mouse_y = 0;
}  // namespace

void arrow_cursor::load() {
    // TODO: load "mainmenu\arrow.bmp" with the key colour as the arrow.
    loaded = 1;
}

void arrow_cursor::update(int32_t force) {
    if (play_running == 0) {
        // TODO(wire): input_device::poll_all()
    }
    // TODO(wire): the mouse position from dinput_mouse
    int32_t x = g_last_mouse_x;
    int32_t y = g_last_mouse_y;
    bool moved = false;
    if (x != g_last_mouse_x || y != g_last_mouse_y) {
        moved = true;
        if (visible != 0 && current_page != nullptr && current_page->mouse_moved(x, y) == 0) mouse_move_to_windows(x, y);
        g_last_mouse_x = x;
        g_last_mouse_y = y;
    }
    // TODO(wire): left and right button presses (input_device::control_state)
    // to mouse_button_to_windows, then page::mouse_pressed, at the click position.
    if (visible != 0 && (moved || force != 0)) {
        // TODO(wire): screen lock; save the pixels under the arrow; draw the arrow
    }
    if (force != 0 || (visible != 0 && moved)) {
        // TODO(wire): screen::present()
    }
    if (visible != 0 && (moved || force != 0)) {
        // TODO(wire): screen lock; put the saved pixels back
    }
}
