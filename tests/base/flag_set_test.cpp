/*
 * Checks that flag_set keeps 32 flags in one word, by comparing bits() with masks worked out by
 * hand.
 */
#include "base/flag_set.h"

#include <gtest/gtest.h>

namespace {

TEST(flag_set, the_top_bit_is_bit_31_and_a_fresh_set_is_clear) {
    flag_set f;
    for (int32_t n = 0; n < 32; ++n) EXPECT_EQ(f.test_bit(n), 0) << n;
    f.set_bit(31, 1);
    EXPECT_EQ(f.bits(), 0x80000000u);
    EXPECT_EQ(f.test_bit(31), 1);
    EXPECT_EQ(f.test_bit(0), 0);
    // A nonzero value sets just the one bit: 7 at index 3 gives 8.
    f.set_bit(31, 0).set_bit(3, 7);
    EXPECT_EQ(f.bits(), 8u);
}

TEST(flag_set, word_operations_and_toggles) {
    flag_set a;
    flag_set b;
    a.assign(0xF0F0u);
    b.assign(0xFF00u);
    EXPECT_EQ(flag_set(a).and_with(b).bits(), 0xF000u);
    EXPECT_EQ(flag_set(a).or_with(b).bits(), 0xFFF0u);
    // Bit 4 is on in 0xF0F0 and goes off, then bit 0 comes on: 0xF0E1.
    a.toggle_bit(4).toggle_bit(0);
    EXPECT_EQ(a.bits(), 0xF0E1u);
    EXPECT_EQ(a.clear_all().bits(), 0u);
}

TEST(flag_set, indices_outside_the_word_name_no_flag) {
    flag_set f;
    f.assign(0xFFFFFFFFu);
    // An index masked to five bits would turn 32 into 0, and test_bit would return 1.
    for (int32_t n : {-1, 32, 33, 64, -2147483647 - 1}) {
        EXPECT_EQ(f.test_bit(n), 0) << n;
        f.set_bit(n, 0).toggle_bit(n);
        EXPECT_EQ(f.bits(), 0xFFFFFFFFu) << n;
    }
}

}  // namespace
