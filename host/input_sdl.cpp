// The real input back end: SDL keyboard, mouse and joystick events. The
// window pump leaves these events in SDL's queue; each read takes its own
// kind from there, at most the count asked for.
#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/input.h"
#include "host/sdl_window.h"

namespace host {

// SDL scancodes name physical key positions, so the result does not depend on the keyboard layout.
// The mapping cannot be inverted, since 43 and 183 each have two source keys. Callers must treat 0
// as no key.
uint8_t scan_code_from_sdl(int sdl_scancode) {
    switch (sdl_scancode) {
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_1: return 2;
    case SDL_SCANCODE_2: return 3;
    case SDL_SCANCODE_3: return 4;
    case SDL_SCANCODE_4: return 5;
    case SDL_SCANCODE_5: return 6;
    case SDL_SCANCODE_6: return 7;
    case SDL_SCANCODE_7: return 8;
    case SDL_SCANCODE_8: return 9;
    case SDL_SCANCODE_9: return 10;
    case SDL_SCANCODE_0: return 11;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_Q: return 16;
    case SDL_SCANCODE_W: return 17;
    case SDL_SCANCODE_E: return 18;
    case SDL_SCANCODE_R: return 19;
    case SDL_SCANCODE_T: return 20;
    case SDL_SCANCODE_Y: return 21;
    case SDL_SCANCODE_U: return 22;
    case SDL_SCANCODE_I: return 23;
    case SDL_SCANCODE_O: return 24;
    case SDL_SCANCODE_P: return 25;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN: return 28;
    case SDL_SCANCODE_LCTRL: return 29;
    case SDL_SCANCODE_A: return 30;
    case SDL_SCANCODE_S: return 31;
    case SDL_SCANCODE_D: return 32;
    case SDL_SCANCODE_F: return 33;
    case SDL_SCANCODE_G: return 34;
    case SDL_SCANCODE_H: return 35;
    case SDL_SCANCODE_J: return 36;
    case SDL_SCANCODE_K: return 37;
    case SDL_SCANCODE_L: return 38;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_LSHIFT: return 42;
    // The ISO key beside Enter and the ANSI backslash share one position.
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_NONUSHASH: return 43;
    case SDL_SCANCODE_Z: return 44;
    case SDL_SCANCODE_X: return 45;
    case SDL_SCANCODE_C: return 46;
    case SDL_SCANCODE_V: return 47;
    case SDL_SCANCODE_B: return 48;
    case SDL_SCANCODE_N: return 49;
    case SDL_SCANCODE_M: return 50;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    case SDL_SCANCODE_RSHIFT: return 54;
    case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_LALT: return 56;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_CAPSLOCK: return 58;
    case SDL_SCANCODE_F1: return 59;
    case SDL_SCANCODE_F2: return 60;
    case SDL_SCANCODE_F3: return 61;
    case SDL_SCANCODE_F4: return 62;
    case SDL_SCANCODE_F5: return 63;
    case SDL_SCANCODE_F6: return 64;
    case SDL_SCANCODE_F7: return 65;
    case SDL_SCANCODE_F8: return 66;
    case SDL_SCANCODE_F9: return 67;
    case SDL_SCANCODE_F10: return 68;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 69;
    case SDL_SCANCODE_SCROLLLOCK: return 70;
    case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_KP_PERIOD: return 83;
    case SDL_SCANCODE_NONUSBACKSLASH: return 86;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    case SDL_SCANCODE_F13: return 100;
    case SDL_SCANCODE_F14: return 101;
    case SDL_SCANCODE_F15: return 102;
    case SDL_SCANCODE_KP_EQUALS: return 141;
    // Many keys of the extended block carry the code of their older twin plus 128: keypad Enter is
    // 28 + 128 = 156, right Ctrl 29 + 128 = 157, right Alt 56 + 128 = 184.
    case SDL_SCANCODE_KP_ENTER: return 156;
    case SDL_SCANCODE_RCTRL: return 157;
    case SDL_SCANCODE_KP_DIVIDE: return 181;
    case SDL_SCANCODE_PRINTSCREEN: return 183;
    case SDL_SCANCODE_SYSREQ: return 183;  // Alt+Print Screen on some systems
    case SDL_SCANCODE_RALT: return 184;
    case SDL_SCANCODE_PAUSE: return 197;
    case SDL_SCANCODE_HOME: return 199;
    case SDL_SCANCODE_UP: return 200;
    case SDL_SCANCODE_PAGEUP: return 201;
    case SDL_SCANCODE_LEFT: return 203;
    case SDL_SCANCODE_RIGHT: return 205;
    case SDL_SCANCODE_END: return 207;
    case SDL_SCANCODE_DOWN: return 208;
    case SDL_SCANCODE_PAGEDOWN: return 209;
    case SDL_SCANCODE_INSERT: return 210;
    case SDL_SCANCODE_DELETE: return 211;
    case SDL_SCANCODE_LGUI: return 219;
    case SDL_SCANCODE_RGUI: return 220;
    case SDL_SCANCODE_APPLICATION: return 221;
    default: return 0;
    }
}

namespace {

// Windows language identifiers: primary language | sublanguage << 10.
int32_t language_from_locale(const char* locale) {
    // No usable locale counts as US English: 0x09 | 1 << 10 = 0x0409.
    if (locale == nullptr || locale[0] == '\0' || std::strcmp(locale, "C") == 0 ||
        std::strcmp(locale, "POSIX") == 0)
        return 0x0409;
    const std::string text(locale);
    // Cuts at the first separator, so "de_DE.UTF-8" gives "de"; without a separator the whole text
    // is the language.
    const std::string lang = text.substr(0, text.find_first_of("_.@"));
    std::string country;
    if (auto at = text.find('_'); at != std::string::npos) country = text.substr(at + 1, 2);
    struct primary_row {
        const char* code;
        int32_t id;
    };
    static constexpr std::array<primary_row, 12> primaries{{
        {"da", 0x06}, {"fi", 0x0B}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"sv", 0x1D},
        {"de", 0x07}, {"nl", 0x13}, {"es", 0x0A}, {"eu", 0x2D}, {"fr", 0x0C}, {"it", 0x10},
    }};
    // These languages ignore the country and take sublanguage 1, so "de_DE" and "de_AT" both give
    // 0x0407.
    for (const primary_row& row : primaries)
        if (lang == row.code) return row.id | (1 << 10);
    // "pt_PT" gives 0x0816; another country or none gives the Brazilian 0x0416.
    if (lang == "pt") return 0x16 | ((country == "PT" ? 2 : 1) << 10);
    if (lang == "en") {
        struct english_row {
            const char* country;
            int32_t sub;
        };
        // The sublanguage is stored rather than taken from the row's position, because the numbers
        // skip 9. "en_GB" gives 0x09 | 2 << 10 = 0x0809.
        static constexpr std::array<english_row, 10> english{{
            {"US", 1}, {"GB", 2}, {"AU", 3}, {"CA", 4}, {"NZ", 5},
            {"IE", 6}, {"ZA", 7}, {"JM", 8}, {"BZ", 10}, {"TT", 11},
        }};
        for (const english_row& row : english)
            if (country == row.country) return 0x09 | (row.sub << 10);
        return 0x0409;
    }
    return 0x0409;
}

// Without a window there is no focus, so acquire is refused until the window exists and has the
// input focus.
bool window_has_focus() {
    SDL_Window* window = sdl_window();
    if (window == nullptr) return false;
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Each device goes from created to acquired and drops back when a read finds the focus gone.
// Events stay in SDL's own queue until a read fetches them; only the mouse keeps a small remainder
// here. Acquire and read pump events, so they belong on the thread that set up SDL video.
class sdl_input final : public input_service {
public:
    bool device_attached(input_kind) override { return true; }

    // Leaves ever_acquired alone, so a keyboard created again still has its old events flushed at
    // the next acquire.
    input_result create_device(input_kind kind, bool exclusive) override {
        device& d = dev(kind);
        d.created = true;
        d.exclusive = exclusive;
        d.acquired = false;
        return input_result::ok;
    }

    void release_device(input_kind kind) override {
        device& d = dev(kind);
        // Must run while acquired and exclusive still hold their values, since they decide whether
        // relative mouse mode is switched off.
        unacquire(kind, d);
        d.created = false;
    }

    // Needs a created device and a focused window. Acquiring a device that is already acquired
    // answers ok and flushes nothing, so a caller may repeat it without losing input.
    input_result acquire(input_kind kind) override {
        device& d = dev(kind);
        if (!d.created) return input_result::invalid_param;
        if (!window_has_focus()) return input_result::other_app_has_priority;
        if (!d.acquired) {
            // A device acquired again starts with an empty buffer. Keys
            // pressed into the window before the first acquire (while the
            // program starts and its first page opens) are the player's
            // first keys, and stay.
            SDL_PumpEvents();
            if (kind == input_kind::keyboard) {
                if (d.ever_acquired) SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
            } else {
                // The range covers motion, both button events and the wheel. A flush removes only
                // what is already queued, hence the pump before it. The half-delivered motion in
                // pending is old input as well and goes too.
                SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
                d.pending_count = 0;
                // Relative mode hides the cursor and keeps reporting movement when the pointer
                // would otherwise stop at an edge; a shared mouse leaves the cursor alone.
                if (d.exclusive) SDL_SetRelativeMouseMode(SDL_TRUE);
            }
            d.acquired = true;
            d.ever_acquired = true;
        }
        return input_result::ok;
    }

    // On entry count is the room in items, on return the number filled, which is 0 for every
    // failure.
    input_result read(input_kind kind, input_item* items, int& count) override {
        device& d = dev(kind);
        const int wanted = count;
        count = 0;
        if (!d.created) return input_result::invalid_param;
        if (!d.acquired) return input_result::not_acquired;
        // The loss is reported once: this read answers input_lost and later ones not_acquired,
        // until an acquire succeeds. Dropping the device here also gives the cursor back to the
        // other program.
        if (!window_has_focus()) {
            unacquire(kind, d);
            return input_result::input_lost;
        }
        SDL_PumpEvents();
        if (kind == input_kind::keyboard)
            read_keys(items, wanted, count);
        else
            read_mouse(d, items, wanted, count);
        return input_result::ok;
    }

    int joystick_count() override {
        if (!joystick_init_) {
            // Set before the attempt, so a failed start is not retried; later calls then find the
            // subsystem not running and answer 0.
            joystick_init_ = true;
            if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
        }
        if ((SDL_WasInit(SDL_INIT_JOYSTICK) & SDL_INIT_JOYSTICK) == 0) return 0;
        return SDL_NumJoysticks();
    }

    bool joystick_caps_of(joystick_caps& caps) override {
        if (!open_joystick()) return false;
        // SDL gives no per-device axis range, so the ranges are fixed to match the shift in
        // joystick_read. A third axis counts as the rudder.
        caps = joystick_caps{};
        caps.x_min = caps.y_min = caps.r_min = 0;
        caps.x_max = caps.y_max = caps.r_max = 65535;
        caps.button_count = SDL_JoystickNumButtons(joystick_.get());
        caps.has_rudder = SDL_JoystickNumAxes(joystick_.get()) >= 3;
        caps.has_hat = SDL_JoystickNumHats(joystick_.get()) > 0;
        return true;
    }

    bool joystick_read(joystick_position& position) override {
        if (!open_joystick()) return false;
        SDL_JoystickUpdate();
        // The position is polled, so the events that the update queues have no reader here and
        // would only take up room in the queue that keys and mouse share.
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYDEVICEREMOVED);
        if (!SDL_JoystickGetAttached(joystick_.get())) return false;
        // Shifts SDL's signed range to the unsigned one: -32768 becomes 0, 0 becomes 32768 and
        // 32767 becomes 65535. An axis the stick lacks reads as centred.
        auto axis = [this](int i) -> uint32_t {
            if (i >= SDL_JoystickNumAxes(joystick_.get())) return 32768;
            return static_cast<uint32_t>(SDL_JoystickGetAxis(joystick_.get(), i) + 32768);
        };
        position = joystick_position{};
        position.x = axis(0);
        position.y = axis(1);
        position.r = axis(2);
        const int buttons = SDL_JoystickNumButtons(joystick_.get());
        // The mask has 32 bits, so buttons beyond the first 32 are left out; shifting further
        // would be undefined.
        for (int i = 0; i < buttons && i < 32; ++i)
            if (SDL_JoystickGetButton(joystick_.get(), i)) position.buttons |= 1u << i;
        position.hat = hat_centred;
        if (SDL_JoystickNumHats(joystick_.get()) > 0) position.hat = hat_angle(SDL_JoystickGetHat(joystick_.get(), 0));
        return true;
    }

    // The first variable that is set and not empty decides, in the order POSIX gives them, even if
    // its language is unknown to the table. LANG=fr_FR.UTF-8 alone gives 0x040C.
    int32_t language_id() override {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (const char* name : names) {
            const char* value = std::getenv(name);
            if (value != nullptr && value[0] != '\0') return language_from_locale(value);
        }
        return language_from_locale(nullptr);
    }

private:
    struct device {
        bool created = false;
        bool exclusive = false;
        bool acquired = false;
        // Never goes back to false, not even on release; it separates the first keyboard acquire,
        // which keeps early keys, from later ones.
        bool ever_acquired = false;
        // A motion event gives two items; the second may wait for the next read.
        std::array<input_item, 2> pending{};
        int pending_count = 0;
    };

    device& dev(input_kind kind) { return kind == input_kind::keyboard ? keyboard_ : mouse_; }

    // Relative mode is switched off only if this device's acquire could have switched it on, so
    // calling it for an idle device changes nothing but the flag.
    static void unacquire(input_kind kind, device& d) {
        if (kind == input_kind::mouse && d.acquired && d.exclusive) SDL_SetRelativeMouseMode(SDL_FALSE);
        d.acquired = false;
    }

    static void read_keys(input_item* items, int wanted, int& count) {
        SDL_Event event{};
        // The room is tested before an event is taken, so a key that does not fit stays in SDL's
        // queue for the next read. Repeats and unmapped keys are consumed without using up room.
        while (count < wanted && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1) {
            if (event.key.repeat != 0) continue;  // a buffered keyboard sends no repeats
            const uint8_t scan = scan_code_from_sdl(event.key.keysym.scancode);
            if (scan == 0) continue;
            items[count++] = input_item{scan, event.type == SDL_KEYDOWN ? 0x80 : 0};
        }
        // SDL sends text events beside the keys by default and nothing else
        // takes them; left waiting they fill the queue and keys get dropped.
        SDL_FlushEvents(SDL_TEXTEDITING, SDL_TEXTINPUT);
    }

    // Each round hands out a waiting item first and fetches a new event only when none waits, so
    // the two slots of pending always suffice. With room for one item, a motion of (3, -2) returns
    // the x item 3 now, moves the y item -2 to the front and returns it on the next read.
    static void read_mouse(device& d, input_item* items, int wanted, int& count) {
        while (count < wanted) {
            if (d.pending_count > 0) {
                items[count++] = d.pending[0];
                d.pending[0] = d.pending[1];
                --d.pending_count;
                continue;
            }
            SDL_Event event{};
            // This break leaves the loop because the queue holds no more mouse events; the ones
            // inside the switch only end their case.
            if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) != 1) break;
            switch (event.type) {
            case SDL_MOUSEMOTION:
                // An axis that did not move gives no item, so a purely vertical motion fills one
                // slot, with y.
                if (event.motion.xrel != 0) d.pending[d.pending_count++] = input_item{mouse_offset_x, event.motion.xrel};
                if (event.motion.yrel != 0) d.pending[d.pending_count++] = input_item{mouse_offset_y, event.motion.yrel};
                break;
            case SDL_MOUSEWHEEL:
                // 120 counts per notch, as the wheel reports elsewhere.
                d.pending[d.pending_count++] = input_item{mouse_offset_z, event.wheel.y * 120};
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int button = -1;
                // SDL numbers the middle button before the right one, so the order is set by hand:
                // right becomes offset 13, middle 14, X1 15. Other buttons are dropped.
                switch (event.button.button) {
                case SDL_BUTTON_LEFT: button = 0; break;
                case SDL_BUTTON_RIGHT: button = 1; break;
                case SDL_BUTTON_MIDDLE: button = 2; break;
                case SDL_BUTTON_X1: button = 3; break;
                default: break;
                }
                if (button >= 0)
                    d.pending[d.pending_count++] = input_item{mouse_offset_button0 + static_cast<uint32_t>(button),
                                                              event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0};
                break;
            }
            default: break;
            }
        }
    }

    // A diagonal is SDL's two direction bits combined and has its own case; a centred hat or an
    // impossible combination falls to the default.
    static uint32_t hat_angle(uint8_t hat) {
        switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return hat_centred;
        }
    }

    // Opens only the first stick and keeps it open for later calls. While none could be opened the
    // pointer stays null, so each call tries again.
    bool open_joystick() {
        if (joystick_ != nullptr) return true;
        if (joystick_count() < 1) return false;
        joystick_.reset(SDL_JoystickOpen(0));
        return joystick_ != nullptr;
    }

    device keyboard_{};
    device mouse_{};
    bool joystick_init_ = false;
    // Lets the unique_ptr close the stick when the service is destroyed, for instance when a test
    // switches to the memory one.
    struct joystick_closer {
        void operator()(SDL_Joystick* j) const { SDL_JoystickClose(j); }
    };
    std::unique_ptr<SDL_Joystick, joystick_closer> joystick_{};
};

}  // namespace

// input.cpp declares this itself, so the class can stay private to this file. Construction makes
// no SDL call; the joystick subsystem starts at the first joystick query.
std::unique_ptr<input_service> make_sdl_input() {
    return std::make_unique<sdl_input>();
}

}  // namespace host
