#pragma once
// The control layout screen: a scrolling list of every player control with
// the inputs bound to it in the keyboard set and in the set of the current
// Control setting. On the options page a row is chosen and a new key,
// button, chord or double tap is captured for it; in play the list only
// shows the bindings. Closing the screen stores both sets.
#include <array>
#include <cstdint>
#include <memory>

#include "frontend/control_sets.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/text_box.h"

class control_layout_screen : public scroll_list {
public:
    static constexpr int32_t idle_state = 0;
    static constexpr int32_t first_input_state = 1;
    static constexpr int32_t second_input_state = 2;
    // How long after the first input was last held a second one still joins it.
    static constexpr uint32_t second_input_ms = 300;

    explicit control_layout_screen(::page* owner);
    // Stores the keyboard set and the device set.
    ~control_layout_screen() override;

    void handle_message(const name_string& message) override;
    // The capture, once a frame; then the list's own idle work.
    bool idle() override { return capture(); }
    bool capture();

    void rebuild();

    int32_t kind = 0;
    control_set keyboard_set;
    std::unique_ptr<control_set> device_set;
    control_set* edited_set = nullptr;
    int32_t capture_state = idle_state;
    int32_t captured_control = 0;
    key_binding saved_binding{};
    picture keys_picture;
    // A child of the keys picture.
    message_box* scheme_box = nullptr;
    int32_t first_device = 0;
    int32_t first_code = -1;
    uint32_t capture_time = 0;
    // The first input was down at the last frame.
    bool first_was_held = false;

private:
    void start_capture(int32_t value);
    // Puts the saved binding back into the edited set and makes the other
    // set the edited one, saving its binding of the control.
    void switch_edited_set(control_set& to);
    // Says which control already uses the new binding, or hides the note.
    void note_conflict(bool found);

public:
    // Under the list: the control that shares the binding just captured.
    message_box* conflict_note = nullptr;
};

// The first control of the device (0 keyboard, 1 mouse, 2 joystick) in the
// given state (1 pressed since the last frame, 2 let go), or -1.
int32_t find_pressed_control(int32_t device, int32_t state);

// The display name of a control's row ("Move forward"); null outside 0 to 49.
const char* control_row_name(int32_t control);
