#pragma once
// A network player's keyboard: a keyboard device that takes its key events
// from a ring filled from the input packets instead of from the machine.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"

class key_queue : public keyboard_device {
public:
    static constexpr int32_t ring_size = 256;
    // What one step takes from the ring (and what a packet carries).
    static constexpr int32_t events_per_step = 4;

    key_queue() = default;

    // The machine's keyboard is never read.
    void acquire() override {}
    void release() override {}
    void poll() {}

    // A full ring (255 unread) drops the event rather than losing them all.
    void push(key_event event);
    key_event pop();
    bool empty() const { return read_index == write_index; }
    // This step's key events: the change flags and the event list cleared,
    // then up to four events taken from the ring, listed and applied in order.
    void apply_queued();

    std::array<key_event, ring_size> queued{};
    int32_t read_index = 0;
    int32_t write_index = 0;
};
