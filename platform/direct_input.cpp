/*
 * Reads the keyboard through the host's input service and turns unexpected answers into fatal
 * reports. acquire creates the device and clears typed input, poll feeds events to the keyboard's
 * buffer, key handling and recording, and release gives the device back. Played-back events take
 * the place of the real keyboard for a poll. When the device was lost, poll takes it again and
 * then lets go of held keys over as many polls as the event buffer needs.
 */
#include "platform/direct_input.h"

#include <cstdio>

#include "base/global.h"
#include "base/config/run_flags.h"
#include "host/debug_output.h"
#include "platform/key_stream.h"
#include "platform/keyboard.h"

bool g_direct_input = false;
int32_t g_share_mouse = 0;

namespace {

// Set between acquire and release when a keyboard was attached. Without it poll reads no device
// and release does nothing, so a repeated release is harmless.
bool g_keyboard_created = false;

using host::input_kind;
using host::input_result;

}  // namespace

void create_direct_input() {
    g_direct_input = true;
}

void release_direct_input() {
    g_direct_input = false;
}

// An overflow lost some events, but those delivered are still good, so it counts as success.
bool direct_input_succeeded(input_result code) {
    return code == input_result::ok || code == input_result::buffer_overflow ||
           code == input_result::beta_direct_input_version;
}

const char* direct_input_failure_text(input_result code) {
    switch (code) {
    case input_result::no_aggregation: return "No aggregation";
    case input_result::pending: return "Pending";
    case input_result::device_not_registered: return "Device not recognized";
    case input_result::no_interface: return "No interface";
    case input_result::out_of_memory: return "Out of memory";
    case input_result::beta_direct_input_version: return "Beta direct input version";
    case input_result::old_direct_input_version: return "Old direct input version";
    case input_result::other_app_has_priority: return "Other app has priority";
    case input_result::not_acquired: return "Not acquired";
    case input_result::input_lost: return "Input lost";
    case input_result::invalid_param: return "Invalid param";
    case input_result::not_found: return "Not found";
    case input_result::unsupported:
        return "UNSUPPORTED!  Can you believe it?  Microsoft documented and provided the interface for a function "
               "that doesn't EVEN EXIST!!!!";
    default: return "Unknown to mankind";
    }
}

// The beta-version answer is fatal here, so callers ask direct_input_succeeded first.
void report_direct_input_failure(int32_t place, input_result code) {
    // The buffer-overflow answer is the success code 1.
    if (code == input_result::ok || code == input_result::buffer_overflow) return;
    char text[256]{};
    std::snprintf(text, sizeof text, "DirectInput failure: %s on line %d", direct_input_failure_text(code),
                  static_cast<int>(place));
    fatal_error(text);
}

bool input_application_active() {
    return g_app_active != 0;
}

void keyboard_device::acquire() {
    create_direct_input();
    host::input_service& input = host::input();
    // No keyboard attached: no device, and the polls read nothing.
    if (!input.device_attached(input_kind::keyboard)) return;
    input_result r = input_result::ok;
    // Tries again without a pause for as long as another program holds the keyboard.
    do {
        r = input.create_device(input_kind::keyboard, false);
    } while (r == input_result::other_app_has_priority);
    if (!direct_input_succeeded(r)) report_direct_input_failure(__LINE__, r);
    g_keyboard_created = true;
    // Keys typed before the device was taken must not show up as fresh input.
    latched.fill(0);
    typed.fill(0);
    typed_write = 0;
    typed_read = 0;
}

void keyboard_device::release() {
    if (!g_keyboard_created) return;
    host::input().release_device(input_kind::keyboard);
    g_keyboard_created = false;
}

void keyboard_device::poll() {
    // The tick advances once on this path as on the normal one, which keeps recording and playback
    // in step.
    if (play_back_key_events(*this)) {
        advance_stream_tick();
        return;
    }
    if (input_application_active() && g_keyboard_created) {
        host::input_service& input = host::input();
        std::array<host::input_item, key_event_capacity> items{};
        // Reads no more than the event buffer can still take; a negative event count is treated as
        // empty.
        const int room = key_event_capacity - (event_count < 0 ? 0 : event_count);
        int count = room;
        input_result r = input.read(input_kind::keyboard, items.data(), count);
        bool read_ok = true;
        if (r == input_result::input_lost || r == input_result::not_acquired) {
            const input_result a = input.acquire(input_kind::keyboard);
            // Another program has the keyboard: not an error, and the next poll tries again.
            if (a == input_result::other_app_has_priority) {
                read_ok = false;
                count = 0;
            } else {
                if (!direct_input_succeeded(a)) report_direct_input_failure(__LINE__, a);
                // From here on keys reach the program: what is typed before is dropped.
                host::debug_output("Keyboard acquired.\n");
                // The failed read may have changed count, which carries the room in and the number
                // of events out.
                count = room;
                r = input.read(input_kind::keyboard, items.data(), count);
                if (!direct_input_succeeded(r)) report_direct_input_failure(__LINE__, r);
                // Keys held when the device was lost are let go, a few per poll.
                sweep = 0;
            }
        } else if (!direct_input_succeeded(r)) {
            report_direct_input_failure(__LINE__, r);
        }
        if (read_ok) {
            for (int i = 0; i < count && i < room; ++i) {
                // Larger offsets would be cut to a wrong scan code by the 8-bit cast.
                if (items[static_cast<size_t>(i)].offset > 255) continue;
                // The top bit means pressed, while the event's second field is 1 for a release:
                // data 0x80 gives 0, and 0x00 gives 1.
                const key_event event{static_cast<uint8_t>(items[static_cast<size_t>(i)].offset),
                                      static_cast<uint8_t>((items[static_cast<size_t>(i)].data & 0x80) == 0 ? 1 : 0)};
                add_event(event);
                handle_key(event);
                record_key_event(event);
            }
        }
        // sweep keeps its place between polls. Keys already up use no room; when the buffer fills,
        // the next poll goes on from the following scan code.
        while (event_count < key_event_capacity && sweep < no_sweep) {
            const int32_t scan = sweep++;
            if (down[static_cast<size_t>(scan)] == 0) continue;
            // A made-up release takes the same route as a real one, so recordings contain it too.
            const key_event event{static_cast<uint8_t>(scan), 1};
            add_event(event);
            handle_key(event);
            record_key_event(event);
        }
    }
    advance_stream_tick();
}
