#pragma once
// The tentacle: a chain of jointed segments rooted at a fixed point of the
// level. It sways, reaches for the nearest enemy, grabs a fighter with its
// clutch, carries it and flings it away; hits weaken it until it hangs
// limp, and it recovers by itself. It has no brain: its behaviour is its
// own (tentacle_motion.cpp).
#include <cstdint>
#include <memory>
#include <vector>

#include "actors/actor.h"
#include "actors/arm_control.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "behaviour/ai/ai_objective.h"

class fighter;

// One limb of the chain with the two joints that bend and lift it.
struct tentacle_segment {
    // Null once the limb is gone.
    ::limb* limb = nullptr;
    // The bend in the segment's x-y plane, then the lift toward its z axis.
    joint bend{};
    joint lift{};
    tentacle_segment* previous = nullptr;
    tentacle_segment* next = nullptr;
    // Hit points; below 0 the segment is broken.
    float tension = 0.0f;
    float full_tension = 0.0f;
    float armour = 0.0f;
    // To the next segment's joint; at the tip the height of its model.
    float length = 0.0f;
    float mass = 0.0f;
    int32_t index = 0;
    // From this segment's start to the tip.
    float reach = 0.0f;
    // The wanted direction in the segment's own frame.
    vec3 steer{};
    vec3 target{};
    // How many segments toward the root take this segment's target.
    int32_t target_spread = 0;

    // The joints' targets from the steer vector, in signed 256ths.
    void aim_servos();
};

class tentacle : public actor {
public:
    static constexpr int32_t act_version = 4;
    static constexpr int32_t sta_version = 1;
    // The segment rows of the limb-name table: SEG_00 to SEG_14 and
    // CLUTCH_SEG_00 to CLUTCH_SEG_05. A longer chain is refused.
    static constexpr int32_t segment_capacity = 21;
    // Servo positions to radians (a little less than 2 pi / 256).
    static constexpr float servo_radians = 0.02453125f;
    // The clutch's grip on its servos while it holds someone, and otherwise.
    static constexpr float holding_strength = 0.4f;
    static constexpr float free_strength = 1.0f;
    static constexpr int32_t release_cooldown = 100;
    static constexpr int32_t hit_cooldown = 30;
    // Frames of a new hold during which the victim's blade skips the tentacle.
    static constexpr int32_t fresh_hold_frames = 5;
    static constexpr float pull_range = 70.0f;
    static constexpr float pull_speed = 100.0f;
    static constexpr float grab_range = 30.0f;

    // Team -2, no brain.
    tentacle(float x, float y, float z, environment_reference* env, int32_t actor_number, int32_t name_id);
    // A fighter still in the clutch falls free.
    ~tentacle() override;

    // Reads "<name>\<name>.act" (version 4) and "<name>\<name>.sta"
    // (version 1) and builds the chain. A chain of more than 21 limbs or of
    // no length throws file_error naming the act file.
    void load(const char* name);
    // A turn about the vertical by trunc(angle) 256ths.
    void set_spin(float angle);
    // Back to scale 1 and full strength with nothing held (the held actor is
    // not told); every segment's tension grows by 0.002 x stiffness.
    void set_default_state();
    // 1 while the hold of that actor is younger than five frames.
    int32_t is_holding(const actor* a) const;

    // Actor slots.
    class room* room() override { return room_; }
    void update() override;
    void control_step() override;
    // It never falls.
    float floor_height() override { return position_.y; }
    // It never changes room.
    void update_room() override {}
    int32_t limb_destroyed(int32_t slot) override;
    float limb_armour(int32_t slot) override;
    float limb_max_hp(int32_t slot) override;
    float limb_hp(int32_t slot) override;
    float hit_points() override { return strength; }
    void set_limb_hp(int32_t slot, float value) override;
    void set_hit_points(float value) override { strength = value; }
    int32_t blood_color() override { return blood_colour; }
    int32_t bleeds() override { return 1; }
    void on_limb_severed(::limb*) override {}
    void hit_reaction(const vec3& point, const vec3& impulse, int32_t slot, float damage) override;
    void on_limb_deleted(::limb* l) override;

    // --- Motion and grabbing (tentacle_motion.cpp) ---
    void control();
    vec3 steer_segment(const tentacle_segment& s, const vec3& point) const;
    void update_servos();
    void pose_segments();
    // Once a frame from the collision step: pull, then grab, a quarry near
    // the clutch.
    void grab_test();
    // From the held fighter's own step: carries it in the clutch.
    void hold_step();
    void release();
    void recover();
    void set_clutch_strength(float v);
    // The fighter leaves the clutch without a release (it goes, or starts
    // again elsewhere).
    void forget(const fighter* leaving);

    tentacle_segment* segment_of_limb(int32_t slot) const;

    tentacle_segment* first_segment = nullptr;
    float total_length = 0.0f;
    tentacle_segment* clutch_segment = nullptr;
    float strength = 0.0f;
    float stiffness = 0.0f;
    float segment_armour = 0.0f;
    float total_mass_read = 0.0f;
    // The add_tentacle event's wall: a direction of 0 on an axis is no wall.
    vec3 wall_point{};
    vec3 wall_directions{};
    ai_objective objective{};
    int32_t can_grab = 0;
    int32_t grab_cooldown = 0;
    float damage_while_holding = 0.0f;
    int32_t hold_frames = 0;
    vec3 wander_offset{};
    fighter* held_actor = nullptr;
    vec3 grip_offset{};
    so3 grip_orientation{};
    int32_t blood_colour = 0;
    int32_t limp = 0;
    int32_t furled = 0;

private:
    // Root to tip; the links run through first_segment.
    std::vector<std::unique_ptr<tentacle_segment>> segments_;
};
