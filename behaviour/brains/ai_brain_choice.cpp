// The decisions that make an AI fighter fight: which recorded attack to
// throw and when (a lottery weighted by each attack's own record of
// success), which maneuver to step into (uniform among those that end on
// safe ground), how to read an incoming blow, and how to raise the free arm
// into it.
#include <cmath>

#include "actors/fighter.h"
#include "actors/limb_names.h"
#include "actors/weapon.h"
#include "base/global.h"
#include "base/math/angles.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/scripts/move_script.h"
#include "render/polygon.h"
#include "world/blade_contact.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/polygonal_body.h"

namespace {

constexpr float two_pi = 6.2831855f;

// The result is the bit mask that choose_maneuver() takes: 3 accepts both classes of floor, 1
// leaves out surface kind 3.
int32_t legs_or_body_kind(const fighter& f) { return f.attributes->value(RACE) == 1.0f ? 3 : 1; }

}  // namespace

// A fresh record of 1 hit in 1 try weighs 256. One failure makes it 1 in 2, or 128, and a success
// after that 2 in 3, or 170. The mask keeps the index inside the 32 records.
int32_t ai_brain::attack_weight(int32_t slot) const {
    const attack_record& r = attack_stats[static_cast<size_t>(slot & 31)];
    return r.tries != 0 ? r.hits * 256 / r.tries : 0;
}

// Turns the script's vector into world space with the body's present orientation, so the result is
// good only until the fighter turns. The outputs are left untouched when it returns false.
bool ai_brain::strike_of(int32_t slot, vec3& offset, float& reach, float& height) const {
    if (body == nullptr || slot < 0 || slot >= combat_script_count) return false;
    const move_script* s = body->combat_scripts[static_cast<size_t>(slot)];
    if (s == nullptr) return false;
    body->orientation_.transform_vec(sweet_spot_offset(s->move_vector_a), offset);
    reach = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    height = body->floor_height_ + body->stance_height() + offset.y;
    return true;
}

void ai_brain::focus_span(float& low, float& high) const {
    if (focus != nullptr) {
        focus->eye_height_range(low, high);
        return;
    }
    // With neither a fighter nor a breakable in focus the span has no height, so the strict
    // comparisons in the callers let no strike through.
    const vec3 c = focus_position();
    const float size = focus_breakable != nullptr ? focus_breakable->size : 0.0f;
    low = c.y - size;
    high = c.y + size;
}

// Picks a slot and sets up the approach for get_angle(), or falls back to waiting when nothing
// fits or the strike would end over bad ground.
void ai_brain::choose_attack() {
    if (body == nullptr) return;
    float low = 0.0f, high = 0.0f;
    focus_span(low, high);
    std::array<int32_t, combat_script_count> candidates{};
    int32_t n = 0, total = 0;
    for (int32_t slot = 0; slot < combat_script_count; ++slot) {
        vec3 offset{};
        float reach = 0.0f, height = 0.0f;
        if (!strike_of(slot, offset, reach, height)) continue;
        // The strike must land within the focus's height, at a distance near its reach: a reach of
        // 80 fits distances between 40 and 120.
        if (low < height && height < high && 0.5f * reach < distance && distance < 1.5f * reach) {
            candidates[static_cast<size_t>(n++)] = slot;
            total += attack_weight(slot);
        }
    }
    if (n == 0) {
        state = combat_state::wait_for_it;
        return;
    }
    int32_t choice = candidates[0];
    // An attack that paid off last time is thrown again without the lottery, even if it is not
    // among the candidates. There must still be at least one candidate to get this far.
    if (repeat_attack >= 0) {
        choice = repeat_attack;
    } else {
        // With weights 256 and 128 the total is 384: a draw of 192 stops at the first candidate, a
        // draw of 300 at the second. The product is formed in 64 bits so that it cannot overflow
        // before the division.
        const int32_t t = static_cast<int32_t>(static_cast<int64_t>(runtime_rand()) * total / runtime_rand_max);
        int32_t sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            sum += attack_weight(candidates[static_cast<size_t>(i)]);
            choice = candidates[static_cast<size_t>(i)];
            if (sum >= t) break;
        }
    }
    script_choice = choice;
    vec3 offset{};
    float reach = 0.0f, height = 0.0f;
    if (!strike_of(choice, offset, reach, height)) {
        // A repeat of a slot emptied since: nothing to throw.
        repeat_attack = -1;
        state = combat_state::wait_for_it;
        return;
    }
    approach = body->combat_scripts[static_cast<size_t>(choice)]->move_vector_a;
    attack_reach = reach;
    const vec3 p = body->position_ + offset;
    // The strike's end point is tested, not the fighter's own position, so an attack does not
    // carry the body toward ground it must avoid.
    state = is_bad_ground(p.x, p.y, p.z, 1, nullptr) != 0 ? combat_state::wait_for_it : combat_state::get_angle;
}

// Skips the turning state when the fighter already faces its approach heading and a strike fits. A
// running attack script is left alone, so it is not restarted in mid-swing.
void ai_brain::opportunistic_strike() {
    if (body == nullptr || focus == nullptr || state == combat_state::wait_for_attack_script) return;
    float low = 0.0f, high = 0.0f;
    focus_span(low, high);
    const int32_t want = approach_heading(approach.x);
    for (int32_t slot = 0; slot < combat_script_count; ++slot) {
        vec3 offset{};
        float reach = 0.0f, height = 0.0f;
        if (!strike_of(slot, offset, reach, height)) continue;
        // There is no lower limit here, unlike in choose_attack(): a reach of 80 serves any
        // distance under 100.
        if (!(low < height && height < high && distance < 1.25f * reach)) continue;
        if (std::fabs(angle_difference(own_heading(), static_cast<float>(want))) > facing_tolerance) continue;
        state = combat_state::wait_for_attack_script;
        body->select_combat_script(slot);
        script_choice = slot;
        approach = body->combat_scripts[static_cast<size_t>(slot)]->move_vector_a;
        // wait_for_attack_script() measures the losses of both sides against these values when the
        // script ends.
        own_hp_at_attack = body->hit_points();
        enemy_hp_at_attack = focus->hit_points();
    }
}

// The cooldown counts calls, and press_attack() sets it to 20 after meeting bad ground. A first
// personality digit of 1 or more goes straight to attacking; a digit of 0 acts only when close.
void ai_brain::consider_maneuver() {
    if (attack_cooldown > 0) {
        --attack_cooldown;
        return;
    }
    if (personality[0] >= 1) {
        if (blocked == 0) choose_attack();
        return;
    }
    const float r = 1.5f * focus_radius;
    if (!(r > distance) || blocked != 0 || body == nullptr) return;
    // Standing in front of the focus, the fighter tosses a coin between stepping away and
    // striking. With a focus radius of 40 this happens inside a distance of 60.
    if (point_in_front_of(body->position_, focus, static_cast<int32_t>(r)) != 0 && runtime_rand() % 2 == 0) {
        choose_maneuver(body->attributes->value(RACE) == 1.0f ? 2 : 1, 0);
    } else {
        choose_attack();
    }
}

// In kinds, bit 1 admits floors of other surface kinds, bit 2 admits kind 3, and bit 4 favours
// ending behind the focus. Returning 0 has two meanings: during the cooldown the state is
// untouched, but when no maneuver qualifies it becomes wait_for_it, and combat_think() relies on
// that to start or resume fleeing.
int32_t ai_brain::choose_maneuver(int32_t kinds, int32_t fleeing) {
    if (maneuver_cooldown > 0) {
        --maneuver_cooldown;
        return 0;
    }
    if (body == nullptr) return 0;
    fighter& f = *body;
    // TODO: a tethered actor makes no maneuver once tethers keep their state.
    fleeing_maneuver = fleeing;
    std::array<int32_t, maneuver_capacity> accepted{};
    int32_t n = 0;
    envir* world = f.environment != nullptr ? f.environment->world : nullptr;
    for (int32_t i = 0; i < maneuver_count && i < maneuver_capacity; ++i) {
        const move_script* s = maneuver_list[static_cast<size_t>(i)];
        if (s == nullptr) continue;
        vec3 step{};
        f.orientation_.transform_vec(sweet_spot_offset(s->move_vector_b), step);
        const vec3 end = f.position_ + step;
        // A first personality digit of 2 accepts maneuvers that end in front of the focus; others
        // reject them.
        if (personality[0] != 2 && point_in_front_of(end, focus, static_cast<int32_t>(1.5f * focus_radius)) != 0)
            continue;
        polygon* floor = world != nullptr ? world->find_floor_polygon(end.x, end.y, end.z, f.room(), 0) : nullptr;
        if (floor == nullptr) continue;
        if (is_bad_ground(end.x, end.y, end.z, 1, floor) != 0) continue;
        if ((kinds & 4) != 0 && focus != nullptr) {
            vec3 forward{};
            focus->orientation_.transform(0.0f, 0.0f, 1.0f, forward);
            // A positive dot product puts the end point ahead of the focus. Such a maneuver passes
            // only about one time in twenty, so the fighter tends to circle behind.
            if (vec3::dot(end - focus->position_, forward) > 0.0f && runtime_rand() % 20 != 0) continue;
        }
        const bool kind_3 = polygon_surface_kind(*floor) == 3;
        if (kind_3 && (kinds & 2) == 0) continue;
        if (!kind_3 && (kinds & 1) == 0) continue;
        accepted[static_cast<size_t>(n++)] = i;
    }
    if (n == 0) {
        state = combat_state::wait_for_it;
        return 0;
    }
    const int32_t pick = accepted[static_cast<size_t>(runtime_rand() % n)];
    move_script* s = maneuver_list[static_cast<size_t>(pick)];
    // Scripts are reused, so playback has to go back to the start. The body only borrows the
    // pointer; the list keeps ownership.
    s->rewind();
    f.current_script = s;
    state = combat_state::wait_for_maneuver_script;
    script_choice = pick;
    return 1;
}

// Extends the enemy blade's present turn into a triangle and looks for the limb it would cross.
// The shown flag is cleared first, so an early return leaves no old triangle on screen.
void ai_brain::sense_threat() {
    threat_shown = 0;
    if (body == nullptr || focus == nullptr || focus->limb_table[limb_row::right_hand] == nullptr) return;
    const weapon* w = focus->arm_controls[0].current_weapon;
    if (w == nullptr) return;
    // A slow blade is no threat.
    if (vec3::length(w->tip_motion) <= 10.0f) return;
    const vec3 a = w->tip_world - focus->position_;
    const vec3 b = a + w->tip_motion;
    vec3 axis{};
    vec3::cross(axis, a, b);
    const float la = vec3::length(a), lb = vec3::length(b), lx = vec3::length(axis);
    // The divisions below need nonzero lengths. A tip moving straight toward or away from the
    // focus's position gives a zero cross product and so no axis to turn about.
    if (la <= 0.0f || lb <= 0.0f || lx <= 0.0f) return;
    // R turns the direction of a into that of b about a x b; the tip is
    // predicted three and four frames after the last sample.
    const vec3 n = axis / lx;
    const vec3 ua = a / la, ub = b / lb;
    vec3 va{};
    vec3::cross(va, n, ua);
    const float c = vec3::dot(ua, ub);
    const float s = vec3::dot(va, ub);
    // ua and va are perpendicular axes in the plane of the swing, so these two products are the
    // cosine and sine of one frame's turn.
    const float angle = std::atan2(s, c);
    const auto turn = [&](const vec3& v, float t) {
        // Rodrigues about n.
        vec3 nxv{};
        vec3::cross(nxv, n, v);
        const float ct = std::cos(t), st = std::sin(t);
        return v * ct + nxv * st + n * (vec3::dot(n, v) * (1.0f - ct));
    };
    // A blade turning 5 degrees a frame is predicted 10 and 15 degrees beyond b, at b's distance
    // from the focus.
    const vec3 p2 = focus->position_ + turn(b, 2.0f * angle);
    const vec3 p3 = focus->position_ + turn(b, 3.0f * angle);
    threat_triangle = {focus->position_, p2, p3};
    threat_shown = 1;
    blade_triangle tri;
    for (size_t i = 0; i < 3; ++i) tri.vertices[i].model = threat_triangle[i];
    // The plane must be computed before the face is traced against the body.
    tri.compute_plane();
    if (body->limb_tree == nullptr) return;
    const limb* hit = trace_body_contact(tri.face, *body);
    if (hit == nullptr) return;
    for (int32_t r = 0; r < fighter::limb_slot_count; ++r)
        if (body->limb_table[static_cast<size_t>(r)] == hit) {
            react_to_threat(r);
            return;
        }
}

void ai_brain::react_to_threat(int32_t row) {
    if (body == nullptr || row < 0 || row == limb_row::right_hand || row == limb_row::left_hand) return;
    const bool scripted = state == combat_state::wait_for_attack_script || state == combat_state::wait_for_maneuver_script;
    // A blow to rows 1 to 6 may interrupt ranging and turning, but not a playing script. For the
    // remaining rows ranging and turning go on as well.
    if (row >= 1 && row <= 6) {
        if (!scripted) choose_maneuver(legs_or_body_kind(*body), 0);
        return;
    }
    if (scripted || state == combat_state::get_range || state == combat_state::get_angle) return;
    choose_maneuver(legs_or_body_kind(*body), 0);
}

void ai_brain::parry() {
    if (body == nullptr) return;
    fighter& f = *body;
    // Picks the arm that control_mode does not select, leaving the other to its work.
    const int32_t c = 1 - f.control_mode;
    const arm_control& block = f.arm_controls[static_cast<size_t>(c & 1)];
    auto* e = f.environment != nullptr ? dynamic_cast<fighter*>(f.environment->nearest_enemy(&f)) : nullptr;
    const limb* base = f.limb_table[static_cast<size_t>(block.limb_rows[0])];
    if (e == nullptr || base == nullptr || base->body == nullptr) return;
    const vec3 A = base->body->position;
    const int32_t ec = e->control_mode & 1;
    const int32_t hand_row = e->arm_controls[static_cast<size_t>(ec)].limb_rows[3];
    const weapon* w = e->arm_controls[static_cast<size_t>(ec)].current_weapon;
    if (hand_row < 0 || hand_row >= fighter::limb_slot_count || e->limb_table[static_cast<size_t>(hand_row)] == nullptr ||
        w == nullptr)
        return;
    // The aim point lies halfway between the blade's previous base and its tip moved on by one
    // frame, so the arm meets the middle of the swing.
    const vec3 B = (w->prev_base_world + w->tip_world + w->tip_motion) * 0.5f;
    vec3 right{}, up{}, forward{};
    f.orientation_.transform(1.0f, 0.0f, 0.0f, right);
    f.orientation_.transform(0.0f, 1.0f, 0.0f, up);
    f.orientation_.transform(0.0f, 0.0f, 1.0f, forward);
    const vec3 d = B - A;
    polar3 angles{};
    // Projecting onto the body's own axes gives angles relative to the way it faces, which the
    // servos need.
    angles.angles_from_vector(vec3::dot(d, right), vec3::dot(d, up), vec3::dot(d, forward));
    float first = angles.heading;
    // Headings past 270 degrees become negative so that the servo angle stays continuous: 300
    // degrees turns into -60, or about -107 after the conversion to 256ths and the quarter-turn
    // shift. A heading of 90 degrees gives 0.
    if (first > 1.5f * 3.1415927f) first -= two_pi;
    // TODO: the fighter's arm-angle offset word joins servo A once the arm
    // poses name it.
    const float want_a = first * 256.0f / two_pi - 64.0f;
    const float want_b = -angles.elevation * 256.0f / two_pi;
    const int32_t old_mode = f.control_mode;
    // The servo calls below act on the arm selected by the control mode, so it is switched here
    // and restored at the end.
    f.set_control_mode(c & 1);
    vec3 head{};
    f.head_position(head);
    const float lo = f.servo_a_min(), hi = f.servo_a_max();
    if (head.y > B.y) {
        // When the aim point is below the head and up to 32 units outside the servo's limits, the
        // whole body turns to help the arm reach it.
        if (want_a < lo && want_a > lo - 32.0f) f.set_turn_control(f.turn_rate());
        if (want_a > hi && want_a < hi + 32.0f) f.set_turn_control(-f.turn_rate());
    }
    arm_control& arm = f.arm_controls[static_cast<size_t>(c & 1)];
    if (want_a > lo - 32.0f && want_a < hi + 32.0f) {
        f.set_servo_c_target((f.servo_c_max() + arm.servo_c.position) / 2.0f);
        f.set_servo_a_target(want_a);
        f.set_servo_b_target(want_b);
        // Overrides the halfway target set above when the blade is beyond what servo B can reach.
        if (f.servo_b_max() < want_b) f.set_servo_c_target(f.servo_c_max());
    } else {
        // Out of reach, each servo is told to stay where it is, which stops it from finishing an
        // earlier move.
        f.set_servo_c_target(arm.servo_c.position);
        f.set_servo_a_target(arm.servo_a.position);
        f.set_servo_b_target(arm.servo_b.position);
    }
    f.set_control_mode(old_mode);
}
