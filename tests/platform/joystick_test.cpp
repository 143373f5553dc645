/*
 * Tests how joystick_device turns raw positions, hat angle and buttons into scaled axes and one
 * word of 32 bits. A memory-backed host input stands in for the hardware; a test attaches a stick
 * with chosen capabilities, constructs the device, changes the raw values and polls. The input has
 * to be set up before the device is constructed, since presence is known without a poll. In the
 * word the buttons take the low 21 bits, with the stick and hat directions above them.
 */
#include "platform/joystick.h"

#include <gtest/gtest.h>

#include "host/input.h"

namespace {

namespace jb = joystick_bit;

// The minimums stay 0 from the empty initialiser, so each axis runs from 0 to 65535 unless a test
// narrows it.
host::joystick_caps full_caps(bool rudder, bool hat) {
    host::joystick_caps caps{};
    caps.x_max = caps.y_max = caps.r_max = 65535;
    caps.button_count = 4;
    caps.has_rudder = rudder;
    caps.has_hat = hat;
    return caps;
}

struct joystick_fixture : ::testing::Test {
    host::memory_input& attach(const host::joystick_caps& caps) {
        host::memory_input& in = host::use_memory_input();
        in.joystick_attached = true;
        in.joystick = caps;
        in.stick.x = in.stick.y = in.stick.r = 32768;
        return in;
    }
    // Raw position for a scaled 0..256 value on a 0..65535 axis.
    static uint32_t raw(int scaled) { return static_cast<uint32_t>(scaled * 65535 / 256 + 1); }
    // Keeps bits 21 to 24, the four stick directions, so that the hat centre bit set on a stick
    // without a hat does not disturb the comparison.
    static uint32_t stick_bits(uint32_t bits) { return bits & 0x01E00000u; }
};

}  // namespace

TEST_F(joystick_fixture, stick_thresholds_set_direction_bits) {
    host::memory_input& in = attach(full_caps(false, false));
    joystick_device joy;
    ASSERT_EQ(joy.present(), 1);
    struct row {
        int x, y;
        uint32_t bits;
    };
    // The rows sit on both sides of each limit: left is set up to 32, up is set up to 48, and
    // right and down are set from 200. The limits are not symmetric about 128.
    const row rows[] = {
        {128, 128, 0},
        {32, 128, 1u << jb::left},
        {33, 128, 0},
        {200, 128, 1u << jb::right},
        {199, 199, 0},
        {128, 48, 1u << jb::up},
        {128, 49, 0},
        {128, 200, 1u << jb::down},
        {0, 0, (1u << jb::left) | (1u << jb::up)},
        {256, 256, (1u << jb::right) | (1u << jb::down)},
    };
    for (const row& r : rows) {
        // raw() adds 1 to make up for its truncated division: 33 gives 8447 + 1 = 8448, and 8448 *
        // 256 / 65535 is just over 33, where 8447 falls short. For 256 that would be 65536, past
        // the end of the axis, so the maximum is given directly.
        in.stick.x = r.x == 256 ? 65535 : raw(r.x);
        in.stick.y = r.y == 256 ? 65535 : raw(r.y);
        joy.poll();
        EXPECT_EQ(joy.x, r.x) << r.x;
        EXPECT_EQ(joy.y, r.y) << r.y;
        EXPECT_EQ(stick_bits(joy.current.bits()), r.bits) << r.x << "," << r.y;
    }
}

TEST_F(joystick_fixture, hat_positions_set_one_or_two_directions) {
    host::memory_input& in = attach(full_caps(false, true));
    joystick_device joy;
    struct row {
        uint32_t hat;
        uint32_t bits;
    };
    // Hat angles are hundredths of a degree clockwise from up, and 0xFFFF means centred. The
    // diagonals set the bits of both neighbours.
    const row rows[] = {
        {0xFFFF, 1u << jb::hat_centre},
        {0, 1u << jb::hat_up},
        {4500, (1u << jb::hat_up) | (1u << jb::hat_right)},
        {9000, 1u << jb::hat_right},
        {13500, (1u << jb::hat_right) | (1u << jb::hat_down)},
        {18000, 1u << jb::hat_down},
        {22500, (1u << jb::hat_down) | (1u << jb::hat_left)},
        {27000, 1u << jb::hat_left},
        {31500, (1u << jb::hat_left) | (1u << jb::hat_up)},
    };
    for (const row& r : rows) {
        in.stick.hat = r.hat;
        joy.poll();
        EXPECT_EQ(joy.current.bits() & 0xF8000000u, r.bits) << r.hat;
    }
}

TEST_F(joystick_fixture, without_a_hat_or_rudder_the_centre_bit_and_z_128) {
    host::memory_input& in = attach(full_caps(false, false));
    joystick_device joy;
    EXPECT_EQ(joy.z, 128);
    in.stick.hat = 9000;
    in.stick.r = 0;
    joy.poll();
    // The mask takes in bits 25 and 26 below the hat as well, so this also shows that the raw
    // rudder at 0 sets nothing there.
    EXPECT_EQ(joy.current.bits() & 0xFE000000u, 1u << jb::hat_centre);
    EXPECT_EQ(joy.z, 128);
}

TEST_F(joystick_fixture, the_rudder_scales_to_255_with_its_own_bits) {
    host::memory_input& in = attach(full_caps(true, false));
    joystick_device joy;
    in.stick.r = 0;
    joy.poll();
    EXPECT_EQ(joy.z, 0);
    EXPECT_EQ(joy.held(jb::rudder_low), 1);
    in.stick.r = 65535;
    joy.poll();
    // The rudder ends at 255, where x and y reach 256.
    EXPECT_EQ(joy.z, 255);
    EXPECT_EQ(joy.held(jb::rudder_high), 1);
    EXPECT_EQ(joy.held(jb::rudder_low), 0);
}

TEST_F(joystick_fixture, buttons_change_and_only_21_buttons_are_taken) {
    host::memory_input& in = attach(full_caps(false, false));
    joystick_device joy;
    joy.poll();
    in.stick.buttons = 1;
    joy.poll();
    EXPECT_EQ(joy.control_state(0), 1);
    joy.poll();
    EXPECT_EQ(joy.control_state(0), 0);
    in.stick.buttons = 0;
    joy.poll();
    EXPECT_EQ(joy.control_state(0), 2);
    // Buttons 22 and up would otherwise read as stick and hat directions.
    in.stick.buttons = 0xFFE00000u;
    joy.poll();
    // The mask 0xFFE00000 holds only bits 21 to 31, so every one of these buttons is dropped and
    // the centred hat is all that remains.
    EXPECT_EQ(joy.current.bits(), 1u << jb::hat_centre);
}

TEST_F(joystick_fixture, a_zero_range_reads_as_centre_and_raw_values_are_clamped) {
    host::joystick_caps caps = full_caps(true, false);
    // With equal ends the range is 0 and cannot be divided by, so the axis reads as half its
    // scale: 128 of 256 for x, 127 of 255 for the rudder.
    caps.x_min = caps.x_max = 500;
    caps.y_min = 1000;
    caps.y_max = 2000;
    caps.r_min = caps.r_max = 7;
    host::memory_input& in = attach(caps);
    joystick_device joy;
    in.stick.x = 123;
    in.stick.y = 10;  // below the minimum
    in.stick.r = 99;
    joy.poll();
    EXPECT_EQ(joy.x, 128);
    EXPECT_EQ(joy.y, 0);
    EXPECT_EQ(joy.z, 127);
    in.stick.y = 90000;
    joy.poll();
    EXPECT_EQ(joy.y, 256);
    EXPECT_EQ(joy.held(jb::left), 0);
}

TEST_F(joystick_fixture, a_failed_read_keeps_the_last_state) {
    host::memory_input& in = attach(full_caps(false, false));
    joystick_device joy;
    in.stick.x = 65535;
    in.stick.buttons = 2;
    joy.poll();
    const uint32_t bits = joy.current.bits();
    in.joystick_fail_reads = true;
    joy.poll();
    EXPECT_EQ(joy.current.bits(), bits);
    EXPECT_EQ(joy.x, 256);
    // The failed poll still moves current to previous: button 1 stays held but no longer reads as
    // newly pressed.
    EXPECT_EQ(joy.control_state(1), 0);
    EXPECT_EQ(joy.held(jb::up), 0) << "a zeroed block would read as up-left";
}

TEST_F(joystick_fixture, absent_or_disabled_reads_nothing) {
    host::use_memory_input();
    joystick_device none;
    EXPECT_EQ(none.present(), 0);
    none.poll();
    EXPECT_EQ(none.current.bits(), 0u);

    host::memory_input& in = attach(full_caps(false, false));
    joystick_device joy;
    // Switched off after construction, so it is poll() that must heed the flag.
    joy.enabled = 0;
    in.stick.buttons = 1;
    joy.poll();
    EXPECT_EQ(joy.held(0), 0);
}
