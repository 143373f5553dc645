#pragma once
// Host-internal: the one SDL window, for the other host services that draw
// into it or read its events. Null when no real window exists (memory back
// end, or before it is created).
struct SDL_Window;
struct SDL_Renderer;

namespace host {
SDL_Window* sdl_window();
// The video's output into the window, made as soon as the window exists:
// making a renderer may make the window again, which loses the keyboard's
// focus, so it must not happen once the program runs. Released before the
// window is destroyed.
void open_window_output(SDL_Window* window);
void close_window_output();
// The renderer of that output, for a dialog drawn in the window before the
// display shows anything; null when there is none.
SDL_Renderer* window_renderer();
// Once a GL window or context exists: the GL driver SDL loaded stays loaded.
void keep_gl_driver_loaded();
// While something else draws the window (the 3D library's GL context), it
// puts its last frame up again when the window asks; null gives the window
// back to the video's own output.
void set_window_refresher(void (*refresh)());
}
