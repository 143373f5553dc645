#pragma once
// Script threads: the record of one running thread.
#include <cstdint>

class entity;

// TODO: the rest of the thread record (event, thread id, condition, time in
// event, sound, enter flag, kill request, busy), the thread table, launching
// and the runner come with the script threads.
struct event_thread {
    // The entity on whose behalf the thread runs; scripts name it "trigger".
    entity* activator = nullptr;
};

// The record being run; null outside the runner.
extern event_thread* current_event_thread;
