/*
 * Manages runs of neighbouring buckets with a clock that rises on each hit and each claim. find
 * looks a key up and restamps its run; after a miss the caller can allocate, which picks the span
 * with the lowest score, frees the runs in its way and marks it with the new key. All buckets of a
 * run carry identical entries, and run_start relies on that.
 */
#include "render/bucket_table.h"

#include <algorithm>

bucket_table texture_buckets = [] {
    bucket_table t;
    t.resize(0, 0x200000, 4096);
    return t;
}();

void build_texture_buckets() { texture_buckets.resize(0, 0x200000, 4096); }

void bucket_table::resize(uint32_t new_base, uint32_t new_size, uint32_t request) {
    // Testing against half the request keeps b from overflowing: 5000 gives 2500, so b stops at
    // 4096.
    uint32_t b = 1;
    while (b <= request / 2) b *= 2;
    base = new_base;
    size = new_size;
    bucket_size = b;
    bucket_count = static_cast<int32_t>(std::min<uint32_t>(new_size / b, 1u << 24));
    entries.assign(static_cast<size_t>(bucket_count), bucket_entry{});
    reset();
}

void bucket_table::reset() {
    std::fill(entries.begin(), entries.end(), bucket_entry{});
    buckets_claimed = 0;
    hits = 0;
    misses = 0;
    clock = 0;
}

// The bucket size stays, but with a count of 0 allocate returns none until the next resize.
void bucket_table::clear() {
    entries.clear();
    bucket_count = 0;
    reset();
}

int32_t bucket_table::run_start(int32_t i) const {
    // A run's buckets share stamp, key and length, and every claim and touch
    // has a stamp of its own, so equal neighbours belong to the same run.
    const bucket_entry& e = entries[static_cast<size_t>(i)];
    if (e.run_length <= 1) return i;
    int32_t start = i;
    while (start > 0 && start > i - e.run_length + 1) {
        const bucket_entry& before = entries[static_cast<size_t>(start - 1)];
        if (before.stamp != e.stamp || before.key != e.key || before.run_length != e.run_length) break;
        --start;
    }
    return start;
}

void bucket_table::free_run(int32_t i) {
    const int32_t start = run_start(i);
    // The end is worked out first because the loop wipes the run length it comes from.
    const int32_t end = std::min(start + std::max(entries[static_cast<size_t>(start)].run_length, 1), bucket_count);
    for (int32_t k = start; k < end; ++k) entries[static_cast<size_t>(k)] = bucket_entry{};
}

std::optional<uint32_t> bucket_table::find(uint32_t key) {
    for (int32_t i = 0; i < bucket_count; i += std::max(entries[static_cast<size_t>(i)].run_length, 1)) {
        const bucket_entry& e = entries[static_cast<size_t>(i)];
        if (e.key != key) continue;
        ++hits;
        ++clock;
        const int32_t end = std::min(i + std::max(e.run_length, 1), bucket_count);
        for (int32_t k = i; k < end; ++k) entries[static_cast<size_t>(k)].stamp = clock;
        return base + static_cast<uint32_t>(i) * bucket_size;
    }
    ++misses;
    return std::nullopt;
}

std::optional<uint32_t> bucket_table::allocate(uint32_t bytes, uint32_t key) {
    if (bucket_size == 0) return std::nullopt;
    // 64-bit arithmetic keeps the rounding up from wrapping; with 4096-byte buckets, 5000 bytes
    // need 2 and 0 bytes still take 1.
    const uint64_t wanted = std::max<uint64_t>((uint64_t{bytes} + bucket_size - 1) / bucket_size, 1);
    // A run never reaches past the last bucket.
    if (wanted > static_cast<uint64_t>(bucket_count)) return std::nullopt;
    const auto n = static_cast<int32_t>(wanted);
    // Spans start at multiples of the next power of two, so a run of 3 is tried at 0, 4, 8 and so
    // on.
    int32_t p = 1;
    while (p < n) p *= 2;
    int32_t best = -1;
    uint32_t best_score = 0;
    for (int32_t start = 0; start + n <= bucket_count; start += p) {
        uint32_t score = 0;
        for (int32_t i = start; i < start + n; i += std::max(entries[static_cast<size_t>(i)].run_length, 1))
            score = std::max(score, entries[static_cast<size_t>(i)].stamp);
        // Free buckets have stamp 0, so a wholly free span gets the lowest possible score; on a
        // tie the lowest address stays.
        if (best < 0 || score < best_score) {
            best = start;
            best_score = score;
        }
    }
    if (best < 0) return std::nullopt;
    // A span can begin inside an older run: with a span at 4 and a run over 0 to 4, all five
    // buckets are freed and the walk goes on at 5.
    for (int32_t i = best; i < best + n;) {
        const int32_t step = std::max(entries[static_cast<size_t>(i)].run_length, 1);
        const int32_t next = run_start(i) + step;
        free_run(i);
        i = std::max(next, i + 1);
    }
    ++clock;
    for (int32_t k = best; k < best + n; ++k) entries[static_cast<size_t>(k)] = bucket_entry{clock, key, n};
    buckets_claimed += n;
    return base + static_cast<uint32_t>(best) * bucket_size;
}
