// The fighter's step after its limbs are placed: re-centring, the world
// push-out, the weapons' blades and the death countdown, and the ring of
// safe steps that puts a fighter back when it falls out of the world.
#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "actors/fighter_locomotion.h"
#include "base/math/intersection.h"
#include "behaviour/scripts/control_record.h"
#include "behaviour/scripts/move_script.h"
#include "render/polygon.h"
#include "world/floor.h"

using locomotion::finite;

namespace {

// How near a wall the guard below leaves a body that would have entered it.
constexpr float wall_margin = 1.0f;

// The share of a step from `from` to `to` that the body may take: it ends
// short of the first wall among the candidates that the step enters from
// its front. The capsule alone cannot keep a body out of every wall:
// pressed between two faces closer together than the capsule is wide
// (beside a thin slab, or getting up against a wall), it is pushed out of
// one face deep into the other, and the next push or stride carries it
// through. A face whose top
// the step passes over (a step's rim) is no wall in the way, and a body
// leaving a wall from behind is let go.
float share_short_of_walls(const vec3& from, const vec3& to, polygon* const* candidates, int32_t count) {
    float keep = 1.0f;
    for (int32_t i = 0; i < count; ++i) {
        const polygon* p = candidates[i];
        if (p == nullptr || p->normals == nullptr || p->vertex_count < 3 || polygon_is_walkable(*p) != 0) continue;
        const vec3& n = p->normals->world_normal;
        const vec3& v0 = p->vertices[0]->world;
        const float da = vec3::dot(from - v0, n), db = vec3::dot(to - v0, n);
        if (!(da >= 0.0f && db < 0.0f)) continue;
        float top = -1e30f;
        for (int32_t v = 0; v < p->vertex_count; ++v) top = std::max(top, p->vertices[static_cast<size_t>(v)]->world.y);
        if (std::min(from.y, to.y) > top - wall_margin) continue;
        const polygon_view wall(*p);
        int32_t crossed = 0;
        vec3 at{};
        if (!segment_polygon_point(from, to, wall.shape(), crossed, at)) continue;
        keep = std::min(keep, std::clamp((da - std::min(da, wall_margin)) / (da - db), 0.0f, 1.0f));
    }
    return keep;
}

vec3 end_short_of_walls(const vec3& from, const vec3& to, polygon* const* candidates, int32_t count) {
    const float keep = share_short_of_walls(from, to, candidates, count);
    return keep < 1.0f ? from + (to - from) * keep : to;
}

// Floor collections skip the camera-only polygons.
constexpr uint32_t floor_skip_mask = 0x800;

// A script that places the body (the stand-up) moves it without the world's
// push-out, and it places it where it likes: the stand-up lifts the body by
// its stance whatever hangs over it. The move from where the body was is
// kept short of the walls it would enter all the same, as every other
// step's is: a fighter getting up under a low slab rises no further than
// the slab's underside. The step's motion was not integrated, so the
// candidates are gathered afresh along the move.
void keep_scripted_move_short_of_walls(fighter& f, const vec3& from) {
    vec3 body{};
    f.get_view_position(body);
    if (!finite(from) || !finite(body)) return;
    if (environment_reference* env = f.world_reference(); env != nullptr) {
        const float reach = vec3::length(body - from) + 4.0f * f.body_radius;
        f.floor_candidate_count = env->collect_polygons(f.floor_candidates.data(), fighter::floor_candidate_capacity,
                                                        from.x, from.y, from.z, reach, f.room(), floor_skip_mask, 0);
        f.floor_candidate_count = locomotion::drop_water_surfaces(f.floor_candidates.data(), f.floor_candidate_count);
    }
    const float keep = share_short_of_walls(from, body, f.floor_candidates.data(), f.floor_candidate_count);
    if (keep >= 1.0f) return;
    const vec3 D = from + (body - from) * keep - body;
    f.position_ = f.position_ + D;
    // The script holds a standing body's legs at the height it placed it.
    if (f.leg_stance != 0 && f.on_rope == 0 && f.airborne == 0) f.body_height += D.y;
    if (f.limb_tree != nullptr) f.limb_tree->translate_tree(D);
}

}  // namespace

void fighter::place_free_body() {
    const bool free_flight = airborne != 0 && attributes->landed == 0;
    const bool lying = airborne == 0 && leg_stance == 0 && on_rope == 0;
    if (!free_flight && !lying) return;
    if (limb_tree == nullptr) return;
    const vec3 c = locomotion::tree_centre(limb_tree.get(), position_);
    center_of_mass = center_of_mass + carried_displacement + takeoff_offset;
    view_offset = com_offset - (c - position_);
    limb_tree->translate_tree(view_offset);
}

void fighter::push_out_of_world() {
    const float R = g_rate_per_second;
    vec3 D{};
    vec3 P{};
    if (is_hidden() == 0) P = collide_with_world(D);
    if (climb_cooldown == 4) D = {};
    const bool standing = leg_stance != 0 && on_rope == 0 && airborne == 0;
    if (standing) D.y = 0.0f;
    if (finite(D)) {
        // The step as a whole, its stride and this push, enters no wall.
        vec3 body{}, start{};
        get_view_position(body);
        step_start_view_position(start);
        const vec3 wanted = body + D;
        const vec3 end = end_short_of_walls(start, wanted, floor_candidates.data(), floor_candidate_count);
        // A step that enters no wall keeps the push exactly: end - body
        // would round it afresh every step.
        if (!(end == wanted)) D = end - body;
        // The legs lift a standing body to its height over the floor; under
        // a ceiling lower than that it stays below (crouched).
        if (standing) body_height += D.y;
    }
    // TODO: the position lock (it keeps x and z, and y without its height
    // flag) once position locks exist.
    position_ = position_ + D;
    if (standing) {
        if (P.y < 0.0f) height_rate += P.y / (R * R);
    } else if (airborne != 0) {
        velocity.y += P.y * 0.3f;
    }
    if (limb_tree != nullptr) limb_tree->translate_tree(D);
    body_push = P;
}

void fighter::out_of_world_guard() {
    collision_record& now = collision_records[static_cast<size_t>(collision_record_index)];
    now.position = position_;
    now.velocity = velocity;
    now.view_offset = view_offset;
    now.airborne = airborne;
    now.leg_stance = leg_stance;
    environment_reference* env = world_reference();
    float floor = no_floor;
    const bool sound = finite(position_) && finite(velocity) && finite(view_offset) && std::isfinite(height_rate) &&
                       std::isfinite(body_height);
    if (env != nullptr && sound) {
        // The body is where its view point is: a flying or lying body is
        // drawn and collided at its position plus the view offset, and its
        // position alone may pass below a floor the body is well above.
        vec3 body{}, start{};
        get_view_position(body);
        step_start_view_position(start);
        // A floor that was below the body at the start of the step and is
        // above it now was fallen through: the body goes back onto it.
        env->set_floor_hint(floor_candidates.data(), floor_candidate_count);
        const float crossed = env->floor_height(body.x, std::max(start.y, body.y), body.z, 0, room());
        if (crossed != no_floor && body.y < crossed) {
            const float was = position_.y;
            position_.y += crossed - body.y;
            // The sum may round a hair short of the floor it is lifted onto.
            while (get_view_position(body).y < crossed) position_.y = std::nextafter(position_.y, HUGE_VALF);
            const vec3 lift{0.0f, position_.y - was, 0.0f};
            if (velocity.y < 0.0f) velocity.y = 0.0f;
            if (limb_tree != nullptr) limb_tree->translate_tree(lift);
        }
        env->set_floor_hint(floor_candidates.data(), floor_candidate_count);
        floor = env->floor_height(body.x, body.y, body.z, 0, room());
    }
    now.floor = floor;
    // Without a world to ask (a viewer) there is nothing to fall out of.
    now.has_floor = sound && (env == nullptr || floor != no_floor) ? 1 : 0;
    if (now.has_floor == 0) {
        // Put the fighter back on the newest earlier step that had a floor
        // under it; a fighter that never had one stays where it is.
        for (int32_t back = 1; back < collision_record_count; ++back) {
            const collision_record& r = collision_records[static_cast<size_t>(
                (collision_record_index - back + collision_record_count) % collision_record_count)];
            if (r.has_floor == 0) continue;
            vec3 was{}, body{};
            get_view_position(was);
            position_ = r.position;
            velocity = {};
            view_offset = r.view_offset;
            height_rate = 0.0f;
            if (!std::isfinite(body_height)) body_height = stand_height;
            get_view_position(body);
            if (r.floor != no_floor && body.y < r.floor + crouch_height) {
                position_.y += r.floor + crouch_height - body.y;
                get_view_position(body);
            }
            floor_height_ = r.floor;
            if (limb_tree != nullptr && finite(body - was)) limb_tree->translate_tree(body - was);
            now = r;
            break;
        }
    }
    // Nothing to go back to: at least nothing that is not a number stays.
    if (!finite(position_)) position_ = finite(step_start_position) ? step_start_position : vec3{};
    if (!finite(velocity)) velocity = {};
    if (!finite(view_offset)) view_offset = {};
    if (!std::isfinite(height_rate)) height_rate = 0.0f;
    if (!std::isfinite(body_height)) body_height = stand_height;
    collision_record_index = (collision_record_index + 1) % collision_record_count;
}

void fighter::update_weapons() {
    const bool script_places = current_script != nullptr && current_script->is_active() != 0 &&
                               (current_script->group_mask & channel_group::position) != 0;
    // Where the body point was at the start of the step: where the motion
    // integration left it, or (when the script held the body from the
    // start, and the integration did not run) the position the update began
    // at, with the view offset it has.
    vec3 placed_from{};
    if (script_places) {
        if (step_start_position == previous_position)
            step_start_view_position(placed_from);
        else
            placed_from = get_view_position(placed_from) - position_ + previous_position;
    }
    place_free_body();
    // TODO: the ledge grip's anchor once climbing exists.
    if (!script_places) {
        push_out_of_world();
    } else {
        keep_scripted_move_short_of_walls(*this, placed_from);
        // The landing's grace (every contact taken, the body lifted out from
        // behind planes) is for the body where it came down. A script that
        // places the body (the stand-up) carries it off that spot; kept, the
        // grace would fall on the upright body, whose far wider capsule
        // reaches the far faces of a wall beside it and is pushed through.
        landing_result = 0;
    }
    // TODO: the two-handed grip lines of the debug drawing.
    for (int32_t block = 0; block < 2; ++block) {
        arm_control& c = arm_controls[static_cast<size_t>(block)];
        if ((c.mode != 0 && c.mode != 2) || c.current_weapon == nullptr) continue;
        const int32_t hand = c.limb_rows[3];
        if (hand >= 0 && hand < limb_slot_count && limb_table[static_cast<size_t>(hand)] != nullptr) {
            c.current_weapon->update_blade();
        } else {
            c.current_weapon->flags.set_bit(0, 0);
            hand_hits_bodies[static_cast<size_t>(block)] = 0;
        }
    }
    if (death_countdown != 0 && --death_countdown == 0) present = 0;
    takeoff_offset = {};
    // TODO: the held projectile and the held object.
    ++projectile_hold_steps;
    if (attributes->landed != 0) {
        airborne = 0;
        attributes->landed = 0;
    }
    out_of_world_guard();
}
