/*
 * Holds the one input service the program uses and implements the scripted back end that can
 * replace it. Callers reach the service through input(), which creates the SDL one on first use;
 * the two switch functions destroy the current service and install another. In the scripted one,
 * pushed items wait in a queue per device until a read takes them, and a read delivers only after
 * create_device and acquire have succeeded.
 */
#include "host/input.h"

namespace host {

std::unique_ptr<input_service> make_sdl_input();

namespace {

std::unique_ptr<input_service>& current_service() {
    static std::unique_ptr<input_service> service = make_sdl_input();
    return service;
}

}  // namespace

input_service& input() {
    return *current_service();
}

// The reference is taken before the move and stays good because only the pointer moves. It dangles
// after the next switch of service, as does an earlier result of input().
memory_input& use_memory_input() {
    auto fresh = std::make_unique<memory_input>();
    memory_input& ref = *fresh;
    current_service() = std::move(fresh);
    return ref;
}

void use_sdl_input() {
    current_service() = make_sdl_input();
}

void memory_input::push_key(uint8_t scan, bool pressed) {
    keyboard_.queue.push_back(input_item{scan, pressed ? 0x80 : 0});
}

void memory_input::push_mouse(uint32_t offset, int32_t data) {
    mouse_.queue.push_back(input_item{offset, data});
}

// Clearing acquired alone would make reads answer not_acquired; the stored failure is what makes
// them say input_lost.
void memory_input::lose(input_kind kind) {
    device_state& s = state(kind);
    s.acquired = false;
    s.queue.clear();
    s.fail_next_read = input_result::input_lost;
}

bool memory_input::device_attached(input_kind kind) {
    return state(kind).attached;
}

input_result memory_input::create_device(input_kind kind, bool exclusive) {
    device_state& s = state(kind);
    if (!s.attached) return input_result::device_not_registered;
    s.created = true;
    s.exclusive = exclusive;
    s.acquired = false;
    return input_result::ok;
}

void memory_input::release_device(input_kind kind) {
    device_state& s = state(kind);
    s.created = false;
    s.acquired = false;
}

input_result memory_input::acquire(input_kind kind) {
    device_state& s = state(kind);
    if (!s.created) return input_result::invalid_param;
    // Counts down one refusal per call: with 2 set, two acquires fail and the third succeeds.
    if (s.refuse_acquire > 0) {
        --s.refuse_acquire;
        return input_result::other_app_has_priority;
    }
    s.acquired = true;
    // Only the loss ends here; another failure set by a test still waits for the next read.
    if (s.fail_next_read == input_result::input_lost) s.fail_next_read = input_result::ok;
    return input_result::ok;
}

input_result memory_input::read(input_kind kind, input_item* items, int& count) {
    device_state& s = state(kind);
    ++s.reads;
    const int wanted = count;
    count = 0;
    if (!s.created) return input_result::invalid_param;
    // Checked before acquired, so a lost device reports the loss. Other failures are used up by
    // one read, while input_lost repeats until acquire clears it.
    if (s.fail_next_read != input_result::ok) {
        input_result r = s.fail_next_read;
        if (r != input_result::input_lost) s.fail_next_read = input_result::ok;
        return r;
    }
    if (!s.acquired) return input_result::not_acquired;
    // With room for 8 and 3 items queued, count ends at 3; with room for 2, the third stays for
    // the next read.
    while (count < wanted && !s.queue.empty()) {
        items[count++] = s.queue.front();
        s.queue.pop_front();
    }
    return input_result::ok;
}

bool memory_input::joystick_caps_of(joystick_caps& caps) {
    if (!joystick_attached) return false;
    caps = joystick;
    return true;
}

bool memory_input::joystick_read(joystick_position& position) {
    if (!joystick_attached || joystick_fail_reads) return false;
    position = stick;
    return true;
}

}  // namespace host
