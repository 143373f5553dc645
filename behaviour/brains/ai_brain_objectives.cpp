// The orders other than COMBAT that level scripts give to opponents and
// scripted characters: wait, face a point, walk somewhere (along the path
// map, straight, or with the weapon put away), adjust a position, patrol,
// touch a point, face off an enemy, sleep, play an environment script. Each
// handler runs once a frame and replaces its own objective by WAIT_STILL
// when it is done, which the script that gave the order waits for.
#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "base/global.h"
#include "base/math/angles.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/scripts/move_script.h"
#include "world/polygonal_body.h"

namespace {

constexpr float walk_factor = 1.0f;
// Face the way and brake: the walk of the objectives that end at a point.
constexpr int32_t walk_flags = steer::face_travel | steer::brake;

// A chance of 1 in n that never divides by zero: n below 1 counts as 1.
bool one_in(int32_t n) { return runtime_rand() % std::max(n, 1) == 0; }

}  // namespace

void ai_brain::run_objective(int32_t id) {
    switch (id) {
        case ai_objective_id::wait_still: wait_still(); break;
        case ai_objective_id::wait_facing: wait_facing(); break;
        case ai_objective_id::meander: set_objective_id(ai_objective_id::no_focus); break;
        case ai_objective_id::go_to: go_to(); break;
        case ai_objective_id::go_touch: go_touch(); break;
        case ai_objective_id::go_lug: go_lug(); break;
        case ai_objective_id::environment_script: environment_script(); break;
        case ai_objective_id::go_to_while_sheathing: go_to_while_sheathing(); break;
        case ai_objective_id::adjust_position: adjust_position(); break;
        case ai_objective_id::patrol: patrol(); break;
        case ai_objective_id::face_off: face_off(); break;
        case ai_objective_id::sleep: sleep(); break;
        case ai_objective_id::go_directly_to: go_directly_to(); break;
        default: break;
    }
}

bool ai_brain::objective_arrived(const vec3& p) const {
    return arrived(p.x, p.y, p.z, objective().arrive_radius) != 0;
}

void ai_brain::walk_to(const vec3& p) {
    state = combat_state::go_to_location;
    go_to_location(p.x, p.y, p.z, walk_factor, walk_flags);
}

bool ai_brain::sheathed() const {
    return body != nullptr && body->weapon_sheathed != 0.0f && !body->is_sheathing();
}

bool ai_brain::sheathe() {
    if (body == nullptr || body->weapon_sheathed != 0.0f || body->is_sheathing()) return false;
    body->toggle_sheath();
    return true;
}

void ai_brain::wait_still() {
    if (body == nullptr) return;
    fighter& f = *body;
    // Heavier bodies look about and fidget less often; a body too light for
    // a whole k draws every frame.
    const auto k = static_cast<int32_t>(std::sqrt(std::max(f.attributes->value(MASS), 0.0f) / 60.0f) * g_rate_per_second);
    if (look_count == 0 && one_in(2 * k)) {
        const float x = static_cast<float>(runtime_rand() % 400 - 200);
        const float y = static_cast<float>(runtime_rand() % 200);
        const float z = static_cast<float>(runtime_rand() % 100 + 50);
        vec3 world{};
        f.orientation_.transform(x, y, z, world);
        look_point = f.position_ + world;
        look_count = static_cast<int32_t>(g_rate_per_second / 2.0f + static_cast<float>(runtime_rand() % std::max(2 * k, 1)));
    } else if (look_count > 0) {
        // TODO: the fighter's look-at request takes look_point as an
        // absolute script position once the head look offers one.
        --look_count;
    }
    if (one_in(2 * k)) fidget = {runtime_rand() % 20 - 10, runtime_rand() % 30 - 15};
    const arm_control& arm = f.arm_controls[static_cast<size_t>(f.control_mode & 1)];
    const float base = f.two_fisted() == 0.0f ? f.servo_b_max() / 2.0f : arm.servo_b.position;
    f.set_servo_b_target(static_cast<float>(fidget[0]) + base);
    f.set_servo_a_target(static_cast<float>(fidget[1]) + arm.servo_a.position);
}

void ai_brain::wait_facing() {
    if (body == nullptr) return;
    const vec3 d = objective().target.resolve() - body->position_;
    turn_toward_point(d.x, d.y, d.z);
    if (std::fabs(body->turn_drive) < 1.0f) set_objective_id(ai_objective_id::wait_still);
}

void ai_brain::go_to() {
    const vec3 p = objective().target.resolve();
    if (objective_arrived(p)) {
        set_objective_id(ai_objective_id::wait_still);
        return;
    }
    walk_to(p);
}

void ai_brain::go_directly_to() {
    const vec3 p = objective().target.resolve();
    if (objective_arrived(p)) {
        set_objective_id(ai_objective_id::wait_still);
        return;
    }
    state = combat_state::go_to_location;
    move_to(p, walk_flags, 0, 0, walk_factor);
    watch_step(0);
}

void ai_brain::adjust_position() {
    if (body == nullptr) return;
    const ai_objective o = objective();
    const vec3 p = o.target.resolve();
    turn_toward_angle(static_cast<int32_t>(o.adjust_heading));
    state = combat_state::go_to_location;
    move_to(p, 0, 50, 0, walk_factor);
    if (objective_arrived(p) && std::fabs(body->turn_drive) < 1.0f) set_objective_id(ai_objective_id::wait_still);
}

void ai_brain::go_to_while_sheathing() {
    if (body == nullptr) return;
    fighter& f = *body;
    sheathe();
    // A draw under way (the weapon still counts as sheathed) is cancelled.
    if (f.is_sheathing() && f.weapon_sheathed != 0.0f) f.toggle_sheath();
    const vec3 p = objective().target.resolve();
    if (objective_arrived(p) && f.weapon_sheathed != 0.0f) {
        set_objective_id(ai_objective_id::wait_still);
        return;
    }
    walk_to(p);
}

void ai_brain::patrol() {
    ai_objective o = objective();
    // A patrol without stations has nowhere to go; the index stays within
    // the stations whatever the record holds.
    const int32_t count = std::clamp(o.station_count, 0, ai_objective::station_capacity);
    if (count == 0) return;
    if (o.station < 0 || o.station >= count) o.station = 0;
    vec3 p = o.stations[static_cast<size_t>(o.station)].resolve();
    if (objective_arrived(p)) {
        o.station = (o.station + 1) % count;
        p = o.stations[static_cast<size_t>(o.station)].resolve();
    }
    store_objective(o);
    state = combat_state::go_to_location;
    // Face the way without braking: the walk runs on through the stations.
    go_to_location(p.x, p.y, p.z, o.patrol_speed, steer::face_travel);
}

void ai_brain::go_touch() {
    if (body == nullptr) return;
    const ai_objective o = objective();
    const vec3 p = o.target.resolve();
    ++touch_count;
    touching = 1;
    if (touch_phase == 0) {
        if (!objective_arrived(p)) {
            walk_to(p);
            touch_count = 0;
            touch_phase = 1;
            return;
        }
    }
    state = combat_state::reach_out_and_touch;
    if (sheathe()) touch_count = 0;
    if (sheathed()) {
        reach_toward(p, o.touch_radius, 0);
        ++touch_count;
        if (static_cast<float>(touch_count) / g_rate_per_second > 3.0f) state = combat_state::wait_for_it;
    }
    if (state == combat_state::wait_for_it) {
        touch_phase = 0;
        set_objective_id(ai_objective_id::wait_still);
    }
}

void ai_brain::go_lug() {
    lugging = 1;
    const vec3 p = objective().target.resolve();
    if (!objective_arrived(p)) {
        walk_to(p);
        return;
    }
    // TODO: the pick-up of the fixture (its body carried as a limb, on the
    // torso for a two-handed lift) once fighters carry luggage; until then
    // the actor walks up to it and waits there.
    state = combat_state::go_to_location;
}

void ai_brain::environment_script() {
    wait_for_maneuver_script();
    if (state != combat_state::wait_for_maneuver_script) set_objective_id(ai_objective_id::wait_still);
}

void ai_brain::face_off() {
    turn_toward_focus();
    preferred_distance = objective().face_off_distance;
    if (preferred_distance < distance_3d)
        turn_toward_point(offset.x, offset.y, offset.z);
    else
        keep_range();
    brandish();
}

void ai_brain::brandish() {
    if (body == nullptr) return;
    fighter& f = *body;
    if (state != combat_state::brandish_weapon && (distance < 0.9f * preferred_distance || one_in(32))) {
        brandish_timer = 15;
        const float low = f.servo_b_min();
        // An arm without room to pitch brandishes at its lower limit.
        const auto span = static_cast<int32_t>(f.servo_b_max() - low);
        brandish_pose = {f.servo_a_min(), low + static_cast<float>(span >= 1 ? runtime_rand() % span : 0), f.servo_c_max()};
        state = combat_state::brandish_weapon;
    }
    if (state != combat_state::brandish_weapon) return;
    if (brandish_timer > 8) {
        f.set_servo_a_target(brandish_pose[0]);
        f.set_servo_b_target(brandish_pose[1]);
        f.set_servo_c_target(brandish_pose[2]);
    }
    if (brandish_timer > 0) --brandish_timer;
    if (brandish_timer == 0) state = combat_state::get_angle;
}

void ai_brain::sleep() {
    if (body != nullptr) body->ai_loop_request = 1;
}

void ai_brain::reach_toward(const vec3& p, float radius, int32_t hand) {
    if (body == nullptr) return;
    fighter& f = *body;
    // TODO: every arm block into its reaching mode (2.0) once the arm
    // controls offer the mode to the brains.
    if (f.floor_height_ + f.stance_height() > p.y)
        f.crouch();
    else
        f.stand_up();
    const vec3 d = p - f.position_;
    turn_toward_point(d.x, d.y, d.z);
    const arm_control& block = f.arm_controls[static_cast<size_t>(hand & 1)];
    const auto row = [&](size_t i) { return block.limb_rows[i]; };
    const bool rows_ok = row(0) >= 0 && row(0) < fighter::limb_slot_count && row(3) >= 0 && row(3) < fighter::limb_slot_count;
    const limb* shoulder = rows_ok ? f.limb_table[static_cast<size_t>(row(0))] : nullptr;
    const limb* hand_limb = rows_ok ? f.limb_table[static_cast<size_t>(row(3))] : nullptr;
    if (hand_limb == nullptr || shoulder == nullptr || shoulder->body == nullptr || hand_limb->body == nullptr) {
        state = combat_state::wait_for_it;
        return;
    }
    const vec3 to = p - shoulder->body->position;
    polar3 a{};
    a.angles_from_vector(to.x, to.y, to.z);
    // The factor is 1/3.14, as the arm's recorded reaches were made with.
    constexpr float per_radian = 128.0f / 3.14f;
    const int32_t old_mode = f.control_mode;
    f.set_control_mode(hand & 1);
    f.set_servo_a_target(angle_signed(-a.heading * per_radian));
    f.set_servo_b_target(angle_signed(-a.elevation * per_radian));
    f.set_servo_c_target(a.radius / std::max(f.arm_length, 1.0f));
    f.set_control_mode(old_mode);
    if (vec3::length(hand_limb->body->position - p) < radius) state = combat_state::wait_for_it;
}
