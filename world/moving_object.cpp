/*
 * Moves free objects step by step under gravity, bounces them off polygons, keeps them listed in
 * the right room and saves and restores them. Geometry and room queries go through a replaceable
 * world object, which by default asks the level environment. Sprites join in through a moving
 * object made on first need: the sprite's fields are copied in, the operation runs, and the
 * results are copied back if it changed anything. That order matters, because the next copy in
 * overwrites whatever was not copied back.
 */
#include "world/moving_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/projectile.h"
#include "base/errors.h"
#include "base/math/intersection.h"
#include "host/files.h"
#include "render/polygon.h"
#include "render/sprite.h"
#include "world/level_env.h"
#include "world/off_file.h"
#include "behaviour/camera/camera.h"
#include "world/entity_names.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/room.h"
#include "world/scissor.h"
#include "world/rigid_body.h"
#include "world/save_record.h"

// 1014 units per second squared; at 23.4 steps a second each step takes about 43.3 off the
// vertical speed.
float g_gravity = 600.0f * 1.3f * 1.3f;
// Zero turns off the pull for every moving object and also the loss of speed in a bounce.
int32_t g_world_gravity = 1;

namespace {

constexpr float fall_out_height = -9000.0f;
constexpr float bounce_keep = 0.6f;

moving_object_world default_world;
moving_object_world* active_world = &default_world;

// Compares bits, not values: 0.0 and -0.0 differ, and a NaN equals the same NaN.
bool same_bytes(const vec3& a, const vec3& b) { return std::memcmp(&a, &b, sizeof(vec3)) == 0; }

}  // namespace

// --- The default world: nothing to collide with ---------------------------

int32_t moving_object_world::collect_polygons(const vec3& centre, float radius, class room* start,
                                              std::span<polygon*> out) {
    // The result is clamped to the span, so the filter below cannot read past the caller's buffer.
    if (g_environment_reference == nullptr || out.empty()) return 0;
    const int32_t found = std::clamp(
        g_environment_reference->collect_polygons(out.data(), static_cast<int32_t>(out.size()), centre.x, centre.y,
                                                  centre.z, radius, start, 0, 0),
        0, static_cast<int32_t>(out.size()));
    // Only the polygons moving objects collide with: flag C.
    int32_t kept = 0;
    // Packs the kept polygons to the front in their old order. kept never passes i, so no entry is
    // overwritten before it has been looked at.
    for (int32_t i = 0; i < found; ++i) {
        polygon* p = out[static_cast<size_t>(i)];
        if (p != nullptr && (p->flags & body_flags::flag_c) != 0) out[static_cast<size_t>(kept++)] = p;
    }
    return kept;
}

polygon* moving_object_world::find_floor_polygon(const vec3& point, class room* start,
                                                 std::span<polygon* const> hint) {
    if (g_environment_reference == nullptr) return nullptr;
    // An empty hint leaves the environment's present hint alone. The cast is needed because
    // set_floor_hint takes a list of non-const pointers.
    if (!hint.empty())
        g_environment_reference->set_floor_hint(const_cast<polygon**>(hint.data()), static_cast<int32_t>(hint.size()));
    return g_environment_reference->find_floor_polygon(point.x, point.y, point.z, start);
}

class room* moving_object_world::room_of(const polygon& floor) {
    // A floor whose body is not a rigid_body belongs to no room, so null here can mean that as
    // well as a body outside every room.
    const auto* owner = dynamic_cast<const rigid_body*>(floor.body);
    return owner != nullptr ? owner->rigid_body::room : nullptr;
}

class room* moving_object_world::room_across(class room* from, const vec3& a, const vec3& b) {
    return room::room_across_scissor(from, a, b);
}

void moving_object_world::add_actor(class room* r, entity& e) {
    if (r != nullptr) r->add_actor(&e);
}

void moving_object_world::remove_actor(class room* r, entity& e) {
    if (r != nullptr) r->remove_actor(&e);
}

moving_object_world& moving_world() { return *active_world; }

// Null brings back the default world, so active_world is never null and moving_world can
// dereference it. The world is not owned: it must outlive its time as the active one.
void set_moving_world(moving_object_world* world) { active_world = world != nullptr ? world : &default_world; }

// --- Construction -----------------------------------------------------------

moving_object::moving_object(const vec3& at, const vec3& speed, uint32_t motion_flags, float object_radius,
                             class room* in_room, uint32_t entity_flags, int32_t entity_id)
    : entity(entity_id, entity_flags) {
    init(at, speed, motion_flags, object_radius);
    // With no room given, the floor at the start position decides. If there is no floor either,
    // the object starts in no room.
    if (in_room == nullptr) {
        moving_object_world& world = moving_world();
        if (polygon* floor = world.find_floor_polygon(position_, nullptr, {})) in_room = world.room_of(*floor);
    }
    set_room(in_room);
}

moving_object::moving_object(const vec3& at, const vec3& speed, uint32_t motion_flags, float object_radius,
                             uint32_t entity_flags, int32_t entity_id)
    : entity(entity_id, entity_flags) {
    // This form looks up no room: the object is in none until set_room, update_room or a move puts
    // it in one.
    init(at, speed, motion_flags, object_radius);
}

moving_object::moving_object(const char* entity_name) : entity(intern_entity_name(entity_name, 1).index, 0) {
    init({}, {}, 0, 0.0f);
}

// Leaves the room first, so that the room's list does not keep a pointer to a destroyed object.
moving_object::~moving_object() { set_room(nullptr); }

// For construction only. It clears room_ directly instead of through set_room, so an object
// already listed in a room would stay listed there.
void moving_object::init(const vec3& at, const vec3& speed, uint32_t motion_flags, float object_radius) {
    position_ = at;
    previous_position = at;
    velocity = speed;
    motion.assign(motion_flags);
    radius = object_radius;
    spin_angles = {};
    spin_rates = {};
    lower_bound = -1.0e16f;
    upper_bound = 1.0e16f;
    two_words = {};
    orientation_.set_identity();
    orientation_.th = orientation_.phi = orientation_.psi = 0;
    carrier = nullptr;
    room_ = nullptr;
    light = 1.0f;
}

// Room changes go through here to keep room_ and the rooms' lists in step. Naming the present room
// again does nothing, which prevents a double entry; null takes the object out of its room.
void moving_object::set_room(class room* r) {
    if (r == room_) return;
    moving_object_world& world = moving_world();
    if (room_ != nullptr) world.remove_actor(room_, *this);
    room_ = r;
    if (room_ != nullptr) world.add_actor(room_, *this);
}

// Without a floor the old room is kept, but a floor that belongs to no room takes the object out
// of its own.
void moving_object::update_room() {
    moving_object_world& world = moving_world();
    if (polygon* floor = world.find_floor_polygon(position_, nullptr, {})) set_room(world.room_of(*floor));
}

int32_t moving_object::reaches_through(scissor* portal) {
    return portal != nullptr && portal->poly != nullptr ? reaches_through_polygon(*portal->poly) : 0;
}

int32_t moving_object::reaches_through_polygon(const polygon& portal) const {
    if (portal.vertex_count < 3 || portal.normals == nullptr || portal.vertices[0] == nullptr) return 0;
    const vec3& n = portal.normals->world_normal;
    // Signed distance from the portal's plane, positive on the normal's side. Only the far side is
    // limited: with radius 10, a distance of -9 or 500 passes and -10 fails.
    const float d = vec3::dot(position_ - portal.vertices[0]->world, n);
    if (-d >= radius) return 0;
    // Inside every edge, seen along the normal.
    for (int32_t i = 0; i < portal.vertex_count; ++i) {
        const vec3& a = portal.vertices[static_cast<size_t>(i)]->world;
        // For the last edge this reads the entry at vertex_count, so the vertex list must repeat
        // its first vertex there to close the outline.
        const vec3& b = portal.vertices[static_cast<size_t>(i + 1)]->world;
        vec3 edge_normal{};
        vec3::cross(edge_normal, n, b - a);
        // A point exactly on an edge counts as inside. The test holds for convex polygons wound so
        // that normal cross edge points inward.
        if (vec3::dot(edge_normal, position_ - a) < 0.0f) return 0;
    }
    return 1;
}

int32_t moving_object::near_body(const vec3& sphere_centre, float sphere_radius) const {
    if (motion.test_bit(flag_tests_bodies) == 0) return 0;
    // Strictly nearer: a position exactly on the sphere is not near. The object's own radius plays
    // no part.
    return vec3::length_squared(position_ - sphere_centre) < sphere_radius * sphere_radius ? 1 : 0;
}

// --- One step ----------------------------------------------------------------

void moving_object::move() {
    // Leaves move_result at 0 for a step without a hit, 1 after a bounce and 2 once the object is
    // below the fall-out height.
    const vec3 sweep_start = position_;
    int32_t result = 0;
    const float g = g_gravity;
    const float rate = g_rate_per_second;
    moving_object_world& world = moving_world();
    if (motion.test_bit(flag_moving) != 0) {
        const bool pulled = g_world_gravity != 0 && motion.test_bit(flag_weightless) == 0;
        // Gravity goes into the velocity before the position uses it. From rest, the first step at
        // 23.4 a second gives a speed of about -43.3 and a drop of about 1.85 units.
        if (pulled) velocity.y -= g / rate;
        position_ = position_ + velocity * (1.0f / rate);
        // Below this height the step does no collision or lighting. The object is only reported
        // through move_result; it keeps its velocity and would fall on at the next call.
        if (position_.y < fall_out_height) {
            result = 2;
        } else {
            // A projectile in flight sweeps its own flight segment.
            vec3 centre = position_;
            float query_radius = 2.0f * radius;
            vec3 from = sweep_start, to = position_;
            capsule flight{};
            if (carrier != nullptr && carrier->active != 0 && carrier->predict_segment(flight) != 0) {
                from = flight.p0;
                to = flight.p1;
                centre = (from + to) * 0.5f;
                // Measured from the segment's middle, so it reaches well past both ends: a flight
                // 40 long with radius 5 searches 50 units, while the ends are 20 away.
                query_radius = 2.0f * flight.radius + vec3::length(to - from);
            }
            // One buffer shared by all objects and refilled at each call. The list below is good
            // only for this step, and move must not be entered again while the loop runs.
            static std::array<polygon*, polygon_query_capacity> candidates{};
            const int32_t found = std::min(world.collect_polygons(centre, query_radius, room_, candidates),
                                           polygon_query_capacity);
            const std::span<polygon* const> list(candidates.data(), static_cast<size_t>(std::max(found, 0)));
            if (polygon* floor = world.find_floor_polygon(centre, room_, list)) {
                // Maps the floor's light to 0.3 and up: 0 gives 0.3, 0.5 gives 0.65 and 1 gives 1.
                // With no floor found the last value stays.
                light = 0.7f * floor->light_at(position_.x, position_.y, position_.z) + 0.3f;
            }
            for (polygon* p : list) {
                if (p == nullptr || p->normals == nullptr) continue;
                const vec3 n = p->normals->world_normal;
                // Skips polygons the object is already moving away from; otherwise one it has just
                // bounced off could turn it back. The velocity tested includes this step's
                // gravity.
                if (vec3::dot(velocity, n) > 0.0f) continue;
                int32_t crossed = 0;
                vec3 hit{};
                const polygon_view shape(*p);
                if (!segment_polygon_point(from, to, shape.shape(), crossed, hit)) continue;
                // Mirrors the velocity in the polygon's plane: (30, -50, 0) on a floor with normal
                // (0, 1, 0) becomes (30, 50, 0).
                velocity = velocity - n * (2.0f * vec3::dot(velocity, n));
                const vec3 d = position_ - hit;
                // The part of the path beyond the hit is mirrored too: 4 units below the floor
                // becomes 4 units above it.
                const vec3 mirrored = hit + (d - n * (2.0f * vec3::dot(d, n)));
                const float dy = position_.y - previous_position.y;
                // The share of the step's vertical travel that lies past the hit. From y 6 to -4
                // with the floor at 0, t is -4 / -10 = 0.4, and the line below then takes off 0.8
                // of one step's gravity. Near-level motion uses 0, which avoids dividing by a tiny
                // dy.
                const float t = std::fabs(dy) > 0.1f ? (position_.y - hit.y) / dy : 0.0f;
                // Takes back the gravity gained on the mirrored part of the
                // path; with no gravity applied there is none to take back.
                if (pulled) velocity.y -= 2.0f * t * g / rate;
                // Depends on the world's gravity alone, so a weightless object also drops to 0.6
                // of its speed when it bounces.
                if (g_world_gravity != 0) velocity = velocity * bounce_keep;
                position_ = mirrored;
                result = 1;
                // Slower than the speed one step of gravity adds, the object comes to rest.
                // Clearing flag_moving makes later calls skip the motion, so it stays put until
                // the flag is set again.
                if (p->shading_word != 0 && vec3::length(velocity) < g / rate) {
                    velocity = {};
                    motion.set_bit(flag_moving, 0);
                }
                // One bounce per step, off the first polygon in list order that the segment
                // crosses.
                break;
            }
        }
    }
    // Runs for resting objects too, so a position changed outside move still gets its room. The
    // crossing is traced from previous_position, which is where the room was last settled, and
    // only then is that point brought forward. A carried object keeps both as they are.
    if (is_carried() == 0 && !same_bytes(position_, previous_position)) {
        set_room(world.room_across(room_, previous_position, position_));
        previous_position = position_;
    }
    move_result = result;
}

// --- The save record -----------------------------------------------------------

void moving_object::save_record(std::span<uint8_t, record_size> out, std::span<class room* const> rooms) const {
    std::fill(out.begin(), out.end(), uint8_t{0});
    record_writer w(out);
    w.i32(0, id);
    w.v3(4, anchor);
    w.v3(16, position_);
    w.v3(28, previous_position);
    w.i32(40, move_result);
    w.v3(44, velocity);
    w.rotation(56, orientation_);
    w.v3(104, spin_angles);
    w.v3(116, spin_rates);
    w.u32(128, motion.bits());
    w.f32(132, radius);
    w.f32(136, lower_bound);
    w.f32(140, upper_bound);
    w.i32(144, two_words[0]);
    w.i32(148, two_words[1]);
    w.i32(152, one_word);
    // The carrier was a pointer of the running program: never stored.
    w.u32(156, 0);
    // Stays -1 for an object in no room or in one the table lacks. The index means something only
    // with the same room order at restore.
    int32_t room_index = -1;
    for (size_t i = 0; i < rooms.size(); ++i)
        if (room_ != nullptr && rooms[i] == room_) room_index = static_cast<int32_t>(i);
    w.i32(160, room_index);
}

void moving_object::restore_record(std::span<const uint8_t, record_size> in, std::span<class room* const> rooms) {
    const record_reader r(in);
    const int32_t room_index = r.i32(160);
    // Checked before any field is set, so a bad record leaves the object unchanged. With 5 rooms,
    // -1 to 4 are accepted.
    if (room_index < -1 || room_index >= static_cast<int32_t>(rooms.size())) throw file_error("Save file corrupt.");
    set_id(r.i32(0));
    anchor = r.v3(4);
    position_ = r.v3(16);
    previous_position = r.v3(28);
    move_result = r.i32(40);
    velocity = r.v3(44);
    orientation_ = r.rotation(56);
    spin_angles = r.v3(104);
    spin_rates = r.v3(116);
    motion.assign(r.u32(128));
    radius = r.f32(132);
    lower_bound = r.f32(136);
    upper_bound = r.f32(140);
    two_words = {r.i32(144), r.i32(148)};
    one_word = r.i32(152);
    carrier = nullptr;
    // Needs the motion flags just read. Such an object returns to its anchor, and
    // previous_position goes with it so that the next move does not trace a path from the saved
    // place.
    if (motion.test_bit(flag_restore_from_anchor) != 0) {
        position_ = anchor;
        previous_position = anchor;
    }
    // Through set_room, so the object also leaves the room it was in before the restore. The light
    // is not in the record and keeps its value until a move finds a floor.
    set_room(room_index >= 0 ? rooms[static_cast<size_t>(room_index)] : nullptr);
}

void moving_object::save(host::file_stream& stream, std::span<class room* const> rooms) const {
    std::array<uint8_t, record_size> bytes{};
    save_record(bytes, rooms);
    if (stream.write(bytes.data(), bytes.size()) != bytes.size())
        throw file_error("Could not save game.  Disk may be full.");
}

void moving_object::restore(host::file_stream& stream, std::span<class room* const> rooms) {
    std::array<uint8_t, record_size> bytes{};
    // The whole record is read before any of it is applied, so a short read changes nothing.
    if (stream.read(bytes.data(), bytes.size()) != bytes.size()) throw file_error("Save file corrupt.");
    restore_record(bytes, rooms);
}

// --- Sprites' bases ------------------------------------------------------------

namespace {

// A sprite in the world: the moving object the sprite stands for. The sprite
// keeps the fields render reads; they are copied in before each operation
// and back after it.
class sprite_base final : public moving_object {
public:
    // Sprites draw in a room's second pass (entity flags 1).
    explicit sprite_base(sprite& s) : moving_object(s.position, s.velocity, s.flags.bits(), s.size, 1, s.id), owner(s) {}
    // A projectile flying the sprite must not keep it.
    ~sprite_base() override { projectile::forget_sprite(&owner); }
    // The names cross over: drawing with a camera calls the sprite's render, and render without
    // one calls the sprite's draw.
    void draw(camera& view) override { owner.render(view); }
    int32_t draws_late() override { return owner.is_translucent() ? 1 : 0; }
    void render() override { owner.draw(); }
    // Where the sprite stands now, which its owner may have changed.
    int32_t reaches_through(scissor* portal) override {
        take_from_sprite();
        return moving_object::reaches_through(portal);
    }

    // Room and id are not taken from the sprite. A value written there directly is replaced by the
    // base's own at the next give_to_sprite.
    void take_from_sprite() {
        position_ = owner.position;
        velocity = owner.velocity;
        motion.assign(owner.flags.bits());
        radius = owner.size;
    }
    void give_to_sprite() {
        owner.position = position_;
        owner.velocity = velocity;
        owner.flags.assign(motion.bits());
        owner.size = radius;
        owner.id = id;
        owner.room = room_;
    }

    sprite& owner;
};

// The way in for each operation: makes the base on first use, then refreshes it from the sprite. A
// new base is in no room until an update, a move or a restore places it.
sprite_base& base_of(sprite& s) {
    if (s.base == nullptr) {
        s.base = new sprite_base(s);
        // The sprite holds its base as a plain void pointer, so it needs a function that knows the
        // type to delete it. Casts back must name sprite_base, the type that was stored.
        s.release_base = [](void* b) { delete static_cast<sprite_base*>(b); };
    }
    auto& b = *static_cast<sprite_base*>(s.base);
    b.take_from_sprite();
    return b;
}

// The room table of the level in play, as save records index it.
std::vector<class room*> level_rooms() {
    envir* world = g_environment_reference != nullptr ? g_environment_reference->world : nullptr;
    // With no level the table is empty: a save then writes room -1, and a restore accepts nothing
    // else.
    if (world == nullptr) return {};
    const level_tables tables = world->save_tables();
    // Copied out because the tables from save_tables last only until its next call.
    return {tables.rooms.begin(), tables.rooms.end()};
}

void sprite_step(sprite& s) {
    sprite_base& b = base_of(s);
    // A nonzero first word holds the sprite still: no motion, no room change and nothing copied
    // back.
    if (b.two_words[0] != 0) return;
    b.move();
    b.give_to_sprite();
}

void sprite_update_room(sprite& s) {
    sprite_base& b = base_of(s);
    b.update_room();
    b.give_to_sprite();
}

void sprite_save_base(const sprite& s, host::file_stream& stream) {
    // The const is cast away because saving may have to create the base. The sprite's position,
    // velocity, flags and size are left alone.
    sprite_base& b = base_of(const_cast<sprite&>(s));
    const std::vector<class room*> rooms = level_rooms();
    b.save(stream, rooms);
}

void sprite_restore_base(sprite& s, host::file_stream& stream) {
    sprite_base& b = base_of(s);
    const std::vector<class room*> rooms = level_rooms();
    b.restore(stream, rooms);
    // Without this the next base_of would copy the sprite's old position and velocity over the
    // restored ones.
    b.give_to_sprite();
}

// True with an empty list means the file was read but no surface has a texture. A runtime_error
// while reading drops the records gathered so far and gives false; other exceptions pass through.
bool sprite_texture_records(const char* name, std::vector<sprite_texture_record>& out) {
    out.clear();
    if (name == nullptr) return false;
    try {
        off_file file;
        if (file.read(name) == 0) return false;
        for (int32_t s = 0; s < file.surface_count(); ++s) {
            if (file.surface_has_texture(s) == 0) continue;
            sprite_texture_record r;
            r.texture_name = file.surface_texture_name(s);
            file.surface_texture_size(r.first, s);
            file.surface_texture_centre(r.second, s);
            r.axis = file.surface_texture_axis(s);
            out.push_back(std::move(r));
        }
        return true;
    } catch (const std::runtime_error&) {
        out.clear();
        return false;
    }
}

}  // namespace

// The functions above are local to this source, so sprites reach them only through these pointers.
// Calling it again sets the same values.
void install_sprite_world_hooks() {
    sprite_hooks.step = &sprite_step;
    sprite_hooks.update_room = &sprite_update_room;
    sprite_hooks.save_base = &sprite_save_base;
    sprite_hooks.restore_base = &sprite_restore_base;
    sprite_hooks.read_texture_records = &sprite_texture_records;
}

// Changes the caller makes to the returned object must be followed by sprite_body_changed, or the
// next operation overwrites them with the sprite's own fields.
moving_object& sprite_body(sprite& s) { return base_of(s); }

// Neither creates nor refreshes: null for a sprite without a base, and otherwise the fields may
// lag behind the sprite's.
moving_object* sprite_body_as_is(const sprite& s) { return static_cast<sprite_base*>(s.base); }

void sprite_body_changed(sprite& s) {
    if (s.base != nullptr) static_cast<sprite_base*>(s.base)->give_to_sprite();
}

// Call it while the rooms still exist, since leaving a room edits that room's list. Sprites in
// rooms outside the span keep theirs.
void release_sprites_from_rooms(std::span<class room> rooms) {
    if (rooms.empty()) return;
    const class room* first = rooms.data();
    const class room* last = rooms.data() + rooms.size();
    for (int32_t i = 0; i < sprite_list.count(); ++i) {
        sprite& s = *sprite_list[i];
        auto* r = static_cast<const class room*>(s.room);
        // std::less orders pointers even when they do not point into the same array, which the
        // plain operator does not promise. A null room is skipped here as well.
        if (std::less<>()(r, first) || !std::less<>()(r, last) || s.base == nullptr) continue;
        auto& b = *static_cast<sprite_base*>(s.base);
        b.set_room(nullptr);
        // Cleared by hand rather than with give_to_sprite, which would also overwrite the sprite's
        // position, velocity, flags and size with the base's older copies.
        s.room = nullptr;
    }
}
