// Fixture motion: one step per frame of play at 18 frames a second with
// gravity 600 (not the scaled rate of moving objects), and the save record.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "host/files.h"
#include "world/fixture.h"
#include "world/fixture_links.h"
#include "world/room.h"
#include "world/save_record.h"

namespace {

// Velocities are kept per second and divided by this at each step, so one call of update must
// stand for one frame of play.
constexpr float frames_per_second = 18.0f;
constexpr float fixture_gravity = 600.0f;
const float pi = static_cast<float>(std::acos(-1.0));
// A chain of riders longer than the fixture table can only be a cycle that
// scripts made.
constexpr int32_t longest_parent_chain = 1024;

// The product is cut to a whole number but is at least 1: 0.5 seconds gives 9 frames, 0.1 gives 1
// and 0 gives 1. The callers divide by the result, so it must not be 0.
int32_t frames_of(float seconds) { return std::max(1, static_cast<int32_t>(frames_per_second * seconds)); }

// R(t): a turn by t radians about the z axis.
so3 z_turn(float t) {
    so3 r;
    r.set_radians(0.0f, t, 0.0f);
    return r;
}

so3 product(const so3& a, const so3& b) {
    const so3 out = a.multiply(b);
    return out;
}

// For a rotation the transpose is the inverse, which is how the code below undoes a turn.
so3 transposed(const so3& r) {
    so3 t = r;
    t.transpose();
    return t;
}

vec3 turned(const so3& r, const vec3& v) {
    vec3 out{};
    r.transform_vec(v, out);
    return out;
}

}  // namespace

so3 fixture_axis_frame(const vec3& axis) {
    vec3 a = axis;
    a.normalize();
    // The helper direction must not be nearly parallel to the axis, or the cross product would
    // shrink towards zero and give no usable direction. An axis along y therefore takes z as
    // helper, and one along x takes y.
    const vec3 u = std::fabs(a.y) >= 0.9f ? vec3{0.0f, 0.0f, 1.0f} : vec3{0.0f, 1.0f, 0.0f};
    vec3 b{};
    vec3::cross(b, a, u);
    b.normalize();
    vec3 c{};
    vec3::cross(c, b, a);
    so3 frame;
    // With the axis as third column, the frame carries z onto it. Frame, z turn and transposed
    // frame multiplied in that order thus turn about the given axis.
    frame.set_columns(c, b, a);
    return frame;
}

void fixture::start_translate(const vec3& displacement, float seconds) {
    translate_frames = frames_of(seconds);
    // A displacement of 72 over 2 seconds takes 36 frames, 2 units each, and is stored as 36 per
    // second. update divides by 18 again and clears the velocity after the last of those frames.
    velocity = (displacement / static_cast<float>(translate_frames)) * frames_per_second;
}

void fixture::start_rotate_about_axis(const vec3& centre, const vec3& axis, float angle, float seconds) {
    rotation_centre = centre;
    rotate_frames = frames_of(seconds);
    const so3 frame = fixture_axis_frame(axis);
    // The step holds the turn of a single frame: a quarter turn over 1 second is 18 steps of 5
    // degrees.
    rotation_step = product(product(frame, z_turn(angle / static_cast<float>(rotate_frames))), transposed(frame));
}

void fixture::start_pendulum(float start_angle, float amplitude, float length, const vec3& axis,
                             const script_position& pivot_place) {
    pendulum_on = 1;
    pivot = pivot_place;
    pendulum_angle = start_angle;
    pendulum_length = length;
    pendulum_rate = std::sqrt(10.0f / length);
    // An amplitude below the start angle means the swing turns right there.
    const float radicand = amplitude * amplitude - start_angle * start_angle;
    // This is the speed that a small swing has at the start angle if it is to reach the amplitude.
    // With length 10 the rate is 1, so start angle 0.3 and amplitude 0.5 give the root of 0.25 -
    // 0.09, which is 0.4.
    pendulum_speed = pendulum_rate * std::sqrt(std::max(0.0f, radicand));
    pendulum_frame = fixture_axis_frame(axis);
    pendulum_frame_inverse = transposed(pendulum_frame);
    // The present position becomes the one for angle zero, from which update works out each later
    // position.
    pendulum_start = polygonal_body::position;
}

void fixture::start_bob(float period, float amplitude, float start_seconds) {
    bobbing = 1;
    bob_period = period;
    bob_amplitude = amplitude;
    // The time is kept in frames, so a start of 0.5 seconds begins 9 frames into the bob.
    bob_time = frames_per_second * start_seconds;
}

void fixture::drop_to_floor() {
    class room* home = rigid_body::room;
    // The fixture is off its room's lists while the floor is searched, so the search does not meet
    // it there. The room is remembered first because leaving clears it.
    g_fixture_links.leave_room(*this);
    // Below the body's world centre: over a step, the origin may stand over
    // the floor beneath it.
    vec3 centre_now{};
    polygonal_body::orientation.transform_add(centre.x, centre.y, centre.z, centre_now,
                                              polygonal_body::position);
    const float floor = g_fixture_links.floor_height_below(centre_now);
    g_fixture_links.join_room(*this, home);
    // With base height 20 and a floor at 50 the origin rests at 70, so a fixture at 100 starts to
    // fall and one at 70 does not.
    if (base_height + floor < polygonal_body::position.y) {
        falling = 1;
        fall_target = base_height + floor;
    }
    // Earlier motion is dropped, so a fall starts from rest. The fixture is made active whether or
    // not it has to fall.
    velocity = {};
    active = 1;
}

void fixture::attach_to(fixture* new_parent, float x, float y, float z, const so3& relative_rotation) {
    parent = new_parent;
    parent_offset = {x, y, z};
    parent_rotation = relative_rotation;
}

bool fixture::is_active() {
    if (active != 0) return true;
    // Riding on an active fixture makes this one active for good.
    const fixture* f = parent;
    for (int32_t steps = 0; f != nullptr && steps < longest_parent_chain; ++steps, f = f->parent) {
        if (f->active != 0) {
            active = 1;
            return true;
        }
    }
    return false;
}

vec3 fixture::carry_offset(const vec3& point) const {
    const vec3 d = point - polygonal_body::position;
    vec3 back{};
    last_step_rotation.transform_inverse(d.x, d.y, d.z, back);
    // The inverse turn gives where the point stood relative to the body before the step, and the
    // difference is what the turn contributed. Without a turn, back equals d and only the
    // translation remains.
    return last_step_translation + d - back;
}

void fixture::update() {
    if (!is_active()) return;
    // While grace frames remain, the fixture moves even in an unseen room; the sleep test starts
    // once they are used up.
    if (grace_frames > 0) {
        --grace_frames;
    } else if (sleeps_when_unseen != 0 && rigid_body::room != nullptr && g_fixture_links.room_unseen(rigid_body::room) != 0) {
        return;
    }
    bool moved = false;
    vec3& at = polygonal_body::position;
    so3& turn = polygonal_body::orientation;
    if (falling != 0) {
        // Each frame takes 600 / 18, about 33.3, off the speed per second, so the first frame of a
        // fall from rest drops the body by about 1.85.
        velocity.y -= fixture_gravity / frames_per_second;
        moved = true;
    }
    if (bobbing != 0) {
        bob_time += 1.0f;
        // w is the bob's angle per frame: a period of 2 seconds gives 2 pi / 36, about 0.175.
        const float w = 2.0f * pi / (frames_per_second * bob_period);
        // The bob adds a step to the height and does not set it, so it needs no stored rest
        // height. Started at time 0, it climbs about twice the amplitude in half a period and then
        // comes back.
        at.y += std::sin(w * bob_time) * bob_amplitude * w;
        moved = true;
    }
    const vec3 old = at;
    if (pendulum_on != 0) {
        // The speed changes first and the angle then uses the new speed. With the old speed the
        // swing would grow a little with each step.
        pendulum_speed -= (10.0f / pendulum_length) / frames_per_second * pendulum_angle;
        pendulum_angle += pendulum_speed / frames_per_second;
        turn = product(product(pendulum_frame, z_turn(pendulum_angle)), pendulum_frame_inverse);
        const vec3 p = pivot.resolve();
        // Position and orientation are worked out afresh from the angle and the start position, so
        // rounding does not pile up in them. While the pendulum is on, the velocity and rotation
        // steps below are skipped and their frame counts stand still.
        at = p + turned(turn, pendulum_start - p);
        moved = true;
    } else {
        // -0.0 counts as zero here.
        if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f) {
            at = at + velocity / frames_per_second;
            moved = true;
            // A step can carry the body past its target, so it is set back onto it: from 71 with
            // target 70, a step of -1.85 would end at 69.15. Clearing the velocity also ends any
            // sideways motion.
            if (falling != 0 && at.y <= fall_target) {
                at.y = fall_target;
                falling = 0;
                velocity = {};
            }
            // A count of 0 means no limit, so only a positive count is run down, and reaching 0
            // stops the motion.
            if (translate_frames > 0) {
                --translate_frames;
                if (translate_frames == 0) velocity = {};
            }
        }
        if (rotate_frames > 0) {
            // The step multiplies from the left, so it turns about the world axis given at the
            // start and not about an axis that rides with the body. The position circles the
            // rotation centre by the same turn.
            turn = product(rotation_step, turn);
            at = rotation_centre + turned(rotation_step, at - rotation_centre);
            --rotate_frames;
            moved = true;
        }
    }
    if (moved) {
        // The room is told before any change of room, so the flag goes to the room in which the
        // step began.
        if (rigid_body::room != nullptr) g_fixture_links.fixture_moved(rigid_body::room);
        transform();
        class room* across = g_fixture_links.room_across(rigid_body::room, old, at);
        if (across != rigid_body::room) {
            g_fixture_links.leave_room(*this);
            g_fixture_links.join_room(*this, across);
        }
    }
    if (auto_leveling != 0) {
        so3 first, second, third;
        turn.solve_axes(first, second, third, 0, 1, false);
        // The orientation is put together again from the first two of the solved turns, which
        // leaves the third out.
        turn = product(first, second);
    }
}

void fixture::follow_parent() {
    if (parent == nullptr) return;
    // A rider without a room is detached for good and stays where it is.
    if (rigid_body::room == nullptr) {
        parent = nullptr;
        return;
    }
    const vec3 old = polygonal_body::position;
    const so3& carrier = parent->polygonal_body::orientation;
    polygonal_body::orientation = product(carrier, parent_rotation);
    // The offset is turned with the parent: an unturned parent at (100, 0, 0) and an offset of (0,
    // 20, 0) put the rider at (100, 20, 0). The rider's own motion from update is overwritten, so
    // the parent must have been updated before this runs.
    polygonal_body::position = parent->polygonal_body::position + turned(carrier, parent_offset);
    transform();
    class room* across = g_fixture_links.room_across(rigid_body::room, old, polygonal_body::position);
    if (across != rigid_body::room) {
        g_fixture_links.leave_room(*this);
        g_fixture_links.join_room(*this, across);
    }
}

void fixture::record_motion() {
    const vec3& p = polygonal_body::position;
    const so3& c = polygonal_body::orientation;
    // After a reset the last state equals the present one, so the step comes out as no translation
    // and no turn. Without this, the first record would report a jump from the initial values.
    if (reset_pending != 0) {
        last_position = p;
        last_orientation = c;
        reset_pending = 0;
    }
    last_step_translation = p - last_position;
    last_step_rotation = product(transposed(last_orientation), c);
    last_position = p;
    last_orientation = c;
}

void fixture::tick_motion_countdown() {
    // A transform sets the countdown to 2. The first tick after it keeps the recorded motion, and
    // the second replaces it with zero motion, so a fixture that has stopped no longer carries its
    // riders.
    if (motion_countdown == 1) {
        reset_pending = 1;
        record_motion();
        motion_countdown = 0;
    } else if (motion_countdown == 2) {
        motion_countdown = 1;
    }
}

// --- The save record --------------------------------------------------------

void fixture::save_record(std::span<uint8_t, record_size> out, const level_tables& level) const {
    // Bytes not written below stay zero: without a parent, the attached flag, the parent index and
    // the offset do.
    std::fill(out.begin(), out.end(), uint8_t{0});
    record_writer w(out);
    // The numbers are byte offsets that restore_record reads again, so both must change together.
    // A vector takes 12 bytes and a rotation 48, so the last vector, at 360, ends exactly at 372.
    w.v3(0, polygonal_body::position);
    w.v3(12, velocity);
    w.rotation(24, polygonal_body::orientation);
    w.i32(72, level.room_index(rigid_body::room));
    w.i32(76, falling);
    w.f32(80, fall_target);
    w.i32(84, translate_frames);
    w.i32(88, rotate_frames);
    w.rotation(92, rotation_step);
    w.v3(140, rotation_centre);
    w.i32(152, active);
    // A parent that is not in the level's table has no index to save, so the fixture is written as
    // unattached.
    const int32_t parent_index = level.fixture_index(parent);
    if (parent_index >= 0) {
        w.i32(156, 1);
        w.i32(160, parent_index);
        w.rotation(164, parent_rotation);
        w.v3(212, parent_offset);
    } else {
        w.rotation(164, so3{});
    }
    w.i32(224, pendulum_on);
    w.f32(228, pendulum_length);
    w.f32(232, pendulum_rate);
    w.f32(236, pendulum_speed);
    w.f32(240, pendulum_angle);
    w.rotation(244, pendulum_frame);
    w.rotation(292, pendulum_frame_inverse);
    w.v3(340, pivot.point());
    w.i32(352, pivot.entity() != -1 ? 1 : 0);
    w.i32(356, pivot.entity());
    w.v3(360, pendulum_start);
}

void fixture::restore_record(std::span<const uint8_t, record_size> in, const level_tables& level) {
    const record_reader r(in);
    // Indices first: a record that names a room or fixture the level does not
    // have changes nothing.
    const int32_t room_index = r.i32(72);
    // -1 is allowed and means no room; with 5 rooms the accepted values are -1 to 4.
    if (room_index < -1 || room_index >= static_cast<int32_t>(level.rooms.size()))
        throw file_error("Save file corrupt.");
    const int32_t attached = r.i32(156);
    const int32_t parent_index = r.i32(160);
    // The parent index counts only when the attached flag is set, so it is not checked otherwise.
    if (attached != 0 && (parent_index < -1 || parent_index >= static_cast<int32_t>(level.fixtures.size())))
        throw file_error("Save file corrupt.");

    polygonal_body::position = r.v3(0);
    polygonal_body::orientation = r.rotation(24);
    velocity = r.v3(12);
    transform();
    class room* saved_room = room_index >= 0 ? level.rooms[static_cast<size_t>(room_index)] : nullptr;
    // The lists are touched only when the room differs, so a fixture that is already in the right
    // room keeps its place in them.
    if (saved_room != rigid_body::room) {
        g_fixture_links.leave_room(*this);
        g_fixture_links.join_room(*this, saved_room);
    }
    falling = r.i32(76);
    fall_target = r.f32(80);
    translate_frames = r.i32(84);
    rotate_frames = r.i32(88);
    rotation_step = r.rotation(92);
    rotation_centre = r.v3(140);
    active = r.i32(152);
    pendulum_on = r.i32(224);
    pendulum_length = r.f32(228);
    pendulum_rate = r.f32(232);
    pendulum_speed = r.f32(236);
    pendulum_angle = r.f32(240);
    pendulum_frame = r.rotation(244);
    pendulum_frame_inverse = r.rotation(292);
    const int32_t relative = r.i32(352);
    // A pivot saved without an entity gets -1 back, whatever the id field holds.
    pivot = script_position(r.v3(340), relative != 0 ? r.i32(356) : -1);
    pendulum_start = r.v3(360);
    // The present parent is dropped first, so restoring an unattached record also detaches a
    // fixture that rides on another.
    parent = nullptr;
    if (attached != 0 && parent_index >= 0) {
        const vec3 offset = r.v3(212);
        attach_to(level.fixtures[static_cast<size_t>(parent_index)], offset.x, offset.y, offset.z, r.rotation(164));
    }
}

void fixture::save(host::file_stream& stream, const level_tables& level) const {
    std::array<uint8_t, record_size> bytes{};
    save_record(bytes, level);
    if (stream.write(bytes.data(), bytes.size()) != bytes.size())
        throw file_error("Could not save game.  Disk may be full.");
}

void fixture::restore(host::file_stream& stream, const level_tables& level) {
    std::array<uint8_t, record_size> bytes{};
    // The whole record is read before a field is changed, so a short read leaves the fixture as it
    // was.
    if (stream.read(bytes.data(), bytes.size()) != bytes.size()) throw file_error("Save file corrupt.");
    restore_record(bytes, level);
}
