/*
 * Reads a weapon from its token file, turns its three points into world space each step and works
 * out the damage of a contact. read() must succeed before update_blade() does anything, and
 * update_blade() also needs a holder limb with a body. The tip motion it leaves behind is what
 * hit_damage() measures against the struck limb's own motion. Weapons made by make_owned() live in
 * g_weapons, which the delete functions empty, and they can go to a 40-byte record and back.
 */
#include "actors/weapon.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <cstring>
#include <string>

#include "actors/actor.h"
#include "actors/fighter.h"
#include "base/errors.h"
#include "base/data_file.h"
#include "base/math/servo.h"
#include "base/token_file.h"
#include "render/frame_buffer.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"
#include "world/save_record.h"

int32_t g_squared_damage = 0;
weapon_list g_weapons;

namespace {

[[noreturn]] void refuse(const token_file& file, const char* what) {
    throw file_error(std::string(what) + " in " + file.name.data());
}

// A token into a field; one that does not fit is refused.
template <size_t N>
void read_field(token_file& file, std::array<char, N>& out, const char* what) {
    // The token is measured before it is copied, and the terminator needs a place too: a 30-byte
    // field takes 29 characters and refuses 30.
    char text[token_file::line_size]{};
    file.next_token(text);
    if (std::strlen(text) >= N) refuse(file, what);
    std::memcpy(out.data(), text, std::strlen(text) + 1);
}

void read_point(token_file& file, vec3& out) {
    file.read_float(out.x);
    file.read_float(out.y);
    file.read_float(out.z);
}

int32_t read_switch(token_file& file) {
    int32_t value = 0;
    file.read_int(value);
    return value != 0 ? 1 : 0;
}

// A zero vector comes back unchanged, which keeps the division by its length from being reached.
vec3 normalised_or_same(const vec3& v) {
    const float length = vec3::length(v);
    return length != 0.0f ? v / length : v;
}

}  // namespace

// The face keeps addresses inside this object, so both vectors get their final size first. Growing
// one later could move its elements and leave the face pointing at freed memory.
blade_triangle::blade_triangle() {
    vertices.resize(3);
    vertex_lights.assign(3, 0.0f);
    normals.resize(1);
    face.set_vertex_count(3);
    face.body = this;
    for (int32_t i = 2; i >= 0; --i) face.set_vertex(i, &vertices[static_cast<size_t>(i)], nullptr);
    face.normals = &normals[0];
}

// Overwrites all three world positions, so a shift of a world vertex has to come after this call,
// as update_blade() does with edge_sweep.
void blade_triangle::compute_plane() {
    for (body_vertex& v : vertices) v.world = v.model;
    face.compute_model_normal(0, normals.data());
    normals[0].world_normal = normals[0].model_normal;
}

weapon::weapon() { flags.set_bit(flag_pushes, 1); }

void weapon::sample_blade() const {
    // The palette index debug drawings start from.
    constexpr int32_t debug_colour = 238;
    constexpr int32_t points_per_edge = 20;
    const int32_t colour = debug_colour + (owner_actor != nullptr ? owner_actor->number : 0);
    for (size_t i = 0; i < 3; ++i) {
        const vec3 from = sweep.vertices[i].world;
        const vec3 to = sweep.vertices[(i + 1) % 3].world;
        // k stops at 19, so an edge is drawn from 0 to 0.95 of its length. Its end corner is the
        // first point of the next edge and is not drawn twice.
        for (int32_t k = 0; k < points_per_edge; ++k)
            frame_buffer_object.plot_world_point(
                from + (to - from) * (static_cast<float>(k) / static_cast<float>(points_per_edge)), colour, 0);
    }
}

// Returns false when the file does not open; by then file_name already holds the new name, but the
// loaded flag is untouched. The reads below follow the order of the tokens in the file, so moving
// one shifts the meaning of those after it.
bool weapon::read(const char* file, ::actor* owner, int32_t hand) {
    if (file == nullptr) file = "";
    if (std::strlen(file) >= file_name.size()) throw file_error(std::string("Weapon file name too long: ") + file);
    std::memcpy(file_name.data(), file, std::strlen(file) + 1);
    token_file reader(version);
    if (reader.open(file) == 0) return false;
    read_field(reader, name, "Weapon name longer than 29 characters");
    reader.read_int(type);
    reader.read_float(mass);
    read_point(reader, weapon_tip);
    read_point(reader, blade_tip);
    read_point(reader, base_point);
    reader.read_float(dist_to_blade_base);
    flags.set_bit(flag_default_mode, read_switch(reader));
    flags.set_bit(flag_double_sided, read_switch(reader));
    flags.set_bit(flag_two_handed, read_switch(reader));
    flags.set_bit(flag_edged, read_switch(reader));
    for (float& f : damage_factor) reader.read_float(f);
    read_field(reader, directory, "Weapon directory longer than 79 characters");
    read_field(reader, color_file, "Weapon colour file name longer than 59 characters");
    read_field(reader, rigid_file, "Weapon model file name longer than 59 characters");
    reader.close();
    if (owner != nullptr) {
        owner_actor = owner;
        // An owner that is not a fighter is still credited, but holder_limb is left as it was.
        if (auto* f = dynamic_cast<fighter*>(owner)) f->get_weapon(hand, holder_limb);
    }
    flags.set_bit(flag_loaded, 1);
    tip_motion = {};
    // Makes the next update_blade() start afresh, so no motion is measured from the points of an
    // earlier file.
    flags.set_bit(flag_sampled, 0);
    return true;
}

// Vertex 0 is the current base point, vertex 1 the blade tip and vertex 2 the weapon tip. After
// the first sample one of the two tips is current and the other is from the step before, so the
// triangle covers ground the blade crossed.
void weapon::update_blade() {
    if (flags.test_bit(flag_loaded) == 0 || holder_limb == nullptr || holder_limb->body == nullptr) return;
    const polygonal_body& b = *holder_limb->body;
    const so3& r = b.orientation;
    const vec3& p = b.position;
    // Only the body's travel since the previous position counts here; its rotation does not enter
    // the choice of the leading tip.
    const vec3 m = p - holder_limb->previous_position;
    vec3 t{}, bl{}, g{};
    r.transform_vec(weapon_tip, t);
    r.transform_vec(blade_tip, bl);
    r.transform_vec(base_point, g);
    auto& v = sweep.vertices;
    v[0].model = p + g;
    // Runs at once and tells whether the blade tip leads. The first sample has no earlier points,
    // so it uses the current ones, leaves the motion at zero and answers true.
    const bool leading_blade = [&] {
        if (flags.test_bit(flag_sampled) == 0) {
            v[1].model = p + bl;
            v[2].model = p + t;
            prev_base_world = v[0].model;
            blade_world = v[1].model;
            tip_world = v[2].model;
            tip_motion = {};
            flags.set_bit(flag_sampled, 1);
            return true;
        }
        // Kept before tip_world is overwritten below; both the triangle and tip_motion need the
        // old value.
        const vec3 old_tip = tip_world;
        edge_dir = bl - t;
        const bool forward = vec3::dot(m, edge_dir) > 0.0f;
        if (forward) {
            v[1].model = p + bl;
            v[2].model = old_tip;
        } else {
            // This must read blade_world before the new position is stored in it.
            v[1].model = blade_world;
            v[2].model = p + t;
        }
        prev_base_world = v[0].model;
        blade_world = p + bl;
        tip_world = p + t;
        tip_motion = tip_world - old_tip;
        return forward;
    }();
    sweep.compute_plane();
    for (size_t i = 0; i < 3; ++i) edge_sweep.vertices[i] = sweep.vertices[i];
    const auto& w = sweep.vertices;
    // Picks the edge along which the base vertex of edge_sweep slides: towards the weapon tip only
    // when that tip leads and the blade is double-sided, otherwise towards the blade tip. With
    // dist_to_blade_base at 0.25 the vertex moves a quarter of the way, which cuts off the part
    // nearest the base.
    const vec3 d = !leading_blade && flags.test_bit(flag_double_sided) != 0 ? w[2].world - w[0].world
                                                                              : w[1].world - w[0].world;
    // Not normalised: the distance is a fraction of that edge.
    edge_sweep.vertices[0].world = edge_sweep.vertices[0].world + d * dist_to_blade_base;
    edge_sweep.face.compute_model_normal(0, edge_sweep.normals.data());
    edge_sweep.normals[0].world_normal = edge_sweep.normals[0].model_normal;
}

// x, y and z are the struck limb's motion, subtracted so that only relative movement hurts. The
// sum is returned whether or not a hit can be recorded.
float weapon::hit_damage(float x, float y, float z, limb* struck_limb) {
    const vec3 v = (tip_motion - vec3{x, y, z}) * g_global_scale;
    const vec3 u = normalised_or_same(v);
    // A blow that travels downwards counts up to 30 % harder.
    float bonus = 0.3f * vec3::dot(u, vec3{0.0f, -1.0f, 0.0f});
    if (bonus < 0.0f) bonus = 0.0f;
    // A relative motion of length 10 straight down gives 10 * 1.3 = 13; an upward one stays at 10.
    const float speed = vec3::length(v) * (1.0f + bonus);
    float thrust = 0.0f, chop = 0.0f, bash = 0.0f;
    // At a speed of 1 or less all three terms stay zero. The test also keeps the division below
    // away from zero.
    if (speed > 1.0f) {
        // Dividing by the raised speed and multiplying by it again below cancels out, so the
        // downward bonus reaches bash alone. In the example above a fully aligned edge chops for
        // 10 while bash is 13.
        const vec3 w = v / speed;
        so3 r{};
        if (holder_limb != nullptr && holder_limb->body != nullptr) r = holder_limb->body->orientation;
        vec3 edge_normal{}, thrust_axis{};
        r.transform_vec(type == 6 ? vec3{0.0f, 0.0f, 1.0f} : vec3{0.0f, -1.0f, 0.0f}, edge_normal);
        r.transform_vec(normalised_or_same(weapon_tip), thrust_axis);
        chop = vec3::dot(edge_normal, w) * speed;
        // Motion against the edge counts as a chop only for a double-sided blade.
        if (chop < 0.0f) chop = flags.test_bit(flag_double_sided) != 0 ? -chop : 0.0f;
        thrust = vec3::dot(thrust_axis, w) * speed;
        if (thrust < 0.0f) thrust = 0.0f;
        bash = speed;
        // Squaring breaks even at 60: a term of 30 drops to 15 and one of 120 rises to 240. The
        // damage factors come afterwards and are not squared.
        if (g_squared_damage != 0) {
            constexpr float squared_scale = 1.0f / 60.0f;
            chop = chop * chop * squared_scale;
            thrust = thrust * thrust * squared_scale;
            bash = bash * bash * squared_scale;
        }
        chop *= damage_factor[1];
        thrust *= damage_factor[0];
        bash *= damage_factor[2];
    }
    // Each number is cut to a whole one by itself, the total from the unrounded sum: chop 1.6 and
    // bash 1.6 are recorded as 1 and 1 with a total of 3.
    if (struck_limb != nullptr && owner_actor != nullptr)
        if (auto* f = dynamic_cast<fighter*>(owner_actor))
            f->record_hit(struck_limb, static_cast<int32_t>(thrust), static_cast<int32_t>(chop),
                          static_cast<int32_t>(bash), static_cast<int32_t>(bash + chop + thrust));
    return bash + chop + thrust;
}

// The carrying object takes precedence over the actor; with neither, out is set to zero.
vec3& weapon::get_owner_position(vec3& out) const {
    if (owner_object != nullptr) return owner_object->position(out);
    if (owner_actor != nullptr) return *owner_actor->get_position(out);
    return out = {};
}

room* weapon::get_owner_room() const {
    if (owner_object != nullptr) return owner_object->room();
    return owner_actor != nullptr ? owner_actor->room() : nullptr;
}

// The weapon is listed last, and until then the unique_ptr frees it if read() throws.
weapon* weapon::make_owned(moving_object& owner, limb* model_limb, const char* file) {
    if (g_weapons.count >= weapon_list::capacity) throw std::runtime_error("Too many weapons.");
    auto made = std::make_unique<weapon>();
    made->read(file, nullptr, 0);
    made->owner_object = &owner;
    made->holder_limb = model_limb;
    made->reach = std::max(vec3::length(made->base_point - made->blade_tip),
                           vec3::length(made->base_point - made->weapon_tip));
    g_weapons.entries[static_cast<size_t>(g_weapons.count++)] = made.get();
    return made.release();
}

// Closes the gaps in place and keeps the order: if the second of three goes, the third moves to
// slot 1 and slot 2 becomes null. A null owner is turned away because it would match any entry
// without an owner object.
void weapon::delete_owned_by(const moving_object* owner) {
    if (owner == nullptr) return;
    int32_t kept = 0;
    for (int32_t i = 0; i < g_weapons.count; ++i) {
        weapon* w = g_weapons.entries[static_cast<size_t>(i)];
        if (w->owner_object == owner)
            delete w;
        else
            g_weapons.entries[static_cast<size_t>(kept++)] = w;
    }
    for (int32_t i = kept; i < g_weapons.count; ++i) g_weapons.entries[static_cast<size_t>(i)] = nullptr;
    g_weapons.count = kept;
}

void weapon::delete_all() {
    while (g_weapons.count > 0) {
        delete g_weapons.entries[static_cast<size_t>(g_weapons.count - 1)];
        g_weapons.entries[static_cast<size_t>(--g_weapons.count)] = nullptr;
    }
}

// --- The save record -----------------------------------------------------------

namespace {

// The name fills bytes 0 to 31, the owner id starts at 32 and the push flag at 36, which ends the
// record at 40.
constexpr size_t owner_at = weapon::record_name_size, pushes_at = owner_at + 4;

// A name without a terminator comes back empty, and record_valid() refuses an empty name.
std::string record_name(std::span<const uint8_t, weapon::record_size> in) {
    const auto field = in.first(weapon::record_name_size);
    const auto zero = std::find(field.begin(), field.end(), uint8_t{0});
    return zero == field.end() ? std::string() : std::string(field.begin(), zero);
}

}  // namespace

bool weapon::savable() const {
    // The restore finds the owner by its entity id: an owner without one
    // could not carry it again.
    return owner_object != nullptr && owner_object->id >= 0 && file_name[0] != '\0' &&
           std::strlen(file_name.data()) < record_name_size;
}

void weapon::save_record(std::span<uint8_t, record_size> out) const {
    if (!savable()) throw file_error("Could not save game.  Disk may be full.");
    // Clearing first ends the name with a zero and keeps old buffer contents out of the record.
    std::fill(out.begin(), out.end(), uint8_t{0});
    std::memcpy(out.data(), file_name.data(), std::strlen(file_name.data()));
    record_writer w(out);
    w.i32(owner_at, owner_object->id);
    w.i32(pushes_at, flags.test_bit(flag_pushes));
}

bool weapon::record_valid(std::span<const uint8_t, record_size> in) {
    const std::string name = record_name(in);
    const int32_t pushes = record_reader(in).i32(pushes_at);
    if (name.empty() || (pushes != 0 && pushes != 1)) return false;
    return data_file_exists(name.c_str()) != 0;
}

int32_t weapon::record_owner(std::span<const uint8_t, record_size> in) { return record_reader(in).i32(owner_at); }

// The record is checked before anything is made, so a bad one adds nothing to the list. The push
// flag is set last because the constructor turns it on.
weapon* weapon::restore_record(std::span<const uint8_t, record_size> in, moving_object& owner, limb* model_limb) {
    if (!record_valid(in)) throw file_error("Restore file corrupt.");
    weapon* made = make_owned(owner, model_limb, record_name(in).c_str());
    made->flags.set_bit(flag_pushes, record_reader(in).i32(pushes_at));
    return made;
}
