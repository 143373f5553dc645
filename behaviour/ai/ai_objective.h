#pragma once
// The vocabulary the AI brains and the level scripts share: the objective
// ids and the combat states with their names, and the objective record an
// order carries with its parameters (57 words, kept in the actor's attribute
// record so that it outlives a change of the brain in charge).
#include <array>
#include <cstdint>

#include "actors/attributes.h"
#include "events/script_position.h"

class actor;

namespace ai_objective_id {
inline constexpr int32_t combat = 0;
inline constexpr int32_t wait_still = 1;
inline constexpr int32_t wait_facing = 2;
inline constexpr int32_t meander = 3;
inline constexpr int32_t go_to = 4;
inline constexpr int32_t go_touch = 5;
inline constexpr int32_t go_lug = 6;
inline constexpr int32_t environment_script = 7;
inline constexpr int32_t go_to_while_sheathing = 8;
inline constexpr int32_t adjust_position = 9;
inline constexpr int32_t patrol = 10;
inline constexpr int32_t face_off = 11;
inline constexpr int32_t sleep = 12;
inline constexpr int32_t go_directly_to = 13;
inline constexpr int32_t no_focus = 14;
inline constexpr int32_t count = 15;
}  // namespace ai_objective_id

namespace combat_state {
inline constexpr int32_t get_range = 0;
inline constexpr int32_t get_angle = 1;
inline constexpr int32_t wait_for_attack_script = 2;
inline constexpr int32_t wait_for_maneuver_script = 3;
inline constexpr int32_t wait_for_it = 4;
inline constexpr int32_t blocking = 5;
inline constexpr int32_t surrender = 6;
inline constexpr int32_t flee = 7;
inline constexpr int32_t reach_out_and_touch = 8;
inline constexpr int32_t go_to_location = 9;
inline constexpr int32_t brandish_weapon = 10;
inline constexpr int32_t crouch_to_lug = 11;
inline constexpr int32_t wait_for_projectile_script = 12;
inline constexpr int32_t count = 13;
}  // namespace combat_state

// In id order, closed by a null.
extern const std::array<const char*, ai_objective_id::count + 1> ai_objective_names;
extern const std::array<const char*, combat_state::count> ai_combat_state_names;

struct ai_objective {
    static constexpr int32_t station_capacity = 8;
    static constexpr int32_t word_count = 57;

    // The all-zero record: COMBAT from GET_RANGE, every position absolute at
    // the origin.
    ai_objective() = default;

    // Word by word: positions as x, y, z, relative flag, entity id; floats by
    // their bits.
    ai_objective_record to_record() const;
    static ai_objective from_record(const ai_objective_record& words);

    int32_t id = 0;
    script_position target{};
    int32_t station_count = 0;
    std::array<script_position, station_capacity> stations{};
    // 256ths of a turn.
    float adjust_heading = 0.0f;
    int32_t environment_script = 0;
    int32_t start_state = 0;
    float patrol_speed = 0.0f;
    float face_off_distance = 0.0f;
    float touch_radius = 0.0f;
    float arrive_radius = 0.0f;
    int32_t lug_fixture = 0;
    int32_t station = 0;
    int32_t lug_mode = 0;
};

// Whether the point lies ahead of the actor (forward component not negative
// in its frame) and horizontally closer than radius; 0 for no actor.
int32_t point_in_front_of(const vec3& point, const actor* a, int32_t radius);
