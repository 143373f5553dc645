/*
 * Builds, resets and tears down a fighter, answers questions about its limbs, and exchanges script
 * tables between two fighters. The constructor makes the scripts first and then runs the reset,
 * which makes the recording script current. The limb accessors and the crush work directly on the
 * attribute record, so that record must exist whenever they are called. The script pointers other
 * methods use are plain aliases: the death, recording and move scripts live in two owned blocks,
 * while the three script tables hold raw pointers the destructor deletes.
 */
#include "actors/fighter.h"

#include <algorithm>
#include <cmath>

#include "base/config/run_flags.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "render/frame_buffer.h"
#include "world/actor_hits.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"

namespace {

// The world constants every fighter reset writes again.
constexpr float frames_per_second = 18.0f;
constexpr float global_scale = 1.3f;
constexpr int32_t recording_script_bytes = 2048;

}  // namespace

// The move scripts a fighter owns.
struct fighter_scripts {
    move_script death{};
    move_script recording{};
};

fighter::fighter() : fighter(0.0f, 0.0f, 0.0f, nullptr, 0, -1) {}

fighter::fighter(float x, float y, float z, environment_reference* env, int32_t actor_number, int32_t name_id)
    : actor(x, y, z, env, actor_number, name_id) {
    // The two owned blocks must exist before the raw pointers below are taken from them, and
    // before reset_state, which plays from recording_script.
    owned_scripts = std::make_unique<fighter_scripts>();
    owned_moves = std::make_unique<std::array<move_script, move_script_count>>();
    move_scripts = owned_moves->data();
    death_script = &owned_scripts->death;
    recording_script = &owned_scripts->recording;
    recording_script->move_script_sized(this, recording_script_bytes);
    current_script = recording_script;
    for (int32_t i = 0; i < 2; ++i) {
        // Each block gets a pointer back to this fighter, so a fighter must stay at its address
        // once built.
        arm_controls[static_cast<size_t>(i)].holder = this;
        arm_controls[static_cast<size_t>(i)].index = i;
    }
    brightness = 1.0f;
    attributes->owner = this;
    team = actor_number != 0 ? -1 : 0;
    record_death_script();
    // The base's constructor reset only its own part.
    reset_state();
}

// The owned blocks hold types the header only declares, so the destructor has to stay where those
// types are complete.
fighter::~fighter() {
    // No rope or tentacle keeps a fighter that has gone.
    drop_holds();
    release_animations();
    if (held_object != 0) release_held(0);
    // The fighter owns every script left in these tables. Each entry is nulled after its delete,
    // and empty entries are skipped, so one script must never stand in two entries.
    for (auto* table : {&combat_scripts, &objective_scripts, &extra_scripts})
        for (move_script*& s : *table) {
            if (s == nullptr) continue;
            s->release_buffer();
            delete s;
            s = nullptr;
        }
    // It may point into a table just freed or into the blocks freed next, so it is cleared between
    // the two.
    current_script = nullptr;
    owned_moves.reset();
    owned_scripts.reset();
    delete secondary_brain;
    secondary_brain = nullptr;
    attributes.reset();
}

// Returns the fighter to its starting state, base part first. Body measurements and script tables
// are not touched here, so a reset needs no reload for them.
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
    // The value 40 lies just past the actor numbers 0 to 39, so it matches no actor of the cast.
    last_attacker_id = no_attacker;
    gait_phase = 0.5f;
    gait_swing_sign = 1;
    hand_hits_bodies = {1, 1};
    // The scale enters the rate once and gravity twice: 18 * 1.3 = 23.4 and 600 * 1.3 * 1.3 =
    // 1014. These are globals, so resetting one fighter writes them for all.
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
    if (recording_script != nullptr) {
        current_script = recording_script;
        current_script->stop();
    }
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
    // Only the valid mark is cleared. The old limb pointers stay in the records, so a reader must
    // test valid before using one.
    for (hit_record& h : hit_ring) h.valid = 0;
    script_argument = script_queued = script_replayed = 0;
    queued_script = -1;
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
    body_heat = 98.7f;
    anchor = nullptr;
    anchor_plane = {};
    size_factor = 1.0f;
    stance_default_offset = {};
    collision_record_index = 0;
    collision_records = {};
    ridden_fixture = nullptr;
    ridden_fixture_position = carried_displacement = body_push = {};
    ridden_fixture_rotation = so3{};
    leaping = landing_soon = 0;
    pre_collision_velocity = {};
    // A reset empties the pouch, so items that should outlive it must be kept elsewhere first.
    if (attributes != nullptr) attributes->pouch.clear();
    room_ = nullptr;
}

void fighter::prepare_limbs(const camera_view& camera) {
    if (limbs_need_preparing != 0) actor::prepare_limbs(camera);
}

// --- Limb status ------------------------------------------------------------

namespace {

// Guards the per-limb arrays: a getter answers 0 for a row outside them, and a write there is
// dropped.
bool is_slot(int32_t slot) { return slot >= 0 && slot < actor_attributes::limb_rows; }

}  // namespace

int32_t fighter::limb_destroyed(int32_t slot) {
    // Strictly below zero: a limb at exactly 0.0 still counts as whole.
    return is_slot(slot) && attributes->limb_hit_points[static_cast<size_t>(slot)] < 0.0f ? 1 : 0;
}

float fighter::limb_armour(int32_t slot) {
    // The bonus applies to every valid row, so armour 5 with a bonus of 2 gives 7; an invalid row
    // gets 0 without the bonus.
    return is_slot(slot) ? attributes->limb_armour[static_cast<size_t>(slot)] + attributes->armour_bonus : 0.0f;
}

float fighter::limb_max_hp(int32_t slot) {
    return is_slot(slot) ? attributes->limb_max_hit_points[static_cast<size_t>(slot)] : 0.0f;
}

float fighter::limb_hp(int32_t slot) {
    return is_slot(slot) ? attributes->limb_hit_points[static_cast<size_t>(slot)] : 0.0f;
}

float fighter::hit_points() { return attributes->hit_points; }

void fighter::set_limb_hp(int32_t slot, float value) {
    // The body's total in hit_points is a separate number and does not follow this change.
    if (is_slot(slot)) attributes->limb_hit_points[static_cast<size_t>(slot)] = value;
}

void fighter::set_hit_points(float value) { attributes->hit_points = value; }

int32_t fighter::max_damage_takeable() {
    // A stored -1 means unlimited and is turned into no_damage_cap, so callers can compare without
    // a special case.
    return attributes->max_damage_takeable == -1 ? no_damage_cap : attributes->max_damage_takeable;
}

void fighter::record_hit(limb* struck, int32_t thrust, int32_t chop, int32_t bash, int32_t total) {
    // The ring overwrites its oldest record when full: after index 4 the next is (4 + 1) % 5 = 0.
    hit_record& h = hit_ring[static_cast<size_t>(hit_ring_next)];
    h = {struck, thrust, chop, bash, total, 1};
    log_hit_parts(thrust, chop, bash);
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
    // A dead fighter keeps the anchor and plane of its first crush, since a later call returns
    // before changing them.
    if (is_alive() == 0) return;
    anchor = crusher_anchor;
    anchor_plane = plane;
    attributes->alive = 0;
}

void fighter::swap_script_tables(fighter& a, fighter& b) {
    // These two scripts sit in owned_scripts, which is not swapped, so they may go on playing
    // through the exchange.
    const auto owned = [](const fighter& f, const move_script* s) {
        return s == f.death_script || s == f.recording_script;
    };
    // A script playing from a table that moves away leaves its fighter.
    for (fighter* f : {&a, &b})
        if (!owned(*f, f->current_script)) {
            // The stop comes before the swap, while the script is still bound to this fighter.
            f->current_script->stop();
            f->current_script = f->recording_script;
        }
    std::swap(a.combat_scripts, b.combat_scripts);
    std::swap(a.objective_scripts, b.objective_scripts);
    std::swap(a.extra_scripts, b.extra_scripts);
    std::swap(a.script_names, b.script_names);
    std::swap(a.owned_moves, b.owned_moves);
    // This alias must move together with owned_moves. Swapping the owners leaves the arrays where
    // they are in memory, so the swapped pointers stay valid.
    std::swap(a.move_scripts, b.move_scripts);
    for (fighter* f : {&a, &b}) {
        for (auto* table : {&f->combat_scripts, &f->objective_scripts, &f->extra_scripts})
            for (move_script* s : *table)
                if (s != nullptr) s->set_actor(f);
        // Every script that changed sides still names its former fighter until it is bound again
        // here and in the loop above.
        for (int32_t i = 0; i < move_script_count; ++i) f->move_scripts[i].set_actor(f);
    }
}
