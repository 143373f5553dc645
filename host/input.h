#pragma once
// The input service: a buffered keyboard in DirectInput scan codes, a relative
// mouse with four buttons, and the first joystick. The keyboard codes come
// from one fixed table, the same on every machine, because they travel in
// network packets and key streams.
#include <cstdint>
#include <deque>
#include <memory>

namespace host {

// The answers of the device calls. The names follow the failure texts the
// input Parts report; buffer_overflow is a success (events were dropped).
enum class input_result {
    ok,
    buffer_overflow,
    no_aggregation,
    pending,
    device_not_registered,
    no_interface,
    out_of_memory,
    beta_direct_input_version,
    old_direct_input_version,
    other_app_has_priority,
    not_acquired,
    input_lost,
    invalid_param,
    not_found,
    unsupported,
    generic_failure,
};

enum class input_kind { keyboard, mouse };

// One buffered item: for the keyboard the scan code and 0x80 in data while
// pressed; for the mouse an object offset below and a delta (axes) or 0x80
// while pressed (buttons).
struct input_item {
    uint32_t offset = 0;
    int32_t data = 0;
};

constexpr uint32_t mouse_offset_x = 0;
constexpr uint32_t mouse_offset_y = 4;
constexpr uint32_t mouse_offset_z = 8;
constexpr uint32_t mouse_offset_button0 = 12;  // buttons 0..3 at 12..15

// The joystick in the terms of the multimedia joystick interface: raw axes
// 0..65535 with their ranges, a button mask and the hat in hundredths of a
// degree clockwise from up (0xFFFF centred).
struct joystick_caps {
    uint32_t x_min = 0, x_max = 0;
    uint32_t y_min = 0, y_max = 0;
    uint32_t r_min = 0, r_max = 0;
    int32_t button_count = 0;
    bool has_rudder = false;
    bool has_hat = false;
};

struct joystick_position {
    uint32_t x = 0, y = 0, r = 0;
    uint32_t buttons = 0;
    uint32_t hat = 0xFFFF;
};
constexpr uint32_t hat_centred = 0xFFFF;

class input_service {
public:
    virtual ~input_service() = default;

    virtual bool device_attached(input_kind kind) = 0;
    virtual input_result create_device(input_kind kind, bool exclusive) = 0;
    virtual void release_device(input_kind kind) = 0;
    virtual input_result acquire(input_kind kind) = 0;
    // Takes at most count buffered items, oldest first; count becomes the
    // number taken.
    virtual input_result read(input_kind kind, input_item* items, int& count) = 0;

    virtual int joystick_count() = 0;
    virtual bool joystick_caps_of(joystick_caps& caps) = 0;
    virtual bool joystick_read(joystick_position& position) = 0;

    // The system's default language identifier (primary language in the low
    // 10 bits, sublanguage above).
    virtual int32_t language_id() = 0;
};

// The service in use: the SDL one unless a test chose the memory one.
input_service& input();

// The deterministic back end for tests. Events wait in a queue until read;
// the device can be lost, reads can be made to fail.
class memory_input final : public input_service {
public:
    struct device_state {
        bool attached = true;
        bool created = false;
        bool exclusive = false;
        bool acquired = false;
        int refuse_acquire = 0;  // acquires that answer "other app has priority"
        input_result fail_next_read = input_result::ok;
        std::deque<input_item> queue{};
        int reads = 0;
    };

    void push_key(uint8_t scan, bool pressed);
    void push_mouse(uint32_t offset, int32_t data);
    // The program lost the foreground: reads answer "input lost" and the
    // waiting items are gone, until the next acquire.
    void lose(input_kind kind);

    device_state& state(input_kind kind) { return kind == input_kind::keyboard ? keyboard_ : mouse_; }

    bool device_attached(input_kind kind) override;
    input_result create_device(input_kind kind, bool exclusive) override;
    void release_device(input_kind kind) override;
    input_result acquire(input_kind kind) override;
    input_result read(input_kind kind, input_item* items, int& count) override;

    int joystick_count() override { return joystick_attached ? 1 : 0; }
    bool joystick_caps_of(joystick_caps& caps) override;
    bool joystick_read(joystick_position& position) override;
    int32_t language_id() override { return language; }

    bool joystick_attached = false;
    bool joystick_fail_reads = false;
    joystick_caps joystick{};
    joystick_position stick{};
    int32_t language = 0x0809;

private:
    device_state keyboard_{};
    device_state mouse_{};
};

// Tests: switch to a fresh memory back end and get it; use_sdl_input goes
// back to the real one.
memory_input& use_memory_input();
void use_sdl_input();

// The DirectInput scan code of an SDL scancode, 0 when the key has none.
uint8_t scan_code_from_sdl(int sdl_scancode);

}  // namespace host
