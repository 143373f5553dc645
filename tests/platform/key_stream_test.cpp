/*
 * Records keyboard events to a stream and plays them back, checking that the same events arrive in
 * the same polls. The stream starts with a four-byte seed, followed by records of six bytes: the
 * poll number, the key code and a released flag. The seed must be exchanged before the first poll,
 * both when recording and when playing. The stream, the playback switch and the poll count are
 * globals, which the fixture sets up and clears around each test. Damaged streams must end
 * playback without an error.
 */
#include "platform/key_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host/input.h"
#include "platform/keyboard.h"

using host::input_kind;

namespace {

using frame_log = std::vector<std::vector<int>>;  // per frame: code * 2 + released

struct key_stream_fixture : ::testing::Test {
    void SetUp() override {
        in = &host::use_memory_input();
        // An open stream with the playback switch at 0 means recording; the temporary file
        // vanishes when it is closed.
        g_key_stream = std::tmpfile();
        ASSERT_NE(g_key_stream, nullptr);
        g_key_stream_playback = 0;
        reset_key_stream_state();
    }
    void TearDown() override {
        std::fclose(g_key_stream);
        g_key_stream = nullptr;
        g_key_stream_playback = 0;
        reset_key_stream_state();
    }
    static void frame(keyboard_device& kb, frame_log& log) {
        // process() empties the event list of the last frame and poll() fills it again, so the
        // list has to be copied out after both. Releasing key 17 is logged as 17 * 2 + 1 = 35.
        kb.process();
        kb.poll();
        std::vector<int> events;
        for (int i = 0; i < kb.event_count; ++i) events.push_back(kb.events[i].code * 2 + kb.events[i].state);
        log.push_back(events);
    }
    std::vector<uint8_t> file_bytes() {
        // C requires a flush or a reposition between writing and reading the same stream. The last
        // rewind leaves it at the seed, ready for playback.
        std::fflush(g_key_stream);
        std::rewind(g_key_stream);
        std::vector<uint8_t> bytes;
        for (int c = std::fgetc(g_key_stream); c != EOF; c = std::fgetc(g_key_stream)) bytes.push_back(uint8_t(c));
        std::rewind(g_key_stream);
        return bytes;
    }
    void write_bytes(const std::vector<uint8_t>& bytes) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), g_key_stream);
        std::fflush(g_key_stream);
        std::rewind(g_key_stream);
        g_key_stream_playback = 1;
    }
    host::memory_input* in = nullptr;
};

void add_record(std::vector<uint8_t>& bytes, int32_t tick, uint8_t code, uint8_t released) {
    const uint32_t t = static_cast<uint32_t>(tick);
    // Written low byte first whatever the machine's own order; a tick of -5 becomes FB FF FF FF.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(t >> (8 * i)));
    bytes.push_back(code);
    bytes.push_back(released);
}

}  // namespace

TEST_F(key_stream_fixture, a_recorded_stream_plays_back_the_same_events_in_the_same_polls) {
    EXPECT_EQ(key_stream_exchange_seed(0x12345678), 0x12345678);
    frame_log recorded;
    {
        keyboard_device kb(0x0809);
        kb.acquire();
        frame(kb, recorded);  // poll 0 acquires
        in->push_key(17, true);
        frame(kb, recorded);  // poll 1
        frame(kb, recorded);
        in->push_key(17, false);
        in->push_key(30, true);
        frame(kb, recorded);  // poll 3
        for (uint8_t scan : {2, 3, 4, 5, 6}) in->push_key(scan, true);
        frame(kb, recorded);  // poll 4: four of them
        frame(kb, recorded);  // poll 5: the fifth
        // Six keys are down here: 2 to 6 and 30, as 17 was let go in poll 3. They are released in
        // rising order of code, four per poll, so 6 and 30 wait for poll 7.
        in->lose(input_kind::keyboard);
        frame(kb, recorded);  // poll 6: lost with six keys held: four let go
        frame(kb, recorded);  // poll 7: the other two
        frame(kb, recorded);
        kb.release();
    }

    std::vector<uint8_t> expected{0x78, 0x56, 0x34, 0x12};
    // Only polls with events leave records, so poll 2 has none and its number is simply skipped.
    add_record(expected, 1, 17, 0);
    add_record(expected, 3, 17, 1);
    add_record(expected, 3, 30, 0);
    for (uint8_t scan : {2, 3, 4, 5}) add_record(expected, 4, scan, 0);
    add_record(expected, 5, 6, 0);
    for (uint8_t scan : {2, 3, 4, 5}) add_record(expected, 6, scan, 1);
    for (uint8_t scan : {6, 30}) add_record(expected, 7, scan, 1);
    ASSERT_EQ(file_bytes(), expected);

    g_key_stream_playback = 1;
    // Sets the poll count back to 0; otherwise the recorded poll numbers would not line up with
    // the new run.
    reset_key_stream_state();
    // In playback the seed passed in is ignored and the recorded one comes back.
    EXPECT_EQ(key_stream_exchange_seed(999), 0x12345678);
    // A fresh input with its own read count, so any read during playback would show.
    host::memory_input& silent = host::use_memory_input();
    frame_log played;
    keyboard_device kb(0x0809);
    for (size_t f = 0; f < recorded.size(); ++f) frame(kb, played);
    EXPECT_EQ(played, recorded);
    EXPECT_EQ(silent.state(input_kind::keyboard).reads, 0) << "play-back reads no device";
    EXPECT_EQ(kb.held(30), 0);
    EXPECT_TRUE(g_key_stream_state.ended);
}

TEST_F(key_stream_fixture, polls_count_from_zero_with_the_seed_first) {
    write_bytes({});
    EXPECT_EQ(key_stream_exchange_seed(42), 42) << "too short for a seed: the clock's";
    keyboard_device kb(0x0809);
    frame_log log;
    for (int i = 0; i < 3; ++i) frame(kb, log);
    // Polls are counted even when the stream has nothing to give.
    EXPECT_EQ(g_key_stream_state.stream_tick, 3);
    EXPECT_EQ(log, (frame_log{{}, {}, {}}));
}

struct hostile_stream {
    const char* what;
    std::vector<uint8_t> bytes;
    frame_log expected;  // over 6 polls
    bool ends;
};

// The fixture is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class hostile_key_stream : public key_stream_fixture, public ::testing::WithParamInterface<hostile_stream> {};

TEST_P(hostile_key_stream, ends_play_back_quietly) {
    const hostile_stream& h = GetParam();
    write_bytes(h.bytes);
    key_stream_exchange_seed(0);
    keyboard_device kb(0x0809);
    frame_log log;
    for (int i = 0; i < 6; ++i) frame(kb, log);
    EXPECT_EQ(log, h.expected) << h.what;
    EXPECT_EQ(g_key_stream_state.ended, h.ends) << h.what;
}

// Builds a stream with seed 1. The cut drops bytes from the end: one record with a cut of 4 leaves
// 4 + 6 - 4 = 6 bytes, the seed and half a tick.
std::vector<uint8_t> stream(std::initializer_list<std::array<int32_t, 3>> records, int cut = 0) {
    std::vector<uint8_t> bytes{1, 0, 0, 0};
    for (const auto& r : records) add_record(bytes, r[0], uint8_t(r[1]), uint8_t(r[2]));
    bytes.resize(bytes.size() - static_cast<size_t>(cut));
    return bytes;
}

// A bad or partial record ends the stream there, and records behind it are not played: after ticks
// 2 and 1, the one for tick 3 is ignored. A tick that is merely far off leaves the stream waiting,
// not ended.
INSTANTIATE_TEST_SUITE_P(
    streams, hostile_key_stream,
    ::testing::Values(
        hostile_stream{"a whole stream", stream({{1, 30, 0}, {2, 30, 1}}), {{}, {60}, {61}, {}, {}, {}}, true},
        hostile_stream{"cut inside the last record", stream({{1, 30, 0}, {2, 30, 1}}, 1), {{}, {60}, {}, {}, {}, {}},
                       true},
        hostile_stream{"cut inside the first tick", stream({{1, 30, 0}}, 4), {{}, {}, {}, {}, {}, {}}, true},
        hostile_stream{"a tick going back", stream({{2, 30, 0}, {1, 31, 0}, {3, 32, 0}}), {{}, {}, {60}, {}, {}, {}},
                       true},
        hostile_stream{"a negative first tick", stream({{-5, 30, 0}}), {{}, {}, {}, {}, {}, {}}, true},
        hostile_stream{"six events in one poll", stream({{1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 5, 0}, {1, 6, 0}, {1, 7, 0}}),
                       {{}, {4, 6, 8, 10}, {}, {}, {}, {}}, true},
        hostile_stream{"a tick far ahead", stream({{0x7FFFFFFF, 30, 0}}), {{}, {}, {}, {}, {}, {}}, false}));

TEST_F(key_stream_fixture, six_events_in_one_poll_still_reach_the_key_states) {
    write_bytes(stream({{0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}, {0, 6, 0}, {0, 7, 0}}));
    key_stream_exchange_seed(0);
    keyboard_device kb(0x0809);
    kb.process();
    kb.poll();
    EXPECT_EQ(kb.event_count, 4);
    // Key 7 is the sixth event. The list stops at four, but the key states take all of them, or a
    // key could later seem stuck or never pressed.
    EXPECT_EQ(kb.held(7), 1);
}
