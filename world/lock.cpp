/*
 * Opens door fixtures, tells the player when one stays shut, and finds and saves the doors' locks.
 * A lock holds its door by entity id and looks it up at each use, so a door that has gone is
 * skipped. The setup fields must be filled before measuring, since the hinge, axis and angle feed
 * the stored swing direction that later queries rotate with the door. The list keeps locks by
 * value in a fixed array, written to a save as a count and equal-sized records.
 */
#include "world/lock.h"

#include <algorithm>
#include <cmath>

#include "actors/actor.h"
#include "base/config/run_flags.h"
#include "base/errors.h"
#include "events/event_thread.h"
#include "host/files.h"
#include "ui/message_queue.h"
#include "world/entity.h"
#include "world/fixture.h"
#include "world/save_record.h"

namespace {

constexpr const char* write_failed = "Could not save game.  Disk may be full.";
constexpr const char* restore_corrupt = "Restore file corrupt.";

}  // namespace

lock lock::lock_with(int32_t door_id, int32_t event_id, uint32_t flag_bits, float duration) {
    lock l;
    l.door = door_id;
    l.event = event_id;
    l.flags.assign(flag_bits);
    l.seconds = duration;
    // Truncates toward zero: at 23.4 steps a second this is -70, so the 70.2-step wait in
    // report_locked is already over from frame 1 on.
    l.last_report = static_cast<int32_t>(g_rate_per_second * -3.0f);
    return l;
}

// An id that now belongs to some other kind of entity also gives null, through the dynamic_cast.
fixture* lock::door_fixture() const { return door >= 0 ? dynamic_cast<fixture*>(find_entity(door)) : nullptr; }

vec3& lock::pivot_position(vec3& out) const {
    const fixture* f = door_fixture();
    // The hinge moves with the fixture's position. Without a door the offset alone comes back, as
    // if the door stood at the origin.
    out = (f != nullptr ? f->polygonal_body::position : vec3{}) + pivot_offset;
    return out;
}

void lock::measure() {
    const fixture* f = door_fixture();
    if (f == nullptr) return;
    orientation = f->polygonal_body::orientation;
    vec3 pivot{};
    pivot_position(pivot);
    reach = 0.0f;
    vec3 farthest{};
    for (const body_vertex& v : f->vertices) {
        const vec3 d = v.world - pivot;
        const float length = vec3::length(d);
        // Of equally far vertices the later one.
        if (length >= reach) {
            reach = length;
            farthest = d;
        }
    }
    // Axis cross arm is the way a point starts to move in a turn about the axis; a negative angle
    // reverses it. With axis (0, 1, 0) and the farthest vertex at (100, 0, 0) from the hinge, the
    // result is a unit vector along z whose sign follows the angle's.
    const float side = angle > 0.0f ? 1.0f : -1.0f;
    vec3 edge{};
    vec3::cross(edge, axis, farthest);
    measured_swing = edge * side;
    measured_swing.normalize();
}

// Does not test flag_opened, so a caller that wants a single opening must do so. When the door is
// gone the flag stays clear and no event starts.
void lock::open() {
    fixture* f = door_fixture();
    if (f == nullptr) return;
    if (flags.test_bit(flag_swings) != 0) {
        vec3 pivot{};
        pivot_position(pivot);
        f->start_rotate_about_axis(pivot, axis, angle, seconds);
    } else {
        // The target is a point; the slide takes the way there.
        f->start_translate(target - f->polygonal_body::position, seconds);
    }
    f->active = 1;
    launch_event(event, f);
    flags.set_bit(flag_opened, 1);
}

void lock::report_locked() {
    if (static_cast<float>(g_frame_counter - last_report) > g_rate_per_second * 3.0f) {
        int32_t id = 0;
        g_message_queue.add(id, locked_text, 3, "");
        last_report = g_frame_counter;
    }
}

vec3& lock::swing_direction(vec3& out) const {
    const fixture* f = door_fixture();
    out = measured_swing;
    if (f == nullptr) return out;
    // The transpose of a rotation is its inverse, so turned is the rotation from the measured
    // orientation to the present one. A door that has not moved gives measured_swing back.
    so3 back = orientation;
    back.transpose();
    const so3 turned = f->polygonal_body::orientation.multiply(back);
    turned.transform_vec(measured_swing, out);
    return out;
}

// The offsets are the save format and must match get. The rotation takes 48 bytes, 56 to 103, and
// the last word at 120 ends the record at 124.
void lock::put(std::span<uint8_t, record_size> out) const {
    record_writer w(out);
    w.i32(0, door);
    w.u32(4, flags.bits());
    w.i32(8, event);
    w.f32(12, seconds);
    w.v3(16, target);
    w.v3(28, pivot_offset);
    w.v3(40, axis);
    w.f32(52, angle);
    w.rotation(56, orientation);
    w.v3(104, measured_swing);
    w.f32(116, reach);
    w.i32(120, last_report);
}

lock lock::get(std::span<const uint8_t, record_size> in) {
    const record_reader r(in);
    lock l;
    l.door = r.i32(0);
    l.flags.assign(r.u32(4));
    l.event = r.i32(8);
    l.seconds = r.f32(12);
    l.target = r.v3(16);
    l.pivot_offset = r.v3(28);
    l.axis = r.v3(40);
    l.angle = r.f32(52);
    l.orientation = r.rotation(56);
    l.measured_swing = r.v3(104);
    l.reach = r.f32(116);
    l.last_report = r.i32(120);
    return l;
}

bool lock_list::add(const lock& l) {
    if (count_ >= capacity) return false;
    locks_[static_cast<size_t>(count_++)] = l;
    return true;
}

// With two locks on one door the earlier one is returned, as add does not look for duplicates.
lock* lock_list::find(int32_t door) {
    for (int32_t i = 0; i < count_; ++i)
        if (locks_[static_cast<size_t>(i)].door == door) return &locks_[static_cast<size_t>(i)];
    return nullptr;
}

// Compares squared distances and takes one root at the end. The limit is the list's reach of 200,
// not the lock's field of the same name; a door at exactly 200 gives null. Of equally near doors
// the earlier lock wins.
lock* lock_list::find_nearest(float x, float y, float z) {
    lock* best = nullptr;
    float nearest = 1.0e32f;
    for (int32_t i = 0; i < count_; ++i) {
        lock& l = locks_[static_cast<size_t>(i)];
        fixture* f = l.door_fixture();
        if (f == nullptr) continue;
        vec3 centre{};
        f->world_centre_of(centre);
        const float d = vec3::length_squared(centre - vec3{x, y, z});
        if (d < nearest) {
            nearest = d;
            best = &l;
        }
    }
    return best != nullptr && std::sqrt(nearest) < reach ? best : nullptr;
}

void lock_list::save(host::file_stream& stream) const {
    std::array<uint8_t, 4> word{};
    record_writer(word).i32(0, count_);
    if (stream.write(word.data(), word.size()) != word.size()) throw file_error(write_failed);
    for (int32_t i = 0; i < count_; ++i) {
        std::array<uint8_t, lock::record_size> record{};
        locks_[static_cast<size_t>(i)].put(record);
        if (stream.write(record.data(), record.size()) != record.size()) throw file_error(write_failed);
    }
}

void lock_list::restore(host::file_stream& stream) {
    std::array<uint8_t, 4> word{};
    if (stream.read(word.data(), word.size()) != word.size()) throw file_error(restore_corrupt);
    const int32_t n = record_reader(word).i32(0);
    // Checked before the loop because n bounds the writes into the array; 32 itself is allowed.
    if (n < 0 || n > capacity) throw file_error(restore_corrupt);
    std::array<lock, capacity> read{};
    for (int32_t i = 0; i < n; ++i) {
        std::array<uint8_t, lock::record_size> record{};
        if (stream.read(record.data(), record.size()) != record.size()) throw file_error(restore_corrupt);
        read[static_cast<size_t>(i)] = lock::get(record);
    }
    // The list changes only here, after the last record has been read, so a throw above leaves it
    // whole. Entries from n on become empty locks.
    locks_ = read;
    count_ = n;
}
