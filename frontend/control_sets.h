#pragma once
// Control sets: the inputs bound to the 50 player controls, one keyboard set
// ("Control Set") and one per value of the Control setting ("Control Set %i").
#include <array>
#include <cstddef>
#include <cstdint>

#include "behaviour/scripts/control_binding.h"

struct control_set {
    // The keyboard set with its defaults.
    control_set();
    // The set of Control setting n.
    static control_set control_set_numbered(int32_t n);

    // The defaults of the kind; the joystick sets follow the stick's rudder
    // and hat.
    void set_defaults();
    // The binary registry value named after the set. A missing value leaves
    // the bindings as they are; a value that is not 50 well-formed records
    // (1000 bytes, counts 0 to 2, devices 0 to 2, codes the device has) is
    // reported and the defaults are used.
    void load();
    // The 1000 bytes as a binary registry value.
    void save() const;
    // 1 when the binding of control key conflicts with another of the set;
    // rewrites single bindings that another control uses under a modifier
    // so that they act only while the modifier is up.
    static int32_t check_conflicts(control_set& set, int32_t key);

    // The stored form: per control count, device, code, device, code, as
    // little-endian 32-bit words.
    static constexpr int32_t stored_size = 1000;
    std::array<uint8_t, stored_size> to_bytes() const;
    // False (and the bindings untouched) when the bytes are no control set.
    bool from_bytes(const uint8_t* bytes, size_t size);

    int32_t kind = -1;
    std::array<char, 32> name{};
    std::array<key_binding, control_count> bindings{};
};

// Set by a console code: the conflict check takes in all 50 controls instead
// of the first 39.
// TODO: moves to the cheat console with its other switches.
extern int32_t g_cheat_controls;

// The display text of a binding for a set of this kind ("Keypad 8",
// "Right Trigger <D=+> Pad Right"), in a buffer shared by every call; null
// when no input of the binding has a name.
const char* binding_text(int32_t kind, const key_binding& binding);

// The text of the input bound to a control action: from the set of the
// player's Control setting when it binds the action, else from the keyboard
// set. Null when the name is no action. It fills the fonts' key lookup.
const char* control_key_text(const char* action_name);
