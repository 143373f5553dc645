#pragma once
// The texture memory of the 3D library as fixed-size buckets: a texture of
// a key takes a run of buckets, found again by its key; when memory is short
// the run whose buckets were used longest ago gives way. Addresses are
// offsets from the table's base.
#include <cstdint>
#include <optional>
#include <vector>

struct bucket_entry {
    uint32_t stamp = 0;
    uint32_t key = 0;
    int32_t run_length = 1;
};

class bucket_table {
public:
    // The bucket size becomes the largest power of two not above the request
    // (1 below 2); the count, size / bucket size; then reset.
    void resize(uint32_t base, uint32_t size, uint32_t bucket_size);
    // Every bucket free; counters and clock 0.
    void reset();
    // The address of the key's run (touched: it becomes the newest), or none.
    std::optional<uint32_t> find(uint32_t key);
    // Claims a run for `size` bytes under the key and returns its address;
    // none when the table cannot hold that many bytes at all.
    std::optional<uint32_t> allocate(uint32_t size, uint32_t key);
    void clear();

    uint32_t base = 0;
    uint32_t size = 0;
    std::vector<bucket_entry> entries;
    int32_t bucket_count = 0;
    uint32_t bucket_size = 0;
    int32_t buckets_claimed = 0;
    int32_t hits = 0;
    int32_t misses = 0;
    uint32_t clock = 0;

private:
    // The first bucket of the run holding bucket i.
    int32_t run_start(int32_t i) const;
    void free_run(int32_t i);
};

// The table of the library's texture memory: 2 MB in buckets of 4096 bytes.
extern bucket_table texture_buckets;
void build_texture_buckets();
