// The combat think of an AI fighter under the objective COMBAT: keep the
// weapon drawn, raise the free arm toward the enemy's blade, run the combat
// state machine, sense incoming blows and leave ground it must not stand on.
#include <cmath>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/limb_names.h"
#include "actors/weapon.h"
#include "base/config/run_flags.h"
#include "base/global.h"
#include "base/math/angles.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/scripts/move_script.h"
#include "world/floor.h"
#include "world/level_env.h"

namespace {

constexpr float two_pi = 6.2831855f;

bool hand_present(const fighter& f, int32_t block) {
    const int32_t row = block == 0 ? limb_row::right_hand : limb_row::left_hand;
    return f.limb_table[static_cast<size_t>(row)] != nullptr;
}

}  // namespace

vec3 current_sweet_spot(const move_script& s) {
    vec3 p{};
    so3 r{};
    if (s.get_sweet_spot(p, r) == 0) return {};
    return p;
}

int32_t ai_brain::approach_heading(float angle) const {
    // An approach angle of a quarter turn means straight at the focus: 64 - 64 leaves the focus
    // bearing unchanged. Half a turn with a bearing of 250 gives 314, which wraps to 58. Negative
    // values are lifted first because fmod keeps the sign.
    float h = angle * 256.0f / two_pi - 64.0f + static_cast<float>(heading);
    while (h < 0.0f) h += 256.0f;
    return static_cast<int32_t>(std::fmod(h, 256.0f));
}

bool ai_brain::apply_script_groups() {
    if (body == nullptr || body->current_script == nullptr) return false;
    move_script& s = *body->current_script;
    // Each group is applied before the results are combined; calling them inside the final
    // condition would skip the later groups as soon as one succeeded.
    const int32_t a = s.apply_arm_group_1();
    const int32_t b = s.apply_arm_group_64();
    const int32_t c = s.apply_body_group();
    return a != 0 || b != 0 || c != 0;
}

void ai_brain::combat_think() {
    if (body == nullptr) return;
    fighter& f = *body;
    // The collision step stamps the frame of the actor's last weapon contact.
    last_contact_tick = clash_stamp;
    // Comes first because it sets projectile_mode, which the waiting state and the opportunistic
    // strike read, and may itself change the state.
    projectile_think();

    bool fighting = focus != nullptr;
    if (!fighting) {
        fighter* hero = f.environment != nullptr ? dynamic_cast<fighter*>(f.environment->get_hero()) : nullptr;
        // With no focus and a hidden hero, the fighter turns on a breakable object instead.
        // Failing that, only fleeing goes on.
        fighting = hero != nullptr && hero->is_hidden() != 0 && focus_on_breakable();
        if (!fighting && state == combat_state::flee) flee();
    }
    if (fighting) {
        if (f.jump_blocked != 0) jump_timer = 0;
        bool arm = false;
        for (int32_t block = 0; block < 2; ++block) {
            const int32_t mode = f.arm_controls[static_cast<size_t>(block)].mode;
            if ((mode == 0 || mode == 2) && hand_present(f, block)) arm = true;
        }
        // Tested every fighting frame, and it overrides whatever state was in progress once no arm
        // in mode 0 or 2 still has its hand.
        if (!arm) state = combat_state::surrender;
        move_script* s = f.current_script;
        const weapon* second = f.arm_controls[1].current_weapon;
        // parry() drives the servos, so it is held back while a script may be using them. A script
        // being recorded does not count, nor does an inactive one when the second weapon is of
        // type 4.
        if (s == nullptr || s == f.recording_script ||
            (s->is_active() == 0 && second != nullptr && second->type == 4))
            parry();
        // The comparison precedes the dispatch, so a state that changes inside its handler has its
        // age restarted on the next frame.
        if (state != previous_state) state_age = 0;
        previous_state = state;
        // Halting combat still lets a maneuver, a block or a flight run its course.
        const bool halted_out = combat_halted != 0 && state != combat_state::wait_for_maneuver_script &&
                                state != combat_state::blocking && state != combat_state::flee;
        if (!halted_out) {
            switch (state) {
                case combat_state::get_range: get_range(); break;
                case combat_state::get_angle: get_angle(); break;
                case combat_state::wait_for_attack_script: wait_for_attack_script(); break;
                case combat_state::wait_for_maneuver_script: wait_for_maneuver_script(); break;
                case combat_state::wait_for_it: wait_for_it_state(); break;
                case combat_state::blocking: blocking(); break;
                case combat_state::surrender: surrender(); break;
                case combat_state::flee: flee(); break;
                case combat_state::wait_for_projectile_script: wait_for_projectile_script(); break;
                default:
                    // The objectives' walking, reaching, brandishing and
                    // crouching states never reach the combat think.
                    fatal_error("Unknown brain state.");
            }
        }
        ++state_age;
        if (projectile_mode == 0) opportunistic_strike();
        sense_threat();
    }

    // Ground safety.
    const bool bad = is_bad_ground(f.position_.x, f.position_.y, f.position_.z, 0, f.ground_polygon) != 0 ||
                     is_bad_floor(f.ground_polygon) != 0 || is_bad_floor(f.ground_polygon_2) != 0;
    // Reaching good ground ends a flight even if the flee target is still far off.
    if (!bad) {
        if (state == combat_state::flee) state = combat_state::wait_for_it;
        return;
    }
    // The maneuver under way may be the one carrying the fighter off the bad ground, so it is
    // allowed to finish.
    if (state == combat_state::wait_for_maneuver_script) return;
    const int32_t k = static_cast<int32_t>(f.attributes->value(RACE)) == 1 ? 2 : 1;
    if (state == combat_state::flee) {
        choose_maneuver(k, 1);
        // Finding no maneuver leaves the state at wait_for_it, which would break off the flight,
        // so it is put back.
        if (state == combat_state::wait_for_it) state = combat_state::flee;
        return;
    }
    choose_maneuver(k, 1);
    // Running away is the second resort, used when no maneuver leads off the bad ground. While the
    // maneuver cooldown runs the state is not changed, so a fighter that was doing something else
    // carries on with it.
    if (state == combat_state::wait_for_it) {
        state = combat_state::flee;
        if (f.environment != nullptr && f.environment->world != nullptr)
            f.environment->world->nearest_start_position(flee_target, f.position_);
    }
}

// Uses the body without a test, so the caller must have made sure of it, as combat_think() does.
void ai_brain::projectile_think() {
    fighter& f = *body;
    const fighter::projectile_record& p = f.projectile_in_hand;
    projectile_mode = (p.count != 0 || f.has_projectile_ready()) && hand_present(f, 0) ? 1 : 0;
    const bool physical = p.physical != 0;
    const bool drawn_still = f.weapon_sheathed == 0.0f && !f.is_sheathing();
    if (projectile_mode != 0 && focus != nullptr) {
        if (distance <= p.min_range) {
            // Too close to throw: clearing the mode here makes the next block draw the blade again
            // in the same frame.
            projectile_mode = 0;
        } else if (drawn_still && physical) {
            // Both hands for the throw: the blade goes away first.
            f.toggle_sheath();
        }
    }
    if (projectile_mode == 0) {
        // Testing for a running sheath motion keeps the toggle from being repeated on each frame
        // until the blade is out.
        if (f.weapon_sheathed != 0.0f && !f.is_sheathing()) f.toggle_sheath();
        return;
    }
    // A physical projectile waits while the blade is drawn and no motion has begun to put it away.
    if (f.weapon_sheathed == 0.0f && !f.is_sheathing() && physical) return;
    const bool thrown = p.type != 1 && p.type != 2;
    if (!f.has_projectile_ready() && f.reload_request == 0) {
        f.reload_request = 2;
    } else if (std::fabs(distance - p.preferred_range) < p.tolerance &&
               (f.current_script == nullptr || f.current_script->is_active() == 0) && thrown && f.throw_script != nullptr) {
        // Reached only at a distance strictly within the tolerance: a preferred range of 300 and a
        // tolerance of 50 allow 251 but not 250. The script is reused for every throw, hence the
        // rewind.
        f.throw_script->rewind();
        f.current_script = f.throw_script;
        state = combat_state::wait_for_projectile_script;
    }
    preferred_distance = p.preferred_range;
    keep_range();
    turn_toward_focus();
    if (!thrown || f.throw_script == nullptr) return;
    // Turn so that the throw's release direction, not the body's facing,
    // points at the enemy.
    release_heading = static_cast<float>(heading_of(release_direction.x, release_direction.y, release_direction.z));
    vec3 r{};
    f.orientation_.transform_vec(sweet_spot_offset(f.throw_script->move_vector_b), r);
    // Aims from the release point rather than from the body's centre. With an aim heading of 100
    // and a release heading of 30 the body turns toward 70, which brings the release round to 100.
    const vec3 aim = offset - r;
    turn_toward_angle(static_cast<int32_t>(
        angle_signed(static_cast<float>(heading_of(aim.x, aim.y, aim.z)) - release_heading)));
}

void ai_brain::get_range() {
    preferred_distance = attack_reach;
    if (keep_range() != 0) {
        if (body != nullptr) body->set_forward_control(0.0f);
        state = combat_state::get_angle;
    }
}

// Turns toward the approach heading over as many frames as it takes, then starts the strike.
// Nothing below the facing test runs until the fighter is lined up.
void ai_brain::get_angle() {
    if (body == nullptr) return;
    fighter& f = *body;
    const int32_t want = approach_heading(approach.x);
    if (std::fabs(angle_difference(own_heading(), static_cast<float>(want))) > facing_tolerance) {
        turn_toward_angle(want);
        return;
    }
    const move_script* s = f.combat_scripts[static_cast<size_t>(script_choice & 31)];
    if (s != nullptr) approach = s->move_vector_a;
    vec3 world{};
    f.orientation_.transform_vec(sweet_spot_offset(approach), world);
    attack_reach = vec3::length_xz(world);
    const vec3 p = f.position_ + world;
    // The end point is tested again because both the position and the facing may have changed
    // since choose_attack() accepted it.
    if (is_bad_ground(p.x, p.y, p.z, 1, nullptr) != 0) {
        state = combat_state::wait_for_it;
    } else {
        state = combat_state::wait_for_attack_script;
        f.select_combat_script(script_choice);
    }
    if (focus != nullptr && state == combat_state::wait_for_attack_script) {
        own_hp_at_attack = f.hit_points();
        enemy_hp_at_attack = focus->hit_points();
    }
}

// Plays the strike while steering the body so that the weapon's sweet spot arrives where the
// script was meant to land. When the script runs out, it scores the attack and decides whether to
// repeat it.
void ai_brain::wait_for_attack_script() {
    if (body == nullptr) return;
    fighter& f = *body;
    move_script* s = f.current_script;
    if (!apply_script_groups()) {
        if (focus == nullptr) return;
        state = combat_state::wait_for_it;
        // A fighter at no hit points lost nothing it could lose.
        const float e = enemy_hp_at_attack != 0.0f ? (enemy_hp_at_attack - focus->hit_points()) / enemy_hp_at_attack : 0.0f;
        const float o = own_hp_at_attack != 0.0f ? (own_hp_at_attack - f.hit_points()) / own_hp_at_attack : 0.0f;
        attack_record& r = attack_stats[static_cast<size_t>(script_choice & 31)];
        // Losses are compared as fractions of each side's hit points at the start. An enemy going
        // from 100 to 80 loses 0.2 and the fighter going from 50 to 45 loses 0.1, so the attack
        // counts as a hit. Equal losses, including none at all, count as a failure.
        if (o < e) {
            ++r.hits;
            repeat_attack = script_choice;
        } else {
            repeat_attack = -1;
            // After a failed attack, a fighter with a first digit below 2 that stands in front of
            // the focus tries to step away.
            if (personality[0] < 2 &&
                point_in_front_of(f.position_, focus, static_cast<int32_t>(1.5f * focus_radius)) != 0)
                choose_maneuver(f.attributes->value(RACE) == 1.0f ? 3 : 1, 0);
        }
        // Counted for success and failure alike, so hits never outgrow tries and the weight stays
        // at or below 256.
        ++r.tries;
        return;
    }
    // Past the strike frame the blow is spent, so the script plays on without advancing or turning
    // the body.
    if (s == nullptr || s->frame > s->strike_frame) return;
    vec3 p{};
    so3 rot{};
    const int32_t has_spot = s->get_sweet_spot(p, rot);
    // What remains between the sweet spot now and its goal is the distance to keep: a goal 80
    // ahead with the spot at 30 along the same line leaves 50.
    const vec3 d = sweet_spot_offset(approach) - p;
    preferred_distance = vec3::length(d);
    // A zero result means the advance failed, and the strike is broken off rather than finished
    // out of place.
    if (press_attack() == 0) {
        if (s->is_active() != 0) s->stop();
        state = combat_state::wait_for_it;
    }
    if (has_spot != 0) {
        // The transpose of a rotation is its inverse, so this carries the remaining vector into
        // the sweet spot's own frame before its heading is taken.
        so3 inverse = rot;
        inverse.transpose();
        vec3 u{};
        inverse.transform_vec(d, u);
        const int32_t want = approach_heading(std::atan2(u.z, u.x));
        if (std::fabs(angle_difference(own_heading(), static_cast<float>(want))) > 2.0f) turn_toward_angle(want);
    }
}

int32_t ai_brain::press_attack() {
    if (body == nullptr) return 0;
    const vec3 g = focus_position();
    const vec3 mid = (body->position_ + g) * 0.5f;
    // Tests the ground halfway to the focus, so a gap between the two fighters stops the charge.
    // The cooldown then holds off the next choice for 20 calls of consider_maneuver().
    if (is_bad_ground(mid.x, mid.y, mid.z, 1, nullptr) != 0) {
        attack_cooldown = 20;
        return 0;
    }
    return move_to(g, steer::check_way, static_cast<int32_t>(preferred_distance),
                   static_cast<int32_t>(preferred_distance), 1.0f);
}

// Plays the maneuver and foresees its end on every frame, since a push or a turn on the way can
// move the landing point.
void ai_brain::wait_for_maneuver_script() {
    if (body == nullptr) return;
    fighter& f = *body;
    move_script* s = f.current_script;
    if (!apply_script_groups()) state = combat_state::wait_for_it;
    if (s == nullptr) return;
    // A frame without a sweet spot has carried the actor nowhere yet.
    const vec3 remaining_local = sweet_spot_offset(s->move_vector_b) - current_sweet_spot(*s);
    vec3 remaining{};
    f.orientation_.transform_vec(remaining_local, remaining);
    // The step watch can cut the forward and side controls at bad ground, so it is left out of a
    // maneuver made to escape from such ground.
    if (fleeing_maneuver == 0) watch_step(1);
    const vec3 p = f.position_ + remaining;
    if (is_bad_ground(p.x, p.y, p.z, 1, nullptr) != 0) {
        if (s->is_active() != 0) s->stop();
        state = combat_state::wait_for_it;
        // One second's worth of calls must pass before choose_maneuver() tries again.
        maneuver_cooldown = static_cast<int32_t>(g_rate_per_second);
    }
}

void ai_brain::wait_for_it_state() {
    if (body == nullptr || projectile_mode != 0) return;
    fighter& f = *body;
    turn_toward_focus();
    // An eager fighter waits within striking reach; a cautious one keeps two and a half focus
    // radii away, so 100 for a radius of 40.
    preferred_distance = personality[0] >= 1 ? f.strike_reach : 2.5f * focus_radius;
    const int32_t r = keep_range();
    consider_maneuver();
    if (state == combat_state::get_range || focus == nullptr || personality[1] != 0 || r != 1) return;
    // The value 5 joins bits 1 and 4: floors other than kind 3, preferably behind the focus. The
    // side step below is used only when no maneuver starts.
    if (choose_maneuver(5, 0) != 0) return;
    const int32_t a = (heading + 128) % 256;
    const auto e = static_cast<int32_t>(focus->travel_heading);
    // Both ways round from a to e are measured in 256ths of a turn and the shorter one sets the
    // side. A heading of 0 gives a = 128; with e = 100, d1 is 228 and d2 is 28, so the sign is
    // negative.
    const int32_t d1 = (e - a + 256) % 256;
    const int32_t d2 = (a - e + 256) % 256;
    const float s = f.side_speed();
    const float sign = d1 > d2 ? -1.0f : 1.0f;
    vec3 step{};
    f.orientation_.transform(sign * s, 0.0f, 0.0f, step);
    const vec3 p = f.position_ + step;
    if (is_bad_ground(p.x, p.y, p.z, 1, nullptr) == 0) f.ai_side_step_request = {sign * 2.0f * s, 0.0f, 0.0f};
}

void ai_brain::blocking() {
    if (body != nullptr) body->set_forward_control(0.0f);
    // A weapon contact after the block began opens the way to a counterattack.
    if (last_contact_tick > block_start_tick) choose_attack();
    // The block lasts two seconds: at 30 frames a second, one begun at frame 100 ends after frame
    // 160.
    if (static_cast<float>(g_frame_counter) > static_cast<float>(block_start_tick) + 2.0f * g_rate_per_second)
        state = combat_state::wait_for_it;
}

void ai_brain::surrender() {
    if (body == nullptr) return;
    body->crouch();
    body->set_forward_control(0.0f);
    body->set_turn_control(0.0f);
}

// Follows a route to the flee target when one is found, walks straight at it otherwise, and
// replaces the target when there is no floor polygon under it or under the fighter.
void ai_brain::flee() {
    if (body == nullptr) return;
    fighter& f = *body;
    // TODO: a tethered actor flees to its tether once tethers keep their
    // position and radius.
    polygon* goal = f.environment != nullptr ? f.environment->find_floor_polygon(flee_target.x, flee_target.y + 100.0f,
                                                                                 flee_target.z, nullptr)
                                             : nullptr;
    polygon* from = f.ground_polygon;
    envir* world = f.environment != nullptr ? f.environment->world : nullptr;
    if (goal == nullptr || from == nullptr) {
        if (world != nullptr) world->nearest_start_position(flee_target, f.position_);
    } else if (goal != from) {
        // The branches above guarantee what search_route() requires: two polygons that are both
        // present and different.
        search_route(goal, from);
        no_route = route_count == 0 ? 1 : 0;
        if (no_route != 0) {
            move_to(flee_target, 3, 60, 0, 1.0f);
            // The start position farthest from the nearest enemy; the target
            // stays when none stands on safe floor.
            const ::cast* c = f.environment->cast;
            const int32_t safest = c != nullptr ? c->safest_start_position(&f, f.environment) : -1;
            // The walk already ordered this frame goes to the old target; the new one is used from
            // the next think.
            if (safest >= 0 && world != nullptr) world->get_start_position(flee_target, safest);
        } else {
            vec3 w{};
            int32_t high = 0;
            next_waypoint(w, route.data(), route_count, flee_target.x, flee_target.y, flee_target.z, high,
                          after_jump != 0 ? 1 : 0);
            move_to(w, 3, 60, 0, 1.0f);
        }
    } else {
        move_to(flee_target, 3, 60, 0, 1.0f);
    }
    // Runs before posture() so that a crouch armed at a step takes effect in the same frame.
    watch_step(0);
    // The full length is measured, so a target close by but 20 or more units above or below does
    // not count as reached.
    if (vec3::length(flee_target - f.position_) < 20.0f) state = combat_state::wait_for_it;
    posture();
}

void ai_brain::wait_for_projectile_script() {
    // Without a current script no group applies, so the state cannot be left waiting for a throw
    // that has vanished.
    if (!apply_script_groups()) state = combat_state::wait_for_it;
}
