// How an AI fighter gets somewhere: to a point an objective names, or to the
// distance it keeps from its enemy. Within one floor polygon it steers
// straight; between polygons it follows a route of floor polygons from the
// room path map, steering to a waypoint among the next few, with a small
// stuck detector that narrows the window.
#include <cmath>

#include "actors/fighter.h"
#include "base/global.h"
#include "behaviour/brains/ai_brain.h"
#include "render/polygon.h"
#include "world/floor.h"
#include "world/level_env.h"

namespace {

// The route from one floor polygon toward another.
// TODO: the room path map answers this once the world builds it; until then
// there is never a route, and the walk and the range keeping head straight
// for their goal.
int32_t find_path_step(environment_reference*, polygon*, polygon*, ai_brain::route_step*, float, float, fighter*) {
    return 0;
}

// A null node counts as height 0, so callers can compare heights without testing each step first.
float node_height(const polygon* p) { return p != nullptr ? p->world_centroid.y : 0.0f; }

}  // namespace

// Refreshes route and route_count for the walk between two floor polygons. A route in hand is
// replaced only while leg_stance is set and jump_timer is zero, so it survives a jump unchanged;
// an empty one is searched for on each call.
void ai_brain::search_route(polygon* goal, polygon* from) {
    if (body == nullptr) return;
    if (route_count != 0 && !(body->leg_stance != 0 && jump_timer == 0)) return;
    // go_touch raises touching, and dropping the route here makes go_to_location head straight for
    // the point.
    if (touching != 0) {
        route_count = 0;
        return;
    }
    // Right after a jump the height limit shrinks to 1, otherwise it is half the climb word plus
    // the base height word.
    const float h = after_jump != 0 ? 1.0f : ai_climb_word(*body) / 2.0f + ai_base_height_word(*body);
    route_count = find_path_step(body->environment, goal, from, route.data(), h, 10.0f, body);
}

// Picks the step of the route to steer for, writes its centroid to out and returns it. Without a
// route or a body the result is the goal point itself. The stuck detector keeps its state in
// members between calls, so this should run once a frame.
vec3 ai_brain::next_waypoint(vec3& out, const route_step* steps, int32_t count, float gx, float gy, float gz,
                             int32_t& high_step, int32_t just_jumped) {
    high_step = 0;
    if (body == nullptr || count <= 0 || steps == nullptr) return out = {gx, gy, gz};
    const fighter& f = *body;
    if (count == 1) reached_node = no_node;
    // Once step 0 has been reached the choice begins at step 1, so the fighter does not turn back
    // to it.
    const int32_t i0 = reached_node == 0 ? 1 : 0;
    if (count <= i0) {
        route_span_end = -1;
        return out = {gx, gy, gz};
    }
    const float b = node_height(steps[i0].node);
    // The fighter's own height is left out: p takes the height of the first candidate, so the
    // distances below are measured from that level.
    const vec3 p{f.position_.x, b, f.position_.z};
    // The look-ahead is the way covered in 20 frames at full forward speed: at speed 300 and 30
    // frames a second, 200.
    const float look = f.max_forward_speed() / g_rate_per_second * 20.0f;
    // The limit is exclusive and at most 3. When stuck on pick 2, route_span_end is 2 and the
    // limit goes to 2, then to 1; the third time route_shrink passes the span end and returns to
    // 0, which opens the full window again.
    int32_t limit = route_shrink != 0 ? route_span_end - route_shrink + 1 : count;
    if (limit > 3) limit = 3;
    if (limit > count) limit = count;
    const float climb = ai_climb_word(f);
    const float h = just_jumped != 0 ? 1.0f : climb;
    int32_t best = i0;
    // The last step that is near enough and not too high wins, even if one before it failed, so
    // the fighter cuts corners where it can.
    for (int32_t i = i0 + 1; i < limit; ++i) {
        const polygon* n = steps[i].node;
        if (n == nullptr) continue;
        if (vec3::length(n->world_centroid - p) < look && node_height(n) - b < h) best = i;
    }
    route_pick = best;
    if (node_height(steps[best].node) - b > climb / 2.0f) high_step = 1;
    // After a narrowing the new pick is taken as the old one. Otherwise a changed pick would enter
    // the else branch below and reset route_shrink at once.
    if (route_retarget != 0) {
        route_retarget = 0;
        last_waypoint_node = best;
    }
    // The same pick may stand for 30 calls while the timer runs down; the next call counts as
    // stuck and narrows the window by one step.
    if (best == last_waypoint_node) {
        if (route_stuck_timer > 0) {
            --route_stuck_timer;
        } else {
            ++route_shrink;
            if (route_shrink == 1) route_span_end = route_pick;
            if (route_span_end < route_shrink) route_shrink = 0;
            route_retarget = 1;
            route_stuck_timer = 30;
            reached_node = no_node;
        }
    } else {
        route_shrink = 0;
        route_stuck_timer = 30;
        // A reached mark on the step just left is kept, so step 0 stays skipped while the fighter
        // heads for a later one.
        if (reached_node != last_waypoint_node) reached_node = no_node;
    }
    last_waypoint_node = best;
    out = steps[best].node != nullptr ? steps[best].node->world_centroid : vec3{gx, gy, gz};
    if (vec3::length(out - p) < 2.0f * climb) reached_node = best;
    return out;
}

// Walks one frame toward the point, by waypoint when goal and fighter stand on different floor
// polygons and a route exists, else straight. Arrival is reported through state as wait_for_it;
// the return value is 1 in either case.
int32_t ai_brain::go_to_location(float x, float y, float z, float factor, int32_t flags) {
    if (body == nullptr) return 1;
    fighter& f = *body;
    blocked = 0;
    polygon* goal = nullptr;
    if (f.environment != nullptr) goal = f.environment->find_floor_polygon(x, y + 100.0f, z, nullptr);
    polygon* from = f.ground_polygon;
    const vec3 target{x, y, z};
    bool routed = false;
    if (goal != nullptr && from != nullptr && goal != from) {
        search_route(goal, from);
        if (route_count > 0) {
            vec3 w{};
            int32_t high = 0;
            next_waypoint(w, route.data(), route_count, x, y, z, high, after_jump != 0 ? 1 : 0);
            // The brake flag is taken off for waypoints so the fighter runs on through them; only
            // the straight walk keeps it.
            move_to(w, flags & ~steer::brake, 100, 0, factor);
            routed = true;
        }
    }
    if (!routed) move_to(target, flags, 100, 0, factor);
    watch_step(0);
    if (arrived(x, y, z, objective().arrive_radius) != 0) state = combat_state::wait_for_it;
    posture();
    return 1;
}

// A preferred distance of zero or less counts as reached. Otherwise the window is open and
// lopsided: for 100, distance must lie between 95 and 101.
int32_t ai_brain::at_preferred_range() const {
    if (preferred_distance <= 0.0f) return 1;
    if (!(preferred_distance - 5.0f < distance && distance < preferred_distance + 1.0f)) return 0;
    const float h = body != nullptr ? ai_height_word(*body) : 0.0f;
    // The squares limit the height difference: with distance 40 and h 30, distance_3d must stay
    // below 50.
    return distance_3d * distance_3d < distance * distance + h * h ? 1 : 0;
}

// Returns 1 when the range is held and the fighter only turns, 0 when it had to move. In water
// with a goal on land it first overrides preferred_distance; face_off sets that member anew before
// each call, so the change does not build up there.
int32_t ai_brain::keep_range() {
    if (body == nullptr) return 0;
    fighter& f = *body;
    blocked = 0;
    const bool goal_on_land = (focus != nullptr && focus->in_water == 0) || focus_breakable != nullptr;
    int32_t bank = 0, under = 0;
    // water_exit keeps this block running after the fighter has left the water, until leg_stance
    // is set again.
    if (goal_on_land && (f.in_water != 0 || water_exit != 0) && f.environment != nullptr) {
        const vec3 q = f.position_ + f.velocity + vec3{0.0f, 300.0f, 0.0f};
        polygon* below = f.environment->world != nullptr
                             ? f.environment->world->find_floor_polygon(q.x, q.y, q.z, f.room(), 0)
                             : nullptr;
        if (below != nullptr && f.environment->height_on_polygon(q.x, q.y, q.z, 0, below) > f.position_.y) bank = 1;
        f.environment->set_floor_hint(f.floor_candidates.data(), f.floor_candidate_count);
        const float over = f.environment->floor_height(f.position_.x, f.position_.y + 300.0f, f.position_.z, 0, f.room());
        // A floor overhead means the fighter is beneath a ledge: the huge distance makes it back
        // away from under it, while 1 makes it close in.
        if (over > f.position_.y) {
            preferred_distance += 10000.0f;
            under = 1;
        } else {
            preferred_distance = 1.0f;
        }
        water_exit = 1;
    }
    if (f.leg_stance != 0) water_exit = 0;
    if (at_preferred_range() != 0) {
        turn_toward_focus();
        return 1;
    }
    if (distance_3d < preferred_distance) {
        if (water_exit != 0) {
            back_away_turning();
        } else {
            back_away();
        }
    } else {
        if (f.attributes->value(CAN_SWIM) != 0.0f && goal_on_land &&
            (f.in_water != 0 || static_cast<float>(f.water_launch) == 1.0f) &&
            (bank != 0 || f.tread_water_counter < 2) && under == 0) {
            f.start_water_launch();
            if (runtime_rand() % 4 == 0 && lugging == 0) f.ai_leap_request = 1;
        }
        polygon* goal = nullptr;
        vec3 g = focus_position();
        if (focus != nullptr) {
            goal = focus->ground_polygon;
        } else if (focus_breakable != nullptr && focus_breakable->body != nullptr && f.environment != nullptr &&
                   f.environment->world != nullptr) {
            goal = f.environment->world->find_floor_polygon(g.x, g.y + 100.0f, g.z, focus_breakable->room, 0);
        }
        polygon* from = f.ground_polygon;
        // Equal polygons skip the search and lead to close_in below.
        if (no_path_search != 0) goal = from;
        if (goal == nullptr || from == nullptr) {
            // With no floor known on one side there is nothing to route between, so a maneuver is
            // chosen and watch_step and posture are left out this frame.
            choose_maneuver(f.attributes->value(RACE) == 1.0f ? 3 : 1, 0);
            return 0;
        }
        if (goal != from) search_route(goal, from);
        no_route = goal != from && route_count == 0 ? 1 : 0;
        if (no_route != 0 || goal == from) {
            close_in(preferred_distance);
        } else {
            vec3 w{};
            int32_t high = 0;
            next_waypoint(w, route.data(), route_count, g.x, g.y, g.z, high, after_jump != 0 ? 1 : 0);
            move_to(w, 6, 60, 0, 1.0f);
        }
    }
    watch_step(0);
    posture();
    return 0;
}
