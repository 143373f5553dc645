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

class fixture;
namespace host {
class file_stream;
}

struct lock {
    static constexpr size_t record_size = 124;
    // Flag bits.
    static constexpr int32_t flag_opened = 1;
    static constexpr int32_t flag_swings = 2;
    static constexpr const char* locked_text = "This door is locked.";

    // The door, event, flags and duration; the first report is due at once.
    static lock lock_with(int32_t door, int32_t event, uint32_t flags, float seconds);

    // The door fixture, or null when the id names none any more.
    fixture* door_fixture() const;
    // Takes the door's orientation, the reach of its farthest vertex from
    // the hinge, and the direction that vertex starts to move in. The
    // creating event calls it once target, pivot, axis and angle are set.
    void measure();
    // Starts the door's slide or swing and its event; a door that is gone
    // is passed over.
    void open();
    // "This door is locked." for 3 seconds, at most once in 70.2 steps.
    void report_locked();
    // Where the far edge moves now, after the door has turned.
    vec3& swing_direction(vec3& out) const;
    vec3& pivot_position(vec3& out) const;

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
    // The far edge's direction of motion at that orientation.
    vec3 measured_swing{};
    float reach = 0.0f;
    // The frame counter at the last "This door is locked." message.
    int32_t last_report = 0;

    void put(std::span<uint8_t, record_size> out) const;
    static lock get(std::span<const uint8_t, record_size> in);
};

class lock_list {
public:
    static constexpr int32_t capacity = 32;
    // Doors farther than this (strictly) are out of reach.
    static constexpr float reach = 200.0f;

    // Appends; false when the list is full.
    bool add(const lock& l);
    void clear() { count_ = 0; }
    int32_t count() const { return count_; }
    lock& operator[](int32_t i) { return locks_[static_cast<size_t>(i)]; }
    const lock& operator[](int32_t i) const { return locks_[static_cast<size_t>(i)]; }
    lock* find(int32_t door);
    // The lock whose door's centre is nearest, when nearer than 200.
    lock* find_nearest(float x, float y, float z);

    // The count, then the records; "Could not save game.  Disk may be
    // full." on a short write.
    void save(host::file_stream& stream) const;
    // "Restore file corrupt." on a short read or a count outside 0 to 32;
    // the list is left as it was then.
    void restore(host::file_stream& stream);

private:
    std::array<lock, capacity> locks_{};
    int32_t count_ = 0;
};
