#include "frontend/control_sets.h"

#include <cstdio>
#include <cstring>

#include "game/settings_table.h"
#include "platform/keyboard.h"

namespace {

// The Control setting is row 2 of the settings.
constexpr int32_t control_setting_row = 2;
constexpr int32_t gamepad_kind = 5;
constexpr int32_t joystick_device = 2;
constexpr int32_t mouse_device = 1;

struct code_name {
    int32_t code;
    const char* name;
};

constexpr std::array<code_name, 3> k_mouse_names{{{0, "Left Button"}, {1, "Right Button"}, {2, "Middle Button"}}};

constexpr std::array<code_name, 14> k_joystick_names{{
    {1, "Button 2"}, {2, "Button 3"}, {3, "Button 4"}, {0, "Trigger"}, {31, "POV Forward"}, {30, "POV Right"},
    {29, "POV Back"}, {28, "POV Left"}, {26, "Rudder Left"}, {25, "Rudder Right"}, {24, "Stick Forward"},
    {23, "Stick Right"}, {22, "Stick Back"}, {21, "Stick Left"},
}};

constexpr std::array<code_name, 14> k_gamepad_names{{
    {0, "A Button"}, {1, "B Button"}, {2, "C Button"}, {3, "X Button"}, {4, "Y Button"}, {5, "Z Button"},
    {6, "Left Trigger"}, {7, "Right Trigger"}, {8, "Start Button"}, {9, "M Button"}, {24, "Pad Forward"},
    {23, "Pad Right"}, {22, "Pad Back"}, {21, "Pad Left"},
}};

// Scan codes of the keyboard set, by control id; 0 for the unbound 41 to 49.
constexpr std::array<int32_t, control_count> k_default_keys{
    17, 31, 32, 30, 18, 16, 58, 57, 46, 181, 55, 72, 73, 77, 81, 76, 80, 79, 75, 71, 82, 156, 79, 80, 81,
    75, 76, 77, 210, 199, 201, 211, 78, 74, 2, 3, 33, 19, 83, 28, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t first_unbound_default = 41;

template <size_t n>
const char* find_name(const std::array<code_name, n>& table, int32_t code, int32_t& found) {
    for (const code_name& row : table)
        if (row.code == code) {
            found = row.code;
            return row.name;
        }
    return nullptr;
}

const char* name_of(int32_t kind, const input_code& input, int32_t& found) {
    if (input.device == 0) {
        const key_name_table* keys = g_keyboard.key_names;
        if (keys == nullptr) return nullptr;
        for (const key_name_row& row : *keys) {
            if (row.scan == -1) break;
            if (row.scan == input.code) {
                found = row.scan;
                return row.name;
            }
        }
        return nullptr;
    }
    if (input.device == mouse_device) return find_name(k_mouse_names, input.code, found);
    if (input.device == joystick_device)
        return kind == gamepad_kind ? find_name(k_gamepad_names, input.code, found)
                                    : find_name(k_joystick_names, input.code, found);
    return nullptr;
}

}  // namespace

control_set::control_set() {
    kind = -1;
    set_defaults();
    std::snprintf(name.data(), name.size(), "Control Set");
    load();
}

control_set control_set::control_set_numbered(int32_t n) {
    control_set set;
    set.kind = n;
    set.set_defaults();
    std::snprintf(set.name.data(), set.name.size(), "Control Set %i", n);
    set.load();
    return set;
}

void control_set::set_defaults() {
    bindings = {};
    if (kind != -1) {
        // TODO: the joystick, mouse and gamepad defaults of kinds 2 to 5 (they
        // need the joystick's rudder and hat); the keyboard kinds 0 and 1 have none.
        return;
    }
    for (int32_t id = 0; id < first_unbound_default; ++id) {
        bindings[static_cast<size_t>(id)].kind = 1;
        bindings[static_cast<size_t>(id)].codes[0] = input_code{0, k_default_keys[static_cast<size_t>(id)]};
    }
}

void control_set::load() {}

const char* binding_text(int32_t kind, const key_binding& binding) {
    static std::array<char, 256> text{};
    text[0] = '\0';
    int32_t previous = -1;
    const int32_t count = binding.kind < 0 ? 0 : (binding.kind > 2 ? 2 : binding.kind);
    for (int32_t i = 0; i < count; ++i) {
        int32_t found = -1;
        const char* name = name_of(kind, binding.codes[static_cast<size_t>(i)], found);
        if (name == nullptr) continue;
        if (i == 0) {
            std::snprintf(text.data(), text.size(), "%s", name);
        } else if (found == previous) {
            const size_t used = std::strlen(text.data());
            std::snprintf(text.data() + used, text.size() - used, " <D=(>double tap<D=)>");
        } else {
            std::array<char, 256> joined{};
            std::snprintf(joined.data(), joined.size(), "%s <D=+> %s", text.data(), name);
            text = joined;
        }
        previous = found;
    }
    return text[0] != '\0' ? text.data() : nullptr;
}

const char* control_key_text(const char* action_name) {
    const int32_t id = key_id_from_name(action_name);
    if (id < 0 || id >= control_count) return nullptr;
    const int32_t kind = setting_value::from_row(control_setting_row).index;
    const control_set chosen = control_set::control_set_numbered(kind);
    const key_binding& bound = chosen.bindings[static_cast<size_t>(id)];
    const char* text = nullptr;
    if (bound.kind != 0)
        text = binding_text(kind, bound);
    else
        text = binding_text(-1, control_set().bindings[static_cast<size_t>(id)]);
    return text != nullptr ? text : "";
}
