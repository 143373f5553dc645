/*
 * Presents a fighter to the shadow and meter code through their own interfaces. Both adapters hold
 * a reference to the fighter and copy none of its state, so answers are those of the moment and
 * the fighter must outlive its adapters. Shadows are cast by walking the limb tree from its root,
 * while the meter asks the environment's cast about membership and the hero. An actor meter built
 * from a plain actor pointer gets its adapter here, if that actor is a fighter.
 */
#include "actors/fighter_overlays.h"

#include "actors/cast.h"
#include "actors/fighter.h"
#include "behaviour/brains/brain.h"
#include "world/floor.h"
#include "world/polygonal_body.h"

namespace {

void cast_limb_shadows(const limb& l, actor_shadow& shadow) {
    // A limb without a body casts nothing itself, but its children are still visited.
    if (l.body != nullptr) project_body_shadow(shadow, *l.body, l.body->polygons);
    for (const limb* child : l.children)
        if (child != nullptr) cast_limb_shadows(*child, shadow);
}

}  // namespace

vec3 fighter_shadow_caster::position() const { return fighter_.position_; }

float fighter_shadow_caster::ground_height() const { return fighter_.floor_height(); }

float fighter_shadow_caster::heading() const { return static_cast<float>(fighter_.angles[0]); }

float fighter_shadow_caster::shadow_size() const { return fighter_.body_radius; }

void fighter_shadow_caster::feet_span(float& across, float& along) const { fighter_.feet_span(across, along); }

// Points into the standing polygon's own normals, so it is good only as long as they are; null
// when the fighter stands on nothing or the polygon has no normals.
const vec3* fighter_shadow_caster::floor_normal() const {
    const polygon* floor = fighter_.standing_polygon;
    return floor != nullptr && floor->normals != nullptr ? &floor->normals->world_normal : nullptr;
}

void fighter_shadow_caster::bounds(vec3& low, vec3& high) const {
    fighter_.bounds_min(low);
    fighter_.bounds_max(high);
}

void fighter_shadow_caster::draw_limb_shadows(actor_shadow& shadow) {
    if (fighter_.limb_tree != nullptr) cast_limb_shadows(*fighter_.limb_tree, shadow);
}

::actor* fighter_meter_target::get_actor() const { return &fighter_; }

namespace {

const cast* cast_of(const fighter& f) { return f.environment != nullptr ? f.environment->cast : nullptr; }

}  // namespace

int32_t fighter_meter_target::in_cast() const {
    const cast* c = cast_of(fighter_);
    if (c == nullptr) return 1;
    for (const auto& a : c->actors)
        if (a.get() == &fighter_) return 1;
    return 0;
}

int32_t fighter_meter_target::is_alive() const { return fighter_.is_alive(); }

int32_t fighter_meter_target::is_hero() const {
    const cast* c = cast_of(fighter_);
    return (c != nullptr ? c->hero() == &fighter_ : fighter_.hero != 0) ? 1 : 0;
}

int32_t fighter_meter_target::follows_objective() const {
    // The type is checked before the objective is asked for, so a missing brain or one of another
    // type answers 0.
    const brain* b = fighter_.brain;
    return b != nullptr && b->type == brain::ai_type && b->get_objective() != 0 ? 1 : 0;
}

void fighter_meter_target::health(float& current, float& maximum) const {
    current = fighter_.attributes->hit_points;
    maximum = fighter_.attributes->max_hit_points;
}

float fighter_meter_target::height() const { return fighter_.full_height; }

vec3 fighter_meter_target::position() const { return fighter_.position_; }

int32_t fighter_meter_target::treading() const {
    return fighter_.tread_water_counter > 0 || fighter_.drowning != 0 ? 1 : 0;
}

float fighter_meter_target::tread_fraction() const { return fighter_.tread_meter_fraction(); }

namespace {

// What is not a fighter (a tentacle) shows no bars.
std::unique_ptr<meter_target> target_of(::actor* a) {
    // The cast also yields null for a null actor, which then gets no target either.
    auto* f = dynamic_cast<fighter*>(a);
    return f != nullptr ? std::make_unique<fighter_meter_target>(*f) : nullptr;
}

}  // namespace

actor_meter::actor_meter(::actor* shown, int32_t corner) : actor_meter(target_of(shown), corner) {
    // Recorded even when no target could be made for the actor.
    target_actor = shown;
}
