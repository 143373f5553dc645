#include "actors/fighter.h"

#include <algorithm>
#include <cmath>

#include "base/config/run_flags.h"
#include "render/frame_buffer.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"

namespace {

// The world constants every fighter reset writes again.
constexpr float frames_per_second = 18.0f;
constexpr float global_scale = 1.3f;

// Two limbs that carry a fighter's weight before the hand rows.
constexpr int32_t right_hand_row = 10;
constexpr int32_t left_hand_row = 13;
constexpr int32_t right_shoulder_row = 17;
constexpr int32_t left_shoulder_row = 18;
constexpr int32_t right_bicep_row = 8;
constexpr int32_t left_bicep_row = 11;

}  // namespace

fighter::fighter() : fighter(0.0f, 0.0f, 0.0f, nullptr, 0, -1) {}

fighter::fighter(float x, float y, float z, environment_reference* env, int32_t actor_number, int32_t name_id)
    : actor(x, y, z, env, actor_number, name_id) {
    for (int32_t i = 0; i < 2; ++i) {
        arm_controls[static_cast<size_t>(i)].holder = this;
        arm_controls[static_cast<size_t>(i)].index = i;
    }
    brightness = 1.0f;
    attributes->owner = this;
    team = actor_number != 0 ? -1 : 0;
    // TODO: the move scripts (the recording script with its 2048-byte
    // buffer, the death script, the seven arcade and custom moves) come with
    // move scripts.
    // The base's constructor reset only its own part.
    reset_state();
}

fighter::~fighter() {
    if (held_object != 0) release_held(0);
    attributes.reset();
}

void fighter::reset_state() {
    actor::reset_state();
    hold_word = 0;
    body_servo_a.init(0.3f, 0.6f, -60.0f, 0.0f, 60.0f, -64.0f, 64.0f);
    body_servo_b.init(0.3f, 0.6f, -50.0f, 0.0f, 50.0f, -55.0f, 55.0f);
    set_control_mode(0);
    servo_constants = {120.0f, 6.0f, 12.0f};
    turn_velocity = 0.0f;
    travel_heading = 0.0f;
    height_rate = 0.0f;
    servo_constant_4 = 98.7f;
    last_attacker_id = no_attacker;
    gait_phase = 0.5f;
    gait_swing_sign = 1;
    hand_hits_bodies = {1, 1};
    g_rate_per_second = frames_per_second * global_scale;
    g_gravity = 600.0f * global_scale * global_scale;
    g_base_gravity = 600.0f;
    flipping = flip_possible = flip_ending = 0;
    airborne = 0;
    jump_blocked = 0;
    jump_crouched = crouch_held = 0;
    so3 a{}, b{};
    a.set_x_rotation(64);
    b.set_z_rotation(205);
    stance_rotation = a.multiply(b);
    aux_rotation.set_identity();
    // TODO: the recording script becomes current and stops, once move
    // scripts exist.
    current_script = recording_script;
    feet_count = previous_feet_count = 2;
    if (attributes != nullptr) attributes->alive = 1;
    present = 1;
    leg_stance = 1;
    turn_drive = forward_drive = side_drive = 0.0f;
    forward_velocity = side_velocity = 0.0f;
    facing_dir = {0.0f, 0.0f, 1.0f};
    right_dir = {1.0f, 0.0f, 0.0f};
    crouch_amount = 1.0f;
    g_actor_shared_word = 7;
    limbs_need_preparing = 1;
    death_countdown = 0;
    death_word = 0;
    flag_word = 21;
    hit_ring_next = 0;
    for (hit_record& h : hit_ring) h.valid = 0;
    queued_flag = queued_argument = queued_index = 0;
    knee_step_angle = 20.0f;
    center_of_mass = view_offset = flip_axis = {};
    if (attributes != nullptr) {
        attributes->paralyzed = 0;
        attributes->hidden = 0;
    }
    crouch_forced_flag = 0;
    in_water = swimming = drowning = 0;
    tread_water_counter = drown_counter = water_launch = 0;
    landing_result = 0;
    held_object = 0;
    action_word = 0;
    target = nullptr;
    target_countdown = target_hold = 0;
    contact_age = 1000;
    anchor = nullptr;
    anchor_plane = {};
    size_factor = 1.0f;
    stance_default_offset = {};
    collision_record_index = 0;
    if (attributes != nullptr) attributes->pouch.clear();
    room_ = nullptr;
}

void fighter::prepare_limbs(const camera_view& camera) {
    if (limbs_need_preparing != 0) actor::prepare_limbs(camera);
}

void fighter::set_control_mode(int32_t mode) {
    control_mode = mode == 0 ? 0 : 1;
    active_control = &arm_controls[static_cast<size_t>(control_mode)];
}

// --- Limb status ------------------------------------------------------------
// TODO: the damage bookkeeping grows these (wounds, footing, death).

namespace {

bool is_slot(int32_t slot) { return slot >= 0 && slot < actor_attributes::limb_rows; }

}  // namespace

int32_t fighter::limb_destroyed(int32_t slot) {
    return is_slot(slot) && attributes->limb_hit_points[static_cast<size_t>(slot)] < 0.0f ? 1 : 0;
}

float fighter::limb_armour(int32_t slot) {
    return is_slot(slot) ? attributes->limb_armour[static_cast<size_t>(slot)] : 0.0f;
}

float fighter::limb_max_hp(int32_t slot) {
    return is_slot(slot) ? attributes->limb_max_hit_points[static_cast<size_t>(slot)] : 0.0f;
}

float fighter::limb_hp(int32_t slot) {
    return is_slot(slot) ? attributes->limb_hit_points[static_cast<size_t>(slot)] : 0.0f;
}

float fighter::hit_points() { return attributes->hit_points; }

void fighter::set_limb_hp(int32_t slot, float value) {
    if (is_slot(slot)) attributes->limb_hit_points[static_cast<size_t>(slot)] = value;
}

void fighter::set_hit_points(float value) { attributes->hit_points = value; }

int32_t fighter::max_damage_takeable() {
    return attributes->max_damage_takeable == -1 ? no_damage_cap : attributes->max_damage_takeable;
}

// --- Arms -------------------------------------------------------------------

float fighter::arm_strength(int32_t hand) {
    const size_t index = hand == 0 ? 0u : 1u;
    const arm_control* block = &arm_controls[index];
    if (block->mode == 3 && index > 0) block = &arm_controls[index - 1];
    if (block->mode == 1 || block->mode == 3) return 1.0f;
    const bool right = block->right_arm != 0;
    if (limb_table[static_cast<size_t>(right ? right_hand_row : left_hand_row)] == nullptr) return 1.0f;
    limb* upper = limb_table[static_cast<size_t>(right ? right_shoulder_row : left_shoulder_row)];
    if (upper == nullptr) upper = limb_table[static_cast<size_t>(right ? right_bicep_row : left_bicep_row)];
    // TODO: the loader's measurements give the arm lengths; before them the
    // arm counts as of strength 1.
    if (upper == nullptr || upper_arm_length == 0.0f || arm_length == 0.0f) return 1.0f;
    vec3 centre{};
    float mass = 0.0f;
    upper->center_of_mass(centre, mass);
    const float s = block->arm_strength / (arm_length * arm_length / (3.0f * upper_arm_length) * mass * 2.0f) * 100.0f;
    return s * attributes->value(ARM_STRENGTH_BOOST);
}

float fighter::run_speed() const {
    // TODO: the height factor of the control interface.
    return attributes->value(SPEED) * attributes->value(RUN_SPEED_MULT);
}

float fighter::max_forward_speed() const {
    const float r = run_speed();
    if (std::fabs(side_velocity) + 10.0f < r) return std::sqrt(r * r - side_velocity * side_velocity);
    return 10.0f;
}

limb* fighter::get_weapon(int32_t hand) {
    const arm_control& block = arm_controls[hand == 0 ? 0u : 1u];
    const int32_t row = block.limb_rows[3];
    if (row < 0 || row >= limb_slot_count) return nullptr;
    return limb_table[static_cast<size_t>(row)];
}

void fighter::record_hit(limb* struck, int32_t thrust, int32_t chop, int32_t bash, int32_t total) {
    // TODO: HITS.LOG and the hit display of the damage bookkeeping.
    hit_record& h = hit_ring[static_cast<size_t>(hit_ring_next)];
    h = {struck, thrust, chop, bash, total, 1};
    hit_ring_next = (hit_ring_next + 1) % hit_ring_size;
}

// TODO: held objects (the hand's object limbs, re-parenting) come with the
// fighter's object handling.
void fighter::release_held(int32_t) { held_object = 0; }
void fighter::pick_up() {}

void fighter::draw_debug_segment(const vec3& from, const vec3& to, int32_t colour) {
    for (int32_t i = 0; i < 20; ++i)
        frame_buffer_object.plot_world_point(from + (to - from) * (static_cast<float>(i) / 20.0f), colour, 0);
}

void fighter::crush(const vec3&, const vec3&, polygon* crusher_anchor, const vec3& plane) {
    if (is_alive() == 0) return;
    anchor = crusher_anchor;
    anchor_plane = plane;
    attributes->alive = 0;
}

void fighter::feet_span(float& across, float& along) const {
    constexpr size_t right_foot = 3;
    constexpr size_t left_foot = 6;
    across = along = 0.0f;
    const limb* right = limb_table[right_foot];
    const limb* left = limb_table[left_foot];
    if (right == nullptr || left == nullptr || right->body == nullptr || left->body == nullptr) return;
    const vec3 d = left->body->world_centre - right->body->world_centre;
    vec3 own{};
    orientation_.transform_inverse(d.x, d.y, d.z, own);
    across = std::fabs(own.x);
    along = std::fabs(own.z);
}

float fighter::tread_meter_fraction() const {
    if (in_water == 0) return 1.0f;
    if (drowning != 0) return 0.0f;
    if (tread_water_counter <= 0) return 1.0f;
    return std::min(static_cast<float>(tread_water_counter) / attributes->value(TREAD_WATER_TIME), 1.0f);
}
