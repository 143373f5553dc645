/*
 * Hands out list nodes by index from fixed-size chunks reached through a table of pointers. Asking
 * for an index beyond the capacity adds chunks until it fits. Growth replaces only the table, so
 * node addresses stay valid until create or the destructor frees the chunks.
 */
#include "world/node_pool.h"

namespace {
constexpr int32_t table_step = 10;
}

node_pool::node_pool() { create(200, 6000); }

node_pool::node_pool(int32_t size, int32_t node_limit) { create(size, node_limit); }

node_pool::~node_pool() { free_chunks(); }

void node_pool::free_chunks() {
    for (int32_t i = chunk_count - 1; i >= 0; --i) chunk_table[static_cast<size_t>(i)].reset();
    chunk_table.reset();
    chunk_count = 0;
    capacity = 0;
    table_capacity = 0;
}

void node_pool::create(int32_t size, int32_t node_limit) {
    free_chunks();
    // At least 1, so that at() can divide by it and reserve gains capacity with each chunk.
    chunk_size = size > 0 ? size : 1;
    limit = node_limit;
    table_capacity = table_step;
    chunk_table = std::make_unique<std::unique_ptr<node[]>[]>(static_cast<size_t>(table_capacity));
    add_chunk();
}

void node_pool::add_chunk() {
    if (chunk_count == table_capacity) {
        const int32_t grown = table_capacity + table_step;
        auto table = std::make_unique<std::unique_ptr<node[]>[]>(static_cast<size_t>(grown));
        for (int32_t i = 0; i < chunk_count; ++i) table[static_cast<size_t>(i)] = std::move(chunk_table[static_cast<size_t>(i)]);
        chunk_table = std::move(table);
        table_capacity = grown;
    }
    chunk_table[static_cast<size_t>(chunk_count)] = std::make_unique<node[]>(static_cast<size_t>(chunk_size));
    ++chunk_count;
    capacity = chunk_size * chunk_count;
}

void node_pool::reserve(int32_t i) {
    while (capacity <= i) add_chunk();
}

node_pool::node* node_pool::at(int32_t i) {
    if (i < 0) return nullptr;
    reserve(i);
    // With chunks of 200, index 450 is node 50 of chunk 2.
    return &chunk_table[static_cast<size_t>(i / chunk_size)][static_cast<size_t>(i % chunk_size)];
}
