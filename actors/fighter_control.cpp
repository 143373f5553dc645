// The fighter's control interface: the active arm block and its servos,
// drives, speeds and heights from the attributes, stance commands, body
// queries, the queued script and the brain hand-over after a move.
#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "behaviour/brains/brain.h"
#include "behaviour/brains/secondary_ai_brain.h"
#include "behaviour/scripts/move_script.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"

namespace {

// Gives null for a row outside the table as well as for an empty one, so callers need a single
// test.
limb* row_limb(const std::array<limb*, actor::limb_slot_count>& table, int32_t row) {
    return row >= 0 && row < actor::limb_slot_count ? table[static_cast<size_t>(row)] : nullptr;
}

}  // namespace

// --- Arm control ----------------------------------------------------------

int32_t fighter::set_control_mode(int32_t mode) {
    // Two blocks: any other index would leave the array.
    control_mode = mode == 0 ? 0 : 1;
    // The servo setters and getters below reach an arm through this pointer, so the mode must be
    // chosen before they are called. It points into the fighter's own array.
    active_control = &arm_controls[static_cast<size_t>(control_mode)];
    return control_mode;
}

float fighter::set_servo_a_target(float v) { return active_control->servo_a.set_target(v); }
float fighter::set_servo_b_target(float v) { return active_control->servo_b.set_target(v); }
float fighter::set_servo_c_target(float v) { return active_control->servo_c.set_target(v); }
float fighter::set_servo_d_target(float v) { return active_control->servo_d.set_target(v); }

// Stored as given and handed back, without passing through a servo.
float fighter::set_control_word(float v) { return active_control->control_word = v; }

float fighter::get_control_value() const { return active_control->servo_d.target; }

// An empty hand reads as 0, the same as a weapon with the bit clear.
int32_t fighter::control_flag2() const {
    const weapon* held = active_control->current_weapon;
    return held != nullptr ? held->flags.test_bit(weapon::flag_default_mode) : 0;
}

float fighter::servo_a_min() const { return active_control->servo_a.servo_low(); }
float fighter::servo_a_center() const { return active_control->servo_a.servo_center(); }
float fighter::servo_a_max() const { return active_control->servo_a.servo_high(); }
float fighter::servo_b_min() const { return active_control->servo_b.servo_low(); }
float fighter::servo_b_center() const { return active_control->servo_b.servo_center(); }
float fighter::servo_b_max() const { return active_control->servo_b.servo_high(); }
float fighter::servo_c_min() const { return active_control->servo_c.servo_low(); }
float fighter::servo_c_center() const { return active_control->servo_c.servo_center(); }
float fighter::servo_c_max() const { return active_control->servo_c.servo_high(); }

// Reaches both arms, whichever is active, along with the gait and waist servos, and keeps the
// factor in servo_factor.
void fighter::set_servo_factor_all(float f) {
    for (arm_control& block : arm_controls) block.set_joint_brake_factor(f);
    for (servo* s : {&gait_servo_a, &gait_servo_b, &gait_servo_c, &gait_servo_d, &gait_servo_e, &waist_turn_servo})
        s->damping_gain = f;
    servo_factor = f;
}

void fighter::reset_hand_controls() {
    reset_hand_control(0);
    reset_hand_control(1);
}

// Besides the chosen arm this stops the turn, the height change and four gait servos, so resetting
// one hand also halts the body. gait_servo_e and waist_turn_servo keep their velocity.
void fighter::reset_hand_control(int32_t hand) {
    arm_controls[hand == 0 ? 0u : 1u].halt_joints();
    turn_velocity = 0.0f;
    height_rate = 0.0f;
    for (servo* s : {&gait_servo_a, &gait_servo_b, &gait_servo_c, &gait_servo_d}) s->velocity = 0.0f;
}

// Looks at the second block only: its hand row must hold a limb, and its current weapon must be of
// type 4.
bool fighter::is_holding_two_handed() const {
    const arm_control& other = arm_controls[1];
    return ready_hands >= 2 && row_limb(limb_table, other.limb_rows[3]) != nullptr &&
           other.current_weapon != nullptr && other.current_weapon->type == 4;
}

// An arm counts as present while its upper limb is in the table, even if the hand is gone.
int32_t fighter::hands_present() const {
    int32_t n = 0;
    for (const arm_control& block : arm_controls)
        if (row_limb(limb_table, block.upper_limb) != nullptr) ++n;
    return n;
}

// Rates the arm's strength against the load it must carry, as a percentage times the boost
// attribute. The early returns give a plain 1.0 and skip the boost.
float fighter::arm_strength(int32_t hand) {
    size_t index = hand == 0 ? 0u : 1u;
    // A supporting hand takes the weapon hand's load.
    if (arm_controls[index].mode == 3 && index > 0) --index;
    const arm_control& block = arm_controls[index];
    if (row_limb(limb_table, block.limb_rows[3]) == nullptr) return 1.0f;
    if (block.mode == 1 || block.mode == 3) return 1.0f;
    // With the first row of the arm gone, the next one stands in for it.
    limb* upper = row_limb(limb_table, block.limb_rows[0]);
    if (upper == nullptr) upper = row_limb(limb_table, block.limb_rows[1]);
    // An arm without its upper limbs or measurements has nothing to lift.
    if (upper == nullptr || upper_arm_length == 0.0f || arm_length == 0.0f) return 1.0f;
    vec3 centre{};
    float mass = 0.0f;
    // Called for the mass; the centre it also fills in is not used.
    upper->center_of_mass(centre, mass);
    // The load grows with the square of the arm's length. An arm_length of 30, an upper_arm_length
    // of 10 and a mass of 2 give 900 / 30 * 2 * 2 = 120, so an arm_strength of 60 yields 50 before
    // the boost.
    const float s = block.arm_strength / (arm_length * arm_length / (3.0f * upper_arm_length) * mass * 2.0f) * 100.0f;
    return s * attributes->value(ARM_STRENGTH_BOOST);
}

// --- Speeds and heights ---------------------------------------------------

float fighter::stance_height() const { return stand_height - attributes->value(STANCE_CROUCH) * crouch_amount; }

// Slows a lowered body in proportion: a body_height of 30 against a stance of 40 gives 0.75. The
// ratio stops falling at crouch_height. A nonzero weapon_sheathed adds 30 percent, so the result
// may exceed 1.
float fighter::height_speed_factor() const {
    const float stance = stance_height();
    float f = stance <= body_height ? 1.0f : std::max(body_height, crouch_height) / stance;
    if (weapon_sheathed != 0.0f) f *= 1.3f;
    return f;
}

float fighter::base_speed() const { return attributes->value(SPEED) * height_speed_factor(); }

float fighter::run_speed() const {
    return attributes->value(SPEED) * attributes->value(RUN_SPEED_MULT) * height_speed_factor();
}

// Leaves forward motion what the sideways motion has not used, so the two together do not exceed
// the run speed: 100 with 60 sideways allows 80. Once the side speed comes within 10 of the run
// speed the answer is a flat 10, which also keeps the root's argument positive.
float fighter::max_forward_speed() const {
    const float r = run_speed();
    if (std::fabs(side_velocity) + 10.0f < r) return std::sqrt(r * r - side_velocity * side_velocity);
    return 10.0f;
}

// Negative, because backward is measured along the same axis as forward.
float fighter::back_speed() const {
    return -(attributes->value(BACK_SPEED_MULT) * attributes->value(SPEED)) * height_speed_factor();
}

float fighter::side_speed() const {
    return attributes->value(SIDE_SPEED_MULT) * attributes->value(SPEED) * height_speed_factor();
}

// Unlike the other speeds, this one ignores how low the body stands.
float fighter::half_speed() const { return attributes->value(SPEED) * 0.5f; }

// The square root softens the loss from crouching: a factor of 0.25 still leaves half the turn
// rate.
float fighter::turn_rate() const {
    return attributes->value(FACING_VEL_RATIO) * attributes->value(ROT_RADIUS) * std::sqrt(height_speed_factor());
}

float fighter::update_strike_reach() {
    // The off hand can lengthen the reach only while the second block's mode is 0. The sum is
    // stored as well as returned, so call this again after a length or that mode changes.
    const float hand = arm_controls[1].mode != 0 ? weapon_hand_length : std::max(weapon_hand_length, off_hand_length);
    strike_reach = upper_arm_length + forearm_length + hand;
    return strike_reach;
}

// --- Stance commands ------------------------------------------------------

float fighter::crouch() {
    // The stance commands set only the target height. Crouching on the legs also clears
    // jump_blocked, which allows the next jump crouch.
    height_target = crouch_height;
    if (leg_stance != 0) jump_blocked = 0;
    jump_crouched = 0;
    return height_target;
}

// Unlike crouch, this marks the crouch as held and leaves jump_crouched alone.
float fighter::crouch_and_hold() {
    height_target = crouch_height;
    if (leg_stance != 0) {
        jump_blocked = 0;
        crouch_held = 1;
    }
    return height_target;
}

float fighter::jump_crouch_or_stand() {
    // Without footing, or with the jump blocked, the command falls back to standing and leaves the
    // jump flags as they were.
    if (leg_stance != 0 && jump_blocked == 0) {
        height_target = jump_height;
        jump_crouched = 1;
        crouch_held = 0;
    } else {
        height_target = stance_height();
    }
    return height_target;
}

float fighter::stand_up() {
    height_target = stance_height();
    // Cleared even off the legs, where the crouch commands leave it set.
    jump_blocked = 0;
    return height_target;
}

// --- Body queries ---------------------------------------------------------

vec3& fighter::head_position(vec3& out) const {
    const limb* head = limb_table[limb_row::head];
    // The vertex index is checked against the body before use. When the head, its body or the
    // vertex is lacking, the position is estimated from the trunk's measurements.
    if (head != nullptr && head->body != nullptr && head_top_vertex >= 0 &&
        static_cast<size_t>(head_top_vertex) < head->body->vertices.size())
        return out = head->body->vertices[static_cast<size_t>(head_top_vertex)].world;
    return out = position_ + vec3{0.0f, hip_drop + abdomen_rise + torso_rise, 0.0f};
}

// The depth below position_ depends on the footing. With neither leg_stance nor airborne set,
// body_height is mirrored about jump_height: 30 about 20 gives 10, but never less than
// crouch_height.
vec3& fighter::ground_point(vec3& out) const {
    float d = 0.0f;
    if (leg_stance != 0)
        d = body_height;
    else if (airborne != 0)
        d = ankle_drop;
    else
        d = std::max(body_height - 2.0f * (body_height - jump_height), crouch_height);
    return out = position_ - vec3{0.0f, d, 0.0f};
}

// Spans the bounding spheres of the limbs, leaving out both arms and whatever is held. On the
// first update it uses the fighter's measurements instead.
void fighter::eye_height_range(float& low, float& high) const {
    if (first_update != 0) {
        low = position_.y - leg_length;
        high = position_.y - leg_length + full_height;
        return;
    }
    // The limits start crossed so that the first limb sets both. If no limb counts, low stays
    // above high.
    low = 100000.0f;
    high = -100000.0f;
    for (int32_t row = 0; row < limb_slot_count; ++row) {
        if (row >= limb_row::held_limb_0 && row <= limb_row::held_limb_5) continue;
        bool arm = false;
        for (const arm_control& block : arm_controls)
            for (int32_t r : block.limb_rows)
                if (r == row) arm = true;
        const limb* l = limb_table[static_cast<size_t>(row)];
        if (arm || l == nullptr || l->body == nullptr) continue;
        high = std::max(high, l->body->world_centre.y + l->body->radius);
        low = std::min(low, l->body->world_centre.y - l->body->radius);
    }
}

// A dead body is measured by sole_depth above its position instead of by its standing height.
float fighter::top_height() const {
    if (is_alive() == 0) return position_.y + sole_depth;
    return position_.y + head_top + hip_drop + abdomen_rise + torso_rise;
}

void fighter::body_span(float& low, float& high) const {
    low = position_.y - foot_depth;
    high = position_.y + head_top + hip_drop + torso_rise + abdomen_rise;
}

// A dead fighter spans only from its position up to sole_depth, so overlaps_vertically treats it
// as a low obstacle.
void fighter::vertical_extent(float& low, float& high) const {
    if (is_alive() == 0) {
        low = position_.y;
        high = position_.y + sole_depth;
        return;
    }
    body_span(low, high);
}

bool fighter::overlaps_vertically(const fighter& other) const {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    vertical_extent(a, b);
    other.vertical_extent(c, d);
    // Spans that merely touch do not overlap.
    return c < b && d > a;
}

// The order of the tests matters: dry is full, drowning is empty even with a count left, and a
// counter not yet running is full again. Otherwise 50 against a limit of 200 reads 0.25.
float fighter::tread_meter_fraction() const {
    if (in_water == 0) return 1.0f;
    if (drowning != 0) return 0.0f;
    if (tread_water_counter <= 0) return 1.0f;
    return std::min(static_cast<float>(tread_water_counter) / attributes->value(TREAD_WATER_TIME), 1.0f);
}

vec3& fighter::get_velocity_per_frame(vec3& out) const { return out = velocity / g_rate_per_second; }

// --- Scripts --------------------------------------------------------------

int32_t fighter::start_script_with_arg(int32_t index, int32_t argument) {
    // The argument and the flag are set before the start, so they are in place while it runs.
    // queued_script is recorded whatever the start returns.
    script_argument = argument;
    script_queued = 1;
    const int32_t result = start_move_script(index);
    sheath_state = 0;
    queued_script = index;
    return result;
}

void fighter::take_brain_requests() {
    // On the ground means on its legs, not in flight, not on a rope, and not
    // held by a move script's own placement of the body.
    if (leg_stance == 0 || airborne != 0 || on_rope != 0 || is_alive() == 0) return;
    // Taken and cleared at once, so a request acts a single time. One that arrives without footing
    // is not dropped: the return above leaves it waiting.
    const vec3 push = ai_side_step_request;
    if (push.x != 0.0f || push.y != 0.0f || push.z != 0.0f) {
        ai_side_step_request = {};
        vec3 world{};
        // The request is in the body's frame; it is turned into the world's and kept level.
        orientation_.transform_vec(push, world);
        world.y = 0.0f;
        // A quick push off the feet: the speeds take it and the drives bring
        // the body back to its walk.
        velocity = velocity + world;
        // Both speeds are derived from velocity and would no longer match it after the push.
        forward_velocity = vec3::dot(vec3{velocity.x, 0.0f, velocity.z}, facing_dir);
        side_velocity = vec3::dot(vec3{velocity.x, 0.0f, velocity.z}, right_dir);
    }
    if (ai_leap_request != 0) {
        ai_leap_request = 0;
        // High enough to clear a step of its climb, carried on by the walk.
        // A body its legs already lift (the jump the brain asked with the
        // leap) leaves at the faster of the two speeds, not at their sum:
        // added up they throw it over the courtyard's walls.
        const float climb = std::max(thigh_length, 1.0f);
        const float rising = std::max(velocity.y, 0.0f);
        // Only the missing part of the speed is passed: with 50 needed and 20 already rising the
        // leap gets 30, and with 60 rising it gets 0.
        leap({0.0f, std::max(std::sqrt(2.0f * g_gravity * climb) - rising, 0.0f), 0.0f});
    }
}

// Requests are taken first, while the brain that made them may still be in charge. Then the script
// queue is tidied and control returned to the main brain once the secondary one is done.
void fighter::post_move_step() {
    take_brain_requests();
    if (secondary_brain != nullptr && brain_in_charge == secondary_brain && secondary_brain->get_objective() == 1) {
        secondary_brain_active = 0;
        brain_in_charge = brain;
    }
    // While a brain is borrowed, the script state and the hand-over below stay as they are.
    if (borrowed_brain != 0) return;
    script_replayed = 0;
    if (queued_script != -1) {
        // The index is checked before it is used on the table. The entry is forgotten once its
        // script is no longer the current one or has stopped.
        const bool current = queued_script >= 0 && queued_script < move_script_count && move_scripts != nullptr &&
                             current_script == &move_scripts[queued_script];
        if (!current || current_script->active == 0) queued_script = -1;
    }
    script_queued = 0;
    // The replay of a queued script from its draw-back frame would come
    // here, but script_queued is already clear: it never runs.
    if (secondary_brain_active != 0) {
        // A secondary brain of another class, or none, gives null here and loses control at once.
        // A helper of type 1 keeps it until its state_age passes 5.
        auto* helper = dynamic_cast<secondary_ai_brain*>(secondary_brain);
        if (helper == nullptr || helper->type != 1 || helper->state_age > 5) {
            secondary_brain_active = 0;
            brain_in_charge = brain;
        }
    }
}

void fighter::start_flip() {
    // All four flags must be clear; a flip already under way is not restarted.
    if (leg_stance != 0 || airborne != 0 || flipping != 0 || on_rope != 0) return;
    flip_speed_factor = 0.0f;
    flip_angle = 0.0f;
    flip_ending = 0;
    flip_rotation.set_identity();
    flipping = 1;
    vec3 h{velocity.x, 0.0f, velocity.z};
    // Too little level speed gives no usable direction, and normalising a zero vector would fail,
    // so the flip turns about x.
    if (vec3::length(h) < 1.0f) {
        flip_axis = {1.0f, 0.0f, 0.0f};
        return;
    }
    h.normalize();
    so3 turn{};
    // Whole 256ths of a turn; the fraction of the heading is dropped.
    turn.set_y_rotation(static_cast<int32_t>(travel_heading) % 256);
    vec3 t{};
    turn.transform_vec(h, t);
    // Level and at right angles to the travel, so the body turns over along its path. Travel along
    // z gives {1, 0, 0}, the same axis as a flip on the spot.
    flip_axis = {t.z, 0.0f, -t.x};
}

// --- What the player's control asks and sets --------------------------------

int32_t fighter::can_act(int32_t what) {
    // Refreshes busy on each call, whatever is asked. Only a what of 0 reads it back; other values
    // give 0.
    busy = sheath_state != 0 ? 1 : 0;
    return what == 0 ? busy : 0;
}

// A missing hand is not free. A present one is free when its limb has a single body or
// weapon_sheathed is zero.
bool fighter::is_hand_free() const {
    const limb* hand = row_limb(limb_table, arm_controls[0].limb_rows[3]);
    if (hand == nullptr) return false;
    return hand->body_count == 1 || weapon_sheathed == 0.0f;
}

void fighter::request_action() { action_request = 2; }

// Also copies body_radius into radius, so the call changes the fighter.
float fighter::get_radius() { return radius = body_radius; }
