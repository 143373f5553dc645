/*
 * Queues movement and button events in an in-memory input backend and checks the position and
 * button states that dinput_mouse reports. SetUp installs the backend before each test body runs
 * create(), and queued events take effect only at the next poll(). A control state compares two
 * polls: 1 is newly down, 2 newly up and 0 unchanged.
 */
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/direct_input.h"
#include "host/input.h"

using host::input_kind;

namespace {

struct mouse_fixture : ::testing::Test {
    void SetUp() override { in = &host::use_memory_input(); }
    host::memory_input* in = nullptr;
    dinput_mouse mouse;
};

}  // namespace

TEST_F(mouse_fixture, the_pointer_stays_on_the_screen_with_both_ends_included) {
    mouse.create();
    ASSERT_EQ(mouse.present(), 1);
    mouse.set_position(320, 240);
    struct step {
        uint32_t offset;
        int32_t delta;
        int16_t x, y;
    };
    // The steps build on each other, and movement past an edge is dropped: 320 - 1000 stops at 0,
    // so the next 5 counts give 5. The extreme deltas must be clamped before any narrowing, since
    // INT32_MAX cut to 16 bits would be -1, not 480.
    const step steps[] = {
        {host::mouse_offset_x, -1000, 0, 240},  {host::mouse_offset_x, 5, 5, 240},
        {host::mouse_offset_x, 700, 640, 240},  {host::mouse_offset_x, 1, 640, 240},
        {host::mouse_offset_y, 239, 640, 479},  {host::mouse_offset_y, 1, 640, 480},
        {host::mouse_offset_y, 2, 640, 480},    {host::mouse_offset_y, -480, 640, 0},
        {host::mouse_offset_x, INT32_MIN, 0, 0}, {host::mouse_offset_y, INT32_MAX, 0, 480},
        {host::mouse_offset_z, 120, 0, 480},
    };
    for (const step& s : steps) {
        in->push_mouse(s.offset, s.delta);
        mouse.poll();
        EXPECT_EQ(mouse.x, s.x) << s.delta;
        EXPECT_EQ(mouse.y, s.y) << s.delta;
    }
}

TEST_F(mouse_fixture, counts_are_scaled_and_truncated_toward_zero) {
    mouse.create();
    mouse.scale = 1.5f;
    mouse.set_position(10, 10);
    in->push_mouse(host::mouse_offset_x, 3);   // 14.5
    in->push_mouse(host::mouse_offset_y, -3);  // 5.5
    mouse.poll();
    // Truncation applies to the sum, not to the scaled count: 10 - 4.5 = 5.5 gives 5, while
    // cutting 4.5 to 4 first would give 6.
    EXPECT_EQ(mouse.x, 14);
    EXPECT_EQ(mouse.y, 5);
}

TEST_F(mouse_fixture, buttons_are_control_bits) {
    mouse.create();
    in->push_mouse(host::mouse_offset_button0 + 1, 0x80);
    in->push_mouse(host::mouse_offset_button0 + 3, 0x80);
    mouse.poll();
    // Button n sets bit n, so buttons 1 and 3 give 0x2 + 0x8 = 0xA.
    EXPECT_EQ(mouse.current.bits(), 0xAu);
    EXPECT_EQ(mouse.control_state(1), 1);
    mouse.poll();
    EXPECT_EQ(mouse.control_state(1), 0);
    in->push_mouse(host::mouse_offset_button0 + 1, 0);
    mouse.poll();
    EXPECT_EQ(mouse.control_state(1), 2);
    EXPECT_EQ(mouse.held(3), 1);
}

TEST_F(mouse_fixture, a_lost_mouse_is_reacquired_and_read_again) {
    mouse.create();
    mouse.set_position(100, 100);
    mouse.poll();
    in->lose(input_kind::mouse);
    in->state(input_kind::mouse).refuse_acquire = 1;
    mouse.poll();
    in->push_mouse(host::mouse_offset_x, 7);
    mouse.poll();
    // The position outlives the loss of the device: the 7 counts are added to the earlier 100.
    EXPECT_EQ(mouse.x, 107);
}

TEST_F(mouse_fixture, exclusive_unless_shared_and_absent_without_a_mouse) {
    g_share_mouse = 0;
    mouse.create();
    EXPECT_TRUE(in->state(input_kind::mouse).exclusive);
    g_share_mouse = 1;
    mouse.create();
    EXPECT_FALSE(in->state(input_kind::mouse).exclusive);
    // The flag is global and create() reads it, so it goes back to 0 for later tests.
    g_share_mouse = 0;

    host::memory_input& none = host::use_memory_input();
    none.state(input_kind::mouse).attached = false;
    dinput_mouse absent;
    absent.create();
    EXPECT_EQ(absent.present(), 0);
    EXPECT_EQ(absent.x_limit(), 640);
    absent.poll();
    // No read reaches the backend when create() found no mouse, yet the limit above is still 640.
    EXPECT_EQ(none.state(input_kind::mouse).reads, 0);
}

TEST_F(mouse_fixture, a_released_mouse_reads_as_absent_and_its_polls_do_nothing) {
    mouse.create();
    mouse.set_position(100, 100);
    mouse.release();
    EXPECT_EQ(mouse.present(), 0);
    in->push_mouse(host::mouse_offset_x, 5);
    mouse.poll();  // would end in the failure report on a released device
    EXPECT_EQ(mouse.x, 100);
}

// What each poll reads of the left button, and what it then reports: a press
// let go within one read still counts as a press, and goes up at the next poll.
TEST_F(mouse_fixture, a_press_and_release_in_one_read_is_a_click) {
    struct read_case {
        const char* label;
        std::vector<std::vector<int32_t>> reads;  // button data per poll (0x80 down, 0 up)
        std::vector<int> states;                  // control_state(0) after each poll
    };
    // A release that follows a press within one read is held back, giving 1 and then 2. A button
    // already down that goes up and down again in one read reports 0, so that brief release goes
    // unseen.
    const read_case cases[] = {
        {"down_then_up_in_one_read", {{0x80, 0}, {}}, {1, 2}},
        {"down_up_down_in_one_read_stays_down", {{0x80, 0, 0x80}, {}, {0}}, {1, 0, 2}},
        {"held_then_let_go", {{0x80}, {}, {0}}, {1, 0, 2}},
        {"held_then_up_and_down_in_one_read", {{0x80}, {0, 0x80}}, {1, 0}},
    };
    for (const read_case& c : cases) {
        dinput_mouse m;
        m.create();
        for (size_t i = 0; i < c.reads.size(); ++i) {
            for (int32_t data : c.reads[i]) in->push_mouse(host::mouse_offset_button0, data);
            m.poll();
            EXPECT_EQ(m.control_state(0), c.states[i]) << c.label << ", poll " << i;
        }
    }
}
