/*
 * Tests the base input_device through a small device whose state the tests set by hand. Each frame
 * moves the current bits to the previous ones, and pressed, released and double-tap answers come
 * from comparing the two and from a count per bit. Devices also link themselves into a shared list
 * while they live, which poll_all() walks from the newest to the oldest.
 */
#include "platform/input_device.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

std::vector<int>* g_poll_log = nullptr;

struct test_device : input_device {
    explicit test_device(int id_) : id(id_) {}
    void poll() override {
        if (g_poll_log != nullptr) g_poll_log->push_back(id);
    }
    // The old bits must be saved before the new ones are assigned, or no bit would ever read as
    // changed.
    void frame(uint32_t bits) {
        previous = current;
        current.assign(bits);
    }
    int id = 0;
};

}  // namespace

TEST(input_device, held_reads_bits_and_negative_codes_read_the_opposite) {
    test_device d(0);
    d.current.assign(0x9);  // bits 0 and 3
    EXPECT_EQ(d.held(3), 1);
    EXPECT_EQ(d.held(1), 0);
    EXPECT_EQ(d.held(-3), 0);
    EXPECT_EQ(d.held(-1), 1);
    // The unset code reads as bit 0, not held.
    EXPECT_EQ(d.held(static_cast<int32_t>(0xF0000000u)), 0);
    d.current.assign(0x8);
    EXPECT_EQ(d.held(static_cast<int32_t>(0xF0000000u)), 1);
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated to find its
    // bit.
    EXPECT_EQ(d.held(INT32_MIN), 1);
    EXPECT_EQ(d.held(32), 0);
    EXPECT_EQ(d.held(1000), 0);
}

TEST(input_device, control_state_and_double_taps_over_frames) {
    test_device d(0);
    // Frame by frame: bit 2 goes down after a pause, is held, goes up, goes
    // down again within 6 updates (a double tap), then once more 7 frames later.
    const std::array<uint32_t, 14> frames{0, 0, 0, 4, 4, 0, 4, 0, 0, 0, 0, 0, 0, 4};
    const std::array<int, 14> states{0, 0, 0, 1, 0, 2, 1, 2, 0, 0, 0, 0, 0, 1};
    const std::array<bool, 14> taps{false, false, false, false, false, false, true,
                                    false, false, false, false, false, false, false};
    for (size_t f = 0; f < frames.size(); ++f) {
        d.frame(frames[f]);
        EXPECT_EQ(d.control_state(2), states[f]) << "frame " << f;
        EXPECT_EQ(d.is_double_tap(2), taps[f]) << "frame " << f;
        // The count is updated after the queries, because the update sets it to 0 in the frame of
        // a press and the time since the press before would be lost.
        d.update_counts();
        if (states[f] == 1) {
            EXPECT_EQ(d.counter(2), 0);
        }
    }
    EXPECT_EQ(d.counter(5), 4 + 14) << "counts start at 4 and grow by one per update";
    EXPECT_FALSE(d.is_double_tap(-1));
    EXPECT_FALSE(d.is_double_tap(32));
}

TEST(input_device, set_state_takes_the_nine_packed_bytes) {
    test_device d(0);
    d.current.assign(0x11);
    // Low byte first: two bytes of x, two of signed y (FE FF is -2), one of z, then four of button
    // bits, 01 00 00 80 giving 0x80000001.
    const std::array<uint8_t, input_state_size> packed{0x34, 0x12, 0xFE, 0xFF, 0x80, 0x01, 0x00, 0x00, 0x80};
    d.set_state(packed.data());
    EXPECT_EQ(d.x, 0x1234);
    EXPECT_EQ(d.y, -2);
    EXPECT_EQ(d.z, 0x80);
    EXPECT_EQ(d.current.bits(), 0x80000001u);
    EXPECT_EQ(d.previous.bits(), 0x11u);
}

TEST(input_device, devices_join_the_list_at_the_head_and_leave_it) {
    std::vector<int> log;
    g_poll_log = &log;
    {
        test_device a(1);
        test_device b(2);
        {
            test_device c(3);
            input_device::poll_all();
        }
        input_device::poll_all();
    }
    // The log is a local vector, so the global pointer must not outlive it.
    g_poll_log = nullptr;
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 2, 1}));
}
