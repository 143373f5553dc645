/*
 * Buffers key events in a ring and feeds them to the keyboard state a few per step, so that a
 * burst is spread over later steps.
 */
#include "behaviour/brains/key_queue.h"

void key_queue::push(key_event event) {
    const int32_t next = (write_index + 1) % ring_size;
    // Advancing onto the read index would make the ring read as empty.
    if (next == read_index) return;
    queued[static_cast<size_t>(write_index)] = event;
    write_index = next;
}

// Call only when empty() is false: popping an empty ring moves read_index past write_index, and
// 255 stale slots then count as unread.
key_event key_queue::pop() {
    const key_event event = queued[static_cast<size_t>(read_index)];
    read_index = (read_index + 1) % ring_size;
    return event;
}

void key_queue::apply_queued() {
    changes.fill(0);
    event_count = 0;
    std::array<key_event, events_per_step> taken{};
    int32_t count = 0;
    while (!empty() && count < events_per_step) {
        taken[static_cast<size_t>(count)] = pop();
        add_event(taken[static_cast<size_t>(count)]);
        ++count;
    }
    for (int32_t i = 0; i < count; ++i) handle_key(taken[static_cast<size_t>(i)]);
}
