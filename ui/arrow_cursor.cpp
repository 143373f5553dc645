/*
 * Each update passes the mouse position to the page and the windows, turns new button presses into
 * clicks, and shows the arrow. The arrow is drawn into the screen's back buffer just before the
 * present and the pixels it covered are drawn back just after, so both passes use the same
 * position. load has to run before the arrow is shown, since it makes both pictures.
 */
#include "ui/arrow_cursor.h"

#include "base/config/run_flags.h"
#include "platform/input_device.h"
#include "platform/mouse.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "ui/page.h"
#include "ui/window.h"

arrow_cursor g_arrow_cursor;
int32_t mouse_clicks_suspended = 0;

namespace {
int32_t g_last_mouse_x = 0;
int32_t g_last_mouse_y = 0;

constexpr int32_t left_button = 0;
constexpr int32_t right_button = 1;

// A button that went down this frame goes to the windows, then to the page.
void deliver_click(int32_t control, int32_t number, int32_t x, int32_t y) {
    if (g_mouse.control_state(control) != 1) return;
    if (!mouse_button_to_windows(x, y, number) && current_page != nullptr) current_page->mouse_pressed(x, y);
}

// The screen's 8-bit back buffer as a picture for the length of one use.
template <class Use>
void with_screen(Use use) {
    ::pixel_buffer* buffer = g_screen.pixel_buffer.get();
    if (buffer == nullptr || buffer->bytes_per_pixel != 1) return;
    uint8_t* top = buffer->lock();
    if (top != nullptr) {
        bitmap_imp view(top, buffer->width, buffer->height, buffer->pitch);
        use(view);
    }
    buffer->unlock();
}

}  // namespace

void arrow_cursor::load() {
    arrow = bitmap_imp("mainmenu\\arrow.bmp", g_key_colour);
    // The copy gives background the arrow's size, so it can hold the covered pixels.
    background = arrow;
    // What lies under the arrow goes back as it was, green or not.
    background.transparent = -1;
}

void arrow_cursor::update(int32_t force) {
    if (play_running == 0) input_device::poll_all();
    const int32_t x = g_mouse.x;
    const int32_t y = g_mouse.y;
    bool moved = false;
    if (x != g_last_mouse_x || y != g_last_mouse_y) {
        moved = true;
        if (visible != 0 && current_page != nullptr && current_page->mouse_moved(x, y) == 0) mouse_move_to_windows(x, y);
        g_last_mouse_x = x;
        g_last_mouse_y = y;
    }
    // A hidden arrow still delivers its clicks, but at -1, -1 instead of the mouse position.
    const int32_t click_x = visible != 0 ? x : -1;
    const int32_t click_y = visible != 0 ? y : -1;
    if (mouse_clicks_suspended == 0) {
        deliver_click(left_button, 1, click_x, click_y);
        deliver_click(right_button, 2, click_x, click_y);
    }
    const bool shown = visible != 0 && (moved || force != 0);
    if (shown) {
        with_screen([&](bitmap_imp& screen_view) {
            // The covered pixels are saved first; after the draw they would already contain the
            // arrow.
            background.blit(screen_view, 0, 0, x, y, x + arrow.width(), y + arrow.height());
            screen_view.draw(arrow, x, y, 0, 0);
        });
    }
    // A forced frame is presented even while the arrow is hidden.
    if (force != 0 || (visible != 0 && moved)) g_screen.present();
    if (shown) with_screen([&](bitmap_imp& screen_view) { screen_view.draw(background, x, y, 0, 0); });
}
