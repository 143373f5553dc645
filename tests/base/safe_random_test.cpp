/*
 * Pins the exact sequences of the two random generators, so that a change to their arithmetic
 * shows up at once. safe_random keeps a separate state per stream, which the fixture resets before
 * and after each test. runtime_rand is outside the fixture, so its test seeds it before each
 * check.
 */
#include "base/global.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

class safe_random_test : public ::testing::Test {
protected:
    void SetUp() override { reset_safe_random(); }
    void TearDown() override { reset_safe_random(); }
};

// Drawing advances the stream, so a second call continues where the first one stopped.
std::vector<int32_t> draw(int stream, int n) {
    std::vector<int32_t> values;
    for (int i = 0; i < n; ++i) values.push_back(safe_random(stream));
    return values;
}

}  // namespace

TEST_F(safe_random_test, every_unseeded_stream_starts_from_1763) {
    const std::vector<int32_t> expected{1625, 16439, 7340, 5034, 14631, 16653};
    for (int stream = 0; stream < 4; ++stream) EXPECT_EQ(draw(stream, 6), expected) << "stream " << stream;
}

TEST_F(safe_random_test, seeding_with_1763_repeats_the_start_sequence) {
    draw(0, 3);
    seed_safe_random(1763, 0);
    EXPECT_EQ(draw(0, 3), (std::vector<int32_t>{1625, 16439, 7340}));
}

TEST_F(safe_random_test, streams_are_independent) {
    // Network start: stream 1 gets 1111 x (player index + 1).
    seed_safe_random(1111, 1);
    EXPECT_EQ(safe_random(0), 1625);
    EXPECT_EQ(draw(1, 3), (std::vector<int32_t>{14496, 14895, 11909}));
    // Stream 0 goes on with its second value although stream 1 was seeded and drawn from in
    // between.
    EXPECT_EQ(safe_random(0), 16439);
    seed_safe_random(2222, 1);
    EXPECT_EQ(draw(1, 3), (std::vector<int32_t>{12159, 13864, 7892}));
    EXPECT_EQ(safe_random(2), 1625);
    EXPECT_EQ(safe_random(0), 7340);
}

TEST_F(safe_random_test, values_stay_in_range_and_a_huge_seed_does_not_overflow) {
    for (int32_t v : draw(3, 40000)) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 16834);
    }
    // 2147483647 x 131 passes 2^31: the product wraps in 32 bits.
    seed_safe_random(2147483647, 2);
    EXPECT_EQ(safe_random(2), 15893);
}

TEST(runtime_rand, seeded_sequences_repeat) {
    seed_runtime_rand(1);
    // A braced list evaluates its elements from left to right, so the calls fill the array in
    // drawing order. Arguments of an ordinary function call would have no such guarantee.
    EXPECT_EQ((std::array<int32_t, 5>{runtime_rand(), runtime_rand(), runtime_rand(), runtime_rand(), runtime_rand()}),
              (std::array<int32_t, 5>{16838, 5758, 10113, 17515, 31051}));
    // "norand" seeds it with 1001001.
    seed_runtime_rand(1001001);
    EXPECT_EQ((std::array<int32_t, 3>{runtime_rand(), runtime_rand(), runtime_rand()}),
              (std::array<int32_t, 3>{23191, 582, 11099}));
    seed_runtime_rand(12345);
    for (int i = 0; i < 10000; ++i) {
        const int32_t v = runtime_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, runtime_rand_max);
    }
}
