/*
 * Answers the camera's questions about actors, mostly by casting the actor to a fighter and
 * reading one of its fields. An actor that is no fighter gets a neutral answer instead (0, null or
 * its plain position), so the camera code needs no casts of its own. Nothing is cached here: each
 * call reads the actor as it stands at that moment.
 */
#include "behaviour/camera/camera_subjects.h"

#include "actors/actor.h"
#include "actors/attributes.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "world/floor.h"

namespace {

// Null for an actor that is no fighter, so the result must be tested before use.
const fighter* as_fighter(const actor& a) { return dynamic_cast<const fighter*>(&a); }

}  // namespace

actor* camera_hero(environment_reference& env) { return env.get_hero(); }

// The range is tested before the cast is asked, so any number may be passed.
actor* camera_actor_in_slot(environment_reference& env, int32_t slot) {
    if (slot < 0 || slot >= camera_cast_capacity) return nullptr;
    return env.actor_at(slot);
}

int32_t camera_actor_count(environment_reference& env) { return env.cast_count(); }

vec3 camera_view_point(actor& a) {
    vec3 p{};
    if (const fighter* f = as_fighter(a)) return f->get_view_position(p);
    a.get_position(p);
    return p;
}

// Both ends start at the actor's own height, which is the answer for an actor that is no fighter.
void camera_eye_height_range(actor& a, float& low, float& high) {
    low = high = a.position_.y;
    if (const fighter* f = as_fighter(a)) f->eye_height_range(low, high);
    // A body without limbs has no extent: it is a point.
    if (low > high) low = high = a.position_.y;
}

// The first angle is subtracted from a full turn: 64 gives 192. The outer remainder brings 256
// back to 0 and a negative angle into range: -64 gives 320, then 64.
float camera_heading(const actor& a) {
    const fighter* f = as_fighter(a);
    // Other actors are turned by their first angle, the opposite way.
    return f != nullptr ? f->travel_heading : static_cast<float>((256 - a.angles[0] % 256) % 256);
}

so3 camera_heading_rotation(const actor& a) {
    // Whole 256ths only, wrapped into one turn.
    int32_t h = static_cast<int32_t>(camera_heading(a)) % 256;
    // The remainder keeps the sign of a negative heading: -10.5 is cut to -10 and becomes 246
    // here.
    if (h < 0) h += 256;
    so3 r;
    r.set_y_rotation(-h);
    return r;
}

int32_t camera_is_alive(const actor& a) { return a.is_alive() != 0 ? 1 : 0; }

int32_t camera_is_airborne(const actor& a) {
    const fighter* f = as_fighter(a);
    return f != nullptr && f->airborne != 0 ? 1 : 0;
}

void camera_set_hidden(actor& a, int32_t on) {
    if (auto* f = dynamic_cast<fighter*>(&a)) f->set_hidden(on);
}

int32_t camera_is_fighter(const actor& a) { return as_fighter(a) != nullptr ? 1 : 0; }

// A fighter without an attribute table also answers 0, so callers that divide by an attribute must
// allow for 0.
float camera_attribute_of(const actor& a, int32_t index) {
    const fighter* f = as_fighter(a);
    return f != nullptr && f->attributes != nullptr ? f->attributes->value(index) : 0.0f;
}

int32_t camera_is_right_handed(const actor& a) {
    const fighter* f = as_fighter(a);
    return f != nullptr && f->is_right_handed() ? 1 : 0;
}

int32_t camera_is_two_fisted(const actor& a) { return camera_attribute_of(a, TWO_FISTED) != 0.0f ? 1 : 0; }

float camera_run_speed(const actor& a) {
    const fighter* f = as_fighter(a);
    return f != nullptr ? f->run_speed() : 0.0f;
}

int32_t camera_objective_done(const actor& a) {
    const fighter* f = as_fighter(a);
    return f != nullptr && f->objective_done() != 0 ? 1 : 0;
}

// An unknown name gives a negative row and is caught by the range test. The table's entry may
// itself be null, so callers test the result.
limb* camera_limb(const actor& a, const char* name) {
    const int32_t row = find_limb_name(name);
    if (row < 0 || row >= actor::limb_slot_count) return nullptr;
    return a.limb_table[static_cast<size_t>(row)];
}

vec3 camera_fixture_displacement(const actor& a) { return a.carried_this_step; }

int32_t camera_body_kind_flag(const actor& a) {
    const fighter* f = as_fighter(a);
    return f != nullptr && f->body_kind_flag != 0.0f ? 1 : 0;
}

float camera_floor_height(const actor& a) {
    const fighter* f = as_fighter(a);
    return f != nullptr ? f->floor_height_ : 0.0f;
}

float camera_floor_reference(const actor& a) {
    const fighter* f = as_fighter(a);
    return f != nullptr ? f->floor_reference : 0.0f;
}

// Both outputs are written in every case, so the caller's old pointers never survive the call.
void camera_feet_polygons(const actor& a, polygon*& right, polygon*& left) {
    const fighter* f = as_fighter(a);
    right = f != nullptr ? f->ground_polygon : nullptr;
    left = f != nullptr ? f->ground_polygon_2 : nullptr;
}

float camera_eye_offset(const actor& a) { return a.eye_offset; }

float camera_body_radius(const actor& a) {
    const fighter* f = as_fighter(a);
    return f != nullptr ? f->body_radius : 0.0f;
}

int32_t camera_victory_view_on() { return game_object != nullptr && game_object->victory_camera != 0 ? 1 : 0; }

// A melee that respawns its dead keeps them in the fight.
int32_t camera_melee_has_time_limit() { return melee_setup_object.time_limit() != 0 ? 1 : 0; }

// Points into the string's own buffer: compare or copy it at once, since changing the string can
// invalidate it.
const char* camera_terrain_folder() { return current_terrain_folder.c_str(); }
