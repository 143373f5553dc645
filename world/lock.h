#pragma once
// Locks: a door fixture that opens when an actor uses it, sliding to a point
// or swinging about a hinge, and the event it starts when it opens. The game
// keeps up to 32 in its lock list and saves them with the game.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/flag_set.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"

struct lock {
    static constexpr size_t record_size = 124;
    static constexpr int32_t flag_opened = 1;
    static constexpr int32_t flag_swings = 2;

    // The door fixture's entity id; -1 in an empty record.
    int32_t door = -1;
    flag_set flags{};
    int32_t event = -1;
    float seconds = 0.0f;
    // A sliding door's destination.
    vec3 target{};
    // A swinging door's hinge point from the fixture's position, its axis
    // and its angle (the sign picks the side).
    vec3 pivot_offset{};
    vec3 axis{};
    float angle = 0.0f;
    // The fixture's orientation when the lock was measured.
    so3 orientation{};
    vec3 swing_direction{};
    float reach = 0.0f;
    // The frame counter at the last "This door is locked." message.
    int32_t last_report = 0;

    void put(std::span<uint8_t, record_size> out) const;
    static lock get(std::span<const uint8_t, record_size> in);
    // TODO: open, measure, report_locked and the swing direction come with
    // the door events that make locks.
};

class lock_list {
public:
    static constexpr int32_t capacity = 32;

    // Appends; false when the list is full.
    bool add(const lock& l);
    void clear() { count_ = 0; }
    int32_t count() const { return count_; }
    lock& operator[](int32_t i) { return locks_[static_cast<size_t>(i)]; }
    const lock& operator[](int32_t i) const { return locks_[static_cast<size_t>(i)]; }
    lock* find(int32_t door);

    // The records a restored save holds, at most the capacity of them.
    void restore(std::span<const lock> saved);

private:
    std::array<lock, capacity> locks_{};
    int32_t count_ = 0;
};
