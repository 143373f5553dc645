/*
 * Checks that node_pool adds chunks when a node past the present capacity is asked for, and that
 * nodes handed out earlier keep their addresses and links while it does.
 */
#include "world/node_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(node_pool_test, chunks_are_added_on_demand) {
    node_pool pool;
    EXPECT_EQ(pool.chunk_size, 200);
    EXPECT_EQ(pool.limit, 6000);
    EXPECT_EQ(pool.chunk_count, 1);
    EXPECT_EQ(pool.capacity, 200);
    EXPECT_EQ(pool.table_capacity, 10);

    node_pool::node* last_of_first = pool.at(199);
    EXPECT_EQ(pool.chunk_count, 1) << "node 199 is in the first chunk";
    EXPECT_EQ(last_of_first, &pool.at(0)[199]);
    EXPECT_EQ(last_of_first->item, nullptr);
    EXPECT_EQ(last_of_first->next, nullptr);

    pool.at(200);
    EXPECT_EQ(pool.chunk_count, 2);
    EXPECT_EQ(pool.capacity, 400);

    EXPECT_EQ(pool.at(-1), nullptr);
}

TEST(node_pool_test, a_far_node_grows_the_table_and_no_node_moves) {
    node_pool pool;
    std::vector<node_pool::node*> early;
    // Steps of 37 take nodes from both of the first two chunks.
    for (int32_t i = 0; i < 400; i += 37) early.push_back(pool.at(i));
    early[0]->next = early[1];

    // Node 2000 lies in chunk index 10, one past the table of 10, so the table grows too.
    pool.at(2000);
    EXPECT_EQ(pool.chunk_count, 11) << "chunks 2 to 11";
    EXPECT_EQ(pool.capacity, 2200);
    EXPECT_EQ(pool.table_capacity, 20);

    for (size_t k = 0; k < early.size(); ++k) EXPECT_EQ(pool.at(static_cast<int32_t>(k * 37)), early[k]);
    EXPECT_EQ(early[0]->next, early[1]) << "links survive the growth";

    node_pool small(3, 10);
    // 75 / 3 = 25, hence 26 chunks.
    small.at(3 * 25);
    EXPECT_EQ(small.chunk_count, 26);
    EXPECT_EQ(small.table_capacity, 30);
}

}  // namespace
