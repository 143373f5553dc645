#pragma once
// The brain of every computer-controlled fighter. Over the focus and
// steering layers it dispatches the actor's objective, runs the combat state
// machine under COMBAT, chooses attacks and maneuvers, follows routes and
// keeps range, and keeps the small timers that make the actor crouch, jump
// and leap. Its files: ai_brain.cpp (construction, the update, timers,
// posture, the step watch, the debug drawing), ai_brain_path.cpp (routes and
// range keeping), ai_brain_combat.cpp (the combat think and its states),
// ai_brain_choice.cpp (attack, maneuver and defence choice).
#include <array>
#include <cstdint>

#include "base/math/vec3.h"
#include "behaviour/ai/ai_objective.h"
#include "behaviour/ai/combat_brain.h"

class move_script;
class polygon;

// The AI's switches of the cheat console: debug drawing, frozen brains and
// halted combat.
extern int32_t show_brains;
extern int32_t brains_frozen;
extern int32_t combat_halted;

class ai_brain : public combat_brain {
public:
    static constexpr int32_t maneuver_capacity = 10;
    static constexpr int32_t combat_script_count = 32;
    static constexpr int32_t route_capacity = 200;
    static constexpr int32_t no_node = -1;
    // How far (in 256ths of a turn) the actor may face off its approach
    // heading when it starts a strike.
    static constexpr float facing_tolerance = 2.0f;
    // Combat state after a reset.
    static constexpr int32_t wait_for_it = combat_state::wait_for_it;

    ai_brain(::actor* driven, int32_t code);
    ~ai_brain() override;

    void think() override;
    void reset() override;
    virtual void update();
    virtual void get_angle();
    virtual void wait_for_attack_script();
    virtual void combat_think();
    virtual int32_t is_frozen() const { return brains_frozen; }

    // Thousands, hundreds, tens and units digits of the AI info code.
    void set_personality(int32_t code);
    // Takes the script; 0 (and the script deleted) when the list is full.
    int32_t add_maneuver(move_script* script);
    void set_objective(const ai_objective& o);
    // The actor's objective record.
    ai_objective objective() const;
    void store_objective(const ai_objective& o);
    void set_objective_id(int32_t id);
    void capture_reference_point();
    void tick_timers();
    void posture();
    void watch_step(int32_t no_jump);
    void draw_target_line();
    void draw_state_label();

    // Routes and range (ai_brain_path.cpp).
    int32_t go_to_location(float x, float y, float z, float factor, int32_t flags);
    int32_t keep_range();
    int32_t at_preferred_range() const;
    struct route_step {
        polygon* node = nullptr;
        int32_t edge = 0;
    };
    vec3 next_waypoint(vec3& out, const route_step* steps, int32_t count, float gx, float gy, float gz,
                       int32_t& high_step, int32_t just_jumped);
    // The route search between two polygons, both present and different.
    void search_route(polygon* goal, polygon* from);

    // The combat states (ai_brain_combat.cpp).
    // Whether to fight with the projectile in hand this frame, the weapon
    // drawn or put away to match, and the aim and throw at range.
    void projectile_think();
    void get_range();
    void wait_for_maneuver_script();
    void wait_for_it_state();
    void blocking();
    void surrender();
    void flee();
    void wait_for_projectile_script();
    int32_t press_attack();
    // Applies the current script's arm groups 1 and 64 and body group 2;
    // false when none applied (the script is over).
    bool apply_script_groups();

    // The objectives other than COMBAT (ai_brain_objectives.cpp).
    void run_objective(int32_t id);
    void wait_still();
    void wait_facing();
    void go_to();
    void go_directly_to();
    void adjust_position();
    void go_to_while_sheathing();
    void patrol();
    void go_touch();
    void go_lug();
    void environment_script();
    void face_off();
    void brandish();
    void sleep();
    // Turns toward the point and stretches that hand's arm to it; the state
    // becomes WAIT_FOR_IT when the hand is within radius, or has no hand.
    void reach_toward(const vec3& p, float radius, int32_t hand);
    bool objective_arrived(const vec3& p) const;
    // Combat state GO_TO_LOCATION and a braking walk along the path map.
    void walk_to(const vec3& p);
    // The weapon in its sheath with no sheath motion running.
    bool sheathed() const;
    // Starts putting a drawn weapon away; true when it started.
    bool sheathe();

    // Choice (ai_brain_choice.cpp).
    void choose_attack();
    void opportunistic_strike();
    void consider_maneuver();
    int32_t choose_maneuver(int32_t kinds, int32_t fleeing);
    void sense_threat();
    // The answer to a blow predicted to hit the limb of that row of the
    // limb-name table: a maneuver, or nothing for the hands.
    void react_to_threat(int32_t row);
    void parry();
    // The world offset of a combat script's sweet spot and its strike
    // height; false for an empty slot.
    bool strike_of(int32_t slot, vec3& offset, float& reach, float& height) const;
    // The focus's span of heights.
    void focus_span(float& low, float& high) const;
    // The heading of an approach angle (radians from the focus bearing).
    int32_t approach_heading(float angle) const;
    // hits x 256 / tries.
    int32_t attack_weight(int32_t slot) const;

    int32_t jump_timer = 0;
    int32_t crouch_timer = 0;
    int32_t after_jump = 0;
    int32_t state = wait_for_it;
    int32_t previous_state = -1;
    int32_t state_age = 0;
    float own_hp_at_attack = 0.0f;
    float enemy_hp_at_attack = 0.0f;
    vec3 flee_target{};
    std::array<int32_t, 4> personality{};
    int32_t water_exit = 0;
    int32_t lugging = 0;
    std::array<route_step, route_capacity> route{};
    int32_t route_count = 0;
    int32_t no_route = 0;
    int32_t route_stuck_timer = 100;
    int32_t route_shrink = 0;
    int32_t route_pick = 0;
    int32_t route_retarget = 0;
    int32_t route_span_end = 0;
    int32_t reached_node = no_node;
    int32_t last_waypoint_node = no_node;
    float preferred_distance = 0.0f;
    int32_t script_choice = 0;
    // Angle, elevation (radians), range.
    vec3 approach{};
    vec3 approach_shown{};
    vec3 target_line_end{};
    float attack_reach = 0.0f;
    // Owned.
    std::array<move_script*, maneuver_capacity> maneuver_list{};
    int32_t maneuver_count = 0;
    int32_t fleeing_maneuver = 0;
    struct attack_record {
        int32_t hits = 1;
        int32_t tries = 1;
    };
    std::array<attack_record, combat_script_count> attack_stats{};
    int32_t repeat_attack = -1;
    int32_t touch_count = 0;
    int32_t touch_phase = 0;
    int32_t brandish_timer = 0;
    std::array<float, 3> brandish_pose{};
    int32_t projectile_mode = 0;
    vec3 release_direction{};
    float release_heading = 0.0f;
    int32_t no_path_search = 0;
    int32_t no_posture = 0;
    int32_t attack_cooldown = 0;
    int32_t maneuver_cooldown = 0;
    int32_t last_contact_tick = 0;
    int32_t block_start_tick = 0;
    int32_t unseen_count = 0;
    int32_t look_count = 0;
    std::array<int32_t, 2> fidget{};
    vec3 look_point{};
    // The threat test's predicted sweep, for the debug drawing.
    std::array<vec3, 3> threat_triangle{};
    int32_t threat_shown = 0;
};

// A script vector {angle, elevation, range} as an offset in the actor's frame.
vec3 sweet_spot_offset(const vec3& angles);

// The sweet spot of the frame the script is at, or zero when the frame
// records none.
vec3 current_sweet_spot(const move_script& s);
