#include "world/lock.h"

#include <algorithm>

#include "world/save_record.h"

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
    w.v3(104, swing_direction);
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
    l.swing_direction = r.v3(104);
    l.reach = r.f32(116);
    l.last_report = r.i32(120);
    return l;
}

bool lock_list::add(const lock& l) {
    if (count_ >= capacity) return false;
    locks_[static_cast<size_t>(count_++)] = l;
    return true;
}

lock* lock_list::find(int32_t door) {
    for (int32_t i = 0; i < count_; ++i)
        if (locks_[static_cast<size_t>(i)].door == door) return &locks_[static_cast<size_t>(i)];
    return nullptr;
}

void lock_list::restore(std::span<const lock> saved) {
    count_ = static_cast<int32_t>(std::min(saved.size(), static_cast<size_t>(capacity)));
    std::copy_n(saved.begin(), count_, locks_.begin());
}
