/*
 * Projectiles are read from .PRJ files, built once and then reused: activate readies one, launch
 * sends it off and deactivate parks it again with its bodies kept. What flies is a free weapon
 * carrying a model, or one or two sprites, and each_flown applies the same change to whichever of
 * them exist. Position and motion are read from the leading body through lead(), with the
 * projectile's own fields as the fallback. update_all ages the active projectiles once a call,
 * copies the result of their bodies' movement and ends their flights.
 */
#include "actors/projectile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "actors/actor.h"
#include "actors/free_weapon.h"
#include "actors/limb.h"
#include "actors/weapon.h"
#include "base/errors.h"
#include "base/name_compare.h"
#include "base/token_file.h"
#include "game/game.h"
#include "platform/impact_material.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "world/polygonal_body.h"

projectile_list g_projectiles{};

namespace {

bool ends_with_no_case(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && equal_no_case(std::string_view(s).substr(s.size() - n), tail);
}

std::string token(token_file& f) {
    char text[token_file::line_size]{};
    f.next_token(text);
    return text;
}

float read_float(token_file& f) {
    float v = 0.0f;
    f.read_float(v);
    return v;
}

// Seconds into steps, truncated; a value no step count can hold is refused.
int32_t frames_of(token_file& f, const char* name) {
    const double frames = static_cast<double>(read_float(f)) * g_frames_per_second;
    // Written as a negated range so that NaN is refused too; converting such a value to int32_t
    // would be undefined. At 20 steps a second, 2.52 seconds gives 50.4 and so 50 steps.
    if (!(frames > -2147483648.0 && frames < 2147483648.0))
        throw file_error(std::string("Time out of range in ") + name);
    return static_cast<int32_t>(frames);
}

// The model's one-body limb, flown by a free weapon that owns it: at the
// origin, parked and untumbling until a flight.
free_weapon* make_body(const std::string& model) {
    // With no backslash, find_last_of gives npos and adding 1 wraps to 0, so the folder is empty;
    // otherwise it keeps its trailing backslash.
    const std::string folder = model.substr(0, model.find_last_of('\\') + 1);
    const char* files[1] = {model.c_str()};
    auto made = std::make_unique<limb>(files, 1, "misc\\pal172.col", folder.c_str(), impact_material("sword"), -1,
                                       nullptr, 0.0f, 0.0f, 0.0f, 0);
    made->select_body(0);
    made->offset = {};
    if (made->body != nullptr) made->body->position = {};
    // The raw pointer is taken beforehand because made is moved from in the same argument list,
    // whose order of evaluation is not fixed.
    limb* l = made.get();
    free_weapon* w = free_weapon::from_limb(l, 1u << moving_object::flag_moving, {}, nullptr, -1, std::move(made));
    if (w == nullptr) throw std::runtime_error("Too many free weapons.");
    w->set_spin_lock(1);
    w->set_sleeping(1);
    return w;
}

// The rotation of the model's body as posed, else the object's own.
const so3& model_rotation(const free_weapon& w) {
    return w.model_limb != nullptr && w.model_limb->body != nullptr ? w.model_limb->body->orientation
                                                                      : w.orientation_;
}

// One picture of a sprite projectile, at the origin and still, in the room
// below it; its texture is looked for in the current terrain's folder beside
// the file's own. Refused when the sprite list is full.
std::unique_ptr<sprite> make_picture(const std::string& file, const std::array<float, 2>& size, uint32_t flags) {
    const size_t cut = file.find_last_of('\\') + 1;
    // The terrain folder goes in with no separator added: "fx\ball.bmp" and "ice\" give
    // "fx\ice\ball.bmp".
    const std::string name = file.substr(0, cut) + current_terrain_folder + file.substr(cut);
    tmap* map = create_tmap(name.c_str(), "misc\\pal172.col", {45.0f, 45.0f, 45.0f}, {0.0f, 180.0f, 0.0f}, 0, 1, 0);
    if (map == nullptr) throw std::runtime_error("Too many textures.");
    const vec3 still{};
    auto made = std::make_unique<sprite>(map, size[0], size[1], 0.0f, still, &still, flags, -1);
    if (made->active == 0) throw std::runtime_error("Too many sprites.");
    if (sprite_hooks.update_room != nullptr) sprite_hooks.update_room(*made);
    made->room_found = 1;
    return made;
}

vec3 turned(const so3& r, const vec3& v) {
    vec3 out{};
    r.transform_vec(v, out);
    return out;
}

}  // namespace

projectile_file read_projectile_file(const char* name) {
    const std::string file = name != nullptr ? name : "";
    if (!ends_with_no_case(file, ".PRJ")) throw file_error(file + " is not a projectile.");
    token_file f(1);
    f.open(file.c_str());
    projectile_file p{};
    int32_t count = 0;
    f.read_int(count);
    // A count above 1 is held to 2, and zero or less becomes 1, so one or two names are read.
    p.image_count = count > 1 ? 2 : 1;
    for (int32_t i = 0; i < p.image_count; ++i) p.images[static_cast<size_t>(i)] = token(f);
    const std::string kind = token(f);
    static constexpr std::array<const char*, 3> kinds{"THROWN_OBJECT", "MAGIC_BULLET", "MAGIC_BOLT"};
    const auto k = std::find_if(kinds.begin(), kinds.end(), [&](const char* w) { return equal_no_case(kind, w); });
    if (k == kinds.end()) throw file_error("Unknown projectile type : " + kind + ".");
    // The row in kinds is the type number, so their order must agree with the projectile_file
    // constants that type is compared with.
    p.type = static_cast<int32_t>(k - kinds.begin());
    p.model_kind = ends_with_no_case(p.images[0], "OFF") ? 0 : 1;
    if (p.model_kind == 1)
        for (int32_t i = 0; i < p.image_count; ++i) {
            auto& size = p.sprite_size[static_cast<size_t>(i)];
            size[0] = read_float(f);
            size[1] = read_float(f);
            // The third number of each picture is read and dropped; without this read, all later
            // fields would shift by one.
            read_float(f);
        }
    const std::string weapon = token(f);
    if (!equal_no_case(weapon, "none")) {
        if (p.model_kind == 1) throw file_error("Weapon " + weapon + " may only attach to OFF.");
        p.weapon = weapon;
    }
    p.speed = read_float(f);
    p.strike_damage = read_float(f);
    p.mass = read_float(f);
    p.lifetime_frames = frames_of(f, file.c_str());
    p.reload_frames = frames_of(f, file.c_str());
    p.min_range = read_float(f);
    p.ideal_range = read_float(f);
    p.range_tolerance = read_float(f);
    const std::string sound = token(f);
    if (!equal_no_case(sound, "none")) p.flight_sound = sound;
    f.close();
    return p;
}

projectile::projectile(const char* file_name, int32_t shots_given, const sample_ref& launch)
    : shots(shots_given), launch_sound(launch) {
    if (g_projectiles.count >= list_capacity) throw std::runtime_error("Too many projectiles.");
    // The file is read before the projectile joins the list: a bad one
    // leaves no entry behind.
    const projectile_file p = read_projectile_file(file_name);
    type = p.type;
    model_kind = p.model_kind;
    speed = p.speed;
    strike_damage = p.strike_damage;
    mass = p.mass;
    lifetime_frames = p.lifetime_frames;
    reload_frames = p.reload_frames;
    min_range = p.min_range;
    ideal_range = p.ideal_range;
    range_tolerance = p.range_tolerance;
    if (!p.flight_sound.empty()) flight_sound = find_or_load_sample(p.flight_sound.c_str(), 0, 0);
    // The bodies are made last and kept only once all of them are: nothing
    // after them can fail.
    if (model_kind == 0) {
        free_weapon* made = make_body(p.images[0]);
        try {
            // The thrown object's own blade; its hits never push its holder.
            if (!p.weapon.empty()) {
                blade = weapon::make_owned(*made, made->model_limb, p.weapon.c_str());
                blade->flags.set_bit(weapon::flag_pushes, 0);
            }
        } catch (...) {
            // A constructor that throws does not run its own destructor, so the free weapon is
            // deleted by hand before the error goes on.
            delete made;
            throw;
        }
        body = made;
    } else {
        // Both pictures stay in unique_ptrs until the second is made; if that fails, the first is
        // freed on the way out.
        std::unique_ptr<sprite> first = make_picture(p.images[0], p.sprite_size[0], 1u);
        std::unique_ptr<sprite> second =
            p.image_count > 1 ? make_picture(p.images[1], p.sprite_size[1], 0x10001u) : nullptr;
        image = first.release();
        trail = second.release();
    }
    g_projectiles.entries[static_cast<size_t>(g_projectiles.count++)] = this;
    deactivate();
    // Thrown objects fall; the magic ones fly straight (flag 2: no gravity),
    // their trail drawn see-through (flag 16).
    body_flags = type == projectile_file::thrown_object ? 1u : 5u;
    trail_flags = type == projectile_file::thrown_object ? 1u : 0x10005u;
    trail_scale = 1.0f;
    flight_sound_started = 0;
}

projectile::~projectile() {
    // The launch sound must not play on from a sample this lets go of.
    stop_sound();
    // The bodies stay with their lists, parked; they must not point back.
    each_flown([&](moving_object& m, bool) {
        if (m.carrier == this) m.carrier = nullptr;
    });
    auto& e = g_projectiles.entries;
    const auto end = e.begin() + g_projectiles.count;
    const auto it = std::find(e.begin(), end, this);
    if (it == end) return;
    // Closing the gap keeps the order and leaves no hole among the counted entries, which the
    // loops over the list dereference without a test.
    std::move(it + 1, end, it);
    e[static_cast<size_t>(--g_projectiles.count)] = nullptr;
}

// Each delete shortens the list through the destructor, which is what ends the loop. Taking the
// last entry means no others have to move.
void projectile::delete_all() {
    while (g_projectiles.count > 0) delete g_projectiles.entries[static_cast<size_t>(g_projectiles.count - 1)];
}

bool projectile::uses_body(const moving_object* object) {
    if (object == nullptr) return false;
    for (int32_t i = 0; i < g_projectiles.count; ++i) {
        const projectile& p = *g_projectiles.entries[static_cast<size_t>(i)];
        if (p.body == object) return true;
        for (sprite* s : {p.image, p.trail})
            if (s != nullptr && &sprite_body(*s) == object) return true;
    }
    return false;
}

void projectile::forget_body(const moving_object* object) {
    for (int32_t i = 0; i < g_projectiles.count; ++i) {
        projectile& p = *g_projectiles.entries[static_cast<size_t>(i)];
        // The blade was made on this body, so its pointer goes with it. The search goes on through
        // the whole list, inactive projectiles included, since parked ones keep their bodies.
        if (p.body == object) {
            p.body = nullptr;
            p.blade = nullptr;
        }
    }
}

void projectile::forget_sprite(const sprite* picture) {
    for (int32_t i = 0; i < g_projectiles.count; ++i) {
        projectile& p = *g_projectiles.entries[static_cast<size_t>(i)];
        if (p.image == picture) p.image = nullptr;
        if (p.trail == picture) p.trail = nullptr;
    }
}

moving_object* projectile::lead() const {
    if (body != nullptr) return body;
    // Read as it stands: the body's own motion step asks for the flight
    // segment halfway through.
    return image != nullptr ? sprite_body_as_is(*image) : nullptr;
}

template <class F>
void projectile::each_flown(F&& f) {
    // The flag passed to f is true for the trail alone. Each sprite is reported as changed after f
    // has run, so that the report covers what f wrote.
    if (body != nullptr) f(static_cast<moving_object&>(*body), false);
    for (sprite* s : {image, trail}) {
        if (s == nullptr) continue;
        f(sprite_body(*s), s == trail);
        sprite_body_changed(*s);
    }
}

// Readies the projectile to be held or placed: it stays frozen with zero velocity until launch.
// The results of the last flight are reset, since a nonzero move result left over would make
// update_all end a magic projectile at once.
void projectile::activate(room* r) {
    flight_sound_started = 0;
    active = 1;
    age = 0;
    launched = 0;
    hit_countdown = 0;
    rooms_fixed = 1;
    bolt_length = 0.0f;
    struck = 0;
    blade_struck = 0;
    in_room = r;
    position = velocity = {};
    frozen = 1;
    in_motion = 1;
    last_move_result = 0;
    // The parked bodies are held (two_words[0]): in the hand they stay
    // where the holder puts them.
    each_flown([&](moving_object& m, bool is_trail) {
        m.set_room(nullptr);
        m.set_room(r);
        m.position_ = m.velocity = {};
        m.two_words[0] = 1;
        m.motion.assign(is_trail ? trail_flags : body_flags);
        m.move_result = 0;
    });
    // The trail shrinks back from the swelling of its last flight.
    if (trail != nullptr) {
        // trail_scale holds the product of the swellings so far, so one division gives the first
        // size back: after two steps it is 1.15 * 1.15 = 1.3225. This must come before trail_scale
        // returns to 1.0.
        trail->width /= trail_scale;
        trail->height /= trail_scale;
    }
    trail_scale = 1.0f;
}

// Takes the bodies out of their rooms and holds them, but keeps them and the list entry so that
// activate can start the projectile again. update_all may call this more than once in a step; a
// repeat sets the same values.
void projectile::deactivate() {
    stop_sound();
    active = 0;
    in_room = nullptr;
    frozen = 1;
    each_flown([](moving_object& m, bool) {
        m.set_room(nullptr);
        m.two_words[0] = 1;
    });
}

void projectile::start_flight_sound() {
    // A bolt released by a missile pack starts its sound before launch asks again; this mark,
    // cleared by activate, makes the second request do nothing.
    if (flight_sound_started != 0) return;
    flight_sound_started = 1;
    vec3 at{};
    positional_sound(flight_sound, sound_position{get_position(at), -1}, near_curve).play(32767, 0, 1.0f, 0);
}

void projectile::launch(const vec3& v) {
    start_flight_sound();
    // A throw of length 3 with a speed of 10 is scaled by 13 / 3 and ends with length 13, its
    // direction kept. At 0.1 or less the vector is used as it is, which avoids dividing by almost
    // nothing.
    const float l = vec3::length(v);
    // The projectile's own speed is added along the throw.
    velocity = l > 0.1f ? v * ((speed + l) / l) : v;
    frozen = 0;
    launched = 1;
    struck = 0;
    each_flown([&](moving_object& m, bool) {
        m.velocity = velocity;
        m.two_words[0] = 0;
        m.carrier = this;
    });
    vec3 at{};
    carried_sound = positional_sound(launch_sound, sound_position{get_position(at), -1}, near_curve);
    carried_sound.play(32767, 0, 1.0f, 0);
}

vec3& projectile::get_position(vec3& out) const {
    const moving_object* m = lead();
    return out = m != nullptr ? m->position_ : position;
}

// For a bolt with a leading body the direction comes from the rotation and the length from the
// file's speed, so set_velocity does not change the result.
vec3& projectile::get_motion(vec3& out) const {
    const moving_object* m = lead();
    if (m == nullptr) return out = velocity;
    // A bolt's motion runs along its model's y axis.
    if (type == projectile_file::magic_bolt)
        return out = turned(body != nullptr ? model_rotation(*body) : m->orientation_, {0.0f, 1.0f, 0.0f}) * speed;
    return out = m->velocity;
}

void projectile::set_velocity(float x, float y, float z) {
    velocity = {x, y, z};
    each_flown([&](moving_object& m, bool) { m.velocity = velocity; });
}

// The offset is in the limb's own axes, so it is turned by the limb's orientation before it is
// added. A limb with no current body leaves the placement unchanged.
void projectile::place_at_limb(const limb& l, float x, float y, float z) {
    if (l.body == nullptr) return;
    set_placement(l.body->position + turned(l.body->orientation, {x, y, z}), l.body->orientation);
}

void projectile::set_placement(const vec3& at, const so3& rotation) {
    position = at;
    each_flown([&](moving_object& m, bool) {
        m.set_position(at);
        m.orientation_ = rotation;
    });
    // get_motion and predict_segment read the rotation from the model limb's body when there is
    // one, so the limb is posed too; otherwise a bolt would go on pointing the old way.
    if (body != nullptr && body->model_limb != nullptr) {
        body->model_limb->pose_tree(at.x, at.y, at.z, rotation);
        body->model_limb->transform_tree();
    }
}

void projectile::track_rooms() {
    each_flown([&](moving_object& m, bool) {
        // The room is looked up along the way from the previous position to the present one, so
        // previous_position must be updated after it.
        if (rooms_fixed == 0) m.set_room(moving_world().room_across(m.room(), m.previous_position, m.position_));
        m.previous_position = m.position_;
    });
}

void projectile::stretch(float s) {
    if (model_kind != 0 || body == nullptr || body->model_limb == nullptr || body->model_limb->body == nullptr) return;
    // The model grows along y with the square of s and thins across: s = 2 gives 1 / 1.5 = 0.667
    // across and 4.1 along. Holding s to 1.3 in this line stops the thinning at 0.667, however
    // long the model gets.
    const float across = 1.0f / (std::min(s, 1.3f) + 0.2f);
    body->model_limb->body->set_scale(across, s * s + 0.1f, across);
}

void projectile::orient_along(const vec3& direction) {
    const float length = vec3::length(direction);
    // The negated test refuses NaN as well as zero, and isfinite an overflowed length; the bodies
    // then keep their old orientation.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    const vec3 d = direction / length;
    vec3 side{};
    vec3::cross(side, d, {0.0f, 0.0f, 1.0f});
    // Straight along z the cross product vanishes: any side will do.
    const float side_length = vec3::length(side);
    side = side_length > 1.0e-6f ? side / side_length : vec3{1.0f, 0.0f, 0.0f};
    vec3 up{};
    vec3::cross(up, side, d);
    // The direction becomes the y column, the axis along which get_motion and predict_segment run
    // a bolt.
    each_flown([&](moving_object& m, bool) { m.orientation_.set_columns(side, d, up); });
}

float projectile::get_speed() const {
    vec3 m{};
    return type == projectile_file::thrown_object ? vec3::length(get_motion(m)) : speed;
}

// A bolt reaches forward from its position by bolt_length. The others reach back over one step's
// travel: a velocity of 300 at 30 steps a second puts p1 10 units behind p0.
int32_t projectile::predict_segment(capsule& out) const {
    vec3 m{}, at{};
    get_motion(m);
    get_position(at);
    const moving_object* flier = lead();
    const so3 turn = body != nullptr ? model_rotation(*body) : flier != nullptr ? flier->orientation_ : so3{};
    out.p0 = at;
    out.p1 = type == projectile_file::magic_bolt ? at + turned(turn, {0.0f, bolt_length, 0.0f})
                                                 : at - m / static_cast<float>(g_frames_per_second);
    out.radius = 20.0f;
    return 1;
}

void projectile::update_all() {
    for (int32_t i = 0; i < g_projectiles.count; ++i) {
        projectile& p = *g_projectiles.entries[static_cast<size_t>(i)];
        if (p.active == 0) continue;
        ++p.age;
        if (const moving_object* m = p.lead()) {
            p.in_motion = m->motion.test_bit(moving_object::flag_moving);
            p.last_move_result = m->move_result;
        }
        const polygonal_body* model =
            p.body != nullptr && p.body->model_limb != nullptr ? p.body->model_limb->body : nullptr;
        // A model stretched to 4.1 along y gives a bolt 60 * 4.1 = 246 long.
        p.bolt_length = p.type != projectile_file::magic_bolt ? 0.0f : 60.0f * (model != nullptr ? model->scale.y : 1.0f);
        // The trail swells by 15 % a step in flight, up to five times its size.
        const moving_object* glow = p.trail != nullptr ? sprite_body_as_is(*p.trail) : nullptr;
        // The limit is tested before the growth: eleven steps give about 4.65, so a twelfth
        // follows and the swelling stops near 5.35. A held trail, with two_words[0] at 1, does not
        // swell.
        if (glow != nullptr && glow->two_words[0] == 0 && p.trail_scale < 5.0f) {
            p.trail->width *= 1.15f;
            p.trail->height *= 1.15f;
            p.trail_scale *= 1.15f;
        }
        // The launch sound goes where the projectile goes: heard from its
        // new place, its volume and pan follow it.
        p.get_position(p.carried_sound.position.point);
        if (p.carried_sound.is_playing() != 0) {
            int32_t heard = 0, pan = 0;
            p.carried_sound.listen(heard, pan);
            p.carried_sound.handle.adjust(heard, pan);
        }
        // The age must pass the lifetime, so a lifetime of 45 ends on the 46th step. deactivate
        // does not touch the list, so the loop's index stays right.
        if (p.lifetime_frames < p.age || p.in_motion == 0) p.deactivate();
        // A nonzero move result ends the magic kinds at once, while a thrown object may go on
        // until it stops moving or another limit ends it.
        if (p.type != projectile_file::thrown_object && p.last_move_result != 0) p.deactivate();
        // Zero means no countdown is running; a value of 3 ends the flight on the third step.
        if (p.hit_countdown != 0 && --p.hit_countdown == 0) p.deactivate();
    }
}

void projectile::set_ignored(actor* a, int32_t add) {
    const auto end = ignored.begin() + ignored_count;
    // A full list is left unchanged. Entries are not compared on adding, and a removal takes out
    // the first match, so an actor added twice has to be removed twice.
    if (add != 0) {
        if (ignored_count < ignored_capacity) ignored[static_cast<size_t>(ignored_count++)] = a;
        return;
    }
    const auto it = std::find(ignored.begin(), end, a);
    if (it == end) return;
    std::move(it + 1, end, it);
    ignored[static_cast<size_t>(--ignored_count)] = nullptr;
}

int32_t projectile::ignores_actor(const actor* a) const {
    // Searches the counted entries alone, so the emptied slots behind them do not match a null
    // actor.
    return std::find(ignored.begin(), ignored.begin() + ignored_count, a) != ignored.begin() + ignored_count ? 1 : 0;
}
