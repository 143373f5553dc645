/*
 * Turns buffered mouse events into a clamped pointer position and four button bits. create sets up
 * the device and the limits, and each poll saves the old buttons in previous, applies releases
 * held over from the last poll, then replays the new events in order. present gates both the
 * reading and the release of the device.
 */
#include "platform/mouse.h"

#include <array>

#include "platform/direct_input.h"

dinput_mouse g_mouse;

namespace {

using host::input_kind;
using host::input_result;

constexpr int32_t screen_width = 640;
constexpr int32_t screen_height = 480;

// Returns the new coordinate, held within 0 and limit: 630 moved by 20 at scale 1 with limit 640
// gives 640.
int16_t moved(int16_t position, int32_t delta, float scale, int32_t limit) {
    // Clamped before the truncation toward zero, which a huge count would overflow.
    const float p = static_cast<float>(position) + static_cast<float>(delta) * scale;
    // Written as a negation so that a NaN, for which each comparison is false, also ends at 0.
    if (!(p >= 0.0f)) return 0;
    if (p >= static_cast<float>(limit)) return static_cast<int16_t>(limit);
    return static_cast<int16_t>(static_cast<int32_t>(p));
}

}  // namespace

dinput_mouse::dinput_mouse() = default;

void dinput_mouse::create() {
    create_direct_input();
    host::input_service& input = host::input();
    if (!input.device_attached(input_kind::mouse)) {
        present() = 0;
    } else {
        input_result r = input_result::ok;
        do {
            r = input.create_device(input_kind::mouse, g_share_mouse == 0);
        } while (r == input_result::other_app_has_priority);
        if (!direct_input_succeeded(r)) report_direct_input_failure(__LINE__, r);
        present() = 1;
    }
    x_limit() = screen_width;
    y_limit() = screen_height;
}

void dinput_mouse::release() {
    // Once its device is gone the mouse reads as absent: a later poll would
    // otherwise read a released device and end in the failure report.
    if (present() != 0) host::input().release_device(input_kind::mouse);
    present() = 0;
    // Runs even without a mouse, because create calls create_direct_input before it looks for one.
    release_direct_input();
}

void dinput_mouse::set_position(int32_t new_x, int32_t new_y) {
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
}

void dinput_mouse::poll() {
    previous = current;
    for (int32_t b = 0; b < 4; ++b)
        if ((release_at_next_poll & (1u << b)) != 0) current.set_bit(b, false);
    // Held releases are applied before the early return below, so a button cannot stay down
    // because the application went inactive.
    release_at_next_poll = 0;
    if (present() == 0 || !input_application_active()) return;
    host::input_service& input = host::input();
    std::array<host::input_item, mouse_read_capacity> items{};
    int count = mouse_read_capacity;
    input_result r = input.read(input_kind::mouse, items.data(), count);
    if (r == input_result::input_lost || r == input_result::not_acquired) {
        const input_result a = input.acquire(input_kind::mouse);
        if (a == input_result::other_app_has_priority) return;
        if (!direct_input_succeeded(a)) report_direct_input_failure(__LINE__, a);
        // The failed read may have changed count, so the capacity is set again.
        count = mouse_read_capacity;
        r = input.read(input_kind::mouse, items.data(), count);
        if (!direct_input_succeeded(r)) report_direct_input_failure(__LINE__, r);
    } else if (!direct_input_succeeded(r)) {
        report_direct_input_failure(__LINE__, r);
    }
    uint32_t pressed = 0;  // buttons that went down in this read
    for (int i = 0; i < count && i < mouse_read_capacity; ++i) {
        const host::input_item& item = items[static_cast<size_t>(i)];
        switch (item.offset) {
        // Each event is clamped by itself: at 635, +10 and then -10 give 640 and 630, not 635.
        case host::mouse_offset_x: x = moved(x, item.data, scale, x_limit()); break;
        case host::mouse_offset_y: y = moved(y, item.data, scale, y_limit()); break;
        case host::mouse_offset_z: break;
        case host::mouse_offset_button0:
        case host::mouse_offset_button0 + 1:
        case host::mouse_offset_button0 + 2:
        case host::mouse_offset_button0 + 3: {
            const auto b = static_cast<int32_t>(item.offset - host::mouse_offset_button0);
            const bool down = (item.data & 0x80) != 0;
            if (down) {
                pressed |= 1u << b;
                // Down, up, down in one read leaves the button held, so the pending release is
                // withdrawn.
                release_at_next_poll &= ~(1u << b);
                current.set_bit(b, true);
            } else if ((pressed & (1u << b)) != 0 && previous.test_bit(b) == 0) {
                // The button stays down in current for this poll; the next poll copies that to
                // previous and clears it, which shows the release as a change.
                release_at_next_poll |= 1u << b;
            } else {
                current.set_bit(b, false);
            }
            break;
        }
        default: break;
        }
    }
}
