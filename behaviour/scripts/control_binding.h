#pragma once
// The player controls: fixed ids with configuration key names, and the
// records that bind each one to up to two key chords, evaluated against a
// brain's three devices (keyboard, mouse, joystick).
#include <array>
#include <cstddef>
#include <cstdint>

class button_device;

inline constexpr int32_t control_count = 50;
// 0xF0000000: key 0 not held.
inline constexpr int32_t code_key_0_up = static_cast<int32_t>(0xF0000000u);
inline constexpr int32_t device_keyboard = 0;
inline constexpr int32_t device_mouse = 1;
inline constexpr int32_t device_joystick = 2;
// The joystick's hat: centred, then its four directions.
inline constexpr int32_t joystick_centred_code = 27;
inline constexpr int32_t joystick_first_axis_code = 28;
inline constexpr int32_t joystick_last_axis_code = 31;

// The brain's devices by device index; a null device holds nothing.
using control_devices = std::array<button_device*, 3>;

struct input_code {
    int32_t device = 0;  // 0 keyboard, 1 mouse, 2 joystick
    int32_t code = 0;    // -k: key k not held

    bool operator==(const input_code&) const = default;
    // A not-held condition: a negative code (0xF0000000 too) or the hat centred.
    bool is_unbound() const;
    // One of the joystick hat's four directions.
    bool is_axis() const;
    // The released form: a direction becomes the centred code, 0 becomes
    // 0xF0000000 and any other code is negated.
    input_code flip_axis() const;

    // The device says so (held; a negative code asks for the opposite).
    bool is_down(const control_devices& devices) const;
    // Bit value 1: went down in this step, 2: went up (both for both).
    // For a not-held condition the bits of its key, swapped.
    int transition(const control_devices& devices) const;
    // Went down in this step less than 6 steps after the previous press;
    // never for a not-held condition.
    bool double_tapped(const control_devices& devices) const;
};

// A chord: kind 0 unbound, 1 one code, 2 two codes (equal codes: a double tap).
struct key_binding {
    key_binding() = default;
    explicit key_binding(input_code a) : kind(1), codes{a, input_code{}} {}
    key_binding(input_code a, input_code b) : kind(2), codes{a, b} {}

    // Same kind and the same codes in use.
    bool operator==(const key_binding& other) const;
    bool is_double_tap() const { return kind == 2 && codes[0] == codes[1]; }

    int is_down(const control_devices& devices) const;
    int transition(const control_devices& devices) const;
    int double_tapped(const control_devices& devices) const;

    int32_t kind = 0;
    std::array<input_code, 2> codes{};
};

// One control: up to two alternative chords. 44 bytes in the records the
// network start sends (count, then the two chords of 20 bytes).
struct control_binding {
    control_binding() = default;
    explicit control_binding(input_code a) { add_chord(key_binding(a)); }
    control_binding(input_code a, input_code b) { add_chord(key_binding(a, b)); }
    explicit control_binding(const key_binding& chord) { add_chord(chord); }

    // Appends the chord as the next alternative; a third is refused.
    void add_chord(const key_binding& chord);
    void keep_first() { count = count > 0 ? 1 : 0; }
    int32_t first_kind() const { return count > 0 ? chords[0].kind : 0; }
    int32_t first_code(int32_t i) const { return chords[0].codes[static_cast<size_t>(i & 1)].code; }

    // Any alternative held, the OR of their transitions (bit 1: pressed in
    // this step), any alternative double-tapped.
    int is_down(const control_devices& devices) const;
    int transition(const control_devices& devices) const;
    int double_tapped(const control_devices& devices) const;

    int32_t count = 0;
    std::array<key_binding, 2> chords{};
};

// The id of the control whose key name this is, without regard to case, or
// -1; no name gives 41, the id without a name.
int32_t key_id_from_name(const char* name);
// The key name of the id, or null (41 and ids outside 0..49).
const char* control_key_name(int32_t id);

// A brain's full set of controls, by id.
using control_binding_set = std::array<control_binding, control_count>;

// The wire form of a set: per control its count, then its two chords of
// kind and two (device, code) pairs, every field a little-endian int32.
inline constexpr size_t control_binding_bytes = 44;
inline constexpr size_t control_binding_set_bytes = control_count * control_binding_bytes;  // 2200

// Writes the set's control_binding_set_bytes into out.
void encode_control_bindings(const control_binding_set& set, uint8_t* out);
// Reads a set a peer sent. Refused (false, into left as it was) unless the
// record is exactly control_binding_set_bytes long, every count is 0 to 2,
// every chord in use has kind 0 to 2 and every code in use names device 0
// to 2. Fields not in use are kept as sent.
bool decode_control_bindings(const uint8_t* bytes, size_t size, control_binding_set& into);
