// The texture memory's bucket table: sizes, finding and touching runs, and
// which run gives way when memory is short.
#include "render/bucket_table.h"

#include <gtest/gtest.h>

namespace {

TEST(bucket_table, bucket_size_is_the_largest_power_of_two_not_above_the_request) {
    const std::pair<uint32_t, uint32_t> rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4096, 4096}, {5000, 4096}};
    for (const auto& [request, size] : rows) {
        bucket_table t;
        t.resize(0, 0x10000, request);
        EXPECT_EQ(t.bucket_size, size) << request;
        EXPECT_EQ(t.bucket_count, static_cast<int32_t>(0x10000 / size)) << request;
    }
    build_texture_buckets();
    EXPECT_EQ(texture_buckets.bucket_count, 512);
}

TEST(bucket_table, runs_are_found_by_key_and_the_oldest_gives_way) {
    bucket_table t;
    t.resize(0x1000, 8 * 16, 16);
    EXPECT_FALSE(t.find(7).has_value());
    EXPECT_EQ(t.misses, 1);
    // 40 bytes: 3 buckets, placed on a multiple of 4.
    EXPECT_EQ(t.allocate(40, 7), 0x1000u);
    EXPECT_EQ(t.allocate(64, 8), 0x1000u + 4 * 16);
    EXPECT_EQ(t.buckets_claimed, 7);
    EXPECT_EQ(t.find(8), 0x1000u + 4 * 16);
    EXPECT_EQ(t.hits, 1);
    // The table is full but for bucket 3; a run of 4 takes the place of the
    // least recently used run (7, since 8 was just found).
    EXPECT_EQ(t.allocate(64, 9), 0x1000u);
    EXPECT_FALSE(t.find(7).has_value());
    EXPECT_EQ(t.find(9), 0x1000u);
    EXPECT_EQ(t.find(8), 0x1000u + 4 * 16);
    // More than the table holds: refused, nothing changed.
    EXPECT_FALSE(t.allocate(8 * 16 + 1, 10).has_value());
    EXPECT_EQ(t.find(9), 0x1000u);
    t.reset();
    EXPECT_FALSE(t.find(9).has_value());
    EXPECT_EQ(t.buckets_claimed, 0);
}

TEST(bucket_table, a_claim_frees_whole_runs_it_meets) {
    bucket_table t;
    t.resize(0, 4, 1);
    ASSERT_EQ(t.allocate(1, 1), 0u);
    ASSERT_EQ(t.allocate(1, 2), 1u);
    ASSERT_EQ(t.allocate(2, 3), 2u);
    t.find(1);
    t.find(3);
    // Oldest is run 2 at bucket 1: a run of 2 starts at 0 or 2; 0 holds 1
    // (touched) and 2, older than 3 at bucket 2.
    EXPECT_EQ(t.allocate(2, 4), 0u);
    EXPECT_FALSE(t.find(1).has_value());
    EXPECT_FALSE(t.find(2).has_value());
    EXPECT_EQ(t.find(3), 2u);
    EXPECT_EQ(t.find(4), 0u);
}

}  // namespace
