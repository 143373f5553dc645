#include "host/choice_dialog.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sdl_window.h"

namespace host {
namespace {

bool g_memory = false;
memory_choice_dialogs g_memory_state{};

bool headless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && (std::strcmp(asked, "dummy") == 0 || std::strcmp(asked, "offscreen") == 0)) return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x == nullptr || x[0] == '\0') && (w == nullptr || w[0] == '\0');
}

// The button pressed, or -1 when the box could not be shown.
int box(const char* title, const std::string& text, const std::vector<SDL_MessageBoxButtonData>& buttons) {
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = sdl_window();
    data.title = title;
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
    return pressed;
}

}  // namespace

choice_dialog_answer run_choice_dialog(const choice_dialog_texts& texts, int32_t selected, bool checked) {
    if (g_memory) {
        g_memory_state.shown.push_back(texts);
        if (g_memory_state.answers.empty()) return choice_dialog_answer{false, selected, checked};
        const choice_dialog_answer a = g_memory_state.answers.front();
        g_memory_state.answers.pop_front();
        return a;
    }
    const int32_t last = static_cast<int32_t>(texts.lines.size()) - 1;
    if (headless()) {
        std::fprintf(stderr, "%s: %s\n", texts.title.c_str(), texts.text.c_str());
        for (const std::string& line : texts.lines) std::fprintf(stderr, "  %s\n", line.c_str());
        std::fflush(stderr);
        return choice_dialog_answer{true, last, checked};
    }
    // Button ids: the line index, and the count of lines for Cancel. SDL
    // lays the buttons out in this order, the list first, as it reads.
    const int cancel_id = static_cast<int>(texts.lines.size());
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < texts.lines.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(i);
        b.text = texts.lines[i].c_str();
        if (static_cast<int32_t>(i) == selected) b.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.push_back(b);
    }
    SDL_MessageBoxButtonData cancel{};
    cancel.flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    cancel.buttonid = cancel_id;
    cancel.text = texts.cancel.c_str();
    buttons.push_back(cancel);
    const int pressed = box(texts.title.c_str(), texts.text, buttons);
    if (pressed < 0) return choice_dialog_answer{true, last, checked};
    if (pressed == cancel_id) return choice_dialog_answer{false, selected, checked};
    // The check box as a question of its own: OK ticks it, Cancel leaves it.
    std::vector<SDL_MessageBoxButtonData> tick(2);
    tick[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    tick[0].buttonid = 1;
    tick[0].text = texts.ok.c_str();
    tick[1].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    tick[1].buttonid = 0;
    tick[1].text = texts.cancel.c_str();
    const int ticked = box(texts.title.c_str(), texts.check_box, tick);
    return choice_dialog_answer{true, pressed, ticked == 1 ? true : checked};
}

void use_memory_choice_dialogs(bool on) { g_memory = on; }

memory_choice_dialogs& memory_choice_dialog_state() { return g_memory_state; }

}  // namespace host
