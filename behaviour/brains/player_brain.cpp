#include "behaviour/brains/player_brain.h"

#include "actors/fighter.h"

player_brain::player_brain(button_device* keyboard_device, button_device* mouse_device,
                           button_device* joystick_device, ::actor* driven)
    : keyboard(keyboard_device), mouse(mouse_device), joystick(joystick_device) {
    devices = {keyboard, mouse, joystick};
    player_brain::set_actor(driven);
    init();
}

void player_brain::set_actor(::actor* driven) {
    brain::set_actor(driven);
    fighter = dynamic_cast<::fighter*>(driven);
}

void player_brain::init() {
    sword_mode = 0;
    scheme = 0;
    invert = 1;
    recording_mask = 0;
    // TODO: the bindings of the current control set and the Control
    // setting's scheme and sword mode, with the player's control.
}
