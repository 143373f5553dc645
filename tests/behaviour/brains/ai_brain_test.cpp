// The AI brain's own arithmetic and choices on fighters without a level:
// sectors, the objective record, the attack lottery's weights and repeats,
// the breakable focus, and which predicted hits make it react.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "actors/fighter.h"
#include "actors/limb_names.h"
#include "actors/weapon.h"
#include "base/global.h"
#include "behaviour/ai/ai_objective.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "host/clock.h"
#include "world/entity.h"
#include "world/room.h"

namespace {

constexpr float ahead = 1.5707964f;

ai_brain& ai_of(fighter& f) { return dynamic_cast<ai_brain&>(*f.brain); }

// A fighter with an AI brain of the code, alive.
std::unique_ptr<fighter> ai_fighter(int32_t code) {
    auto f = std::make_unique<fighter>();
    f->brain = create_brain(brain::ai_type, code, f.get());
    f->brain_in_charge = f->brain;
    f->attributes->alive = 1;
    return f;
}

// A combat script that strikes at the point {angle, elevation, range}; the
// fighter owns it.
void give_combat_script(fighter& f, int32_t slot, const vec3& sweet_spot) {
    auto* s = new move_script;
    s->move_vector_a = sweet_spot;
    f.combat_scripts[static_cast<size_t>(slot)] = s;
}

TEST(focus_brain, sectors_split_the_bearing_at_20_70_187_and_237) {
    const auto f = ai_fighter(0);
    const ai_brain& ai = ai_of(*f);
    struct row {
        int32_t bearing, sector;
    };
    for (const row r : {row{0, 0}, row{20, 0}, row{21, 1}, row{70, 1}, row{71, 2}, row{187, 2}, row{188, 3},
                        row{237, 3}, row{238, 0}, row{255, 0}})
        EXPECT_EQ(ai.sector_of_bearing(r.bearing), r.sector) << r.bearing;
}

TEST(focus_brain, bearings_are_taken_in_the_actor_s_own_frame) {
    const auto f = ai_fighter(0);
    const ai_brain& ai = ai_of(*f);
    f->orientation_.set_y_rotation(-64);
    EXPECT_EQ(ai.heading_of(1.0f, 0.0f, 0.0f), 64) << "+x is a quarter turn from +z";
    EXPECT_EQ(ai.bearing_of(1.0f, 0.0f, 0.0f), 0) << "a fighter turned a quarter has +x ahead";
    EXPECT_EQ(ai.sector_of(0.0f, 0.0f, -1.0f), 1) << "its right side, +x of its frame, is -z";
    EXPECT_EQ(ai.sector_of(0.0f, 0.0f, 1.0f), 3);
    EXPECT_EQ(ai.sector_of(-1.0f, 0.0f, 0.0f), 2);
}

class breakable_body : public entity {
public:
    explicit breakable_body(const vec3& at) : at_(at) {}
    class room* room() override { return nullptr; }
    void draw(camera&) override {}
    vec3& position(vec3& out) override { return out = at_; }
    so3& orientation() override { return rotation_; }

private:
    vec3 at_;
    so3 rotation_{};
};

TEST(focus_brain, the_largest_breakable_above_size_20_in_reach_is_chosen_first_on_ties) {
    const auto f = ai_fighter(0);
    ai_brain& ai = ai_of(*f);
    room here, elsewhere;
    f->set_room(&here);
    f->attributes->value(MASS) = 80.0f;
    breakable_body a({0, 0, 100}), b({0, 0, 200}), c({0, 0, 300}), d({0, 0, 400});
    struct entry {
        room* in;
        entity* body;
        float size;
    };
    const std::array<entry, 6> entries{{{&here, &a, 20.0f},
                                        {&here, &b, 30.0f},
                                        {&here, &c, 30.0f},
                                        {&elsewhere, &d, 90.0f},
                                        {&here, nullptr, 80.0f},
                                        {&here, &d, 25.0f}}};
    g_ai_breakables = {};
    for (const entry& e : entries) g_ai_breakables.items[static_cast<size_t>(g_ai_breakables.count++)] = {e.in, e.body, e.size};
    ASSERT_TRUE(ai.focus_on_breakable());
    EXPECT_EQ(ai.focus_breakable, &g_ai_breakables.items[1]) << "the first of the two of size 30";
    EXPECT_FLOAT_EQ(ai.distance, 200.0f);
    EXPECT_FLOAT_EQ(ai.focus_radius, 30.0f);
    EXPECT_EQ(ai.focus, nullptr);

    // Size exactly 20 is never chosen; a failed search keeps the last choice.
    g_ai_breakables.count = 1;
    EXPECT_FALSE(ai.focus_on_breakable());
    EXPECT_EQ(ai.focus_breakable, &g_ai_breakables.items[1]);
    // Light actors never look for breakables.
    g_ai_breakables.count = 3;
    f->attributes->value(MASS) = 69.0f;
    EXPECT_FALSE(ai.focus_on_breakable());
    g_ai_breakables = {};
}

TEST(ai_objective, the_record_keeps_every_field_and_the_zero_record_is_combat_from_get_range) {
    const ai_objective zero = ai_objective::from_record(ai_objective_record{});
    EXPECT_EQ(zero.id, ai_objective_id::combat);
    EXPECT_EQ(zero.start_state, combat_state::get_range);
    EXPECT_EQ(zero.target.relative(), 0u);

    ai_objective o;
    o.id = ai_objective_id::patrol;
    o.target = script_position({1, 2, 3}, 7);
    o.station_count = 2;
    o.stations[1] = script_position({4, 5, 6}, -1);
    o.adjust_heading = 96.5f;
    o.start_state = combat_state::wait_for_it;
    o.patrol_speed = 0.5f;
    o.arrive_radius = 20.0f;
    o.lug_mode = 1;
    const ai_objective back = ai_objective::from_record(o.to_record());
    EXPECT_EQ(back.to_record(), o.to_record());
    EXPECT_EQ(back.target.entity(), 7);
    EXPECT_EQ(back.stations[1].point(), (vec3{4, 5, 6}));
    EXPECT_FLOAT_EQ(back.adjust_heading, 96.5f);

    const auto f = ai_fighter(0);
    ai_brain& ai = ai_of(*f);
    ai.set_objective(ai_objective{});
    EXPECT_EQ(ai.state, combat_state::get_range);
    EXPECT_EQ(ai.get_objective(), ai_objective_id::combat);
}

TEST(ai_objective, a_dead_actor_reports_no_focus_whatever_its_record_holds) {
    const auto f = ai_fighter(0);
    ai_brain& ai = ai_of(*f);
    ai_objective o;
    o.id = ai_objective_id::go_to;
    ai.set_objective(o);
    EXPECT_EQ(ai.get_objective(), ai_objective_id::go_to);
    f->attributes->alive = 0;
    EXPECT_EQ(ai.get_objective(), ai_objective_id::no_focus);
    ai.reset();
    f->attributes->alive = 1;
    EXPECT_EQ(ai.get_objective(), ai_objective_id::combat) << "a reset puts the actor back in combat";
}

TEST(ai_objective, the_code_s_digits_make_the_personality) {
    const auto f = ai_fighter(2150);
    EXPECT_EQ(ai_of(*f).personality, (std::array<int32_t, 4>{2, 1, 5, 0}));
}

TEST(attack_choice, a_script_weighs_its_hits_times_256_over_its_tries) {
    const auto f = ai_fighter(1000);
    ai_brain& ai = ai_of(*f);
    EXPECT_EQ(ai.attack_weight(0), 256) << "untried: 1 in 1";
    ai.attack_stats[3] = {3, 5};
    EXPECT_EQ(ai.attack_weight(3), 153);
    ai.attack_stats[4] = {1, 7};
    EXPECT_EQ(ai.attack_weight(4), 36);
}

class attack_choice_test : public ::testing::Test {
protected:
    void SetUp() override {
        self = ai_fighter(1000);
        enemy = ai_fighter(0);
        enemy->full_height = 200.0f;
        enemy->position_ = {0.0f, 0.0f, 100.0f};
        self->stand_height = 100.0f;
        // Slot 0 strikes 100 ahead at chest height; slot 1 reaches 300.
        give_combat_script(*self, 0, {ahead, 0.0f, 100.0f});
        give_combat_script(*self, 1, {ahead, 0.0f, 300.0f});
        ai().focus = enemy.get();
        ai().distance = 100.0f;
    }
    ai_brain& ai() { return ai_of(*self); }
    // One attack ends with the enemy losing `enemy_loss` and the actor
    // `own_loss` of its hit points.
    void end_attack(int32_t slot, float own_loss, float enemy_loss) {
        self->attributes->hit_points = 100.0f - own_loss;
        enemy->attributes->hit_points = 100.0f - enemy_loss;
        ai().script_choice = slot;
        ai().own_hp_at_attack = 100.0f;
        ai().enemy_hp_at_attack = 100.0f;
        ai().state = combat_state::wait_for_attack_script;
        ai().wait_for_attack_script();
    }
    std::unique_ptr<fighter> self, enemy;
};

TEST_F(attack_choice_test, only_scripts_that_reach_the_enemy_s_height_and_distance_are_candidates) {
    ai().choose_attack();
    EXPECT_EQ(ai().script_choice, 0);
    ai().distance = 40.0f;
    ai().script_choice = 7;
    ai().repeat_attack = 0;
    ai().choose_attack();
    EXPECT_EQ(ai().state, combat_state::wait_for_it) << "short of half of either reach, even for a repeat";
    EXPECT_EQ(ai().script_choice, 7);
}

TEST_F(attack_choice_test, a_success_repeats_until_it_fails) {
    end_attack(0, 0.0f, 20.0f);
    EXPECT_EQ(ai().state, combat_state::wait_for_it);
    EXPECT_EQ(ai().repeat_attack, 0);
    EXPECT_EQ(ai().attack_stats[0].hits, 2);
    EXPECT_EQ(ai().attack_stats[0].tries, 2);
    // A repeat is thrown even when it no longer fits, as long as one does.
    ai().repeat_attack = 1;
    ai().choose_attack();
    EXPECT_EQ(ai().script_choice, 1);
    // Equal shares count as a failure and end the repeats.
    end_attack(1, 10.0f, 10.0f);
    EXPECT_EQ(ai().repeat_attack, -1);
    EXPECT_EQ(ai().attack_stats[1].hits, 1);
    EXPECT_EQ(ai().attack_stats[1].tries, 2);
    end_attack(0, 30.0f, 20.0f);
    EXPECT_EQ(ai().repeat_attack, -1);
    EXPECT_EQ(ai().attack_weight(0), 2 * 256 / 3);
}

// Turning to strike: the actor turns until it faces the strike's heading
// within 2 (256ths of a turn), however long that takes and however far the
// enemy went meanwhile, then throws it. Without a level the ground at the
// sweet spot is bad, so a faced strike ends in WAIT_FOR_IT here.
TEST_F(attack_choice_test, turning_to_strike_waits_until_the_heading_is_within_two) {
    struct row {
        const char* what;
        float distance;
        int32_t heading, age, state;
    };
    const int32_t long_ago = static_cast<int32_t>(20.0f * g_rate_per_second);
    for (const row r : {row{"faced, in reach", 100.0f, 0, 0, combat_state::wait_for_it},
                        row{"two off", 100.0f, 2, 0, combat_state::wait_for_it},
                        row{"two off the other way", 100.0f, -2, 0, combat_state::wait_for_it},
                        row{"three off", 100.0f, 3, 0, combat_state::get_angle},
                        row{"faced, the enemy gone far", 400.0f, 0, 0, combat_state::wait_for_it},
                        row{"a quarter turn off, for long", 100.0f, 64, long_ago, combat_state::get_angle}}) {
        ai().state = combat_state::get_angle;
        ai().script_choice = 0;
        ai().approach = {ahead, 0.0f, 100.0f};
        ai().attack_reach = 100.0f;
        ai().distance = r.distance;
        ai().heading = r.heading;
        ai().state_age = r.age;
        const move_script* before = self->current_script;
        ai().get_angle();
        EXPECT_EQ(ai().state, r.state) << r.what;
        EXPECT_EQ(self->current_script, before) << r.what;
    }
}

TEST_F(attack_choice_test, a_strike_at_or_above_the_top_of_the_enemy_is_no_candidate) {
    vec3 offset{};
    float reach = 0.0f, height = 0.0f;
    for (const size_t slot : {0u, 1u}) {
        delete self->combat_scripts[slot];
        self->combat_scripts[slot] = nullptr;
    }
    give_combat_script(*self, 2, {ahead, 0.5f, 100.0f});
    ASSERT_TRUE(ai().strike_of(2, offset, reach, height));
    ai().distance = reach;
    for (const float top : {height, std::nextafter(height, 1e9f)}) {
        enemy->full_height = top;
        ai().state = combat_state::get_range;
        ai().script_choice = 9;
        ai().choose_attack();
        EXPECT_EQ(ai().script_choice, top > height ? 2 : 9) << top - height;
    }
    // A strike below the enemy's feet neither.
    enemy->position_.y = height;
    enemy->full_height = 1000.0f;
    ai().script_choice = 9;
    ai().choose_attack();
    EXPECT_EQ(ai().script_choice, 9);
}

TEST_F(attack_choice_test, slot_zero_is_repeated_like_any_other) {
    // Only slot 1 fits at 200; a success of slot 0 still repeats slot 0.
    ai().distance = 200.0f;
    ai().repeat_attack = 0;
    ai().script_choice = 1;
    ai().choose_attack();
    EXPECT_EQ(ai().script_choice, 0);
    ai().repeat_attack = -1;
    ai().choose_attack();
    EXPECT_EQ(ai().script_choice, 1);
}

// The lottery draws t = rand() x total / 32767 and takes the first
// candidate whose running sum of weights reaches t: a draw of exactly the
// first weight still takes the first.
TEST_F(attack_choice_test, the_lottery_takes_the_first_candidate_whose_running_sum_reaches_the_draw) {
    give_combat_script(*self, 2, {ahead, 0.0f, 120.0f});
    ai().attack_stats[0] = {1, 2};  // 128
    ai().attack_stats[2] = {1, 1};  // 256
    const int32_t total = 384;
    for (const int32_t draw : {127, 128, 129}) {
        // A seed whose first draw gives that t.
        uint32_t seed = 1;
        for (;; ++seed) {
            seed_runtime_rand(seed);
            if (static_cast<int32_t>(static_cast<int64_t>(runtime_rand()) * total / runtime_rand_max) == draw) break;
            ASSERT_LT(seed, 1000000u);
        }
        seed_runtime_rand(seed);
        ai().repeat_attack = -1;
        ai().choose_attack();
        EXPECT_EQ(ai().script_choice, draw <= 128 ? 0 : 2) << "t = " << draw;
    }
}

TEST_F(attack_choice_test, the_maneuver_and_attack_cooldowns_count_down_to_a_new_choice) {
    // No maneuver fits this actor: a choice that runs ends in WAIT_FOR_IT.
    ai().state = combat_state::get_range;
    ai().maneuver_cooldown = 2;
    for (const int32_t left : {1, 0}) {
        EXPECT_EQ(ai().choose_maneuver(1, 0), 0);
        EXPECT_EQ(ai().maneuver_cooldown, left);
        EXPECT_EQ(ai().state, combat_state::get_range) << "waiting";
    }
    ai().choose_maneuver(1, 0);
    EXPECT_EQ(ai().state, combat_state::wait_for_it) << "chosen again";
    // The attack cooldown holds the attacks of WAIT_FOR_IT back the same way.
    ai().attack_cooldown = 1;
    ai().script_choice = 9;
    ai().consider_maneuver();
    EXPECT_EQ(ai().attack_cooldown, 0);
    EXPECT_EQ(ai().script_choice, 9);
    ai().consider_maneuver();
    EXPECT_EQ(ai().script_choice, 0) << "the attack is chosen";
}

// A blade swinging a quarter of a right angle a frame: its tip is looked
// for three and four frames after the last sample, two and three more turns
// on from where it is.
TEST_F(attack_choice_test, the_threat_is_the_blade_two_and_three_turns_on) {
    auto hand = std::make_unique<limb>();
    enemy->limb_table[limb_row::right_hand] = hand.get();
    weapon w;
    enemy->arm_controls[0].current_weapon = &w;
    w.tip_world = enemy->position_ + vec3{100.0f, 0.0f, 0.0f};
    w.tip_motion = {0.0f, 0.0f, 100.0f};
    ai().sense_threat();
    ASSERT_EQ(ai().threat_shown, 1);
    const vec3 e = enemy->position_;
    EXPECT_EQ(ai().threat_triangle[0], e);
    const vec3 p2 = ai().threat_triangle[1] - e, p3 = ai().threat_triangle[2] - e;
    EXPECT_NEAR(p2.x, -100.0f, 0.01f);
    EXPECT_NEAR(p2.z, 100.0f, 0.01f);
    EXPECT_NEAR(p3.x, -141.421f, 0.01f);
    EXPECT_NEAR(p3.z, 0.0f, 0.01f);
    EXPECT_NEAR(p2.y, 0.0f, 0.01f);
    enemy->limb_table[limb_row::right_hand] = nullptr;
    enemy->arm_controls[0].current_weapon = nullptr;
}

TEST_F(attack_choice_test, without_a_focus_an_ended_attack_is_not_counted) {
    ai().focus = nullptr;
    end_attack(0, 0.0f, 50.0f);
    EXPECT_EQ(ai().state, combat_state::wait_for_attack_script);
    EXPECT_EQ(ai().attack_stats[0].tries, 1);
}

TEST_F(attack_choice_test, hands_never_answer_a_threat_and_legs_always_do) {
    struct row {
        int32_t limb, state;
        bool reacts;
    };
    // A reaction looks for a maneuver; this actor has none, so a reaction
    // leaves it in WAIT_FOR_IT.
    const row rows[] = {
        {limb_row::right_hand, combat_state::blocking, false}, {limb_row::left_hand, combat_state::blocking, false},
        {3, combat_state::get_range, true},                    {3, combat_state::wait_for_attack_script, false},
        {7, combat_state::blocking, true},                     {7, combat_state::get_range, false},
        {0, combat_state::get_angle, false},                   {14, combat_state::flee, true},
        {6, combat_state::get_angle, true},                    {1, combat_state::get_range, true},
        {6, combat_state::wait_for_maneuver_script, false},    {16, combat_state::blocking, true},
        {9, combat_state::wait_for_it, true},                  {12, combat_state::get_range, false},
    };
    for (const row& r : rows) {
        ai().state = r.state;
        ai().react_to_threat(r.limb);
        EXPECT_EQ(ai().state, r.reacts ? combat_state::wait_for_it : r.state) << r.limb << " " << r.state;
    }
}

TEST_F(attack_choice_test, a_blade_moving_10_a_frame_or_less_is_no_threat) {
    enemy->arm_controls[0].current_weapon = nullptr;
    auto hand = std::make_unique<limb>();
    enemy->limb_table[limb_row::right_hand] = hand.get();
    weapon w;
    enemy->arm_controls[0].current_weapon = &w;
    w.tip_world = {50.0f, 100.0f, 100.0f};
    for (const float speed : {10.0f, 10.001f}) {
        w.tip_motion = {0.0f, -speed, 0.0f};
        ai().sense_threat();
        EXPECT_EQ(ai().threat_shown, speed > 10.0f ? 1 : 0) << speed;
    }
    enemy->limb_table[limb_row::right_hand] = nullptr;
    enemy->arm_controls[0].current_weapon = nullptr;
}

// With a projectile in hand the think fights at range: an empty hand asks
// for a reload and at the preferred range the throw plays, once the blade
// is away; too close, it fights with the blade.
TEST_F(attack_choice_test, a_projectile_in_hand_is_thrown_from_its_range_and_the_blade_drawn_when_too_close) {
    limb hand;
    self->limb_table[limb_row::right_hand] = &hand;
    self->arm_controls[0].mode = 0;
    move_script throw_script;
    throw_script.move_vector_a = {ahead, 0.0f, 1.0f};
    self->throw_script = &throw_script;
    fighter::projectile_record& p = self->projectile_in_hand;
    p = {};
    p.count = -1;
    p.min_range = 80.0f;
    p.preferred_range = 300.0f;
    p.tolerance = 40.0f;
    // Tall enough that the range keeping counts 300 as the range held.
    self->full_height = 200.0f;
    ai().capture_reference_point();
    EXPECT_GT(ai().release_direction.z, 0.9f) << "the throw releases straight ahead";
    struct row {
        const char* what;
        float distance;
        float sheathed;
        int32_t ready;
        int32_t mode, reload, state;
    };
    const row rows[] = {
        {"in range, blade out: it is put away first", 300.0f, 0.0f, 1, 1, 0, combat_state::wait_for_it},
        {"in range, blade away, no shot: reload", 300.0f, 1.0f, 0, 1, 2, combat_state::wait_for_it},
        {"in range, a shot ready: throw", 300.0f, 1.0f, 1, 1, 0, combat_state::wait_for_projectile_script},
        {"out of the range band: no throw", 400.0f, 1.0f, 1, 1, 0, combat_state::wait_for_it},
        {"closer than its least range: the blade", 60.0f, 1.0f, 1, 0, 0, combat_state::wait_for_it},
    };
    for (const row& r : rows) {
        ai().state = combat_state::wait_for_it;
        ai().distance = ai().distance_3d = r.distance;
        enemy->position_ = {0.0f, 0.0f, r.distance};
        ai().offset = {0.0f, 0.0f, r.distance};
        self->weapon_sheathed = r.sheathed;
        self->sheath_state = 0;
        self->current_script = nullptr;
        self->reload_request = 0;
        p.ready = r.ready;
        ai().projectile_think();
        EXPECT_EQ(ai().projectile_mode, r.mode) << r.what;
        EXPECT_EQ(self->reload_request, r.reload) << r.what;
        EXPECT_EQ(ai().state, r.state) << r.what;
        EXPECT_EQ(self->current_script == &throw_script, r.state == combat_state::wait_for_projectile_script) << r.what;
    }
    // Without a projectile the blade stays the weapon.
    p = {};
    self->weapon_sheathed = 0.0f;
    self->sheath_state = 0;
    ai().projectile_think();
    EXPECT_EQ(ai().projectile_mode, 0);
    self->current_script = nullptr;
    self->throw_script = nullptr;
    self->limb_table[limb_row::right_hand] = nullptr;
}

}  // namespace

namespace {

TEST(combat_think_death, a_state_the_combat_think_does_not_run_stops_the_program) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The fatal stop's pause passes on the virtual clock.
            host::use_virtual_clock(0);
            const auto f = ai_fighter(1000);
            const auto enemy = ai_fighter(0);
            ai_brain& ai = ai_of(*f);
            ai.focus = enemy.get();
            // A sword in the right hand, or the think makes it surrender.
            static limb hand;
            f->limb_table[limb_row::right_hand] = &hand;
            f->arm_controls[0].mode = 0;
            ai.state = combat_state::go_to_location;
            ai.combat_think();
        },
        ::testing::ExitedWithCode(255), "Unknown brain state.");
}

}  // namespace
