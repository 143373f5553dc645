#pragma once
// The key stream: a file that starts with the 4-byte seed of the run, then
// one 6-byte record per key event {poll number (int32), scan code, released},
// all little-endian. Recorded with "-k<file>", played back with "-!<file>"
// in place of the real keyboard.
#include <cstdint>
#include <cstdio>

#include "platform/key_event.h"

class keyboard_device;

// The stream the command line opened, or null; 1 while it is played back.
extern std::FILE* g_key_stream;
extern int32_t g_key_stream_playback;

constexpr int32_t key_stream_seed_size = 4;
constexpr int32_t key_stream_record_size = 6;

struct key_stream_state {
    int32_t stream_tick = 0;       // keyboard polls so far
    int32_t next_event_tick = -1;  // poll of the next record read ahead
    key_event next_event{};
    bool have_record = false;
    // A short or out-of-order record ends play-back; the keyboard then stays quiet.
    bool ended = false;
};

extern key_stream_state g_key_stream_state;

// Start-up: while recording writes the seed to the stream and returns it;
// while playing back returns the seed read from it (the given one when the
// stream is too short). Without a stream returns the given seed.
int32_t key_stream_exchange_seed(int32_t clock_seed);

// While recording, writes the event with the current poll number.
void record_key_event(key_event event);

// Step one of the keyboard poll: true while a stream is open for play-back,
// after handing the keyboard this poll's events.
bool play_back_key_events(keyboard_device& keyboard);

// Every keyboard poll counts, also while the program is inactive, so that a
// stream stays in step with the frames.
void advance_stream_tick();

// A fresh stream (or none): poll count 0, nothing read ahead.
void reset_key_stream_state();
