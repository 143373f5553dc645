/*
 * Keeps the global list of input devices and answers queries about their control bits.
 * Constructors link a device in at the head and the destructor takes it out. Changes are found by
 * comparing current with previous, so each update must save the old bits first.
 */
#include "platform/input_device.h"

input_device* g_input_devices = nullptr;

namespace {
constexpr int32_t control_count = 32;
}

input_device::input_device() {
    set_button_count(control_count);
    next = g_input_devices;
    g_input_devices = this;
}

input_device::~input_device() {
    // Walking the links rather than the devices lets the head be removed like any other entry.
    for (input_device** link = &g_input_devices; *link != nullptr; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

int input_device::held(int32_t code) {
    if (code < 0) {
        // -c asks for the opposite of c; the unset code 0xF0000000 lands on bit 0.
        const int64_t c = -static_cast<int64_t>(code);
        // Code -5 gives 1 while control 5 is up.
        return current.test_bit(static_cast<int32_t>(c % control_count)) == 0 ? 1 : 0;
    }
    return current.test_bit(code);
}

int input_device::control_state(int32_t code) {
    const bool now = current.test_bit(code) != 0;
    const bool before = previous.test_bit(code) != 0;
    if (now && !before) return 1;
    if (!now && before) return 2;
    return 0;
}

void input_device::set_state(const uint8_t* state) {
    previous = current;
    // Low byte first, signed: bytes 0xFF 0xFF give -1.
    x = static_cast<int16_t>(static_cast<uint16_t>(state[0] | (state[1] << 8)));
    y = static_cast<int16_t>(static_cast<uint16_t>(state[2] | (state[3] << 8)));
    z = state[4];
    current.assign(static_cast<uint32_t>(state[5]) | (static_cast<uint32_t>(state[6]) << 8) |
                   (static_cast<uint32_t>(state[7]) << 16) | (static_cast<uint32_t>(state[8]) << 24));
}

void input_device::poll_all() {
    for (input_device* d = g_input_devices; d != nullptr; d = d->next) d->poll();
}

void input_device::visit_all() {
    for (input_device* d = g_input_devices; d != nullptr; d = d->next) d->update_counts();
}
