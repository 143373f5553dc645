/*
 * Maps control names to ids, evaluates bindings against the input devices and converts a whole set
 * to and from bytes. A query passes down from control_binding to its chords and from those to
 * single codes, which ask the device; the answers are combined on the way back up. Nothing is
 * remembered here between steps: held state, transitions and double taps all come from the
 * devices.
 */
#include "behaviour/scripts/control_binding.h"

#include "platform/button_device.h"

namespace {

// The id is stored because a row's index does not always equal it: 41 is skipped, so the row at
// index 41 holds id 42.
struct control_row {
    int32_t id;
    const char* name;
};

// Id 41 has a binding slot but no name.
constexpr std::array<control_row, 49> k_control_names{{
    {0, "MOVE_FORWARD_KEY"},     {1, "MOVE_BACKWARD_KEY"},   {2, "SPIN_RIGHT_KEY"},
    {3, "SPIN_LEFT_KEY"},        {4, "SIDESTEP_RIGHT_KEY"},  {5, "SIDESTEP_LEFT_KEY"},
    {6, "CROUCH_KEY"},           {7, "JUMP_KEY"},            {8, "CLIMB_KEY"},
    {9, "SHEATHE_KEY"},          {10, "ACTION_KEY"},         {11, "WEAPON_UP"},
    {12, "WEAPON_UP_RIGHT"},     {13, "WEAPON_RIGHT"},       {14, "WEAPON_DOWN_RIGHT"},
    {15, "WEAPON_DOWN"},         {16, "WEAPON_DOWN_ALT"},    {17, "WEAPON_DOWN_LEFT"},
    {18, "WEAPON_LEFT"},         {19, "WEAPON_UP_LEFT"},     {20, "WEAPON_EXTEND_KEY"},
    {21, "WEAPON_BLOCK_KEY"},    {22, "ARCADE_BLOCK_KEY0"},  {23, "ARCADE_BLOCK_KEY1"},
    {24, "ARCADE_BLOCK_KEY2"},   {25, "ARCADE_ATTACK_KEY0"}, {26, "ARCADE_ATTACK_KEY1"},
    {27, "ARCADE_ATTACK_KEY2"},  {28, "CUSTOM_MOVE_KEY0"},   {29, "CUSTOM_MOVE_KEY1"},
    {30, "CUSTOM_MOVE_KEY2"},    {31, "CUSTOM_MOVE_KEY3"},   {32, "SHOW_LIMB_DAMAGE"},
    {33, "SHOW_COMPASS"},        {34, "SHOULDER_CAM"},       {35, "SCOUT_CAM"},
    {36, "CAM_ZOOM_IN"},         {37, "CAM_ZOOM_OUT"},       {38, "CAM_LOOK_AROUND"},
    {39, "USE_ITEM_KEY"},        {40, "DROP_ITEM_KEY"},      {42, "ENEMY_TOGGLE_KEY"},
    {43, "SELECT_ENEMY_TOGGLE_KEY"}, {44, "TUMBLE_KEY"},     {45, "JETPACK_KEY"},
    {46, "HOVER_KEY"},           {47, "DRAW_PROJECTILE_KEY"}, {48, "RELEASE_PROJECTILE_KEY"},
    {49, "RESET_ELEV_KEY"},
}};

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_without_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
        // Both strings end here, as the characters were just found equal; a shorter string has
        // already failed on its terminator.
        if (*a == '\0') return true;
    }
}

}  // namespace

int32_t key_id_from_name(const char* name) {
    // A null name and an unknown name give different results, 41 and -1, so a caller can tell them
    // apart.
    if (name == nullptr) return 41;
    for (const control_row& row : k_control_names)
        if (same_without_case(row.name, name)) return row.id;
    return -1;
}

const char* control_key_name(int32_t id) {
    for (const control_row& row : k_control_names)
        if (row.id == id) return row.name;
    return nullptr;
}

namespace {

// An index outside the array gives null, which the callers treat as a device with nothing held or
// changed.
button_device* device_of(const control_devices& devices, int32_t device) {
    return device >= 0 && device < static_cast<int32_t>(devices.size()) ? devices[static_cast<size_t>(device)]
                                                                         : nullptr;
}

// The key a not-held condition is about.
int32_t key_of_condition(int32_t code) {
    // Key 0 has no negative form, so its marker is tested first; plain negation would turn it into
    // 268435456. The 64-bit step below keeps the negation of the lowest int32 from overflowing.
    if (code == code_key_0_up) return 0;
    return code < 0 ? static_cast<int32_t>(-static_cast<int64_t>(code)) : code;
}

// Exchanges bits 1 and 2: 1 becomes 2, 2 becomes 1, while 0 and 3 stay as they are.
int swap_transition(int t) { return ((t & 1) << 1) | ((t & 2) >> 1); }

}  // namespace

bool input_code::is_unbound() const {
    return code < 0 || (device == device_joystick && code == joystick_centred_code);
}

bool input_code::is_axis() const {
    return device == device_joystick && code >= joystick_first_axis_code && code <= joystick_last_axis_code;
}

input_code input_code::flip_axis() const {
    if (is_axis()) return {device, joystick_centred_code};
    if (code == 0) return {device, code_key_0_up};
    return {device, static_cast<int32_t>(-static_cast<int64_t>(code))};
}

bool input_code::is_down(const control_devices& devices) const {
    button_device* d = device_of(devices, device);
    return d != nullptr && d->held(code) != 0;
}

int input_code::transition(const control_devices& devices) const {
    button_device* d = device_of(devices, device);
    if (d == nullptr) return 0;
    // Releasing key 5 gives 2 from the device, which becomes 1 for code -5: the not-held condition
    // has just begun.
    if (code < 0) return swap_transition(d->control_state(key_of_condition(code)));
    return d->control_state(code);
}

bool input_code::double_tapped(const control_devices& devices) const {
    button_device* d = device_of(devices, device);
    return d != nullptr && code >= 0 && d->is_double_tap(code);
}

bool key_binding::operator==(const key_binding& other) const {
    if (kind != other.kind) return false;
    // Codes beyond the kind are ignored, so leftovers in an unused slot do not make two chords
    // differ.
    if (kind >= 1 && !(codes[0] == other.codes[0])) return false;
    if (kind >= 2 && !(codes[1] == other.codes[1])) return false;
    return true;
}

int key_binding::is_down(const control_devices& devices) const {
    switch (kind) {
    case 1:
        return codes[0].is_down(devices) ? 1 : 0;
    case 2:
        if (is_double_tap()) return codes[0].double_tapped(devices) ? 1 : 0;
        return codes[0].is_down(devices) && codes[1].is_down(devices) ? 1 : 0;
    default:
        return 0;
    }
}

int key_binding::transition(const control_devices& devices) const {
    switch (kind) {
    case 1:
        return codes[0].transition(devices);
    case 2: {
        // A double tap counts as pressed and released within the one step, hence both bits.
        if (is_double_tap()) return codes[0].double_tapped(devices) ? 3 : 0;
        const bool a = codes[0].is_down(devices);
        const bool b = codes[1].is_down(devices);
        const int t1 = codes[0].transition(devices);
        const int t2 = codes[1].transition(devices);
        // With both codes held, a press of either completes the chord: the first held for long and
        // the second pressed now give 0 | 1 = 1.
        if (a && b) return t1 | t2;
        // One code is still held, so the chord ended in this step only if something was released
        // in it.
        if (a != b) return ((t1 | t2) & 2) != 0 ? 2 : 0;
        // With neither held, both must have gone up in this step; had one gone earlier, the
        // chord's end was already reported then.
        return (t1 & 2) != 0 && (t2 & 2) != 0 ? 2 : 0;
    }
    default:
        return 0;
    }
}

int key_binding::double_tapped(const control_devices& devices) const {
    switch (kind) {
    case 1:
        return codes[0].double_tapped(devices) ? 1 : 0;
    case 2:
        // A not-held second code cannot be tapped itself, so the first is the tapped one and the
        // second only has to hold. Otherwise the first acts as the held modifier and the second is
        // tapped.
        if (codes[1].is_unbound()) return codes[0].double_tapped(devices) && codes[1].is_down(devices) ? 1 : 0;
        // A double-tap chord reports its tap through is_down and transition, not here.
        if (is_double_tap()) return 0;
        return codes[0].is_down(devices) && codes[1].double_tapped(devices) ? 1 : 0;
    default:
        return 0;
    }
}

void control_binding::add_chord(const key_binding& chord) {
    // A full binding drops the chord silently, and the check also keeps a negative count from
    // indexing the array.
    if (count < 0 || count >= static_cast<int32_t>(chords.size())) return;
    chords[static_cast<size_t>(count++)] = chord;
}

int control_binding::is_down(const control_devices& devices) const {
    // count is a public field, so the second bound keeps the loop inside the two chords whatever
    // it holds.
    for (int32_t i = 0; i < count && i < 2; ++i)
        if (chords[static_cast<size_t>(i)].is_down(devices) != 0) return 1;
    return 0;
}

int control_binding::transition(const control_devices& devices) const {
    int t = 0;
    // Releasing one alternative while the other stays held sets bit 2 although is_down still gives
    // 1.
    for (int32_t i = 0; i < count && i < 2; ++i) t |= chords[static_cast<size_t>(i)].transition(devices);
    return t;
}

int control_binding::double_tapped(const control_devices& devices) const {
    for (int32_t i = 0; i < count && i < 2; ++i)
        if (chords[static_cast<size_t>(i)].double_tapped(devices) != 0) return 1;
    return 0;
}

namespace {

// Writes the lowest byte first by shifting, so the result does not depend on the machine's byte
// order, and moves the caller's pointer on by four.
void put_field(uint8_t*& at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) *at++ = static_cast<uint8_t>(u >> (8 * i));
}

int32_t get_field(const uint8_t*& at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(*at++) << (8 * i);
    return static_cast<int32_t>(u);
}

// Counts, kinds and device indices share the range 0 to 2, so one test serves all three.
bool in_range(int32_t v) { return v >= 0 && v <= 2; }

}  // namespace

// Unused chords and codes are written too, which keeps each control at 4 + 2 * (4 + 2 * 8) = 44
// bytes; out must have room for all 50.
void encode_control_bindings(const control_binding_set& set, uint8_t* out) {
    for (const control_binding& b : set) {
        put_field(out, b.count);
        for (const key_binding& chord : b.chords) {
            put_field(out, chord.kind);
            for (const input_code& c : chord.codes) {
                put_field(out, c.device);
                put_field(out, c.code);
            }
        }
    }
}

bool decode_control_bindings(const uint8_t* bytes, size_t size, control_binding_set& into) {
    if (bytes == nullptr || size != control_binding_set_bytes) return false;
    // Decoding goes into a local set, so a refusal halfway through leaves the caller's set
    // untouched.
    control_binding_set read;
    const uint8_t* at = bytes;
    for (control_binding& b : read) {
        b.count = get_field(at);
        if (!in_range(b.count)) return false;
        for (size_t i = 0; i < b.chords.size(); ++i) {
            key_binding& chord = b.chords[i];
            chord.kind = get_field(at);
            // Unused chords are still read, to keep the pointer in step, but not checked. With
            // count 1 and kind 1, only the first chord's first device is tested.
            const bool chord_used = static_cast<int32_t>(i) < b.count;
            if (chord_used && !in_range(chord.kind)) return false;
            for (size_t j = 0; j < chord.codes.size(); ++j) {
                input_code& c = chord.codes[j];
                c.device = get_field(at);
                c.code = get_field(at);
                if (chord_used && static_cast<int32_t>(j) < chord.kind && !in_range(c.device)) return false;
            }
        }
    }
    into = read;
    return true;
}
