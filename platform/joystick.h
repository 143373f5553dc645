#pragma once
// The first joystick, read once per frame into the 32 control bits of an
// input device: buttons 1..21, four stick directions, two rudder directions
// and the five hat positions. Present or absent is decided at construction.
#include <cstdint>

#include "platform/input_device.h"

namespace joystick_bit {
constexpr int32_t left = 21, down = 22, right = 23, up = 24;
constexpr int32_t rudder_high = 25, rudder_low = 26;
constexpr int32_t hat_centre = 27, hat_left = 28, hat_down = 29, hat_right = 30, hat_up = 31;
}  // namespace joystick_bit

class joystick_device : public input_device {
public:
    joystick_device();

    void poll() override;

    int32_t& present() { return device_field[0]; }
    int32_t& x_range() { return device_field[1]; }
    int32_t& y_range() { return device_field[2]; }
    int32_t& buttons() { return device_field[3]; }
    int32_t& has_rudder() { return device_field[4]; }
    int32_t& has_hat() { return device_field[5]; }

    int32_t x_min = 0x7FFFFFFF;
    int32_t y_min = 0x7FFFFFFF;
    int32_t x_max = 0;
    int32_t y_max = 0;
    int32_t r_min = 0x7FFFFFFF;
    int32_t r_max = 0;
};

extern joystick_device g_joystick;
