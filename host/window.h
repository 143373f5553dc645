#pragma once
// The program's one window and its event pump. The pump takes only the quit
// and window events from SDL's queue; keyboard, mouse and joystick events stay
// there for the input back end.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class window_event_kind : int32_t {
    activation,  // value: 1 gained, 0 lost
    close,       // the user asked to close the window or end the program
    repaint,     // the window's contents were damaged
};

struct window_event {
    window_event_kind kind = window_event_kind::repaint;
    int32_t value = 0;
};

constexpr int32_t windowed_client_width = 640;
constexpr int32_t windowed_client_height = 480;

// Windowed: a framed window with a 640x480 client area; otherwise a borderless
// window covering the desktop. False when no window can be made.
bool create_window(const char* title, bool windowed);
void destroy_window();
bool window_exists();
// Gives the window a frame and a 640x480 client, not topmost, kept inside the
// desktop's usable area.
void restyle_window_for_windowed();
// Takes the frame away again: a bare window over the whole desktop.
void restyle_window_for_full_screen();
// Takes one waiting event; false when none waits.
bool poll_window_event(window_event& out);
// Waits until an event the program reads arrives (leaving it queued) or the
// time is up; the memory back end only counts the wait.
void wait_for_window_event(int32_t timeout_ms);
void show_system_cursor(bool on);
// Asks the pump for a close event, as the user closing the window does.
void post_window_close();
// Why the last create_window failed.
std::string window_error();
// The last create_window failed because no display answered: SDL found only
// a driver that shows nothing, and the environment did not ask for one.
bool window_found_no_display();

// Memory back end for tests: no SDL; the events are the ones pushed here.
struct memory_window {
    bool fail_create = false;
    bool exists = false;
    bool windowed = false;
    bool restyled = false;
    bool cursor_shown = true;
    int32_t created_count = 0;
    int32_t destroyed_count = 0;
    int32_t waits = 0;
    std::string title;
    std::vector<window_event> pending;
};
void use_memory_window(bool on);
memory_window& memory_window_state();
void push_window_event(window_event event);

}  // namespace host
