/*
 * Steers a fighter: it turns a target point or heading into turn, forward and sideways controls,
 * and judges whether the ground at a point may be walked on. The approach and retreat calls choose
 * a target and a set of steering flags and hand both to move_to, which can ask is_bad_ground about
 * the step before it sets the drives. Directions toward the focus rest on what the focus layer
 * measured last, so that measuring has to come first in a frame. Angles are in 256ths of a turn.
 */
#include "behaviour/ai/combat_brain.h"

#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "base/math/angles.h"
#include "render/polygon.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/rigid_body.h"

int32_t polygon_surface_kind(const polygon&) { return 0; }

// A polygon without three usable corners, or whose corners lie on one line, counts as level (1).
// The absolute value makes the winding order of the corners irrelevant.
float polygon_normal_y(const polygon& p) {
    if (p.vertex_count < 3 || p.vertices[0] == nullptr || p.vertices[1] == nullptr || p.vertices[2] == nullptr)
        return 1.0f;
    const vec3 a = p.vertices[0]->world, b = p.vertices[1]->world, c = p.vertices[2]->world;
    vec3 n{};
    vec3::cross(n, b - a, c - a);
    const float len = vec3::length(n);
    return len > 0.0f ? std::fabs(n.y / len) : 1.0f;
}

combat_brain::combat_brain(::actor* driven) : focus_brain(driven) {}

float combat_brain::own_heading() const {
    if (body == nullptr) return 0.0f;
    float h = body->travel_heading;
    while (h < 0.0f) h += 256.0f;
    // The loop lifts negative headings and fmod folds those of 256 and more: -10 becomes 246 and
    // 300 becomes 44. A tiny negative heading can round to 256 in the loop, and fmod brings that
    // to 0.
    return std::fmod(h, 256.0f);
}

void combat_brain::turn_toward_angle(int32_t h) {
    if (body == nullptr) return;
    const float d = angle_difference(static_cast<float>(static_cast<int32_t>(body->travel_heading)),
                                     static_cast<float>(h));
    // The turn is proportional to the error up to 20 units and full beyond it: 10 units off gives
    // 10 * 0.05 = half of turn_rate(), 20 or more gives all of it. This eases the fighter onto the
    // heading.
    const auto clamped = static_cast<float>(std::clamp(static_cast<int32_t>(d), -20, 20));
    body->set_turn_control(clamped * body->turn_rate() * 0.05f);
}

void combat_brain::turn_toward_point(float x, float y, float z) { turn_toward_angle(heading_of(x, y, z)); }

void combat_brain::turn_toward_focus() { turn_toward_angle(heading); }

int32_t combat_brain::move_to(const vec3& target, int32_t flags, int32_t slow, int32_t stop, float factor) {
    if (body == nullptr) return 1;
    fighter& f = *body;
    vec3 d = target - f.position_;
    const float len = vec3::length(d);
    // Too close for a direction to be taken from d, and len is a divisor below. The controls keep
    // the values they had.
    if (len < 0.001f) return 1;
    if ((flags & steer::keep_from_allies) != 0 && f.environment != nullptr) {
        // Shrinks the pull to the square root of the distance, so that a far target does not drown
        // the push from allies: 400 units away pulls with 20, while an ally at 100 units pushes
        // with 10 and one at 50 with 40.
        d = d * (std::sqrt(len) / len);
        const int32_t team = f.get_team();
        for (int32_t slot = 0; slot < fighter::no_attacker; ++slot) {
            ::actor* other = f.environment->actor_at(slot);
            if (other == nullptr || other == &f || other->room() != f.room() || other->get_team() != team) continue;
            const vec3 v = f.position_ - other->position_;
            // The lower bound of 1 keeps the divisions below finite when two fighters stand on the
            // same spot.
            const float r = std::max(vec3::length(v), 1.0f);
            d = d + v / r * (100000.0f / (r * r));
        }
    }
    avoid_fixtures(target);
    vec3 look = d;
    const float dl = vec3::length(d);
    // Only the direction of d survives here; the speed is the fighter's maximum, whatever the pull
    // and push added up to.
    const vec3 wanted = dl > 0.0f ? d / dl * f.max_forward_speed() : vec3{};
    vec3 right{}, forward{};
    f.orientation_.transform(1.0f, 0.0f, 0.0f, right);
    f.orientation_.transform(0.0f, 0.0f, 1.0f, forward);
    float fwd = vec3::dot(wanted, forward);
    float side = vec3::dot(wanted, right);
    // Measured to the target itself and not along d, so allies bend the path but do not change
    // when the fighter counts as arrived.
    const float dist = vec3::length(target - f.position_);
    const int32_t travel = heading_of(d.x, d.y, d.z);
    // The turn is set before the stop test and the way check, so a fighter that has arrived or
    // whose step is refused still turns.
    if ((flags & steer::face_travel) != 0) turn_toward_angle(travel);
    if (dist <= static_cast<float>(stop)) {
        f.set_forward_control(0.0f);
        f.set_side_control(0.0f);
        return 1;
    }
    if ((flags & steer::face_travel) != 0) {
        // Facing its travel, the fighter does not sidestep and walks only when within 32 units, an
        // eighth of a turn, of the wanted heading. At 30 units off it goes at full speed, at 40 it
        // turns on the spot.
        side = 0.0f;
        fwd = std::fabs(angle_difference(own_heading(), static_cast<float>(travel))) < 32.0f ? f.max_forward_speed()
                                                                                            : 0.0f;
    }
    const float v = f.forward_velocity;
    if ((flags & steer::brake) != 0) {
        const float a = f.base_speed() * f.attributes->value(QUICKNESS) * 2.0f;
        // No quickness, no braking: the stop would take for ever.
        if (a > 0.0f) {
            const float t = v / a;
            // The distance covered while slowing from v to rest at the rate a. With v = 100 and a
            // = 50, t is 2 and the distance 200 - 100 = 100; a stop of 20 then cuts the drives
            // once the target is nearer than 120.
            braking_distance = v * t - a * t * t / 2.0f;
            if (braking_distance + static_cast<float>(stop) > dist) fwd = side = 0.0f;
        }
    } else if (static_cast<float>(slow) > dist) {
        const float k = dist / static_cast<float>(slow);
        fwd *= k;
        side *= k;
        // Already faster than wanted, so the command undershoots by the excess to slow the body
        // sooner: v = 30 with fwd = 10 asks for -10.
        if (v > fwd) fwd = 2.0f * fwd - v;
        if (std::fabs(side) < std::fabs(f.side_velocity)) f.side_velocity = side;
    }
    const vec3 local{side, 0.0f, fwd};
    // Probes the shorter of the offset d and the step the drives ask for, so that near the target
    // the check does not look at ground past it.
    if (vec3::length(local) < vec3::length(look)) look = right * side + forward * fwd;
    if ((flags & steer::check_way) != 0) {
        const vec3 p = f.position_ + look;
        // Must come before the controls are set: a refused step leaves the forward and side drives
        // as they were.
        if (is_bad_ground(p.x, p.y, p.z, 1, nullptr) != 0) return 0;
    }
    f.set_forward_control(fwd * factor);
    f.set_side_control(side * factor);
    return 1;
}

void combat_brain::avoid_fixtures(const vec3&) {
    // TODO: the fixtures a make_obstacle event marks and the fighter's
    // steer_to push come with the fixture events; until then nothing is an
    // obstacle and nothing blocks.
}

int32_t combat_brain::is_bad_floor(const polygon* p) const {
    if (p == nullptr) return 1;
    const bool walks_kind_3 = body != nullptr && body->attributes->value(RACE) == 1.0f;
    return polygon_surface_kind(*p) == 3 && !walks_kind_3 ? 1 : 0;
}

// A null floor is looked up in the world, a given one is used as it is. Either way the polygon
// ends up in floor_polygon, which a caller can read after the verdict.
int32_t combat_brain::is_bad_ground(float x, float y, float z, int32_t check_steep, polygon* floor) {
    if (body == nullptr) return 1;
    fighter& f = *body;
    // TODO: a tethered actor refuses points beyond its tether once tethers
    // keep their radius.
    const vec3 at{x, y, z};
    // Lifts the probe by the horizontal distance, so 30 units away it starts 30 higher. Ground
    // rising ahead at up to 45 degrees then still lies below the probe.
    const float raised = y + vec3::length_xz(at - f.position_);
    environment_reference* env = f.environment;
    if (floor == nullptr && env != nullptr && env->world != nullptr)
        floor = env->world->find_floor_polygon(x, raised, z, f.room(), 1);
    floor_polygon = floor;
    float hp = no_floor;
    float hw = no_floor;
    if (floor != nullptr && env != nullptr) {
        hp = env->height_on_polygon(x, raised, z, 0, floor);
        env->river_surface_height(x, raised, z, f.room(), hw);
    }
    const float depth = hw - hp;
    const bool can_swim = f.attributes->value(CAN_SWIM) != 0.0f;
    // For a swimmer water settles the matter: this comes before the danger, steepness, depth and
    // drop tests, so none of them applies to a flooded floor.
    if (floor != nullptr && depth > 0.0f && can_swim) return 0;
    if (floor == nullptr || (floor->flags & body_flags::danger) != 0) return 1;
    // An up component below 0.5 means a slope steeper than 60 degrees. It only matters under
    // water, for a body that cannot swim.
    if (check_steep != 0 && depth > 0.0f && !can_swim && polygon_normal_y(*floor) < 0.5f) return 1;
    if (depth > ai_height_word(f)) return 1;
    // Refuses a drop of more than twice the body's height: for a height of 60, 120 passes and 121
    // does not.
    if (hp != no_floor && f.floor_height() - hp > 2.0f * ai_height_word(f)) return 1;
    return is_bad_floor(floor);
}

int32_t combat_brain::arrived(float x, float y, float z, float radius) const {
    if (actor == nullptr) return 0;
    const vec3 d = vec3{x, y, z} - actor->position_;
    // An actor that is not a fighter has no height to allow for, so it must be at exactly the
    // target's y to arrive.
    const float height = body != nullptr ? ai_height_word(*body) : 0.0f;
    return std::fabs(d.y) <= height && vec3::length_xz(d) < radius ? 1 : 0;
}

int32_t combat_brain::bad_ground_ahead(int32_t frames, int32_t check_steep) {
    if (body == nullptr) return 1;
    // Assumes the present velocity holds: 60 at a rate of 30 over 10 frames looks 20 units ahead.
    const vec3 p = body->position_ + body->velocity / g_rate_per_second * static_cast<float>(frames);
    return is_bad_ground(p.x, p.y, p.z, check_steep, nullptr);
}

void combat_brain::close_in(float preferred) {
    const auto d = static_cast<int32_t>(preferred);
    // 15 sets all four steering flags. With brake among them move_to does not read the slow
    // distance, so preferred acts as the stopping distance.
    move_to(focus_position(), 15, d, d, 1.0f);
}

void combat_brain::back_away() {
    turn_toward_focus();
    // 5 is keep_from_allies and check_way. Without face_travel the body keeps facing the focus, as
    // the call above asks, and walks backwards.
    step_back(5);
}

// 7 adds face_travel, so the fighter turns its back on the focus and leaves at forward speed.
void combat_brain::back_away_turning() { step_back(7); }

void combat_brain::step_back(int32_t flags) {
    if (body == nullptr) return;
    vec3 v = body->position_ - focus_position();
    const float len = vec3::length(v);
    // Puts the target one back_speed() length away from the focus. With no focus, focus_position()
    // is the body's own place, v stays zero and move_to returns without touching the controls.
    if (len > 0.0f) v = v * (std::fabs(body->back_speed()) / len);
    move_to(body->position_ + v, flags, 0, 0, 1.0f);
}
