/*
 * Checks that the unseeded stream and one seeded with 1763 and 3 both begin at 1625.
 */
#include "core/global.h"

#include <gtest/gtest.h>

TEST(safe_random, unseeded_stream_starts_at_1625) {
    EXPECT_EQ(safe_random(2), 1625);
    seed_safe_random(1763, 3);
    EXPECT_EQ(safe_random(3), 1625);
}
