#include "platform/button_device.h"

#include <cstddef>
#include <limits>

namespace {
// A fresh control counts as long released, so its first press is no double tap.
constexpr int32_t initial_count = 4;
// A second press within this many updates of the first is a double tap.
constexpr int32_t double_tap_updates = 6;
}  // namespace

void button_device::set_button_count(int32_t n) {
    button_count = n < 0 ? 0 : n;
    counters.assign(static_cast<std::size_t>(button_count), initial_count);
}

void button_device::update_counts() {
    for (int32_t i = 0; i < button_count; ++i) {
        if ((control_state(i) & 1) != 0)
            counters[static_cast<std::size_t>(i)] = 0;
        else if (counters[static_cast<std::size_t>(i)] < std::numeric_limits<int32_t>::max())
            ++counters[static_cast<std::size_t>(i)];
    }
}

bool button_device::is_double_tap(int32_t i) {
    if (i < 0 || i >= button_count) return false;
    return (control_state(i) & 1) != 0 && counters[static_cast<std::size_t>(i)] < double_tap_updates;
}

int32_t button_device::counter(int32_t i) const {
    if (i < 0 || i >= button_count) return 0;
    return counters[static_cast<std::size_t>(i)];
}
