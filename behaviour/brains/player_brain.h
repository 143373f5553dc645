#pragma once
// The player brain: a player's keyboard, mouse and joystick turned into a
// fighter's controls each play step.
// TODO: the controls themselves (bindings, the movement keys, the QELM and
// Arcade sword control, the recording layer) come with the player's
// control; until then the brain keeps its devices and answers what the
// fighter asks of it.
#include <array>
#include <cstdint>

#include "behaviour/brains/brain.h"

class fighter;

class player_brain : public brain {
public:
    player_brain(button_device* keyboard_device, button_device* mouse_device, button_device* joystick_device,
                 ::actor* driven);

    void set_actor(::actor* driven) override;
    button_device* input_device() override { return keyboard; }
    int32_t control_mode() override { return sword_mode; }
    void init();

    // The same actor as the base's, when it is a fighter.
    ::fighter* fighter = nullptr;
    button_device* keyboard = nullptr;
    button_device* mouse = nullptr;
    button_device* joystick = nullptr;
    // Keyboard, mouse, joystick: what binding codes index.
    std::array<button_device*, 3> devices{};
    int32_t invert = 1;
    // The Control setting values last applied.
    int32_t scheme = 0;
    int32_t sword_mode = 0;
    int32_t recording_mask = 0;
};
