#pragma once
// Force feedback: a jolt from the direction of every hit the hero takes, and
// every frame a position effect that pulls the stick toward where the hero's
// sword arm should be. The effects are written into one 252-byte block that
// the force-feedback library takes; without the library the game runs on
// unchanged and the block is still filled.
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "host/haptic.h"

// Field offsets of the block (little-endian 32-bit integers).
namespace force_field {
inline constexpr std::size_t size = 0;
inline constexpr std::size_t on = 16;
inline constexpr std::size_t hit_pending = host::force_hit_pending_at;
inline constexpr std::size_t hit_kind = 24;
inline constexpr std::size_t hit_angle = host::force_hit_angle_at;
inline constexpr std::size_t hit_magnitude = host::force_hit_magnitude_at;
inline constexpr std::size_t stick_x = host::force_stick_x_at;
inline constexpr std::size_t stick_y = host::force_stick_y_at;
inline constexpr std::size_t stick_strength_x = host::force_stick_strength_x_at;
inline constexpr std::size_t stick_strength_y = host::force_stick_strength_y_at;
inline constexpr std::size_t stick_pending = host::force_stick_pending_at;
}  // namespace force_field

extern host::force_block force_effect_block;
int32_t force_block_field(std::size_t at);
void set_force_block_field(std::size_t at, int32_t value);

// The hit callers pass 40 + 30 x their measure of the blow.
inline constexpr int32_t force_hit_kind = 3;
inline constexpr int32_t force_magnitude_offset = 40;
inline constexpr float force_magnitude_factor = 30.0f;

int InitForceFeedback();
int ExitForceFeedback();
int UpdateEffect();

// What the effects read of the hero: actors, brains and the cast sit above
// this layer, and their owner fills the record each step.
struct force_hero {
    int32_t scheme = 0;           // the brain's control scheme
    int32_t can_feel_forces = 0;  // fighter::can_feel_forces
    uint32_t state_word = 0;
    float wrist_ratio = 0.0f;  // arm_control::wrist_ratio
    float elbow_ratio = 0.0f;  // arm_control::elbow_ratio
    so3 orientation{};
    vec3 position{};
    int32_t has_weapon_arm = 0;
    vec3 arm_offset_sum{};  // the limb offsets of the weapon arm's chain, added
    int32_t has_target = 0;
    vec3 target_aim_point{};
    float arm_heading = 0.0f;  // 256ths of a turn
    float heading = 0.0f;      // 256ths of a turn
    int32_t on_ground_object = 0;
    vec3 ground_direction{};
    int32_t leg_stance = 0;
    float servo_a_min = 0.0f, servo_a_max = 0.0f;
    float servo_b_min = 0.0f, servo_b_max = 0.0f;
};
// False when there is no hero (no game, no cast).
// TODO: the play loop (game/) fills it from cast::hero of the current game;
// until then update_force_feedback only calls the library.
using force_hero_source = bool (*)(force_hero& hero);
void set_force_hero_source(force_hero_source source);

// The actor's orientation, for the hit jolt; the actor code fills it.
class actor;
using force_actor_orientation = so3 (*)(const actor& a);
void set_force_actor_orientation(force_actor_orientation source);

// direction in world coordinates; magnitude is held to 1..100. A hit still
// pending (the library has not taken it) is left alone.
void play_force_hit_effect(const actor* a, const vec3& direction, int32_t magnitude);
void play_force_hit_from(const so3& orientation, const vec3& direction, int32_t magnitude);
void update_force_feedback();

// The three effects, writing the stick fields of the block.
void force_arm_effect(const force_hero& hero);
void force_aim_effect(const force_hero& hero);
void force_slope_effect(const force_hero& hero);
