/*
 * Keeps loose objects, such as severed limbs, in one global list, moves and tumbles them, lets
 * them bleed, and carries them through saved games. The constructor enters an object in the list
 * and the destructor takes it out, so creating or deleting one changes the list under any loop
 * over it. An object is built around a limb tree, which it may own or merely point to. In a step
 * it spins, follows an entity or moves by itself, streams blood, and then poses the limb. A saved
 * object is two records, the moving object's and its own, and both are checked before either is
 * applied.
 */
#include "actors/free_weapon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "actors/actor.h"
#include "actors/blood_spray.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/projectile.h"
#include "actors/weapon.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "behaviour/camera/camera.h"
#include "host/files.h"
#include "world/entity.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/save_record.h"

// The first count entries are in use, without gaps and in order of creation.
free_weapon_list g_free_weapons;

namespace {

// A limb without a body still needs a sphere for the polygon query.
constexpr float default_radius = 10.0f;

// Half the diagonal of the body's local box: a box of 6 by 8 by 0 gives 5. A flat-to-nothing or
// non-finite box falls back to the default.
float limb_radius(const limb& l) {
    if (l.body == nullptr) return default_radius;
    vec3 lo{}, hi{};
    l.body->local_min(lo);
    l.body->local_max(hi);
    const float r = vec3::length(hi - lo) * 0.5f;
    return std::isfinite(r) && r > 0.0f ? r : default_radius;
}

vec3 limb_position(const limb& l) { return l.body != nullptr ? l.body->position : vec3{}; }

bool list_full() { return g_free_weapons.count >= free_weapon::list_capacity; }

// The caller must have checked list_full first; there is no bounds test here.
void append(free_weapon* w) {
    g_free_weapons.entries[static_cast<size_t>(g_free_weapons.count)] = w;
    ++g_free_weapons.count;
}

// Spin rates in 256ths of a turn per step of the scaled rate.
float spin_rate() { return static_cast<float>(runtime_rand() % 40 - 20); }

// Keeps a spin angle in whole 256ths, 0 to 255.
float wrap_angle(float a) {
    // For -300.5 this leaves -44.5, the next line -44, and adding 256 gives 212. Cutting the
    // fraction before the addition keeps the result a whole number below 256, which restore also
    // demands of saved angles.
    a -= 256.0f * std::trunc(a / 256.0f);
    a = std::trunc(a);
    if (a < 0.0f) a += 256.0f;
    return a;
}

}  // namespace

// Throws before the append, so a failed construction leaves nothing in the list. from_limb tests
// for room itself and returns null instead.
free_weapon::free_weapon() : moving_object(vec3{}, vec3{}, 0u, 0.0f, 0u, -1) {
    if (list_full()) throw std::length_error("free weapon list full");
    append(this);
}

free_weapon::~free_weapon() {
    free_weapon_list& list = g_free_weapons;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.entries[static_cast<size_t>(i)] != this) continue;
        // Later entries move down one place, so the order stays and the freed last slot is
        // cleared.
        std::copy(list.entries.begin() + i + 1, list.entries.begin() + list.count, list.entries.begin() + i);
        --list.count;
        list.entries[static_cast<size_t>(list.count)] = nullptr;
        break;
    }
    projectile::forget_body(this);
    // The weapon it carried cannot outlive its model limb.
    weapon::delete_owned_by(this);
    set_room(nullptr);
}

// Wraps a limb in a new listed object, or returns null for a null limb or a full list. The owned
// pointer is taken by value, so on such a return the limb it holds is destroyed. Without it, the
// limb belongs to someone else, who must remove this object before the limb goes.
free_weapon* free_weapon::from_limb(limb* l, uint32_t motion_flags, const vec3& v, class room* r, int32_t entity_id,
                                    std::unique_ptr<limb> owned) {
    if (l == nullptr || list_full()) return nullptr;
    auto* w = new free_weapon();
    w->init(limb_position(*l), v, motion_flags, limb_radius(*l));
    w->ref_entity_id = -1;
    if (r == nullptr) {
        moving_object_world& world = moving_world();
        // With no room given, the one whose floor lies under the object is used; if no floor is
        // found the object stays roomless, and update_all still steps it.
        if (polygon* floor = world.find_floor_polygon(w->position_, nullptr, {})) r = world.room_of(*floor);
    }
    w->set_room(r);
    // Scripts find the object by its name from now on.
    if (entity_id >= 0) w->set_id(entity_id);
    w->model_limb = l;
    w->owned_limb_ = std::move(owned);
    // The limb now hangs from the object: its offset from a parent is gone,
    // and it keeps the world orientation it had so that the tumble starts
    // from the pose it was cut in.
    l->offset = {};
    if (l->body != nullptr) l->local_orientation = l->body->orientation;
    l->pose_tree(w->position_.x, w->position_.y, w->position_.z, w->orientation_);
    l->transform_tree();
    return w;
}

// Starts a severed limb tumbling, with a random whole rate from -20 to 19 on each axis and a kind
// of 4 or 5. The object does not own the limb.
free_weapon* free_weapon::make_loose_limb(limb* l, float vx, float vy, float vz, class room* r) {
    free_weapon* w = from_limb(l, 1u << flag_moving, {vx, vy, vz}, r, -1);
    if (w == nullptr) return nullptr;
    // The draws go to rates 2, 0 and 1, in that order.
    w->spin_rates.z = spin_rate();
    w->spin_rates.x = spin_rate();
    w->spin_rates.y = spin_rate();
    w->kind = 4 + (runtime_rand() & 1);
    w->motion.set_bit(flag_loose_limb, 1);
    return w;
}

void free_weapon::delete_made_from(const limb* l) {
    if (l == nullptr) return;
    // Runs backwards because the destructor moves later entries down; going forwards would skip
    // the one after each deletion.
    for (int32_t i = g_free_weapons.count - 1; i >= 0; --i) {
        free_weapon* w = g_free_weapons.entries[static_cast<size_t>(i)];
        if (w != nullptr && w->model_limb == l) delete w;
    }
}

// Takes the last entry each time, which needs no shifting. The destructor lowers the count, and
// that ends the loop.
void free_weapon::delete_all() {
    while (g_free_weapons.count > 0) delete g_free_weapons.entries[static_cast<size_t>(g_free_weapons.count - 1)];
}

void free_weapon::update_all() {
    for (int32_t i = 0; i < g_free_weapons.count; ++i) {
        free_weapon* w = g_free_weapons.entries[static_cast<size_t>(i)];
        class room* r = w->room();
        // An object rests while its room's stamp is more than one behind: at frame stamp 100 a
        // room stamped 99 is stepped and one stamped 98 is not.
        if (r == nullptr || r->frame_stamp + 1 >= frame_stamp) w->update();
    }
}

// Chooses the axis on which the box's centre lies farthest from the limb's origin, and sprays
// along it away from the bulk of the limb. A box from 0 to 30 in z and centred in x and y gives
// (0, 0, -1).
void free_weapon::attach_spray(blood_spray* s, int32_t colour) {
    spray = s;
    blood_colour = colour;
    spray_dir = {0.0f, 0.0f, 1.0f};
    if (model_limb == nullptr || model_limb->body == nullptr) return;
    vec3 lo{}, hi{};
    model_limb->body->local_min(lo);
    model_limb->body->local_max(hi);
    // Twice the centre; only signs and comparisons are used, so it need not be halved.
    const vec3 c = lo + hi;
    const float ax = std::fabs(c.x), ay = std::fabs(c.y), az = std::fabs(c.z);
    const auto away = [](float v) { return v > 0.0f ? -1.0f : 1.0f; };
    if (az >= ay && az >= ax)
        spray_dir = {0.0f, 0.0f, away(c.z)};
    else if (ay >= ax)
        spray_dir = {0.0f, away(c.y), 0.0f};
    else
        spray_dir = {away(c.x), 0.0f, 0.0f};
}

// Steps one object and returns the contact bits of its move, or 0 if it did not move. A held
// object is left wholly alone, and its limb is not posed here either.
int32_t free_weapon::update() {
    if (held != 0) return 0;
    if (sleeping() == 0 && spin_lock() == 0) {
        // Turns a rate per nominal frame into one per actual step: at 30 frames and a rate of 60
        // per second, each step turns half as far.
        const float step = static_cast<float>(g_frames_per_second) / g_rate_per_second;
        spin_angles.x = wrap_angle(spin_angles.x + spin_rates.x * step);
        spin_angles.y = wrap_angle(spin_angles.y + spin_rates.y * step);
        spin_angles.z = wrap_angle(spin_angles.z + spin_rates.z * step);
        // The orientation is built anew from the angles each time. The entity's turn multiplied in
        // below therefore does not pile up from step to step.
        orientation_.set(static_cast<int32_t>(spin_angles.z), static_cast<int32_t>(spin_angles.x),
                         static_cast<int32_t>(spin_angles.y));
        if (relative != 0) {
            // An entity that is gone lets the object go.
            entity* e = find_entity(ref_entity_id);
            if (e == nullptr) {
                relative = 0;
            } else {
                vec3 at{}, turned{};
                e->position(at);
                const so3& turn = e->orientation();
                // script_at is an offset in the entity's own frame, so it is turned with the
                // entity before its position is added.
                turn.transform_vec(script_at, turned);
                set_position(at + turned);
                orientation_ = turn.multiply(orientation_);
                set_room(e->room());
            }
        }
    }
    int32_t contact = 0;
    // A parked body stays where its holder puts it.
    if (relative == 0 && sleeping() == 0) {
        move();
        contact = move_result;
    }
    if (sleeping() == 0) {
        if (motion.test_bit(flag_moving) == 0) spray = nullptr;
        // Nearly at rest, the object stops spinning. Otherwise a contact with bit 1 takes off four
        // tenths of the spin: 20 becomes 12, then 7.2.
        if (vec3::length(velocity) < 0.1f)
            spin_rates = {};
        else if ((contact & 1) != 0)
            spin_rates = spin_rates * 0.6f;
    }
    // Comes before the limb is posed, so the blood starts from the limb's earlier pose and the
    // movement that led to it.
    stream_blood();
    if (model_limb != nullptr) {
        model_limb->pose_tree(position_.x, position_.y, position_.z, orientation_);
        model_limb->transform_tree();
    }
    return contact;
}

void free_weapon::stream_blood() {
    if (spray == nullptr || model_limb == nullptr || model_limb->body == nullptr) return;
    spray->join(room());
    // Gives 10, 15, 20, 25 or 30 particles.
    const int32_t n = (runtime_rand() % 5) * 5 + 10;
    const polygonal_body& b = *model_limb->body;
    vec3 d{};
    b.orientation.transform_vec(spray_dir, d);
    // This local hides the member of the same name, which holds the flag bits.
    const vec3 motion = b.position - model_limb->previous_position;
    const vec3 v = d * 150.0f + motion;
    for (int32_t i = 0; i < n; ++i)
        spray->add_particle(b.position, v, blood_colour, 65535, b.position.y - 100.0f, g_frames_per_second * 10,
                            blood_spray::fading);
}

void free_weapon::draw(camera& view) {
    if (model_limb == nullptr) return;
    model_limb->prepare_tree(view);
    model_limb->draw_tree(model_limb->actor);
}

// --- The save record -----------------------------------------------------------

namespace {

constexpr const char* corrupt = "Save game corrupt.";
constexpr const char* record_palette = "misc\\pal172.col";
// 8 bytes after the material are written as zero and not read.
constexpr size_t model_name_at = 0, limb_name_at = 32, material_at = 64, script_at_at = 76;

const char* model_name_of(const limb& l) { return l.body != nullptr ? l.body->name.data() : ""; }

// Strictly less, to leave a byte for the closing zero that name_field insists on.
bool fits(const char* name) { return std::strlen(name) < free_weapon::record_name_size; }

// The text of a zero-terminated field, or null when the zero is missing.
std::optional<std::string> name_field(std::span<const uint8_t> bytes, size_t at) {
    const auto field = bytes.subspan(at, free_weapon::record_name_size);
    const auto zero = std::find(field.begin(), field.end(), uint8_t{0});
    if (zero == field.end()) return std::nullopt;
    return std::string(field.begin(), zero);
}

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Decides what goes into a saved game: an object needs a body and names that fit, and must not be
// held or in use by a projectile. save_all asks twice, for the count and for the records, so the
// answer must not change in between.
bool free_weapon::is_saved() const {
    if (model_limb == nullptr || model_limb->body == nullptr) return false;
    if (held != 0 || model_limb->holder != nullptr) return false;
    if (projectile::uses_body(this)) return false;
    return fits(model_name_of(*model_limb)) && fits(limb_name(model_limb->id));
}

void free_weapon::save_record(std::span<uint8_t, record_size> out) const {
    if (!is_saved()) throw file_error("Could not save game.  Disk may be full.");
    // The zeros end both names, as only their letters are copied, and fill the bytes that are not
    // read.
    std::fill(out.begin(), out.end(), uint8_t{0});
    const char* model = model_name_of(*model_limb);
    const char* name = limb_name(model_limb->id);
    std::memcpy(out.data() + model_name_at, model, std::strlen(model));
    std::memcpy(out.data() + limb_name_at, name, std::strlen(name));
    record_writer w(out);
    w.i32(material_at, model_limb->material.index);
    w.v3(script_at_at, script_at);
    w.i32(script_at_at + 12, relative);
    w.i32(script_at_at + 16, ref_entity_id);
}

bool free_weapon::own_record_valid(std::span<const uint8_t, record_size> in) {
    const record_reader r(in);
    const std::optional<std::string> model = name_field(in, model_name_at);
    const int32_t material = r.i32(material_at);
    const int32_t is_relative = r.i32(script_at_at + 12);
    // The limb name may be empty but must be terminated; the model name must have text, as it is
    // opened as a file.
    if (!model || model->empty() || !name_field(in, limb_name_at)) return false;
    if (material < 0 || material >= material_count) return false;
    if (is_relative != 0 && is_relative != 1) return false;
    if (!finite(r.v3(script_at_at))) return false;
    // The model loader stops the program on a file it cannot open.
    return data_file_exists(model->c_str()) != 0;
}

void free_weapon::restore_record(std::span<const uint8_t, record_size> in) {
    // Checked before anything is touched, which also lets the name fields below be used without a
    // test.
    if (!own_record_valid(in)) throw file_error(corrupt);
    const record_reader r(in);
    const std::string model = *name_field(in, model_name_at);
    const std::string name = *name_field(in, limb_name_at);
    const int32_t material = r.i32(material_at);

    // Keeps the last backslash: "a\b.x" gives "a\". Without a backslash, find_last_of returns
    // npos, adding 1 wraps to 0, and the folder is empty.
    const std::string folder = model.substr(0, model.find_last_of('\\') + 1);
    const char* files[1] = {model.c_str()};
    auto rebuilt = std::make_unique<limb>(files, 1, record_palette, folder.c_str(), impact_material::from_index(material),
                                          find_limb_name(name.c_str()), nullptr, 0.0f, 0.0f, 0.0f, 0);
    rebuilt->select_body(0);
    rebuilt->parent = nullptr;
    rebuilt->offset = {};
    if (rebuilt->body != nullptr) {
        // Needs position_ already restored, so the moving object's record must be applied first.
        // Equal old and new positions keep the first step from seeing a jump.
        rebuilt->body->position = position_;
        rebuilt->previous_position = position_;
    }
    // The old limb goes only once the new one stands.
    model_limb = rebuilt.get();
    owned_limb_ = std::move(rebuilt);
    script_at = r.v3(script_at_at);
    relative = r.i32(script_at_at + 12);
    ref_entity_id = r.i32(script_at_at + 16);
    spray = nullptr;
    held = 0;
}

void free_weapon::save(host::file_stream& stream, std::span<class room* const> rooms) const {
    std::array<uint8_t, record_size> bytes{};
    // The own record is built first, so an object that cannot be saved throws before a byte of it
    // is written.
    save_record(bytes);
    moving_object::save(stream, rooms);
    if (stream.write(bytes.data(), bytes.size()) != bytes.size())
        throw file_error("Could not save game.  Disk may be full.");
}

void free_weapon::restore(host::file_stream& stream, std::span<class room* const> rooms) {
    std::array<uint8_t, moving_object::record_size> base{};
    if (stream.read(base.data(), base.size()) != base.size()) throw file_error("Save file corrupt.");
    std::array<uint8_t, record_size> own{};
    if (stream.read(own.data(), own.size()) != own.size()) throw file_error(corrupt);
    // The motion a free weapon steps from must be numbers it can turn into
    // whole 256ths: checked before the moving object takes them.
    const record_reader r(base);
    // These byte offsets follow the moving object's record layout and must change along with it.
    const vec3 angles = r.v3(104), rates = r.v3(116);
    // Both tests are false for a value that is not a number, so such values are refused too.
    const auto in_turn = [](float a) { return a >= 0.0f && a < 256.0f; };
    const auto sane_rate = [](float a) { return std::fabs(a) <= 256.0f; };
    for (size_t i = 0; i < 9; ++i)
        if (!std::isfinite(r.f32(56 + 4 * i))) throw file_error(corrupt);
    const float radius_read = r.f32(132);
    // Written as a negated condition so that a value that is not a number also fails.
    if (!(radius_read >= 0.0f && std::isfinite(radius_read))) throw file_error(corrupt);
    if (!finite(r.v3(4)) || !finite(r.v3(16)) || !finite(r.v3(28)) || !finite(r.v3(44)) || !in_turn(angles.x) ||
        !in_turn(angles.y) || !in_turn(angles.z) || !sane_rate(rates.x) || !sane_rate(rates.y) || !sane_rate(rates.z))
        throw file_error(corrupt);
    const int32_t room_index = r.i32(160);
    if (room_index < -1 || room_index >= static_cast<int32_t>(rooms.size())) throw file_error("Save file corrupt.");
    // restore_record repeats this check, but by then the moving object would already have been
    // overwritten.
    if (!own_record_valid(own)) throw file_error(corrupt);
    moving_object::restore_record(base, rooms);
    restore_record(own);
}

void free_weapon::save_all(host::file_stream& stream, std::span<class room* const> rooms) {
    uint32_t count = 0;
    for (int32_t i = 0; i < g_free_weapons.count; ++i)
        if (g_free_weapons.entries[static_cast<size_t>(i)]->is_saved()) ++count;
    std::array<uint8_t, 4> bytes{};
    // The count goes ahead of the records and covers only the objects that is_saved accepts,
    // because restore_all reads exactly that many.
    record_writer(bytes).u32(0, count);
    if (stream.write(bytes.data(), bytes.size()) != bytes.size())
        throw file_error("Could not save game.  Disk may be full.");
    for (int32_t i = 0; i < g_free_weapons.count; ++i) {
        const free_weapon& w = *g_free_weapons.entries[static_cast<size_t>(i)];
        if (w.is_saved()) w.save(stream, rooms);
    }
}

void free_weapon::restore_all(host::file_stream& stream, std::span<class room* const> rooms) {
    std::array<uint8_t, 4> bytes{};
    if (stream.read(bytes.data(), bytes.size()) != bytes.size()) throw file_error("Restore file corrupt.");
    const uint32_t count = record_reader(bytes).u32(0);
    // Checked against the free places before anything is made, since the constructor would
    // otherwise throw part of the way through. Objects already in the list stay and take up
    // places.
    if (count > static_cast<uint32_t>(list_capacity - g_free_weapons.count)) throw file_error("Restore file corrupt.");
    for (uint32_t i = 0; i < count; ++i) {
        // If restore throws, this pointer deletes the object and the destructor takes it off the
        // list; those restored before it remain.
        auto w = std::make_unique<free_weapon>();
        w->restore(stream, rooms);
        // Comes after restore, which is what gives the new object its limb.
        w->model_limb->reapply_scale();
        // The list holds it from here.
        (void)w.release();
    }
}
