#pragma once
// The mouse: a pointer in screen pixels moved by relative counts and kept
// within 0..x_limit and 0..y_limit (both ends included), and four buttons
// as control bits 0..3.
#include <cstdint>

#include "platform/input_device.h"

class dinput_mouse : public input_device {
public:
    dinput_mouse();

    void acquire() override { create(); }
    void release() override;
    void poll() override;
    void set_position(int32_t new_x, int32_t new_y) override;

    void create();

    int32_t& present() { return device_field[0]; }
    int32_t& x_limit() { return device_field[1]; }
    int32_t& y_limit() { return device_field[2]; }

    float scale = 1.0f;  // pixels per mouse count
    // Buttons pressed and let go within one read: they read as down for that
    // poll, so that the click counts, and go up at the next.
    uint32_t release_at_next_poll = 0;
};

constexpr int32_t mouse_read_capacity = 32;

extern dinput_mouse g_mouse;
