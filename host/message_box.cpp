#include "host/message_box.h"

#include <SDL.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

bool g_memory = false;
memory_message_boxes g_memory_state{};

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strcmp(v, value) == 0;
}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0';
}

// SDL can show a box even before its video starts, straight on the display
// server; so the dummy driver alone is not enough to know there is no screen.
bool headless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0) return true;
    if (env_is("SDL_VIDEODRIVER", "dummy")) return true;
    return !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY");
}

void to_stderr(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

}  // namespace

bool show_message_box(const char* caption, const char* text, message_icon icon) {
    if (caption == nullptr) caption = "";
    if (text == nullptr) text = "";
    if (g_memory) {
        g_memory_state.boxes.push_back({caption, text, icon});
        return g_memory_state.answer;
    }
    if (headless()) {
        to_stderr(caption, text);
        return true;
    }
    // SDL turns SIGTERM and SIGINT into a quit event, which nothing reads
    // while the box waits for its button: a request to end that came before
    // skips the box, and one that comes while it is up ends the process.
    struct sigaction terminate{};
    struct sigaction interrupt{};
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(SIGTERM, &plain, &terminate);
    sigaction(SIGINT, &plain, &interrupt);
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT)) {
        to_stderr(caption, text);
    } else if (SDL_ShowSimpleMessageBox(icon == message_icon::stop          ? SDL_MESSAGEBOX_ERROR
                                        : icon == message_icon::exclamation ? SDL_MESSAGEBOX_WARNING
                                                                            : SDL_MESSAGEBOX_INFORMATION,
                                        caption, text, nullptr) != 0) {
        to_stderr(caption, text);
    }
    sigaction(SIGTERM, &terminate, nullptr);
    sigaction(SIGINT, &interrupt, nullptr);
    return true;
}

void use_memory_message_boxes(bool on) { g_memory = on; }

memory_message_boxes& memory_message_box_state() { return g_memory_state; }

}  // namespace host
