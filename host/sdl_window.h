#pragma once
// Host-internal: the one SDL window, for the other host services that draw
// into it or read its events. Null when no real window exists (memory back
// end, or before it is created).
struct SDL_Window;

namespace host {
SDL_Window* sdl_window();
}
