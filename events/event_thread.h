#pragma once
// Script threads: cursors that walk chains of events, all advanced once per
// game step by one runner. An event either finishes within the step, and its
// thread goes on to the next event at once, or keeps its thread waiting in it
// until the next step.
#include <array>
#include <cstdint>

#include "platform/positional_sound.h"

class entity;
class event;

namespace host {
class file_stream;
}

// The record of one thread, copied by value.
struct event_thread {
    // The entity on whose behalf the thread runs; scripts name it "trigger".
    entity* activator = nullptr;
    // The event the thread is in.
    event* current = nullptr;
    // The id of the event it was started at; -1 in an empty record.
    int32_t thread_id = -1;
    // Set by test events, inverted by not, read by if_else.
    int32_t condition = 0;
    // Saved and restored with the record; nothing reads it.
    uint32_t reserved = 0;
    // Seconds since the thread arrived at the event.
    float time_in_event = 0.0f;
    // A sound owned by the thread (the sound events play through it).
    positional_sound sound;
    // 1: enter the event before its next run.
    int32_t enter_flag = 0;
    // 1: stop at the end of the runner's call.
    int32_t kill_request = 0;
    // 1 until the event finishes.
    int32_t busy = 0;
};

inline constexpr int32_t event_thread_capacity = 128;

// The running threads in the order they were started.
struct event_thread_table {
    std::array<event_thread, event_thread_capacity> records{};
    int32_t count = 0;
};
extern event_thread_table event_threads;

// The record being run; null outside the runner.
extern event_thread* current_event_thread;

// Starts a thread at every event of the event table that carries the id, in
// table order; -1 starts nothing. No such event: "Event error:  Couldn't
// find any instances of %s".
void launch_event(int32_t id, entity* activator);
// A record at the event, begun (counted in, busy, time 0, to be entered).
event_thread start_event_thread(entity* activator, event* at, bool restoring);
// Appends a record; a full table is an error naming the thread.
void add_event_thread(const event_thread& record);
// Advances every thread by one game step.
void run_event_threads();
// Every thread started at an event of that id stops at the end of the
// runner's current or next call.
void kill_event_thread(int32_t thread_id);
// Aborts and ends every thread at once.
void kill_all_event_threads();

// The thread table of a saved game: a count, then per thread the activator's
// entity id, the index of its event in the event table and the thread id,
// condition, reserved word and time in event.
void save_event_threads(host::file_stream& stream);
// Appends the saved threads (after "initialize" has run once), each entered
// again unless its event says not to.
void restore_event_threads(host::file_stream& stream);
