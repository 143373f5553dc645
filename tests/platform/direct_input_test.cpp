/*
 * Drives a keyboard_device from an in-memory input source and checks the events and key states a
 * poll leaves behind, then checks how DirectInput result codes turn into text or into the end of
 * the program. The keyboard tests share a fixture that has already acquired the device and spent
 * its first poll. A test pushes keys or makes the source fail, lets frame() run process() and then
 * poll(), and reads the result from the device. The fatal cases run in a child process, because
 * they exit.
 */
#include "platform/direct_input.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/clock.h"

#include "shell/shell.h"
#include "platform/key_stream.h"
#include "platform/keyboard.h"

using host::input_kind;
using host::input_result;

namespace {

struct keyboard_poll : ::testing::Test {
    void SetUp() override {
        in = &host::use_memory_input();
        kb.acquire();
        // The first poll acquires the device, which starts a release sweep.
        frame();
    }
    void TearDown() override { kb.release(); }
    void frame() {
        kb.process();
        kb.poll();
    }
    host::memory_input* in = nullptr;
    keyboard_device kb{0x0809};
};

constexpr uint8_t key_w = 17;

}  // namespace

// A poll hands out four events here and leaves the fifth key queued, so 16 to 19 arrive first and
// 20 a frame later. An event's state is 0 for a press and 1 for a release. control_state tells the
// change of the latest frame, 1 for down and 2 for up, so key 16 reads 0 in the second frame.
TEST_F(keyboard_poll, five_keys_in_one_frame_take_two_frames) {
    for (uint8_t scan : {16, 17, 18, 19, 20}) in->push_key(scan, true);
    frame();
    ASSERT_EQ(kb.event_count, 4);
    EXPECT_EQ(kb.events[0].code, 16);
    EXPECT_EQ(kb.events[3].code, 19);
    EXPECT_EQ(kb.events[3].state, 0);
    EXPECT_EQ(kb.held(20), 0);
    frame();
    ASSERT_EQ(kb.event_count, 1);
    EXPECT_EQ(kb.events[0].code, 20);
    EXPECT_EQ(kb.control_state(20), 1);
    EXPECT_EQ(kb.control_state(16), 0);
    in->push_key(20, false);
    frame();
    ASSERT_EQ(kb.event_count, 1);
    EXPECT_EQ(kb.events[0].state, 1);
    EXPECT_EQ(kb.control_state(20), 2);
}

// The source never sends a release for this key. While the acquire is refused held() stays 1; the
// next poll gets the device back and makes up the release itself, so the key can't stay stuck.
TEST_F(keyboard_poll, a_key_held_through_a_loss_is_released_after_reacquiring) {
    in->push_key(key_w, true);
    frame();
    ASSERT_EQ(kb.held(key_w), 1);
    in->lose(input_kind::keyboard);
    in->state(input_kind::keyboard).refuse_acquire = 1;
    frame();  // another application has the keyboard: no input at all
    EXPECT_EQ(kb.event_count, 0);
    EXPECT_EQ(kb.held(key_w), 1);
    frame();
    ASSERT_EQ(kb.event_count, 1);
    EXPECT_EQ(kb.events[0].code, key_w);
    EXPECT_EQ(kb.events[0].state, 1);
    EXPECT_EQ(kb.control_state(key_w), 2);
    EXPECT_EQ(kb.held(key_w), 0);
}

// Seven keys are down when the sweep runs: 2 to 7 and the new 30. At four events a poll, the first
// holds the press of 30 and the releases of 2, 3 and 4, the second releases 5, 6, 7 and 30 in
// rising order, and the third is empty.
TEST_F(keyboard_poll, the_release_sweep_spans_polls_after_new_events) {
    for (uint8_t scan : {2, 3, 4, 5, 6, 7}) {
        in->push_key(scan, true);
        // A frame for each key keeps the presses below the four a poll hands out, so all six are
        // held before the loss.
        frame();
    }
    in->lose(input_kind::keyboard);
    in->push_key(30, true);  // typed after the loss; read before the sweep
    frame();
    ASSERT_EQ(kb.event_count, 4);
    EXPECT_EQ(kb.events[0].code, 30);
    EXPECT_EQ(kb.events[0].state, 0);
    EXPECT_EQ(kb.events[1].code, 2);
    EXPECT_EQ(kb.events[3].code, 4);
    frame();
    ASSERT_EQ(kb.event_count, 4);
    EXPECT_EQ(kb.events[0].code, 5);
    EXPECT_EQ(kb.events[2].code, 7);
    EXPECT_EQ(kb.events[3].code, 30) << "the sweep lets go of every held key";
    frame();
    EXPECT_EQ(kb.event_count, 0);
}

TEST_F(keyboard_poll, nothing_is_read_while_inactive_but_the_polls_still_count) {
    // Compared as a difference, since the fixture's own frame comes before it and the count is
    // global.
    const int32_t before = g_key_stream_state.stream_tick;
    in->push_key(30, true);
    g_app_active = 0;
    frame();
    frame();
    g_app_active = 1;
    EXPECT_EQ(kb.event_count, 0);
    EXPECT_EQ(g_key_stream_state.stream_tick, before + 2);
    frame();
    ASSERT_EQ(kb.event_count, 1);
    EXPECT_EQ(kb.events[0].code, 30);
}

// The overflow answer counts as a success: the poll goes on, and the key that
// waited comes with the next read.
TEST_F(keyboard_poll, a_buffer_overflow_is_no_failure) {
    in->push_key(30, true);
    in->state(input_kind::keyboard).fail_next_read = input_result::buffer_overflow;
    frame();
    EXPECT_EQ(kb.event_count, 0);
    frame();
    ASSERT_EQ(kb.event_count, 1);
    EXPECT_EQ(kb.events[0].code, 30);
}

TEST(direct_input_failure, texts_of_the_answers) {
    EXPECT_STREQ(direct_input_failure_text(input_result::device_not_registered), "Device not recognized");
    EXPECT_STREQ(direct_input_failure_text(input_result::other_app_has_priority), "Other app has priority");
    EXPECT_STREQ(direct_input_failure_text(input_result::generic_failure), "Unknown to mankind");
    EXPECT_STREQ(direct_input_failure_text(input_result::unsupported),
                 "UNSUPPORTED!  Can you believe it?  Microsoft documented and provided the interface for a function "
                 "that doesn't EVEN EXIST!!!!");
    // Success is wider than ok: this code passes too.
    EXPECT_TRUE(direct_input_succeeded(input_result::beta_direct_input_version));
}

TEST(direct_input_failure_death, an_unexpected_answer_ends_the_program) {
    // The threadsafe style runs the test again from its start in the child, so the virtual clock
    // set below is in place there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    host::use_virtual_clock(0);  // the fatal stop's 4 s wait passes at once
    // 77 is the caller's line and comes back in the message; the poll further down passes its own,
    // so that pattern takes any digits.
    EXPECT_EXIT(report_direct_input_failure(77, input_result::not_found), ::testing::ExitedWithCode(255),
                "DirectInput failure: Not found on line 77");
    EXPECT_EXIT(
        {
            host::memory_input& in = host::use_memory_input();
            keyboard_device kb(0x0809);
            kb.acquire();
            in.state(input_kind::keyboard).fail_next_read = input_result::invalid_param;
            kb.poll();
        },
        ::testing::ExitedWithCode(255), "DirectInput failure: Invalid param on line [0-9]+");
}

// Success codes return quietly: the program goes on to its own end, and
// nothing is written.
TEST(direct_input_failure_death, a_success_code_returns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Code 7 shows that the statement reached its own end, as the failure path exits with 255; ^$
    // asks for an empty stderr.
    EXPECT_EXIT(
        {
            report_direct_input_failure(1, input_result::buffer_overflow);
            report_direct_input_failure(1, input_result::ok);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "^$");
}
