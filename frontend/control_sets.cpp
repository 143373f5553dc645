/*
 * Builds, stores and checks the bindings of the player controls and turns them into display text.
 * Constructing a set fills it with the defaults of its kind and then lets a stored registry value
 * replace them, so kind must be set before set_defaults and name before load. to_bytes and
 * from_bytes convert between the bindings and the fixed-size value that save and load exchange
 * with the registry. check_conflicts may rewrite the set it is given but stores nothing.
 * control_key_text builds its sets afresh from the registry, so it does not see unsaved edits.
 */
#include "frontend/control_sets.h"

#include <cstdio>
#include <cstring>

#include "base/registry_key.h"
#include "game/record_bytes.h"
#include "game/settings_table.h"
#include "host/debug_output.h"
#include "host/registry_store.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"

namespace {

// The Control setting is row 2 of the settings.
constexpr int32_t control_setting_row = 2;
constexpr int32_t gamepad_kind = 5;
constexpr int32_t joystick_device = device_joystick;
constexpr int32_t mouse_device = device_mouse;
constexpr int32_t record_size = 20;
static_assert(record_size * control_count == control_set::stored_size);
// Keyboard codes are scan codes; the mouse and the joystick have 32 controls.
constexpr std::array<int32_t, 3> device_code_counts{256, 32, 32};

namespace id {
// These are indexes into bindings and so also fix each control's place in the stored value;
// renumbering one would attach saved inputs to another control. The names ending in 0 start runs
// of three, such as 22 to 24.
constexpr int32_t move_forward = 0, move_backward = 1, spin_right = 2, spin_left = 3, sidestep_right = 4,
                  sidestep_left = 5, jump = 7, climb = 8, sheathe = 9, action = 10, weapon_block = 21,
                  arcade_block0 = 22, arcade_attack0 = 25, custom_move0 = 28, cam_look_around = 38;
}

input_code joy(int32_t code) { return {joystick_device, code}; }
input_code mouse(int32_t code) { return {mouse_device, code}; }

// With a rudder, turning goes to codes 25 and 26, and the stick's sideways codes 23 and 21 are
// free for sidestepping. Without one, 23 and 21 turn and the sidesteps stay unbound in this set,
// just as the hat chords do without a hat.
void joystick_defaults(std::array<key_binding, control_count>& b, bool rudder, bool hat) {
    b[id::move_forward] = key_binding(joy(24));
    b[id::move_backward] = key_binding(joy(22));
    b[id::jump] = key_binding(joy(1));
    b[id::climb] = key_binding(joy(3));
    b[id::sheathe] = key_binding(joy(2));
    b[id::action] = key_binding(joy(0));
    if (rudder) {
        b[id::spin_right] = key_binding(joy(25));
        b[id::spin_left] = key_binding(joy(26));
        b[id::sidestep_right] = key_binding(joy(23));
        b[id::sidestep_left] = key_binding(joy(21));
    } else {
        b[id::spin_right] = key_binding(joy(23));
        b[id::spin_left] = key_binding(joy(21));
    }
    if (hat) {
        b[id::arcade_attack0] = key_binding(joy(29), joy(0));
        // The trigger alone is the middle attack only while the hat is centred.
        b[id::arcade_attack0 + 1] = key_binding(joy(0), joy(27));
        b[id::arcade_attack0 + 2] = key_binding(joy(31), joy(0));
        b[id::custom_move0 + 1] = key_binding(joy(28), joy(0));
        b[id::custom_move0 + 2] = key_binding(joy(30), joy(0));
    } else {
        b[id::arcade_attack0 + 1] = key_binding(joy(0));
    }
}

void joystick_qelm_defaults(std::array<key_binding, control_count>& b, bool hat) {
    b[id::jump] = key_binding(joy(0));
    b[id::sheathe] = key_binding(joy(1));
    b[id::action] = key_binding(joy(2));
    b[id::climb] = key_binding(joy(3));
    if (hat) {
        b[id::move_forward] = key_binding(joy(31));
        b[id::move_backward] = key_binding(joy(29));
        b[id::spin_right] = key_binding(joy(30));
        b[id::spin_left] = key_binding(joy(28));
    }
}

void mouse_defaults(std::array<key_binding, control_count>& b) {
    b[id::sheathe] = key_binding(mouse(1));
    b[id::action] = key_binding(mouse(0));
    b[id::weapon_block] = key_binding(mouse(0));
    b[id::cam_look_around] = key_binding(mouse(2));
}

void gamepad_defaults(std::array<key_binding, control_count>& b) {
    constexpr int32_t right_trigger = 7;
    b[id::move_forward] = key_binding(joy(24));
    b[id::move_backward] = key_binding(joy(22));
    // The pad turns while the right trigger is up and steps aside while it is held.
    b[id::spin_right] = key_binding(joy(23), joy(-right_trigger));
    b[id::spin_left] = key_binding(joy(21), joy(-right_trigger));
    b[id::sidestep_right] = key_binding(joy(right_trigger), joy(23));
    b[id::sidestep_left] = key_binding(joy(right_trigger), joy(21));
    b[id::jump] = key_binding(joy(6));
    b[id::climb] = key_binding(joy(2));
    b[id::sheathe] = key_binding(joy(9));
    b[id::action] = key_binding(joy(1));
    // Blocks take buttons 3 to 5 and attacks 0 to 2. A custom move is a double tap, written as the
    // same input twice, of its block's button: for i = 1, control 23 is one press of 4 and control
    // 29 is two. check_conflicts lets such a pair share a button.
    for (int32_t i = 0; i < 3; ++i) {
        b[static_cast<size_t>(id::arcade_block0 + i)] = key_binding(joy(3 + i));
        b[static_cast<size_t>(id::arcade_attack0 + i)] = key_binding(joy(i));
        b[static_cast<size_t>(id::custom_move0 + i)] = key_binding(joy(3 + i), joy(3 + i));
    }
}

// A negative code is the not-held condition of the same key, so its magnitude is what must fit the
// device: 7 and -7 both pass for the joystick, 32 and -32 fail.
bool valid_code(const input_code& input) {
    if (input.device < 0 || input.device >= static_cast<int32_t>(device_code_counts.size())) return false;
    if (input.code == code_key_0_up) return true;
    // Widened before negating, because the lowest 32-bit value has no positive counterpart and
    // stored bytes can contain it.
    const int64_t key = input.code < 0 ? -static_cast<int64_t>(input.code) : input.code;
    return key < device_code_counts[static_cast<size_t>(input.device)];
}

bool well_formed(const key_binding& b) {
    if (b.kind < 0 || b.kind > 2) return false;
    for (int32_t i = 0; i < b.kind; ++i)
        if (!valid_code(b.codes[static_cast<size_t>(i)])) return false;
    return true;
}

// A binding of one input, or of one input and a not-held condition.
bool single(const key_binding& b) { return b.kind == 1 || (b.kind == 2 && b.codes[1].is_unbound()); }

// Two different inputs, the second one a real input: a chord of a modifier.
bool real_chord(const key_binding& b) { return b.kind == 2 && !(b.codes[0] == b.codes[1]) && !b.codes[1].is_unbound(); }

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
// set_defaults stops here, which leaves controls 41 to 49 with a count of 0. Running on would bind
// them to scan code 0 and make them count as bound.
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

// A not-held code such as -7 matches no row of the mouse and joystick tables and gives null, which
// is how binding_text leaves these conditions out.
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

// The constructor has already filled the set with keyboard bindings; set_defaults clears them
// before adding those of n, so none leak into a numbered set. The name needs at most 24 of its 32
// bytes, end mark included.
control_set control_set::control_set_numbered(int32_t n) {
    control_set set;
    set.kind = n;
    set.set_defaults();
    std::snprintf(set.name.data(), set.name.size(), "Control Set %i", n);
    set.load();
    return set;
}

int32_t g_cheat_controls = 0;

void control_set::set_defaults() {
    bindings = {};
    const bool rudder = g_joystick.has_rudder() != 0;
    const bool hat = g_joystick.has_hat() != 0;
    switch (kind) {
    case -1:
        for (int32_t i = 0; i < first_unbound_default; ++i)
            bindings[static_cast<size_t>(i)] = key_binding(input_code{device_keyboard, k_default_keys[static_cast<size_t>(i)]});
        break;
    case 2:
        joystick_defaults(bindings, rudder, hat);
        break;
    case 3:
        joystick_qelm_defaults(bindings, hat);
        break;
    case 4:
        mouse_defaults(bindings);
        break;
    case gamepad_kind:
        gamepad_defaults(bindings);
        break;
    default:
        // The keyboard schemes 0 and 1 add nothing to the keyboard set.
        break;
    }
}

std::array<uint8_t, control_set::stored_size> control_set::to_bytes() const {
    using namespace record_bytes;
    std::array<uint8_t, stored_size> out{};
    for (int32_t i = 0; i < control_count; ++i) {
        const key_binding& b = bindings[static_cast<size_t>(i)];
        uint8_t* p = out.data() + i * record_size;
        put_i32(p, b.kind);
        put_i32(p + 4, b.codes[0].device);
        put_i32(p + 8, b.codes[0].code);
        put_i32(p + 12, b.codes[1].device);
        put_i32(p + 16, b.codes[1].code);
    }
    return out;
}

bool control_set::from_bytes(const uint8_t* bytes, size_t size) {
    using namespace record_bytes;
    if (bytes == nullptr || size != static_cast<size_t>(stored_size)) return false;
    // Decoded into a local array first: one malformed record, even the last, rejects the whole
    // value and the set keeps the bindings it had.
    std::array<key_binding, control_count> read{};
    for (int32_t i = 0; i < control_count; ++i) {
        const uint8_t* p = bytes + i * record_size;
        key_binding& b = read[static_cast<size_t>(i)];
        b.kind = get_i32(p);
        b.codes[0] = {get_i32(p + 4), get_i32(p + 8)};
        b.codes[1] = {get_i32(p + 12), get_i32(p + 16)};
        if (!well_formed(b)) return false;
    }
    bindings = read;
    return true;
}

void control_set::load() {
    host::registry_value value;
    if (host::registry().query(host::registry_root::current_user, g_user_key_path, name.data(), value) !=
        host::registry_ok)
        return;
    // A wrong type or bad content falls through to the report. from_bytes has left the bindings
    // alone, so set_defaults is needed to drop whatever the set held before the call.
    if (value.type == host::registry_binary && from_bytes(value.data.data(), value.data.size())) return;
    char text[200];
    std::snprintf(text, sizeof text, "!!!: The stored \"%s\" is no control set (%zu bytes): its defaults are used.\n",
                  name.data(), value.data.size());
    host::debug_output(text);
    set_defaults();
}

void control_set::save() const {
    const std::array<uint8_t, stored_size> bytes = to_bytes();
    host::registry_value value;
    value.type = host::registry_binary;
    value.data.assign(bytes.begin(), bytes.end());
    host::registry().create_key(host::registry_root::current_user, g_user_key_path);
    host::registry().set(host::registry_root::current_user, g_user_key_path, name.data(), value);
}

// Compares each bound control with the others in range. Pairs without key do not raise the result,
// but the rewriting covers every control in range, since one new chord can change what another
// control's plain input means. In the gamepad set spin_right is 23 and sidestep_right is 7 with
// 23: 7 is noted as the modifier, and spin_right becomes 23 with 7 not held.
int32_t control_set::check_conflicts(control_set& set, int32_t key) {
    const int32_t n = g_cheat_controls != 0 ? control_count : 39;
    bool conflict = false;
    for (int32_t a = 0; a < n; ++a) {
        key_binding& first = set.bindings[static_cast<size_t>(a)];
        if (first.kind == 0) continue;
        bool noted = false;
        bool several = false;
        input_code modifier{};
        bool modifier_is_axis = false;
        int32_t noted_b = -1;
        for (int32_t b = 0; b < n; ++b) {
            const key_binding& other = set.bindings[static_cast<size_t>(b)];
            if (b == a || other.kind == 0) continue;
            const bool concerns_key = a == key || b == key;
            if (concerns_key) {
                if (first == other) conflict = true;
                if (real_chord(first) && other.kind == 2 && other.codes[0] == first.codes[1] &&
                    other.codes[1] == first.codes[0])
                    conflict = true;
            }
            if (!single(first)) continue;
            if (other.codes[0] == first.codes[0]) {
                // Sharing the first input clashes even when the other binding is a chord, but a
                // double tap may share its button with a plain press.
                if (!other.is_double_tap() && concerns_key) conflict = true;
            } else if (real_chord(other) && other.codes[1] == first.codes[0]) {
                const input_code m = other.codes[0];
                if (!noted) {
                    noted = true;
                    modifier = m;
                    // Two different modifiers that are both axes pass as one, so the first one
                    // found supplies the condition for both.
                    modifier_is_axis = m.is_axis();
                    noted_b = b;
                } else if (!(m == modifier) && !(modifier_is_axis && m.is_axis())) {
                    // Two unrelated modifiers cannot be put into the one condition a binding has
                    // room for, so this binding is not rewritten. noted_b is tested too because
                    // key may be the control that brought the first modifier.
                    several = true;
                    if (noted_b == key || concerns_key) conflict = true;
                }
            }
        }
        // No chord in range uses this input under a modifier now, so the old not-held condition is
        // dropped. Lowering the count is enough, as codes past the count are ignored.
        if (!noted && first.kind == 2 && first.codes[1].is_unbound()) first.kind = 1;
        if (noted && !several) first = key_binding(first.codes[0], modifier.flip_axis());
    }
    return conflict ? 1 : 0;
}

// For a pad binding of 3 twice, the first pass writes "X Button" and the second finds 3 again and
// appends the double tap mark. For 23 with -7 the second input has no name, so "Pad Right" stands
// alone.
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
            // Built in a second buffer because snprintf must not read from the buffer it is
            // writing to.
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
    // The keyboard set is used just when the chosen set leaves the action unbound, as kinds 0 and
    // 1 do by default. A bound input without a name gives an empty text, with no fallback. The
    // text lies in binding_text's static buffer, so it outlives these local sets.
    if (bound.kind != 0)
        text = binding_text(kind, bound);
    else
        text = binding_text(-1, control_set().bindings[static_cast<size_t>(id)]);
    return text != nullptr ? text : "";
}
