/*
 * Keeps the key states, the short event list and the ring of typed keys. Events pass through
 * handle_key, which updates the states and puts presses in the ring; held and control_state read
 * the states, next_char and read_line_char empty the ring. process wipes the changes and the event
 * list, so these must be read before it runs again. With monkey set, process also makes up a
 * random key event.
 */
#include "platform/keyboard.h"

#include "base/global.h"
#include "base/config/run_flags.h"
#include "host/input.h"
#include "platform/key_stream.h"

keyboard_device g_keyboard;

namespace {
// The fatal stop gives the keyboard back before it closes the screen.
const bool g_keyboard_closing_step = [] {
    // The constant exists so that this call runs at start-up. g_keyboard is defined above it and
    // so is constructed first.
    set_fatal_closing_hook(fatal_closing_step::release_keyboard, [] { g_keyboard.release(); });
    return true;
}();
}  // namespace

namespace {

constexpr int32_t key_count = 256;
constexpr int32_t left_ctrl = 29, right_ctrl = 157, left_shift = 42, right_shift = 54;
constexpr int32_t left_alt = 56, caps_lock = 58;
constexpr int32_t escape = 1, keypad_5 = 76;
// The random key injection's favourites: keypad 4 5 6, A S D, Q W E, Space, Caps Lock.
constexpr std::array<uint8_t, 11> monkey_keys{75, 76, 77, 30, 31, 32, 16, 17, 18, 57, 58};
// The injection uses this random stream.
constexpr int monkey_stream = 1;

bool valid_scan(int32_t scan) { return scan >= 0 && scan < key_count; }

}  // namespace

keyboard_device::keyboard_device() : keyboard_device(host::input().language_id()) {}

keyboard_device::keyboard_device(int32_t language_id) {
    set_button_count(key_count);
    choose_tables(language_id);
}

void keyboard_device::choose_tables(int32_t language_id) {
    language = language_id;
    const keyboard_layout layout = layout_for_language(language_id);
    // Only the addresses are kept, so the tables must outlive the device.
    char_table = &char_table_of(layout);
    key_names = &key_name_table_of(layout);
}

int keyboard_device::held(int32_t code) {
    if (code < 0) {
        // -c asks for the opposite of c. Codes beyond the table (the unset
        // code 0xF0000000 among them) fold into it, so unset reads as "0 not held".
        const int64_t c = -static_cast<int64_t>(code);
        // Code -29 asks for left Ctrl not held. While the console key is down the inner call gives
        // 0, so a negated code reads 1.
        return held(static_cast<int32_t>(c & 0xFF)) == 0 ? 1 : 0;
    }
    if (console_held() || !valid_scan(code)) return 0;
    return down[static_cast<size_t>(code)];
}

int keyboard_device::control_state(int32_t scan) {
    if (console_held() || !valid_scan(scan)) return 0;
    return changes[static_cast<size_t>(scan)];
}

// Unlike held, this still reports keys while the console key is down.
int keyboard_device::is_down(int32_t scan) const {
    if (!valid_scan(scan)) return 0;
    return latched[static_cast<size_t>(scan)];
}

bool keyboard_device::add_event(key_event event) {
    if (event_count < 0 || event_count >= key_event_capacity) return false;
    events[static_cast<size_t>(event_count++)] = event;
    return true;
}

void keyboard_device::handle_key(key_event event) {
    const size_t scan = event.code;
    if (event.released()) {
        latched[scan] = 0;
        down[scan] = 0;
        // The bits add up within a frame: a key pressed and released between two calls of process
        // reads 3.
        changes[scan] |= 2;
        return;
    }
    if (this == &g_keyboard && console_held()) {
        // TODO: console_handle_code(translate(scan, false, false))
    }
    latched[scan] = 1;
    down[scan] = 1;
    changes[scan] |= 1;
    // One slot stays free: a full ring would read as empty. Further presses
    // are not typed, but still count as held and changed above.
    const int32_t waiting = (typed_write - typed_read) & (typed_ring_size - 1);
    if (waiting >= typed_ring_size - 1) return;
    typed[static_cast<size_t>(typed_write)] = event.code;
    typed_write = (typed_write + 1) & (typed_ring_size - 1);
}

int32_t keyboard_device::next_char(bool wait) {
    (void)wait;  // callers that wait test has_char first
    if (!has_char()) return 0;
    const int32_t scan = typed[static_cast<size_t>(typed_read & (typed_ring_size - 1))];
    typed_read = (typed_read + 1) & (typed_ring_size - 1);
    return scan;
}

bool keyboard_device::has_char() const {
    return typed_write != typed_read;
}

int32_t keyboard_device::peek_char() const {
    if (!has_char()) return 0;
    return typed[static_cast<size_t>(typed_read & (typed_ring_size - 1))];
}

void keyboard_device::flush() {
    // Polling before the first test and after each key also drops keys that arrive while the ring
    // is being emptied.
    poll();
    while (has_char()) {
        next_char();
        poll();
    }
}

int32_t keyboard_device::read_line_char() {
    for (;;) {
        if (!has_char()) return 0;
        const int32_t scan = next_char();
        // These keys enter the ring like any press but type nothing alone, so the next key is
        // taken instead.
        if (scan == left_ctrl || scan == left_shift || scan == left_alt || scan == caps_lock) continue;
        // Modifiers are read as they stand now, not as they were when the key was typed.
        const bool ctrl = latched[left_ctrl] != 0 || latched[right_ctrl] != 0;
        const bool shift = latched[left_shift] != 0 || latched[right_shift] != 0;
        return translate(scan, shift, ctrl);
    }
}

int32_t keyboard_device::translate(int32_t scan, bool shift, bool ctrl) {
    // Being static, it uses g_keyboard's table whichever device asks. Ctrl wins over Shift, and a
    // scan code without a row gives -1.
    const character_table* table = g_keyboard.char_table;
    if (table == nullptr) return -1;
    for (const char_row& row : *table) {
        if (row.scan != scan) continue;
        if (ctrl) return row.ctrl;
        if (shift) return row.shift;
        return row.plain;
    }
    return -1;
}

void keyboard_device::release_held_keys() {
    for (int32_t scan = 0; scan < key_count; ++scan) {
        if (down[static_cast<size_t>(scan)] == 0) continue;
        const key_event event{static_cast<uint8_t>(scan), 1};
        // A key is released only if its event could be listed. With six keys held and an empty
        // list, four go up now and two stay down until process has cleared the list and this is
        // called again.
        if (!add_event(event)) return;
        handle_key(event);
    }
}

void keyboard_device::process() {
    changes.fill(0);
    event_count = 0;
    // Limits the injection to one per frame however often process runs; injected_once_ lets the
    // first through whatever the counter holds.
    if (monkey != 0 && (!injected_once_ || g_frame_counter != last_injection_frame_)) {
        injected_once_ = true;
        last_injection_frame_ = g_frame_counter;
        // TODO: set the game-step flag for the injection and restore it after.
        inject_random_key();
    }
}

void keyboard_device::inject_random_key() {
    uint8_t scan = 0;
    // One half of the draws releases a held key, or does nothing when none is held; the other half
    // presses a key that is up.
    if (safe_random(monkey_stream) % 2 == 0) {
        int32_t held_count = 0;
        for (uint8_t d : down) held_count += d != 0 ? 1 : 0;
        if (held_count == 0) return;
        int32_t pick = safe_random(monkey_stream) % held_count;
        for (int32_t i = 0; i < key_count; ++i) {
            if (down[static_cast<size_t>(i)] == 0) continue;
            // Counts down over the held keys: with 30, 42 and 57 down and pick 1, key 30 is passed
            // over and 42 is chosen.
            if (pick-- == 0) {
                scan = static_cast<uint8_t>(i);
                break;
            }
        }
    } else {
        // Draws again until the key is up. Two of the three remainders choose keypad 5, the third
        // a favourite or a scan code in 0..210 other than Escape.
        do {
            if (safe_random(monkey_stream) % 3 == 0) {
                if (safe_random(monkey_stream) % 2 == 0) {
                    int32_t any = escape;
                    while (any == escape) any = safe_random(monkey_stream) % 211;
                    scan = static_cast<uint8_t>(any);
                } else {
                    scan = monkey_keys[static_cast<size_t>(safe_random(monkey_stream) % 11)];
                }
            } else {
                scan = keypad_5;
            }
        } while (down[scan] != 0);
    }
    // The key's present state serves as the release flag: a held key has 1 and goes up, a free one
    // has 0 and goes down.
    const key_event event{scan, down[scan]};
    add_event(event);
    handle_key(event);
    // Written to the stream like a real key, so a recorded run plays back without drawing these
    // keys again.
    record_key_event(event);
}
