#pragma once
// Nodes by index from chunks of fixed size, added on demand. A node never
// moves once it exists, so the room grids link them by address.
#include <cstdint>
#include <memory>

class polygon;

class node_pool {
public:
    // The room grid's list node: a polygon and the next node, or null.
    struct node {
        polygon* item = nullptr;
        node* next = nullptr;
    };

    // The rooms' pool: chunks of 200, limit 6000.
    node_pool();
    node_pool(int32_t chunk_size, int32_t limit);
    ~node_pool();
    node_pool(const node_pool&) = delete;
    node_pool& operator=(const node_pool&) = delete;

    void create(int32_t chunk_size, int32_t limit);
    void add_chunk();
    // Adds chunks until capacity > i.
    void reserve(int32_t i);
    // Node i, adding the chunks it needs; null for a negative index.
    node* at(int32_t i);

    int32_t chunk_size = 0;
    // chunk_size x chunk_count: the indices below it are valid.
    int32_t capacity = 0;
    // Kept for the callers; not enforced.
    int32_t limit = 0;
    std::unique_ptr<std::unique_ptr<node[]>[]> chunk_table;
    int32_t chunk_count = 0;
    // Entries of the chunk table: starts at 10, grows by 10.
    int32_t table_capacity = 0;

private:
    void free_chunks();
};
