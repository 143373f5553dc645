#pragma once
// The keyboard: 256 key states by DirectInput scan code, the key events of
// the frame, a ring of typed keys and the national character tables. The
// network players' key queues derive from it.
#include <array>
#include <cstdint>

#include "platform/button_device.h"
#include "platform/key_event.h"

// One row of a character table: a scan code and what it types plain, with
// Shift and with Ctrl (AltGr for the non-letters). Characters are
// Western (1252) bytes; the six navigation keys type 256 + a letter code.
struct char_row {
    int32_t scan = 0;
    int32_t plain = 0;
    int32_t shift = 0;
    int32_t ctrl = 0;
};
constexpr int32_t char_row_count = 75;
using character_table = std::array<char_row, char_row_count>;

// A key name for the control-layout screen; the table ends with {-1, null}.
struct key_name_row {
    int32_t scan = -1;
    const char* name = nullptr;
};
constexpr int32_t key_name_row_count = 100;  // 99 names and the end row
using key_name_table = std::array<key_name_row, key_name_row_count>;

enum class keyboard_layout { british, united_states, german, nordic, spanish, french, italian, portuguese };

const character_table& char_table_of(keyboard_layout layout);
const key_name_table& key_name_table_of(keyboard_layout layout);
keyboard_layout layout_for_language(int32_t language);

constexpr int32_t console_key = 59;  // F1
constexpr int32_t key_event_capacity = 4;
constexpr int32_t typed_ring_size = 32;
constexpr int32_t no_sweep = 256;

class keyboard_device : public button_device {
public:
    keyboard_device();  // the system's language
    explicit keyboard_device(int32_t language_id);

    void acquire() override;
    void release() override;
    int held(int32_t code) override;
    int control_state(int32_t scan) override;

    void poll();
    int is_down(int32_t scan) const;
    void handle_key(key_event event);
    int32_t next_char(bool wait = false);
    bool has_char() const;
    // The scan code next_char would give, left in the ring; 0 when none.
    int32_t peek_char() const;
    void flush();
    int32_t read_line_char();
    static int32_t translate(int32_t scan, bool shift, bool ctrl);
    void release_held_keys();
    void process();

    void choose_tables(int32_t language_id);
    // Lists the event in events when there is room; false when full.
    bool add_event(key_event event);

    int32_t monkey = 0;
    std::array<key_event, key_event_capacity> events{};
    int32_t event_count = 0;
    std::array<uint8_t, 256> down{};
    std::array<uint8_t, 256> changes{};
    std::array<uint8_t, typed_ring_size> typed{};
    int32_t typed_write = 0;
    int32_t typed_read = 0;
    std::array<uint8_t, 256> latched{};
    int32_t sweep = no_sweep;
    int32_t language = 0;
    const character_table* char_table = nullptr;
    const key_name_table* key_names = nullptr;

private:
    void inject_random_key();
    bool console_held() const { return down[console_key] != 0; }

    int32_t last_injection_frame_ = -1;
    bool injected_once_ = false;
};

extern keyboard_device g_keyboard;
