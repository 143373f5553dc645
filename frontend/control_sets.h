#pragma once
// Control sets: the inputs bound to the 50 player controls, one keyboard set
// ("Control Set") and one per value of the Control setting ("Control Set %i").
#include <array>
#include <cstdint>

#include "behaviour/scripts/control_binding.h"

struct control_set {
    // The keyboard set with its defaults.
    control_set();
    // The set of Control setting n.
    static control_set control_set_numbered(int32_t n);

    void set_defaults();
    // TODO: the registry value named after the set (1000 bytes); until the
    // settings store is built the defaults stay.
    void load();

    int32_t kind = -1;
    std::array<char, 32> name{};
    std::array<key_binding, control_count> bindings{};
};

// The display text of a binding for a set of this kind ("Keypad 8",
// "Right Trigger <D=+> Pad Right"), in a buffer shared by every call; null
// when no input of the binding has a name.
const char* binding_text(int32_t kind, const key_binding& binding);

// The text of the input bound to a control action: from the set of the
// player's Control setting when it binds the action, else from the keyboard
// set. Null when the name is no action. It fills the fonts' key lookup.
const char* control_key_text(const char* action_name);
