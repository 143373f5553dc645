/*
 * Keeps the program's one window and turns the system's events into the few the program acts on,
 * through SDL or through a record in memory. The memory switch is tested at the start of the
 * window calls, so with it on they change plain fields and a list of pending events instead of
 * calling SDL. On the real path, creating the window first starts the SDL video subsystem, then
 * makes the window, then opens the picture output on it; destroying undoes these in reverse.
 * Polling and waiting share SDL's one event queue with the keyboard and mouse, so both take care
 * to leave those events in it.
 */
#include "host/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/debug_output.h"
#include "host/sdl_window.h"

namespace host {
namespace {

struct sdl_window_deleter {
    void operator()(SDL_Window* w) const {
        if (w != nullptr) SDL_DestroyWindow(w);
    }
};

bool g_memory = false;
memory_window g_memory_state{};
std::unique_ptr<SDL_Window, sdl_window_deleter> g_window;
bool g_video_started = false;
bool g_no_display = false;
std::string g_error;

// SDL falls back to drivers that show nothing when no display answers; only
// a run that asked for one of them (tests, headless use) may have it.
bool invisible_driver_unasked() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not asked for.
    if (asked != nullptr && asked[0] != '\0') return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool start_video() {
    if (g_video_started) return true;
    g_no_display = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        g_error = SDL_GetError();
        return false;
    }
    if (invisible_driver_unasked()) {
        // SDL counts subsystem starts, so this one is given back here; g_video_started stays false
        // and stop_video would not do it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_no_display = true;
        g_error = "no display was found";
        return false;
    }
    g_video_started = true;
    return true;
}

void stop_video() {
    if (!g_video_started) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_video_started = false;
}

}  // namespace

bool create_window(const char* title, bool windowed) {
    if (g_memory) {
        if (g_memory_state.fail_create) return false;
        g_memory_state.exists = true;
        g_memory_state.windowed = windowed;
        g_memory_state.title = title != nullptr ? title : "";
        ++g_memory_state.created_count;
        return true;
    }
    // A second call keeps the window as it is; its title and style arguments are ignored.
    if (g_window) return true;
    g_error.clear();
    if (!start_video()) {
        debug_output(("Cannot start the video: " + g_error + "\n").c_str());
        return false;
    }
    // These windowed values also serve full screen when the desktop bounds cannot be read.
    int x = SDL_WINDOWPOS_UNDEFINED;
    int y = 10;
    int width = windowed_client_width;
    int height = windowed_client_height;
    Uint32 style = SDL_WINDOW_SHOWN;
    if (!windowed) {
        SDL_Rect desktop{};
        if (SDL_GetDisplayBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            x = desktop.x;
            y = desktop.y;
            width = desktop.w;
            height = desktop.h;
        }
        style |= SDL_WINDOW_BORDERLESS;
    }
    // A window that can take a GL context serves the 3D library as well;
    // drivers without GL get a plain one.
    g_window.reset(SDL_CreateWindow(title != nullptr ? title : "", x, y, width, height, style | SDL_WINDOW_OPENGL));
    if (g_window)
        keep_gl_driver_loaded();
    else
        g_window.reset(SDL_CreateWindow(title != nullptr ? title : "", x, y, width, height, style));
    if (!g_window) {
        // The text is copied before stop_video, since later SDL calls may replace it.
        g_error = SDL_GetError();
        debug_output(("Cannot create the window: " + g_error + "\n").c_str());
        stop_video();
        return false;
    }
    open_window_output(g_window.get());
    return true;
}

void destroy_window() {
    if (g_memory) {
        // Destroying twice counts once, because exists is already false the second time.
        if (g_memory_state.exists) ++g_memory_state.destroyed_count;
        g_memory_state.exists = false;
        g_memory_state.pending.clear();
        return;
    }
    // The output was opened on this window, so it is closed while the window still exists; the
    // video subsystem goes last.
    close_window_output();
    g_window.reset();
    stop_video();
}

bool window_found_no_display() { return !g_memory && g_no_display; }

bool window_exists() { return g_memory ? g_memory_state.exists : static_cast<bool>(g_window); }

void restyle_window_for_windowed() {
    if (g_memory) {
        g_memory_state.restyled = true;
        g_memory_state.windowed = true;
        return;
    }
    SDL_Window* w = g_window.get();
    if (w == nullptr) return;
    SDL_SetWindowBordered(w, SDL_TRUE);
    SDL_SetWindowResizable(w, SDL_TRUE);
    SDL_SetWindowSize(w, windowed_client_width, windowed_client_height);
    SDL_SetWindowAlwaysOnTop(w, SDL_FALSE);
    int index = SDL_GetWindowDisplayIndex(w);
    SDL_Rect area{};
    if (index >= 0 && SDL_GetDisplayUsableBounds(index, &area) == 0) {
        int x = 0;
        int y = 0;
        // SDL gives the position of the client area, without the frame, so the border sizes are
        // subtracted to find the frame's corner. With y = 10, a title bar of 30 and a usable area
        // from 0, frame_y is -20 and y becomes 30, which puts the frame's top at 0. The window is
        // moved right or down only, never back from the far edges.
        SDL_GetWindowPosition(w, &x, &y);
        int top = 0;
        int left = 0;
        SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr);
        int frame_x = x - left;
        int frame_y = y - top;
        if (frame_x < area.x) x += area.x - frame_x;
        if (frame_y < area.y) y += area.y - frame_y;
        SDL_SetWindowPosition(w, x, y);
    }
}

void restyle_window_for_full_screen() {
    if (g_memory) {
        g_memory_state.restyled = true;
        g_memory_state.windowed = false;
        return;
    }
    SDL_Window* w = g_window.get();
    if (w == nullptr) return;
    SDL_SetWindowResizable(w, SDL_FALSE);
    SDL_SetWindowBordered(w, SDL_FALSE);
    int index = SDL_GetWindowDisplayIndex(w);
    SDL_Rect desktop{};
    // Display 0 stands in when SDL cannot tell which display holds the window.
    if (SDL_GetDisplayBounds(index >= 0 ? index : 0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        SDL_SetWindowPosition(w, desktop.x, desktop.y);
        SDL_SetWindowSize(w, desktop.w, desktop.h);
    }
}

bool poll_window_event(window_event& out) {
    if (g_memory) {
        if (g_memory_state.pending.empty()) return false;
        out = g_memory_state.pending.front();
        g_memory_state.pending.erase(g_memory_state.pending.begin());
        return true;
    }
    if (!g_video_started) return false;
    SDL_PumpEvents();
    SDL_Event e{};
    for (;;) {
        // Asking for exact types leaves key and mouse events queued for their own readers. A quit
        // is taken ahead of window events that arrived before it.
        int n = SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT);
        if (n <= 0) n = SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        if (n <= 0) return false;
        if (e.type == SDL_QUIT) {
            out = window_event{window_event_kind::close, 0};
            return true;
        }
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out = window_event{window_event_kind::activation, 1};
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out = window_event{window_event_kind::activation, 0};
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            out = window_event{window_event_kind::close, 0};
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out = window_event{window_event_kind::repaint, 0};
            return true;
        default:
            // This leaves the switch, not the loop, so an ignored event is dropped and the next
            // one is tried.
            break;  // moves, sizes and the rest change nothing
        }
    }
}

void wait_for_window_event(int32_t timeout_ms) {
    if (g_memory) {
        ++g_memory_state.waits;
        return;
    }
    if (!g_video_started || timeout_ms <= 0) return;
    // Events of kinds nothing reads (typed text, key map changes, joystick
    // events: the joystick is read by its state) would end every wait at once.
    SDL_PumpEvents();
    // The four ranges are the gaps around what is kept: quit, window events, key down and up, and
    // mouse motion to wheel. The last range runs to the end of SDL's types, so user events are
    // discarded too; a new kind of event to be read must be left out of these ranges.
    SDL_FlushEvents(SDL_QUIT + 1, SDL_WINDOWEVENT - 1);
    SDL_FlushEvents(SDL_WINDOWEVENT + 1, SDL_KEYDOWN - 1);
    SDL_FlushEvents(SDL_KEYUP + 1, SDL_MOUSEMOTION - 1);
    SDL_FlushEvents(SDL_MOUSEWHEEL + 1, SDL_LASTEVENT);
    // With a null event SDL leaves what it finds in the queue, so poll_window_event can still
    // fetch it; one already queued ends the wait at once.
    SDL_WaitEventTimeout(nullptr, timeout_ms);
}

void show_system_cursor(bool on) {
    if (g_memory) {
        g_memory_state.cursor_shown = on;
        return;
    }
    if (g_video_started) SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
}

std::string window_error() { return g_error; }

// Only the switch changes: the memory record is not reset and a real window stays open.
void use_memory_window(bool on) { g_memory = on; }

memory_window& memory_window_state() { return g_memory_state; }

void push_window_event(window_event event) { g_memory_state.pending.push_back(event); }

void post_window_close() {
    if (g_memory) {
        push_window_event(window_event{window_event_kind::close, 0});
        return;
    }
    if (!g_video_started) return;
    SDL_Event e{};
    // The request goes through SDL's queue, so poll_window_event later reports it as a close, like
    // one from the user.
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Null in memory mode even while a real window is open.
SDL_Window* sdl_window() { return g_memory ? nullptr : g_window.get(); }

}  // namespace host
