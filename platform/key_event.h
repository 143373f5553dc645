#pragma once
// One key event as the keyboard lists it per frame and the network input
// packets carry it: two bytes, the scan code then 1 when the key went up.
#include <cstdint>

struct key_event {
    uint8_t code = 0;
    uint8_t state = 0;

    bool released() const { return state != 0; }
};
