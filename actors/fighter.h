#pragma once
// The fighter: the humanoid, sword-carrying actor (the hero, every opponent,
// every network player). To the actor base it adds the attribute record, two
// arm-control blocks, locomotion and stance, the airborne state, move
// scripts, water, rope and hold state, weapons, items and the last hits it
// dealt. Its per-step parts live in files of their own: the physics step
// (fighter_physics.cpp), motion and water (fighter_motion.cpp), the pose
// (fighter_pose.cpp), the state update (fighter_state.cpp), the step after
// limb placement (fighter_after_placement.cpp), the control interface
// (fighter_control.cpp), the animations (fighter_animations.cpp) and the
// stats file (fighter_stats.cpp).
#include <array>
#include <cstdint>
#include <memory>

#include "actors/actor.h"
#include "actors/arm_control.h"
#include "actors/attributes.h"
#include "base/math/intersection.h"
#include "base/math/servo.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "platform/sound_system.h"

class polygon;
class move_script;

// One of the last hits dealt.
struct hit_record {
    limb* struck = nullptr;
    int32_t thrust = 0;
    int32_t chop = 0;
    int32_t bash = 0;
    int32_t total = 0;
    int32_t valid = 0;
};

class fighter : public actor {
public:
    static constexpr int32_t script_table_size = 32;
    static constexpr size_t script_name_size = 40;
    static constexpr int32_t hit_ring_size = 5;
    static constexpr int32_t no_attacker = 40;
    static constexpr int32_t floor_candidate_capacity = 400;
    static constexpr int32_t collision_record_count = 20;
    static constexpr int32_t stats_version = 1;

    // At the origin, number 0 (team 0), no name.
    fighter();
    // The arguments go to the actor base; a non-zero number puts the fighter
    // on team -1, number 0 on team 0.
    fighter(float x, float y, float z, environment_reference* env, int32_t actor_number, int32_t name_id);
    ~fighter() override;

    // Actor slots.
    void reset_state() override;
    void prepare_limbs(const camera_view& camera) override;
    void physics_step() override;
    void integrate_motion(int32_t skip) override;
    void update_state() override;
    void update_pose() override;
    void update_weapons() override;
    void set_shared_word(int32_t) override {}
    float current_height() override { return body_height; }
    float floor_height() override { return floor_height_; }
    int32_t limb_destroyed(int32_t slot) override;
    float limb_armour(int32_t slot) override;
    float limb_max_hp(int32_t slot) override;
    float limb_hp(int32_t slot) override;
    float hit_points() override;
    void set_limb_hp(int32_t slot, float value) override;
    void set_hit_points(float value) override;
    int32_t max_damage_takeable() override;
    int32_t is_alive() const override { return attributes->alive; }

    // The stats file "%s.sta": name, hit points, handedness, mass, AI info
    // code and a triple per limb the body has; binds the attributes.
    void read_stats(const char* file_name);

    // Control and queries used by the attribute defaults.
    void set_control_mode(int32_t mode);
    float arm_strength(int32_t hand);
    float get_mass() const { return attributes->value(MASS); }
    float run_speed() const;
    float max_forward_speed() const;
    limb* get_weapon(int32_t hand);
    void record_hit(limb* struck, int32_t thrust, int32_t chop, int32_t bash, int32_t total);
    void release_held(int32_t keep);
    void pick_up();
    void maybe_play_idle_animation();
    void post_move_step();
    // 20 dots from one end towards the other, the end itself without one.
    void draw_debug_segment(const vec3& from, const vec3& to, int32_t colour);

    // The capsule the world collides the body with.
    const capsule& get_collision_data() const { return collision_capsule; }
    // Death under a crusher: only a living fighter; it keeps the anchor
    // polygon and the plane point that hold the body against the crusher.
    // TODO: the crush sound, death animation 2 and perish.
    virtual void crush(const vec3& point, const vec3& closing, polygon* anchor, const vec3& plane);

    // Drive.
    float travel_heading = 0.0f;
    float turn_velocity = 0.0f, forward_velocity = 0.0f, side_velocity = 0.0f;
    float turn_drive = 0.0f, forward_drive = 0.0f, side_drive = 0.0f;
    vec3 facing_dir{0.0f, 0.0f, 1.0f};
    vec3 right_dir{1.0f, 0.0f, 0.0f};
    // Gait and stance.
    float gait_phase = 0.5f;
    float body_height = 0.0f;
    float height_rate = 0.0f;
    float height_target = 0.0f;
    float foot_depth = 0.0f;
    float ground_y = 0.0f;
    float ground_speed = 0.0f;
    float crouch_amount = 1.0f;
    int32_t gait_swing_sign = 1;
    float knee_step_angle = 20.0f;
    so3 stance_rotation{};
    so3 aux_rotation{};
    // Servos.
    servo body_servo_a{}, body_servo_b{};
    servo gait_servo_a{}, gait_servo_b{}, gait_servo_c{}, gait_servo_d{}, gait_servo_e{}, waist_turn_servo{};
    joint root_turn_joint{};
    joint torso_bend_joint{};
    float stride_length = 0.0f;
    float reciprocal_head_speed_a = 1.0f, reciprocal_head_speed_b = 1.0f;
    std::array<float, 3> servo_constants{};
    float servo_constant_4 = 0.0f;
    int32_t ready_hands = 0;
    // Arms.
    std::array<arm_control, 2> arm_controls{};
    int32_t control_mode = 0;
    arm_control* active_control = nullptr;
    // Bit 2 is the player's hover switch.
    int32_t flag_word = 21;
    int32_t previous_feet_count = 2, feet_count = 2;
    int32_t last_foot_side = -1;
    int32_t present = 1;
    // Body measurements (taken from the limb models by the loader).
    float strike_reach = 0.0f;
    float tuck_height = 0.0f, crouch_height = 0.0f, stand_height = 0.0f, jump_height = 0.0f;
    float max_foot_span = 0.0f, min_foot_span = 0.0f;
    float upper_arm_length = 0.0f, forearm_length = 0.0f, arm_length = 0.0f;
    float full_height = 0.0f, leg_length = 0.0f, sole_depth = 0.0f, toe_length = 0.0f;
    float head_top = 0.0f, shoulder_width = 0.0f;
    // Scripts.
    std::array<move_script*, script_table_size> combat_scripts{};
    std::array<move_script*, script_table_size> objective_scripts{};
    std::array<move_script*, script_table_size> extra_scripts{};
    std::array<std::array<char, script_name_size>, script_table_size> script_names{};
    move_script* death_script = nullptr;
    move_script* recording_script = nullptr;
    move_script* move_scripts = nullptr;
    move_script* current_script = nullptr;
    // Limb slots of the two arms by handedness.
    int32_t weapon_shoulder_limb = 0;
    std::array<int32_t, 3> weapon_arm_limbs{};
    int32_t off_shoulder_limb = 0;
    std::array<int32_t, 3> off_arm_limbs{};
    int32_t handedness_sign = 1;
    vec3 main_nose{};
    vec3 off_nose{};
    // Ground.
    float floor_height_ = 0.0f;
    float right_foot_floor = -10000.0f, left_foot_floor = -10000.0f;
    polygon* ground_polygon = nullptr;
    polygon* ground_polygon_2 = nullptr;
    polygon* standing_polygon = nullptr;
    float brightness = 1.0f;
    // The body capsule the world collides with.
    // TODO: the seven-float body capsule and the collision records of the
    // world collision; the crushers read this one meanwhile.
    capsule collision_capsule{};
    int32_t ai_info_code = 0;
    // Flight.
    int32_t airborne = 0;
    int32_t moving_forwards = 0;
    vec3 launch_dir{};
    so3 takeoff_rotation{}, landing_rotation{};
    int32_t bounce_count = 0, flight_frames = 0, predicted_frames = 0;
    vec3 landing_slope{};
    int32_t limbs_need_preparing = 1;
    int32_t death_countdown = 0;
    int32_t death_word = 0;
    // Hits dealt.
    int32_t hit_ring_next = 0;
    std::array<hit_record, hit_ring_size> hit_ring{};
    float heading_lead = 0.0f, arm_twist_sum = 0.0f, arm_twist_offset = 0.0f;
    int32_t face_target_flag = 0, guard_target_flag = 0;
    int32_t queued_flag = 0, queued_argument = 0, queued_index = 0;
    int32_t flipping = 0, flip_possible = 0, flip_ending = 0;
    vec3 center_of_mass{}, view_offset{}, flip_axis{}, com_offset{};
    so3 flip_rotation{};
    float flip_speed_factor = 0.0f, flip_angle = 0.0f;
    // Water.
    vec3 pending_push{};
    float water_level = 0.0f;
    float submersion = 0.0f;
    int32_t tread_water_counter = 0, drown_counter = 0, water_launch = 0;
    int32_t stance_frames = 0;
    // x and z used; -999.0 = none given.
    vec3 stance_default_offset{};
    int32_t crouch_forced_flag = 0, scripted_control = 0;
    // Owned.
    std::unique_ptr<actor_attributes> attributes = std::make_unique<actor_attributes>();
    int32_t jump_blocked = 0, leg_stance = 1, crouch_held = 0, jump_crouched = 0;
    int32_t last_attacker_id = no_attacker;
    std::array<int32_t, 2> hand_contact_delay{};
    std::array<int32_t, 2> hand_hits_bodies{1, 1};
    int32_t weapon_contact_timer = 0;
    sound_handle voice{};
    int32_t voice_muted = 0;
    sound_handle death_cry{};
    int32_t landing_result = 0;
    polygon* anchor = nullptr;
    vec3 anchor_plane{};
    float weapon_sheathed = 0.0f;
    // The spare node for held objects.
    std::unique_ptr<limb> spare_limb = std::make_unique<limb>();
    int32_t on_rope = 0;
    int32_t in_water = 0, swimming = 0, drowning = 0, hovering = 0;
    int32_t last_step_frame = 0;
    float servo_factor = 0.0f;
    int32_t contact_age = 1000;
    int32_t climb_state = 0, ledge_grip = 0;
    int32_t release_request = 0, ledge_hold = 0;
    vec3 ledge_probe_dir{};
    float size_factor = 1.0f;
    vec3 step_start_position{}, step_start_view_offset{};
    int32_t step_start_leg_stance = 0, step_start_airborne = 0;
    int32_t target_countdown = 0, target_hold = 0;
    actor* target = nullptr;
    int32_t collision_record_index = 0;
    int32_t remark_timer = 0;
    int32_t hold_word = 0;
    int32_t held_object = 0;
    int32_t action_word = 0;

    // The distances between the world centres of the two feet's bodies,
    // across (x) and along (z) the fighter's own frame; 0 and 0 when a foot
    // is missing.
    void feet_span(float& across, float& along) const;
    // The treading bar: 1 out of the water, 0 while drowning, else the steps
    // of treading left as a part of TREAD_WATER_TIME (at most 1).
    float tread_meter_fraction() const;
};
