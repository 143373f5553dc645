/*
 * Records key events to a file, or feeds them back to the keyboard in place of real ones. The seed
 * is exchanged first, since seed and records share one file position. After that each event is
 * tied to a poll number, stream_tick, which must advance once per poll in both modes for events to
 * return in the poll they came from. Play-back holds one record read ahead in g_key_stream_state.
 */
#include "platform/key_stream.h"

#include <array>
#include <cstdio>

#include "platform/keyboard.h"

std::FILE* g_key_stream = nullptr;
int32_t g_key_stream_playback = 0;
key_stream_state g_key_stream_state;

namespace {

void put_le32(uint8_t* out, int32_t value) {
    // Shifting an unsigned value writes the same four bytes on any machine, also for negative
    // numbers.
    const uint32_t v = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

int32_t get_le32(const uint8_t* in) {
    return static_cast<int32_t>(static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                                (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24));
}

bool recording() {
    return g_key_stream != nullptr && g_key_stream_playback == 0;
}

// Reads the next whole record ahead; false at the end of the file or inside
// a cut-off record.
bool read_record(key_stream_state& s) {
    std::array<uint8_t, key_stream_record_size> bytes{};
    // Reading in single bytes makes the count show a cut-off record, which is dropped whole.
    if (std::fread(bytes.data(), 1, bytes.size(), g_key_stream) != bytes.size()) return false;
    s.next_event_tick = get_le32(bytes.data());
    s.next_event = key_event{bytes[4], bytes[5]};
    return true;
}

// The stream itself stays open, so play_back_key_events goes on returning true and only stops
// handing over events.
void end_play_back(key_stream_state& s) {
    s.ended = true;
    s.have_record = false;
}

}  // namespace

int32_t key_stream_exchange_seed(int32_t clock_seed) {
    if (g_key_stream == nullptr) return clock_seed;
    std::array<uint8_t, key_stream_seed_size> bytes{};
    if (g_key_stream_playback != 0) {
        if (std::fread(bytes.data(), 1, bytes.size(), g_key_stream) != bytes.size()) {
            end_play_back(g_key_stream_state);
            return clock_seed;
        }
        return get_le32(bytes.data());
    }
    put_le32(bytes.data(), clock_seed);
    std::fwrite(bytes.data(), 1, bytes.size(), g_key_stream);
    return clock_seed;
}

void record_key_event(key_event event) {
    // False during play-back too, so events being replayed are not written back to the file.
    if (!recording()) return;
    std::array<uint8_t, key_stream_record_size> bytes{};
    put_le32(bytes.data(), g_key_stream_state.stream_tick);
    bytes[4] = event.code;
    bytes[5] = event.state;
    std::fwrite(bytes.data(), 1, bytes.size(), g_key_stream);
}

bool play_back_key_events(keyboard_device& keyboard) {
    if (g_key_stream == nullptr || g_key_stream_playback == 0) return false;
    key_stream_state& s = g_key_stream_state;
    if (s.ended) return true;
    if (!s.have_record) {
        if (!read_record(s)) {
            end_play_back(s);
            return true;
        }
        s.have_record = true;
    }
    // With records for polls 5, 5 and 9, poll 5 hands over two events and leaves the third read
    // ahead; polls 6 to 8 hand over none.
    while (s.have_record) {
        // Records come in poll order; one from an earlier poll is garbage.
        if (s.next_event_tick < s.stream_tick) {
            end_play_back(s);
            break;
        }
        if (s.next_event_tick != s.stream_tick) break;
        // More than a poll can list (a damaged stream): still handled, so the
        // key states follow the record, but not listed past the fourth.
        keyboard.add_event(s.next_event);
        keyboard.handle_key(s.next_event);
        if (!read_record(s)) end_play_back(s);
    }
    return true;
}

void advance_stream_tick() {
    ++g_key_stream_state.stream_tick;
}

// Leaves g_key_stream and g_key_stream_playback as they are; only the position in the run starts
// again.
void reset_key_stream_state() {
    g_key_stream_state = key_stream_state{};
}
