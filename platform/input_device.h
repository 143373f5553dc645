#pragma once
// Devices whose controls are the 32 bits of a flag set (the mouse, the
// joystick, the network players' devices). Every one sits in one global list,
// polled once per frame.
#include <cstdint>

#include "base/flag_set.h"
#include "platform/button_device.h"

// The 9-byte state an input packet carries: x, y (int16), z (uint8), current.
constexpr int32_t input_state_size = 9;

class input_device : public button_device {
public:
    input_device();
    ~input_device() override;

    int held(int32_t code) override;
    int control_state(int32_t code) override;
    virtual void poll() {}
    virtual void set_position(int32_t new_x, int32_t new_y) {
        (void)new_x;
        (void)new_y;
    }

    // From a packed state of input_state_size bytes.
    void set_state(const uint8_t* state);

    static void poll_all();
    static void visit_all();

    int16_t x = 0;
    int16_t y = 0;
    uint8_t z = 0;
    flag_set current{};
    flag_set previous{};
    // Six fields for the device's own use (presence, ranges, capabilities).
    int32_t device_field[6]{};
    input_device* next = nullptr;
    int32_t enabled = 1;
};

extern input_device* g_input_devices;
