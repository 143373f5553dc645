/*
 * Shows the bindings of the current control scheme as a scrolling list and lets the player rebind
 * a control by pressing the new input. Two sets are held, the keyboard's and the one numbered
 * after the scheme, and edited_set points at the one a capture is changing. Choosing a row posts
 * NEW_KEY; start_capture then clears that binding and holds the normal input, and repeated calls
 * of capture take a first input and, within a time limit, perhaps a second. After a change rebuild
 * makes the rows anew from the sets and the capture state, and the destructor saves both sets.
 */
#include "frontend/control_layout.h"

#include <array>
#include <cstdio>
#include <string>

#include "frontend/options_pages.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/settings_table.h"
#include "host/clock.h"
#include "platform/input_device.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/arrow_cursor.h"
#include "ui/menu_sound.h"
#include "ui/page.h"
#include "ui/window.h"

namespace {

constexpr int32_t escape_scan = 1;
constexpr int32_t keyboard_codes = 256;
constexpr int32_t device_codes = 32;
// The weapon directions run from "Weapon up" to "Weapon up left" in control_rows; a row inserted
// before or among them moves these bounds.
constexpr int32_t first_weapon_direction = 11;
constexpr int32_t last_weapon_direction = 19;
constexpr int32_t joystick_qelm = 3;
constexpr int32_t mouse_qelm = 4;

// A derived group has no bindings of its own: its lines come from derived_rows, repeat what other
// controls are bound to and cannot be chosen.
struct group_row {
    const char* header;
    bool derived;
};

// The position here is the group number used by both row tables. The cheat group must stay last,
// because rebuild hides it by ending its loop at 7.
constexpr std::array<group_row, 9> groups{{
    {"MOVEMENT CONTROLS", false},
    {"QELM CONTROLS", false},
    {"ARCADE CONTROLS", false},
    {"OTHER CONTROLS", false},
    {"CUSTOM MOVE CONTROLS", false},
    {"CAMERA CONTROLS", false},
    {"SCOUT CAM CONTROLS", true},
    {"GLANCE CAM CONTROLS", true},
    {"CHEAT CONTROLS", false},
}};

struct control_row {
    const char* name;
    int32_t group;
};

// A row's position is its control number, which also indexes the bindings of the sets, so the
// order cannot change on its own. The group only decides the header a control is listed under:
// Sheathe is control 9 yet belongs to group 3.
constexpr std::array<control_row, control_count> control_rows{{
    {"Move forward", 0},      {"Move backward", 0},        {"Spin right", 0},
    {"Spin left", 0},         {"Sidestep right", 0},       {"Sidestep left", 0},
    {"Crouch", 0},            {"Jump", 0},                 {"Climb", 0},
    {"Sheathe", 3},           {"Action", 3},               {"Weapon up", 1},
    {"Weapon up right", 1},   {"Weapon right", 1},         {"Weapon down right", 1},
    {"Weapon down", 1},       {"Alternate weapon down", 1}, {"Weapon down left", 1},
    {"Weapon left", 1},       {"Weapon up left", 1},       {"Weapon extend", 1},
    {"Weapon block mode", 1}, {"Arcade low block", 2},     {"Arcade mid block", 2},
    {"Arcade high block", 2}, {"Arcade chop", 2},          {"Arcade swing", 2},
    {"Arcade high swing", 2}, {"Custom move 0", 4},        {"Custom move 1", 4},
    {"Custom move 2", 4},     {"Custom move 3", 4},        {"Show limb damage", 3},
    {"Show compass", 3},      {"Normal Camera", 5},        {"Scout Camera", 5},
    {"Fixed Camera (toggle)", 5}, {"Raised Camera (toggle)", 5}, {"Glance Camera", 5},
    {"Use Item", 8},          {"Drop Item", 8},            {"Escape from trap", 8},
    {"Enemy toggle", 8},      {"Select enemy toggle", 8},  {"Tumble", 8},
    {"Jetpack", 8},           {"Hover", 8},                {"Draw projectile", 8},
    {"Release projectile", 8}, {"Reset elevation", 8},
}};

struct derived_row {
    const char* name;
    int32_t group;
    int32_t control;
};

// The glance rows are turned upside down: "Up" shows controls 15 and 16, the two weapon-down
// controls, and "Down" shows 11, "Weapon up". Left and right are not swapped.
constexpr std::array<derived_row, 15> derived_rows{{
    {"Up", 7, 15},
    {"Up", 7, 16},
    {"Up right", 7, 14},
    {"Right", 7, 13},
    {"Down right", 7, 12},
    {"Down", 7, 11},
    {"Down left", 7, 19},
    {"Left", 7, 18},
    {"Up left", 7, 17},
    {"Up", 6, 0},
    {"Down", 6, 1},
    {"Right", 6, 2},
    {"Left", 6, 3},
    {"Zoom in", 6, 36},
    {"Zoom out", 6, 37},
}};

bool weapon_direction(int32_t c) { return c >= first_weapon_direction && c <= last_weapon_direction; }

// What the weapon directions read for the schemes that steer the blade.
const char* steered_by(int32_t kind) {
    if (kind == joystick_qelm) return "Stick";
    if (kind == mouse_qelm) return "Mouse";
    return nullptr;
}

button_device* device_of(int32_t device) {
    if (device == device_keyboard) return &g_keyboard;
    if (device == device_mouse) return &g_mouse;
    if (device == device_joystick) return &g_joystick;
    return nullptr;
}

int32_t code_count(int32_t device) { return device == device_keyboard ? keyboard_codes : device_codes; }

bool pressed(int32_t state_bits) { return (state_bits & 1) != 0; }

// The first control of the device pressed since the last frame, passing
// over Escape on the keyboard when asked; the hat's return to the middle
// is no press.
int32_t first_pressed(int32_t device, bool skip_escape) {
    // The scan runs upward and stops at the first hit, so of two inputs pressed in the same frame
    // the lower code wins.
    button_device* d = device_of(device);
    if (d == nullptr) return -1;
    for (int32_t c = 0; c < code_count(device); ++c) {
        if (device == device_keyboard && skip_escape && c == escape_scan) continue;
        if (device == device_joystick && c == joystick_centred_code) continue;
        if (pressed(d->control_state(c))) return c;
    }
    return -1;
}

bool input_held(int32_t device, int32_t code) {
    if (device == device_keyboard) return g_keyboard.is_down(code) != 0;
    button_device* d = device_of(device);
    return d != nullptr && code >= 0 && d->held(code) != 0;
}

// A binding's text for the rows: the inputs' names, or, for a key that
// has no name on this keyboard, its number, so that a bound row never
// reads as empty.
std::string shown_binding(int32_t kind, const key_binding& binding) {
    // An unbound control gives an empty string. A nameless first code of 86 reads "Key 86"; a
    // second code is not looked at for this.
    if (const char* text = binding_text(kind, binding)) return text;
    if (binding.kind <= 0 || binding.codes[0].is_unbound()) return {};
    char number[32];
    std::snprintf(number, sizeof number, "Key %d", binding.codes[0].code);
    return number;
}

// The frame's width: what the windows draw into (a scaled display's own
// mode may be larger).
int32_t screen_width() { return g_screen.pixel_buffer ? g_screen.pixel_buffer->width : 640; }

bool on_play_page() {
    const page* p = get_current_page();
    return p != nullptr && (p->flags & page::in_game) != 0;
}

// While a capture waits the keyboard is the screen's own: no typed keys for
// the page or its windows, no clicks, no arrow.
void hold_input(bool on) {
    // g_game_keyboard also serves as the mark that input is held: capture looks at it to know
    // whether a release is still due.
    g_game_keyboard = on ? 1 : 0;
    g_keys_to_page_off = g_game_keyboard;
    mouse_clicks_suspended = on ? 1 : 0;
    g_arrow_cursor.set_visible(on ? 0 : 1);
    g_keyboard.flush();
    input_device::poll_all();
}

}  // namespace

const char* control_row_name(int32_t control) {
    if (control < 0 || control >= control_count) return nullptr;
    return control_rows[static_cast<size_t>(control)].name;
}

// State 1 asks only for bit 0, so a control whose bits are 3 matches too; another state must equal
// the bits exactly, so 2 does not match 3. Unlike first_pressed it passes over neither Escape nor
// the hat's middle position, which is how capture gets to see Escape. The result is -1 when
// nothing matches.
int32_t find_pressed_control(int32_t device, int32_t state) {
    button_device* d = device_of(device);
    if (d == nullptr) return -1;
    for (int32_t c = 0; c < code_count(device); ++c) {
        const int bits = d->control_state(c);
        if (state == 1 ? pressed(bits) : bits == state) return c;
    }
    return -1;
}

namespace {

struct list_place {
    int32_t left, top, right, bottom, buttons;
};

// This is a free function because the constructor needs it for the base class's arguments, before
// the screen's own members exist. Any width but 320 gets the large layout.
list_place place_for(int32_t width) {
    if (width == 320) return {30, 28, 287, 180, 277};
    return {60, 56, 574, 440, 554};
}

}  // namespace

control_layout_screen::control_layout_screen(::page* owner)
    : scroll_list(owner, place_for(screen_width()).left, place_for(screen_width()).top,
                  place_for(screen_width()).right, place_for(screen_width()).bottom, 0, 0, "NEW_KEY", 0, true,
                  place_for(screen_width()).buttons) {
    // The scheme number comes first: it selects the device set on the next line and decides which
    // rows rebuild shows at the end.
    kind = setting_value::from_row(setting_rows::control).index;
    device_set = std::make_unique<control_set>(control_set::control_set_numbered(kind));
    edited_set = &keyboard_set;
    const bool narrow = screen_width() == 320;
    std::string art;
    if (narrow)
        art = "options\\" + g_terrain_prefix + "keys_cfg.bmp";
    else if (get_current_page() == &g_options_page)
        art = "mainmenu\\keys.bmp";
    else
        art = "options\\" + g_terrain_prefix + "keys.bmp";
    keys_picture.create(art.c_str(), owner, 0, 0, 0, nullptr);
    const char* scheme = setting_value::from_index(setting_rows::control, kind).value_name();
    scheme_box = message_box::create(scheme != nullptr ? scheme : "", owner, 100, 10, centred, colour_grey,
                                     &keys_picture);
    if (narrow)
        scheme_box->move_to(146, 17);
    else
        scheme_box->move_to(292, 34);
    keys_picture.set_visible(false);
    conflict_note = message_box::create("", owner, 320, narrow ? 190 : 452, centred, colour_white, nullptr);
    conflict_note->set_visible(false);
    capture_state = idle_state;
    rebuild();
    refresh();
}

control_layout_screen::~control_layout_screen() {
    // Captured bindings stay in memory until this point, where both sets are saved.
    keyboard_set.save();
    if (device_set) device_set->save();
    // The box was created with keys_picture, a member that is destroyed after this body, so it is
    // deleted while that picture still exists.
    delete scheme_box;
    scheme_box = nullptr;
    delete conflict_note;
    conflict_note = nullptr;
}

namespace {

// The first other control whose binding conflicts with control c's.
int32_t conflicting_control(const control_set& set, int32_t c) {
    // check_conflicts tells that control c conflicts, but not with what. Each bound control b is
    // therefore tried alone, in a copy of the set that keeps just the bindings of b and c. If only
    // control 12 shares c's key, the pairs before it pass and 12 is returned; when no pair
    // conflicts the result is -1.
    for (int32_t b = 0; b < control_count; ++b) {
        if (b == c || set.bindings[static_cast<size_t>(b)].kind == 0) continue;
        control_set pair = set;
        for (int32_t other = 0; other < control_count; ++other)
            if (other != b && other != c) pair.bindings[static_cast<size_t>(other)] = key_binding();
        if (control_set::check_conflicts(pair, c) != 0) return b;
    }
    return -1;
}

}  // namespace

void control_layout_screen::note_conflict(bool found) {
    if (conflict_note == nullptr) return;
    // captured_control must still name the control just bound. If the search finds no partner, the
    // note is hidden just as when found is false.
    const int32_t other = found ? conflicting_control(*edited_set, captured_control) : -1;
    if (other < 0) {
        conflict_note->set_visible(false);
        return;
    }
    const std::string keys = shown_binding(kind, edited_set->bindings[static_cast<size_t>(captured_control)]);
    const std::string text = keys + " is also bound to " + control_row_name(other);
    // The repaint is asked for while the note still has its old title and size, before both
    // change.
    conflict_note->repaint();
    conflict_note->set_title(text.c_str());
    const int32_t width = shared_menu_font != nullptr ? shared_menu_font->text_width(text.c_str(), 0) : 0;
    conflict_note->set_size(width + 2, conflict_note->y1 - conflict_note->y0);
    conflict_note->set_visible(true);
}

void control_layout_screen::rebuild() {
    clear();
    const bool in_play = on_play_page();
    // While a game object exists the rows are for reading only: they are entered as not choosable.
    const int32_t choosable = game_object == nullptr ? 1 : 0;
    if (!in_play) {
        set_entries("    Restore Defaults", name_string("restore_defaults", 0), 1);
        set_entries("    Done", name_string("Hide Control Layout", 0), 1);
    }
    const bool capturing = capture_state != idle_state;
    const bool keyboard_captured = capturing && edited_set == &keyboard_set;
    const int32_t highlight = colour_orange;
    const int32_t last_group = g_cheat_controls != 0 ? 8 : 7;
    char text[512];
    for (int32_t g = 0; g <= last_group; ++g) {
        // Schemes 1, 3 and 4 leave out the arcade group, and 0, 2 and 5 the QELM group; a number
        // in neither list would show both.
        const bool qelm_scheme = kind == 1 || kind == 3 || kind == 4;
        const bool arcade_scheme = kind == 0 || kind == 2 || kind == 5;
        if (g == 2 && qelm_scheme) continue;
        if (g == 1 && arcade_scheme) continue;
        set_entries("", name_string(), 0);
        std::snprintf(text, sizeof text, "  %s", groups[static_cast<size_t>(g)].header);
        set_entries(text, name_string(), 0);
        if (!groups[static_cast<size_t>(g)].derived) {
            for (int32_t c = 0; c < control_count; ++c) {
                if (control_rows[static_cast<size_t>(c)].group != g) continue;
                std::string line = std::string("    ") + control_rows[static_cast<size_t>(c)].name + "<TAB=120>";
                // The stick or mouse takes the place of these nine directions, so they get a fixed
                // word and an empty message; the continue also drops their device line.
                if (weapon_direction(c) && steered_by(kind) != nullptr) {
                    set_entries((line + steered_by(kind)).c_str(), name_string(), 0);
                    continue;
                }
                const std::string keys = shown_binding(kind, keyboard_set.bindings[static_cast<size_t>(c)]);
                // The captured row is coloured. Its text is empty at first, since start_capture
                // cleared the binding, and shows the first input once that has come in.
                if (keyboard_captured && captured_control == c) {
                    std::snprintf(text, sizeof text, "%s<COLOR=%d>%s", line.c_str(), highlight, keys.c_str());
                    line = text;
                } else {
                    line += keys;
                }
                set_entries(line.c_str(), name_string("NEW_KEY", c), choosable);
                const key_binding& device_binding = device_set->bindings[static_cast<size_t>(c)];
                const std::string device_keys = shown_binding(kind, device_binding);
                // A device line appears when the device set binds the control, and also while that
                // binding is being captured, so the row does not vanish when it is briefly empty.
                if (capturing && !keyboard_captured && captured_control == c) {
                    std::snprintf(text, sizeof text, "<TAB=120><COLOR=%d>%s", highlight, device_keys.c_str());
                } else if (device_binding.kind != 0) {
                    std::snprintf(text, sizeof text, "<TAB=120>%s", device_keys.c_str());
                } else {
                    continue;
                }
                // Adding control_count tells the two lines of a control apart: Jump, control 7,
                // posts 7 from its keyboard line and 7 + control_count from its device line.
                // start_capture undoes this.
                set_entries(text, name_string("NEW_KEY", c + control_count), choosable);
            }
            continue;
        }
        // The bindings are looked up through d.control on each rebuild, so rebinding that control
        // changes these lines too. In scheme 3 the glance rows read "Stick", while the scout rows
        // still show their inputs.
        for (const derived_row& d : derived_rows) {
            if (d.group != g) continue;
            std::string line = std::string("    ") + d.name + "<TAB=120>";
            if (weapon_direction(d.control) && steered_by(kind) != nullptr) {
                set_entries((line + steered_by(kind)).c_str(), name_string(), 0);
                continue;
            }
            line += shown_binding(kind, keyboard_set.bindings[static_cast<size_t>(d.control)]);
            set_entries(line.c_str(), name_string(), 0);
            const key_binding& device_binding = device_set->bindings[static_cast<size_t>(d.control)];
            if (device_binding.kind == 0) continue;
            std::snprintf(text, sizeof text, "<TAB=120>%s", shown_binding(kind, device_binding).c_str());
            set_entries(text, name_string(), 0);
        }
    }
}

void control_layout_screen::start_capture(int32_t value) {
    const bool keyboard = value < control_count;
    const int32_t control = keyboard ? value : value - control_count;
    // A value outside both ranges is dropped before any state changes.
    if (control < 0 || control >= control_count) return;
    capture_state = first_input_state;
    edited_set = keyboard ? &keyboard_set : device_set.get();
    captured_control = control;
    // The old binding is kept for switch_edited_set; ending the capture with Escape does not bring
    // it back.
    saved_binding = edited_set->bindings[static_cast<size_t>(control)];
    edited_set->bindings[static_cast<size_t>(control)] = key_binding();
    first_code = -1;
    note_conflict(false);
    hold_input(true);
    rebuild();
    refresh();
    repaint();
}

// Used when the first input comes from a different device than the chosen line's. The set left
// behind gets its binding back, so choosing a keyboard line and then pressing a joystick button
// changes only the joystick's binding.
void control_layout_screen::switch_edited_set(control_set& to) {
    edited_set->bindings[static_cast<size_t>(captured_control)] = saved_binding;
    edited_set = &to;
    saved_binding = to.bindings[static_cast<size_t>(captured_control)];
}

// Runs one step of the capture and then the list's own idle work; true means that the list slid or
// its rows changed. The state goes from first_input_state to second_input_state and back to
// idle_state, while Escape as the first input skips the middle one.
bool control_layout_screen::capture() {
    bool changed = false;
    if (capture_state != idle_state) {
        const uint32_t now = host::time_ms();
        bool ended = false;
        key_binding& bound = edited_set->bindings[static_cast<size_t>(captured_control)];
        if (capture_state == first_input_state) {
            // The keyboard is asked first, so a key wins over a stick or mouse button pressed in
            // the same frame.
            const int32_t key = find_pressed_control(device_keyboard, 1);
            if (key == escape_scan) {
                // Left unbound.
                edited_set->bindings[static_cast<size_t>(captured_control)] = key_binding();
                capture_state = idle_state;
                ended = true;
            } else {
                int32_t device = -1;
                int32_t code = -1;
                if (key < 0) {
                    // Schemes 2, 3 and 5 also listen to the joystick and 4 to the mouse; the
                    // others take keys alone.
                    if (kind == 2 || kind == 3 || kind == 5) {
                        code = first_pressed(device_joystick, false);
                        if (code >= 0) device = device_joystick;
                    } else if (kind == 4) {
                        code = first_pressed(device_mouse, false);
                        if (code >= 0) device = device_mouse;
                    }
                    if (device >= 0 && edited_set == &keyboard_set) switch_edited_set(*device_set);
                } else {
                    device = device_keyboard;
                    code = key;
                    if (edited_set != &keyboard_set) switch_edited_set(keyboard_set);
                }
                if (device >= 0) {
                    // The binding is reached through edited_set again because bound was taken
                    // before a possible switch and may still refer to the other set.
                    edited_set->bindings[static_cast<size_t>(captured_control)] = key_binding(input_code{device, code});
                    first_device = device;
                    first_code = code;
                    capture_state = second_input_state;
                    capture_time = now;
                    first_was_held = true;
                    changed = true;
                }
            }
        } else {
            const bool first_held = input_held(first_device, first_code);
            // Held since the last frame, the input keeps the window open; let
            // go and pressed again, it counts from when it was last held.
            const bool within = (first_held && first_was_held) || now - capture_time < second_input_ms;
            // The time limit counts from the last frame in which the input was down. If that frame
            // was at 1000, the window stays open while now is below 1000 + second_input_ms.
            if (first_held) capture_time = now;
            first_was_held = first_held;
            if (within) {
                const int32_t second = first_pressed(first_device, true);
                // A second input is either the first one pressed again (A, then A) or another one
                // pressed while the first is held (A with B). B pressed after A was let go is
                // ignored and the window runs on. Only the first input's device is read, and
                // Escape cannot be the second key.
                if (second >= 0 && (second == first_code || first_held)) {
                    bound = key_binding(input_code{first_device, first_code}, input_code{first_device, second});
                    capture_state = idle_state;
                    ended = true;
                }
            } else {
                // Time is up, and the single input stored in the first step stays as the binding.
                capture_state = idle_state;
                ended = true;
            }
            // Wake in time to close the window for a second input.
            if (capture_state == second_input_state) g_page_next_change = capture_time + second_input_ms + 1;
        }
        // The screen reads the keyboard itself while it captures; the arrow
        // polls the other devices on every menu frame.
        g_keyboard.process();
        g_keyboard.poll();
        if (play_running != 0) input_device::poll_all();
        if (ended) {
            // A conflict does not undo the binding: it is kept, with an error sound and a note
            // that names the other control.
            const bool conflict = control_set::check_conflicts(*edited_set, captured_control) != 0;
            if (conflict) play_menu_sound("s_error.wav");
            note_conflict(conflict);
            changed = true;
        }
        if (changed) {
            rebuild();
            refresh();
            repaint();
        }
    }
    // The input is given back in the same call that ended the capture, before the list's idle work
    // runs.
    if (capture_state == idle_state && g_game_keyboard != 0) hold_input(false);
    // The list's step is called on its own line, so a change made by the capture cannot
    // short-circuit it.
    const bool slid = scroll_list::idle();
    return slid || changed;
}

void control_layout_screen::handle_message(const name_string& message) {
    scroll_list::handle_message(message);
    if (message.equals("NEW_KEY") != 0) {
        message_taken = 1;
        start_capture(message.value);
    } else if (message.equals("restore_defaults") != 0) {
        message_taken = 1;
        // The defaults go into both loaded sets, whichever line was last edited, and the rows must
        // be rebuilt because they hold text copied from the bindings.
        keyboard_set.set_defaults();
        device_set->set_defaults();
        rebuild();
        refresh();
        if (page != nullptr) page->redraw();
    }
}
