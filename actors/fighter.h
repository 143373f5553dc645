#pragma once
// The fighter: the humanoid, sword-carrying actor (the hero, every opponent,
// every network player). To the actor base it adds the attribute record, two
// arm-control blocks, locomotion and stance, the airborne state, move
// scripts, water, rope and hold state, weapons, items and the last hits it
// dealt. Its per-step parts live in files of their own: the physics step
// (fighter_physics.cpp), motion and water (fighter_motion.cpp), the pose
// (fighter_pose.cpp), the state update (fighter_state.cpp), the step after
// limb placement (fighter_after_placement.cpp), the control interface
// (fighter_control.cpp), the script hooks (fighter_scripts.cpp), the arm
// joints on the limbs (fighter_arms.cpp), loading (fighter_load.cpp),
// placement and targets (fighter_placement.cpp), the animations
// (fighter_animations.cpp) and the stats file (fighter_stats.cpp).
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
#include "behaviour/scripts/control_record.h"
#include "platform/sound_system.h"

class brain;
class polygon;
class move_script;
class projectile;
class rope;
class scissor;
class script_position;
class tentacle;
struct fighter_scripts;

// One of the last hits dealt.
struct hit_record {
    limb* struck = nullptr;
    int32_t thrust = 0;
    int32_t chop = 0;
    int32_t bash = 0;
    int32_t total = 0;
    int32_t valid = 0;
};

// Whole numbers of a frame table (".FRM", version 1) in file order; a short
// or broken file throws file_error naming it.
void read_frame_table(const char* file, int32_t* out, size_t count);

class color_oscillator;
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

    // --- Loading (fighter_load.cpp) ---
    // Makes a fighter whose body, weapon models and stats are loaded ready to
    // play: flags bit 0 asks for the player's moves; keep_size suppresses
    // the rescale to SIZE. Without stance offsets in its files it throws
    // runtime_error "Actor %d:No Stance Default Offsets".
    void load(int32_t flags, int32_t keep_size);
    // Type 3 (the AI) gets the AI info code in place of the code; the
    // network players (1 and 2) also get a secondary AI brain.
    void make_brain(int32_t type, int32_t code);
    void measure_body();
    void compute_gait_heights();
    void set_up_arm_tables();
    void set_up_body_servos();
    void setup_arm_control();
    void arrange_weapon_arms();
    void count_ready_hands();
    void fit_weapon_radii();
    void bind_carried_object();
    void load_weapon_models();
    void mirror_arm_pose(int32_t side);
    virtual void reload_and_rescale(float factor, int32_t flags);
    void turn_arm_models(int32_t sense);
    // The arcade moves of the actor's folder and the four custom moves of
    // the "moves" folder, named in the registry.
    void load_player_moves();

    // --- Arm control (fighter_control.cpp) ---
    // Selects the active arm-control block for the servo calls that follow.
    int32_t set_control_mode(int32_t mode);
    // Targets of the active block's control servos, clamped into their own
    // soft limits while the clamp switch is on; each returns the target kept.
    float set_servo_a_target(float v);
    float set_servo_b_target(float v);
    float set_servo_c_target(float v);
    float set_servo_d_target(float v);
    float set_control_word(float v);
    // Servo D's target of the active block.
    float get_control_value() const;
    // Flag 2 of the active block's weapon: 0 or 1.
    int32_t control_flag2() const;
    // The limits of the active block's control servos as their alternatives
    // select them.
    float servo_a_min() const;
    float servo_a_center() const;
    float servo_a_max() const;
    float servo_b_min() const;
    float servo_b_center() const;
    float servo_b_max() const;
    float servo_c_min() const;
    float servo_c_center() const;
    float servo_c_max() const;
    // The brake factor of both blocks' joints and of the gait servos.
    void set_servo_factor_all(float f);
    void reset_hand_controls();
    void reset_hand_control(int32_t hand);
    bool is_holding_two_handed() const;
    int32_t hands_present() const;
    // Hand 0 is the weapon arm; 1.0 for an empty or supporting hand.
    float arm_strength(int32_t hand);

    // Motion commands; each returns its argument.
    float set_forward_control(float v) { return forward_drive = v; }
    float set_side_control(float v) { return side_drive = v; }
    float set_turn_control(float v) { return turn_drive = v; }
    float get_turn_control() const { return turn_drive; }
    float set_height_target(float v) { return height_target = v; }

    // Speeds (world units per second) and heights from the attributes.
    float stance_height() const;
    float height_speed_factor() const;
    float base_speed() const;
    float run_speed() const;
    float max_forward_speed() const;
    float back_speed() const;
    float side_speed() const;
    float half_speed() const;
    float turn_rate() const;
    float update_strike_reach();

    // Stance commands; each returns the height target set.
    float crouch();
    float crouch_and_hold();
    float jump_crouch_or_stand();
    float stand_up();

    // Body queries.
    vec3& head_position(vec3& out) const;
    vec3& ground_point(vec3& out) const;
    void eye_height_range(float& low, float& high) const;
    float top_height() const;
    void body_span(float& low, float& high) const;
    void vertical_extent(float& low, float& high) const;
    bool overlaps_vertically(const fighter& other) const;
    float tread_meter_fraction() const;
    float get_mass() const { return attributes->value(MASS); }
    // The capsule the world collides the body with.
    const capsule& get_collision_data() const { return collision_capsule; }
    int32_t is_hidden() const { return attributes->hidden; }
    void set_hidden(int32_t v) { attributes->hidden = v; }
    int32_t is_paralyzed() const { return attributes->paralyzed; }
    void set_paralyzed(int32_t v) { attributes->paralyzed = v; }
    void start_water_launch() { water_launch = 1; }
    vec3& get_velocity_per_frame(vec3& out) const;

    // Scripts.
    int32_t start_script_with_arg(int32_t index, int32_t argument);
    // The hand-over between brains after a move (step 12 of the update).
    void post_move_step();
    // A somersault starts about the axis across the horizontal velocity.
    void start_flip();

    // --- Script hooks and the view position (fighter_scripts.cpp) ---
    // The limb that carries the block's weapon; false when it is gone.
    bool get_weapon(int32_t block, limb*& out) const;
    // RIGHT_HANDED exactly 1.0: 0.999 and 2.0 are left-handed.
    bool is_right_handed() const;
    void record_death_script();
    void select_combat_script(int32_t index);
    void select_objective_script(int32_t index);
    int32_t start_move_script(int32_t index);
    void play_move_script(int32_t index, int32_t frame);
    // -1 when none of the 32 names is it (letter case ignored).
    int32_t find_script_name(const char* name) const;
    void record_stand_up_script();
    void play_first_impact_sound();
    void start_death_script();
    vec3& get_view_position(vec3& out) const;
    vec3& step_start_view_position(vec3& out) const;

    // --- Placement, floor, room, light and target (fighter_placement.cpp) ---
    // As if the fighter had always been there.
    void teleport(float x, float y, float z);
    // The placing part of the teleport: the floor candidates and polygon of
    // the new point, and the room found again from them.
    void place_at(float x, float y, float z);
    // Onto the floor below, standing: over a pit at -10000 + STAND_HEIGHT.
    void snap_to_floor();
    void measure_floor_below();
    float measure_floor();
    vec3& floor_slope(vec3& out) const;
    // Side 0 the right foot, otherwise the left (the other when it is gone).
    float foot_floor(int32_t side) const;
    vec3& foot_floor_slope(vec3& out, int32_t side) const;
    void feet_span(float& across, float& along) const;
    // Where a foot's floor is sought: its body's centre, else the position.
    vec3 foot_point(int32_t side) const;
    void update_room() override;
    float light_level() override;
    int32_t reaches_through(scissor* portal) override;
    // Once per physics step: the nearest enemy, or the next one near the
    // player's choice.
    void choose_target();
    int32_t objective_done() const;
    float side_offset(float angle) const;
    float push_response(const vec3& direction, const vec3& point) const;
    // The environment reference the fighter asks; null for none.
    environment_reference* world_reference() const;
    // The move-script tables go with the bodies when two actors swap.
    static void swap_script_tables(fighter& a, fighter& b);

    // --- The arm joints on the limbs (fighter_arms.cpp) ---
    void apply_arm_pose(int32_t block);
    // The rotations apply_arm_pose would give the hand, forearm, bicep and
    // shoulder with the joints t of the way from position to target.
    void arm_pose_between(int32_t block, so3& hand_out, so3& forearm_out, so3& bicep_out, so3& shoulder_out,
                          float t) const;
    // Per second; see fighter_leaps.cpp for how the legs take it.
    void add_velocity(const vec3& dv);

    void record_hit(limb* struck, int32_t thrust, int32_t chop, int32_t bash, int32_t total);
    void release_held(int32_t keep);
    void pick_up();
    void maybe_play_idle_animation();
    // 20 dots from one end towards the other, the end itself without one.
    void draw_debug_segment(const vec3& from, const vec3& to, int32_t colour);

    // --- What the player's control asks and sets (fighter_control.cpp) ---
    // busy := 1 while sheathing, else 0; returns busy for what 0, else 0.
    // TODO: an item use, an attached projectile launcher and the item
    // gesture make the fighter busy too.
    int32_t can_act(int32_t what);
    // The weapon hand exists and has one body or its weapon is out.
    bool is_hand_free() const;
    float two_fisted() const { return attributes->value(TWO_FISTED); }
    // action_request := 2.
    // TODO: not while an item use runs.
    void request_action();
    // The use request is taken (a trigger that waited for it fired).
    void clear_action() { action_request = 0; }
    // The body radius, also kept in radius.
    float get_radius();
    int32_t busy = 0;
    int32_t action_request = 0;
    float radius = 0.0f;
    int32_t forward_key = 0;
    int32_t enemy_toggle_word = 0, not_turning_word = 0;
    // Set under the Keyboard: Arcade setting.
    int32_t arcade_control = 0;
    int32_t arcade_move_word = 0;
    // The strike range of the arcade move started last.
    float arcade_move_value = 0.0f;
    vec3 dash_vector{};
    int32_t enemy_toggling = 0, enemy_switch_countdown = 0;
    // Set while the body must not follow the current script.
    int32_t script_hold = 0;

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
    // The next pose step stops every arm joint at its target, once.
    int32_t pose_reset = 0;
    // Arms.
    std::array<arm_control, 2> arm_controls{};
    int32_t control_mode = 0;
    arm_control* active_control = nullptr;
    // Bit 2 is the player's hover switch.
    int32_t flag_word = 21;
    int32_t previous_feet_count = 2, feet_count = 2;
    int32_t last_foot_side = -1;
    int32_t present = 1;
    // Body measurements (model units, taken from the limb models by the
    // loader); the attribute files may replace the stance heights and spans.
    float strike_reach = 0.0f;
    float tuck_height = 0.0f, crouch_height = 0.0f, stand_height = 0.0f, jump_height = 0.0f;
    float max_foot_span = 0.0f, min_foot_span = 0.0f;
    float hip_drop = 0.0f, torso_rise = 0.0f, abdomen_rise = 0.0f;
    float shoulder_width = 0.0f, chest_extent = 0.0f;
    float upper_arm_length = 0.0f, forearm_length = 0.0f;
    float weapon_hand_length = 0.0f, off_hand_length = 0.0f;
    float thigh_length = 0.0f, shin_length = 0.0f;
    // 256ths of a turn.
    float hip_angle = 0.0f, knee_angle = 0.0f;
    float ankle_forward = 0.0f, ankle_drop = 0.0f;
    float sole_depth = 0.0f, toe_length = 0.0f;
    vec3 left_sole{}, right_sole{};
    float head_top = 0.0f;
    int32_t head_top_vertex = 0;
    float hip_joint_y = 0.0f, foot_diagonal = 0.0f;
    float leg_length = 0.0f, arm_length = 0.0f;
    float gait_leg_height = 0.0f, tuck_leg_height = 0.0f;
    float body_radius = 0.0f, full_height = 0.0f, half_shoulder_width = 0.0f;
    // The first thirteen measurements again, for display.
    std::array<double, 13> measurement_copies{};
    // Frames of the arcade moves' draw-back (DRAWBACK.FRM) and the frames
    // of the arcade stages (_arcstage.FRM).
    std::array<int32_t, 9> drawback_frames{};
    std::array<std::array<int32_t, 4>, 3> arcade_stage_frames{};
    // Set while a rescale runs the load again.
    int32_t rescaling = 0;
    // Scripts.
    std::array<move_script*, script_table_size> combat_scripts{};
    std::array<move_script*, script_table_size> objective_scripts{};
    std::array<move_script*, script_table_size> extra_scripts{};
    std::array<std::array<char, script_name_size>, script_table_size> script_names{};
    static constexpr int32_t move_script_count = 7;
    // The arcade moves (0 to 2) and the custom moves (3 to 6).
    move_script* move_scripts = nullptr;
    move_script* death_script = nullptr;
    // The script the fighter writes for itself; current after a reset.
    move_script* recording_script = nullptr;
    // Never null once constructed.
    move_script* current_script = nullptr;
    // Own the scripts above.
    std::unique_ptr<fighter_scripts> owned_scripts;
    std::unique_ptr<std::array<move_script, move_script_count>> owned_moves;
    // The frame the move scripts bound to the fighter played last.
    control_record script_record{};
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
    // Right foot, left foot; -10000.0 where no floor was found.
    std::array<float, 2> foot_floor_heights{-10000.0f, -10000.0f};
    std::array<polygon*, floor_candidate_capacity> floor_candidates{};
    int32_t floor_candidate_count = 0;
    // The last placement's move.
    vec3 takeoff_offset{};
    float capsule_frozen = 0.0f;
    int32_t teleported = 0;
    // The 20-word block a teleport clears.
    std::array<int32_t, 20> pending_block{};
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
    // Brains and the script queue.
    ::brain* secondary_brain = nullptr;
    int32_t secondary_brain_active = 0;
    // 1 while the control brain is lent an objective.
    int32_t borrowed_brain = 0;
    int32_t script_argument = 0, script_queued = 0, script_replayed = 0;
    int32_t queued_script = -1;
    int32_t sheath_state = 0;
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
    // --- Ropes and holds (fighter_rope.cpp) ---
    // Takes hold of the rope (a rope trap, a hanging start).
    void start_rope_swing(::rope* r);
    // 1 when the tentacle now holds the fighter; 0 when it is on a rope or
    // held already, an animation drives it or a script holds its body.
    int32_t be_grabbed(tentacle* t);
    int32_t grab_by_tentacle(tentacle* t) { return be_grabbed(t); }
    // Lets go of the rope (handing it that point and velocity, per second)
    // or of the tentacle, and falls.
    void release_rope(float x, float y, float z, float vx, float vy, float vz);
    // One step of hanging, in place of the fighter's own motion.
    void rope_step();
    // The foot the rope holds, from the root body, in the root body's frame.
    vec3& foot_position(vec3& out) const;
    // Out of every hold without a fall or an event: the fighter goes, or
    // starts again elsewhere.
    void drop_holds();
    // The rope the fighter hangs on, and the tentacle that holds it.
    ::rope* rope = nullptr;
    tentacle* holder = nullptr;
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

    // --- Locomotion: physics step, motion and water, leaps and flight, the
    // body capsule against the world, riding fixtures, state update and the
    // step after limb placement ---
    // One record of the ring the collision and the out-of-world guard keep.
    struct collision_record {
        int32_t passes = 0;
        vec3 position{};
        vec3 velocity{};
        vec3 pre_collision_velocity{};
        vec3 step_start{};
        std::array<capsule, 3> pass_capsules{};
        vec3 velocity_change{};
        vec3 displacement{};
        vec3 view_offset{};
        int32_t airborne = 0;
        int32_t leg_stance = 0;
        float floor = -10000.0f;
        // 1 once the record holds a step that ended on a floor.
        int32_t has_floor = 0;
    };
    void update_forward_speed();
    void update_side_speed();
    void update_turn_speed();
    void update_leg_spring();
    void speeds_from_velocity();
    void check_flip();
    void start_pending_push();
    void apply_water_launch();
    float leg_stance_step(vec3& hop);
    void advance_flip();
    float update_flip_rotation();
    void apply_weapon_weight();
    float time_to_land();
    void ride_fixture();
    // A velocity in units per second; the zero vector starts a plain fall.
    void leap(const vec3& v);
    void flight_step();
    void start_landing_prediction();
    void predict_landing(vec3& slope, int32_t& frames);
    void landing_orientation(const vec3& slope, int32_t forwards, so3& out);
    // Per frame; add_velocity is the same per second.
    void add_impulse(float dx, float dy, float dz);
    vec3 collide_with_world(vec3& displacement);
    void compute_body_capsule(capsule& out);
    void keep_capsule_ends();
    void release_grip_unless(const polygon* p);
    void place_free_body();
    void push_out_of_world();
    void out_of_world_guard();
    void update_nose_narrowing(int32_t hand);
    int32_t is_airborne() const { return airborne; }
    void set_max_damage_takeable(int32_t value) { attributes->max_damage_takeable = value; }
    int32_t leaping = 0, landing_soon = 0;
    vec3 launch_velocity{};
    vec3 pre_collision_velocity{};
    capsule body_capsule{};
    std::array<vec3, 2> frozen_capsule_ends{};
    std::array<collision_record, collision_record_count> collision_records{};
    vec3 body_push{};
    vec3 carried_displacement{};
    class fixture* ridden_fixture = nullptr;
    vec3 ridden_fixture_position{};
    so3 ridden_fixture_rotation{};
    sound_handle flail_sound{};
    int32_t climb_cooldown = 0;
    int32_t projectile_hold_steps = 0;
    // The positions at the last landing, before and after the view offset.
    vec3 last_landing_position{}, last_landing_view_position{};
    // --- Arm solver, sheaths, arm poses and animations (fighter_pose.cpp,
    // fighter_sheath.cpp, fighter_arms.cpp, fighter_animations.cpp) ---
    // The local rotations of the bicep, forearm and hand of a hand from
    // servos A, B (256ths) and C (reach fraction), or from a reach vector
    // given directly; direction aims the wrist, target replaces the shoulder
    // point (points in the body frame). An unreachable reach stretches the
    // arm toward it.
    void solve_arm(int32_t hand, float a, float b, float c, const vec3* reach, const vec3* direction, so3& upper,
                   so3& fore, so3& wrist, const vec3* target);
    void aim_axes(vec3& a1, vec3& a2, int32_t hand, const vec3& point, int32_t ignore_side) const;
    // The foot span, pace length and foot lift at gait speed g.
    struct gait_shape {
        float span = 0.0f, pace = 0.0f, lift = 0.0f;
    };
    gait_shape gait_shape_at(float g) const;
    // Sideways walking: may shorten the pace and span, gives the side-step
    // width and a phase rate overriding the forward one (0 for none).
    void side_step_gait(float& pace, float& span, float& side, float& rate, float c);
    // Moves the phase (at most half a pace a step); the foot row that lands
    // when a pace ends and a footstep is due, else -1.
    int32_t advance_gait_phase(float pace, float rate);
    void toggle_sheath();
    void start_sheathing();
    void end_sheathing();
    void instant_sheathe(int32_t sheathed);
    bool is_sheathing() const { return sheath_state != 0; }
    void step_sheathing();
    void set_arm_rest_pose();
    void swap_sheathed_weapon();
    void apply_hand_models();
    void regrip_after_arm_loss(limb* severed);
    // "%s.DEF": the limbs' default orientations in pre-order, the facing
    // offset and the sheath pose. "No %s.DEF!" on the debugger output when
    // the fighter has none.
    void read_sheath_file();
    void write_sheath_file();
    void measure_facing_offset();
    void capture_sheath_pose();
    void apply_servo_targets();
    void reset_servos();
    void step_brace();
    void step_swim_stroke();
    // The fighter's own animations: getting up (front, back) and dying
    // crushed or burnt; a slot stays null where the fighter has no file.
    static constexpr int32_t death_animation_count = 4;
    static constexpr int32_t idle_animation_capacity = 6;
    void load_death_animations();
    bool play_death_animation(int32_t kind);
    // Past six idle animations the call is refused (returns false).
    bool add_idle_animation(const char* name, float rate);
    void remove_idle_animations();
    // Its own animations go, and no other one keeps it bound.
    void release_animations();
    // The animation replayed by one more frame, or null.
    class animation* loop_animation_step();
    static constexpr int32_t sheath_model_capacity = 8;
    int32_t hand_model_mode = 0;
    limb* sheath_limb = nullptr;
    int32_t sheath_frames = 0;
    int32_t sheath_direction = 0;
    float saved_wrist_x = 0.0f, saved_wrist_y = 0.0f, saved_wrist_z = 0.0f;
    int32_t sheath_model_count = 0;
    int32_t sheath_index = 0;
    std::array<limb*, sheath_model_capacity> sheath_slots{};
    std::array<std::unique_ptr<limb>, sheath_model_capacity> sheath_models{};
    int32_t has_sheath_pose = 0;
    float facing_offset = 0.0f;
    int32_t def_loaded = 0;
    so3 sheath_rot{};
    vec3 sheath_offset{};
    // Set while a script's sheathe or draw waits for the motion.
    int32_t scripted_sheathing = 0;
    // Pose steps since the fighter started.
    int32_t frame_counter = 0;
    int32_t brace_state = 0;
    std::array<float, 2> brace_values{};
    std::array<class animation*, death_animation_count> death_animations{};
    std::array<class animation*, idle_animation_capacity> idle_animations{};
    std::array<float, idle_animation_capacity> idle_rates{};
    int32_t idle_count = 0;
    // Set by the loop_script event.
    int32_t looping = 0;
    std::array<vec3, 2> reach_vectors{};
    // The pose step: legs from the speeds, the upper body with them, the
    // arms from their control servos, then the joints and the sway servos.
    void pose_legs();
    // c: the leg scale of the gait (1 at full height, less in a crouch).
    void pose_upper_body(float c);
    void play_step_sound();
    void queue_step_sound(const sample_ref& sample, double x, double y, double z);
    // The point (x, 0, z) turned about y by half the heading lead, or back.
    void rotate_by_heading_lead(float& x, float& z) const;
    void rotate_back_by_heading_lead(float& x, float& z) const;
    // How far (0 to 1) a foot posed level may turn toward its rest on the
    // shin while its toe keeps most of `clearance`, the ankle's height over
    // a sole's depth above the floor.
    float foot_hang_limit(const so3& level, float clearance) const;
    void update_servos();
    void pose_servo_arm(int32_t hand);
    void pose_grip_arm();
    void align_blade_edge(int32_t hand);
    void pose_two_handed_grip();
    // The head and neck turn toward the target's head within the head
    // servos' soft limits; with no living target they come back to the front.
    void turn_head_to_look_point();
    // The neck's share of the head turn set by the last pose (256ths).
    int32_t neck_look_turn = 0;
    // The arm's joints written onto its limbs.
    void pose_hand_details(int32_t block);
    // Holding or handling something, climbing or bracing.
    bool hands_busy() const;
    sample_ref step_sample{};
    vec3 step_position{};
    int32_t step_pending = 0;
    int32_t leap_variant = 0;
    int32_t projectile_throw = 0;
    int32_t swing_suppressed = 0;
    vec3 placement_offset{};
    // Pose updates of all fighters, for the debug monitor.
    static inline int32_t pose_update_count = 0;
    // The floor's normal under each foot target (right, left).
    std::array<vec3, 2> foot_floor_normals{};
    // --- The fight: damage, death and heat (fighter_damage.cpp) ---
    // A voice cry for a hit; the slot is not used. Returns 0.
    int32_t cry_out(int32_t slot, int32_t damage, int32_t cut);
    // Death; only once, and never for an IMMORTAL fighter.
    void perish();
    void kill();
    void fire_death();
    // The usable feet, 0 to 2; a lost leg makes the fighter fall, two kill.
    int32_t check_legs_and_falls();
    void show_hit_ring();
    int32_t blood_color() override { return attributes->blood_color_index; }
    int32_t bleeds() override;
    // --- The fight: contact (fighter_contact.cpp) ---
    // The blade of that hand met other_limb (null: the world) at p; share is
    // the part of the momentum it takes. It bounces, sparks fly, the arm is
    // kicked, and the hand makes no contact for the next four steps.
    void weapon_contact(limb* other_limb, float share, int32_t hand, const vec3& p, int32_t knocked);
    void push_limb(int32_t slot, const vec3& impulse, const vec3& point);
    // Overlapping bodies part horizontally, the lighter one more.
    static void push_apart(fighter& a, fighter& b, float distance);
    // Lava heats the body by 10 a step, and it cools by 0.5 off lava.
    float body_heat = 98.7f;
    // The glow of a later earth actor: a palette effect of the level (the
    // palette effect list owns it) whose waves the lava's heat drives.
    color_oscillator* glow = nullptr;
    // --- What the AI brain asks of the body ---
    // The leap request (a jump that keeps the current drives) and the
    // side-step request (a push along the vector, in the fighter's own
    // frame) wait for a frame on the ground; take_brain_requests, at the end
    // of the move step, acts on them and clears them.
    // TODO: the looping animations read the loop request.
    int32_t ai_leap_request = 0;
    vec3 ai_side_step_request{};
    int32_t ai_loop_request = 0;
    void take_brain_requests();
    // The projectile the fighter fights with at range, as the AI reads it: a
    // count word (-1 for no end of shots, 0 for none), a shot ready in the
    // hand, its type (1 and 2 are not thrown), whether it is physical (a
    // magic bolt is not), and the ranges it is thrown from. The throw script
    // plays the throw; the reload request (2) asks the hand for a new shot.
    // TODO: filled when the fighter takes up a projectile, and the reload
    // request answered, once fighters carry projectiles in hand.
    struct projectile_record {
        int32_t count = 0;
        int32_t ready = 0;
        int32_t type = 0;
        int32_t physical = 1;
        float min_range = 0.0f, preferred_range = 0.0f, tolerance = 0.0f;
    } projectile_in_hand;
    move_script* throw_script = nullptr;
    int32_t reload_request = 0;
    bool has_projectile_ready() const { return projectile_in_hand.ready != 0; }
    // --- The fight: hit reaction and body impulses (fighter_contact.cpp) ---
    // A blow kicks the pose servos' velocities, harder with the square of
    // the damage; the servos bring the pose back by themselves.
    void hit_reaction(const vec3& point, const vec3& impulse, int32_t slot, float damage) override;
    // A blow pushes the body: the part through its vertical axis moves it,
    // the rest is shared between moving and turning by the inertia.
    void apply_body_impulse(const vec3& j, const vec3& p, int32_t no_radial);
    // The pose servos the hit reaction kicks.
    servo& head_turn_servo() { return body_servo_a; }
    servo& head_tilt_servo() { return body_servo_b; }
    servo& hunch_servo() { return gait_servo_d; }
    servo& side_sway_servo() { return gait_servo_a; }
    servo& forward_sway_servo() { return gait_servo_b; }
    // --- The fight: missile packs (fighter_missiles.cpp) ---
    // A new pack replaces the one the fighter had; its projectiles never
    // strike the fighter itself.
    void add_missile_pack(const char* file, int32_t count, int32_t keep_relative, float spread, float delay,
                          float rate, float lifetime_factor);
    // Arms the pack from points around the limbs of that row (-1: a random
    // row from TORSO to HEAD for each missile) at the target.
    void launch_missile_pack(const script_position& target, int32_t row);
    class missile_pack* missile_pack = nullptr;
    // --- The fight: a projectile of its own (fighter_projectile.cpp) ---
    // A script gives it (the projectile list owns it).
    // TODO: the AI brain's reference point from the limbs, and the AI's
    // projectile_in_hand record filled from it, once the hand readies it
    // (until then an AI would wait for a shot that never comes).
    void set_projectile(::projectile* p);
    // The fighter's projectile while the projectile list still holds it.
    ::projectile* own_projectile();
    // In the hand: activated and not yet launched.
    bool projectile_ready();
    // The launch velocity (per second): a thrown object goes with the weapon
    // hand's motion, straightened toward the target by THROWING_ACCURACY;
    // magic flies straight at the target, or ahead without one. A ready
    // projectile is launched with it; with none ready it is zero.
    // TODO: step_projectile and hold_projectile ready the projectile in the
    // hand and hold it there; until then nothing in play readies it.
    vec3 aim_projectile();
    class projectile* projectile = nullptr;
    // The target's position, taken once a throw.
    int32_t target_cached = 0;
    vec3 target_point{};
    // The last launch velocity and the projectile's place at it.
    std::array<float, 6> last_launch{};
    // --- A saved attribute record taken back (fighter_restore.cpp) ---
    // The record's values, pouch and gore marks replace the live ones; the
    // blood colour stays this run's and the bindings are made again. Limbs
    // whose saved hit points are gone are cut off.
    void restore_state(std::span<const uint8_t, actor_attributes::record_size> saved);
    // The polygons the attribute record notes as gored show the gore again.
    void show_recorded_gore();
    void sever_dead_limb_tree(limb* l);
};

// --- Between fights (the game's construction resets them) ---
// 1 once the hero remarked on the enemy it faces, until it faces none in
// reach; a new game's hero has remarked on nobody.
extern int32_t g_hero_target_remarked;
