// Damage reaching an actor: armour, the cap and the difficulty; gore only on
// a limb that still has hit points; limbs kept or cut by the gore level and
// counted for the one who cut them; lava heating a body until it burns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "frontend/melee_setup.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/actor_hits.h"
#include "world/polygonal_body.h"
#include "world/rigid_body.h"
#include "world/room.h"

namespace {

// Strikes, burns and heats one box fighter, then reads the outcome from its hit points, its limbs'
// hit points and the global lists. SetUp puts fighter and globals into a known state, and each
// test changes only the attributes or rules it is about. hit_actor returns the damage dealt and
// also leaves its traces in g_sever_list, g_blood_sprays and the melee statistics. Tables strike
// the same fighter row after row, so whatever a blow can change has to be set again or measured as
// a difference.
constexpr int32_t torso = 7;
constexpr int32_t left_forearm = 12;

class actor_hits_test : public test_support::box_fighter_test {
protected:
    void SetUp() override {
        box_fighter_test::SetUp();
        // Any number but 0 will do: number 0 is the hero, whose limbs lose nothing to blades by
        // default.
        f_->number = 1;
        f_->team = 0;
        // Enough for a whole table on one fighter: the armour rows deal 133 in all, and the eight
        // gore rows ask for 8 x 60 = 480.
        f_->attributes->hit_points = 500.0f;
        // An attribute no file sets reads 7777: mortal, bloodless unless told.
        f_->attributes->value(IMMORTAL) = 0.0f;
        for (int32_t slot = 0; slot < 16; ++slot) {
            f_->attributes->limb_armour[static_cast<size_t>(slot)] = 0.0f;
            f_->attributes->limb_hit_points[static_cast<size_t>(slot)] = 100.0f;
        }
        // gore_level and god_mode live in a global object, so TearDown needs this copy to keep one
        // test's settings out of the next.
        saved_config_ = game_config_object;
        g_fight_rules = {};
        g_sever_list.count = 0;
        g_blood_sprays.clear();
    }
    void TearDown() override {
        game_config_object = saved_config_;
        g_fight_rules = {};
        g_sever_list.count = 0;
        box_fighter_test::TearDown();
    }
    limb* at(int32_t slot) { return f_->limb_table[static_cast<size_t>(slot)]; }
    game_config saved_config_{};
};

TEST_F(actor_hits_test, armour_the_cap_and_the_difficulty_shape_the_damage_dealt) {
    struct row {
        const char* what;
        int32_t damage;
        float armour;
        // -1 sets no cap; with 5, a blow of 50 deals 5.
        int32_t cap;
        int32_t team, difficulty;
        float dealt;
    };
    // Armour is subtracted first, and the 0.5 left of 10 against 9.5 deals nothing. Difficulty
    // then scales by side: 20 on team 0 becomes 16 at level 0 and 26 at level 3, while any other
    // team, -1 included, takes 24 at level 0 and 16 at level 3.
    const row rows[] = {
        {"damage equal to the armour", 10, 10.0f, -1, 0, 2, 0.0f},
        {"less than the armour", 9, 10.0f, -1, 0, 2, 0.0f},
        {"a fraction over the armour", 10, 9.5f, -1, 0, 2, 0.0f},
        {"capped at 5", 50, 0.0f, 5, 0, 2, 5.0f},
        {"the hero's side, easiest", 20, 0.0f, -1, 0, 0, 16.0f},
        {"the hero's side, hardest", 20, 0.0f, -1, 0, 3, 26.0f},
        {"an enemy, easiest", 20, 0.0f, -1, 1, 0, 24.0f},
        {"an enemy, hardest", 20, 0.0f, -1, 1, 3, 16.0f},
        {"an AI of no team, easiest", 20, 0.0f, -1, -1, 0, 24.0f},
        {"an AI of no team, hard", 20, 0.0f, -1, -1, 1, 22.0f},
    };
    for (const row& r : rows) {
        f_->attributes->limb_armour[torso] = r.armour;
        f_->attributes->max_damage_takeable = r.cap;
        f_->team = r.team;
        g_fight_rules.difficulty = r.difficulty;
        // Read anew for each row, since the losses add up. The value returned and the hit points
        // lost must be the same number.
        const float hp = f_->hit_points();
        EXPECT_FLOAT_EQ(hit_actor(*f_, at(torso), r.damage, 1, nullptr), r.dealt) << r.what;
        EXPECT_FLOAT_EQ(hp - f_->hit_points(), r.dealt) << r.what;
    }
}

TEST_F(actor_hits_test, a_limb_already_at_0_makes_no_gore_but_the_body_still_loses) {
    room r;
    f_->room_ = &r;
    f_->attributes->value(BLEEDS) = 1.0f;
    // Not cut off at 0: only the wound's own blood is looked for.
    at(torso)->severable = 0;
    for (const float lhp : {40.0f, 0.0f}) {
        f_->attributes->limb_hit_points[torso] = lhp;
        polygon& p = at(torso)->body->polygons[0];
        // Set by hand so that the blow has something to clear: a cleared mark shows that the wound
        // was drawn on this polygon.
        p.flags |= polygon::flag_marked;
        // Only a change of the index counts as a new spray, not how far it moved.
        const int32_t ring = g_blood_sprays.ring_index;
        const float hp = f_->hit_points();
        EXPECT_FLOAT_EQ(hit_actor(*f_, at(torso), 30, 1, nullptr), 30.0f);
        EXPECT_FLOAT_EQ(f_->hit_points(), hp - 30.0f);
        const bool gore = lhp > 0.0f;
        EXPECT_EQ((p.flags & polygon::flag_marked) == 0, gore) << lhp;
        EXPECT_EQ(g_blood_sprays.ring_index != ring, gore) << lhp;
    }
    g_blood_sprays.clear();
    // The room is a local of this test, so the fighter must let go of it before it goes out of
    // scope.
    f_->room_ = nullptr;
}

TEST_F(actor_hits_test, the_gore_level_decides_whether_a_limb_comes_off) {
    struct row {
        const char* what;
        int32_t gore_level, by_weapon, slot;
        float immortal;
        float limb_left;
        int32_t cut;
        int32_t alive = 1;
    };
    // Each blow of 60 would take a limb of 10 to 0, which cuts it. A limb that is kept stops short
    // instead: at 1.0 where the gore level forbids the cut, at 2.0 where the damage is not by
    // weapon. Slot 15 has no such floor at 2.0, and an immortal body ignores gore level 2.
    const row rows[] = {
        {"full gore cuts", 0, 1, left_forearm, 0.0f, 0.0f, 1},
        {"low gore cuts the living", 1, 1, left_forearm, 0.0f, 0.0f, 1},
        {"low gore keeps a dead body's limb at 1.0", 1, 1, left_forearm, 0.0f, 1.0f, 0, 0},
        {"full gore cuts the dead", 0, 1, left_forearm, 0.0f, 0.0f, 1, 0},
        {"no gore keeps 1.0", 2, 1, left_forearm, 0.0f, 1.0f, 0},
        {"no gore still cuts the immortal", 2, 1, left_forearm, 1.0f, 0.0f, 1},
        {"other damage keeps an arm at 2.0", 0, 0, left_forearm, 0.0f, 2.0f, 0},
        {"other damage takes a head", 0, 0, 15, 0.0f, 0.0f, 1},
    };
    for (const row& r : rows) {
        // Emptied for each row, so that count is this blow's own and requests[0] can only be its
        // request.
        g_sever_list.count = 0;
        f_->attributes->alive = r.alive;
        game_config_object.gore_level = r.gore_level;
        f_->attributes->value(IMMORTAL) = r.immortal;
        f_->attributes->limb_hit_points[static_cast<size_t>(r.slot)] = 10.0f;
        at(r.slot)->severable = 1;
        hit_actor(*f_, at(r.slot), 60, r.by_weapon, nullptr);
        EXPECT_FLOAT_EQ(f_->limb_hp(r.slot), r.limb_left) << r.what;
        EXPECT_EQ(g_sever_list.count, r.cut) << r.what;
        if (r.cut != 0) {
            EXPECT_EQ(g_sever_list.requests[0].cut, at(r.slot)) << r.what;
        }
    }
}

// The blows of one step on severable limbs: every limb that comes off is
// counted once for the striker, heads and necks also as heads; a limb struck
// twice, or one going with its parent, is not counted again.
TEST_F(actor_hits_test, every_limb_cut_counts_once_for_its_striker_and_heads_apart) {
    constexpr int32_t left_hand = 13, neck = 14, head = 15;
    std::unique_ptr<fighter> striker = test_support::load_box_fighter("box");
    // The statistics are indexed by fighter number: the striker's cuts go to entry 3, and the
    // victim's entry 1 must stay 0.
    striker->number = 3;
    struct row {
        const char* what;
        std::vector<int32_t> struck;
        int32_t limbs, heads;
    };
    // Order matters within a step. A neck cut first takes the head with it, so the later blow on
    // the head adds nothing; a head cut first is already counted when the neck follows, which
    // makes 2.
    const row rows[] = {
        {"a hand", {left_hand}, 1, 0},
        {"a head", {head}, 1, 1},
        {"a neck is a head", {neck}, 1, 1},
        {"one hand struck twice", {left_hand, left_hand}, 1, 0},
        {"a forearm and its hand", {left_forearm, left_hand}, 1, 0},
        {"a neck and the head on it", {neck, head}, 1, 1},
        {"a head, then its neck", {head, neck}, 2, 2},
        {"a hand and a head", {left_hand, head}, 2, 1},
    };
    for (const row& r : rows) {
        g_sever_list.count = 0;
        melee_setup_object.reset_stats();
        // All four are restored, not just those about to be struck, because a parent cut in one
        // row would change what its child counts for in the next.
        for (const int32_t slot : {left_forearm, left_hand, neck, head}) {
            f_->attributes->limb_hit_points[static_cast<size_t>(slot)] = 10.0f;
            at(slot)->severable = 1;
        }
        for (const int32_t slot : r.struck) hit_actor(*f_, at(slot), 60, 1, striker.get());
        EXPECT_EQ(melee_setup_object.stats.severed_limb_count[3], r.limbs) << r.what;
        EXPECT_EQ(melee_setup_object.stats.severed_head_count[3], r.heads) << r.what;
        EXPECT_EQ(melee_setup_object.stats.severed_limb_count[1], 0) << r.what << ": nothing for the victim";
    }
    // A cut with no striker, and one the full list drops, count for no one.
    for (const bool full : {false, true}) {
        melee_setup_object.reset_stats();
        f_->attributes->limb_hit_points[head] = 10.0f;
        // With the count at capacity the striker is known but the request finds no room; in the
        // other pass there is room but no striker.
        g_sever_list.count = full ? sever_list::capacity : 0;
        hit_actor(*f_, at(head), 60, 1, full ? striker.get() : nullptr);
        EXPECT_EQ(melee_setup_object.stats.severed_limb_count[3], 0) << full;
        EXPECT_EQ(melee_setup_object.stats.severed_head_count[3], 0) << full;
    }
    // TearDown does not reset these statistics, so the test does it itself.
    melee_setup_object.reset_stats();
}

TEST_F(actor_hits_test, the_hero_keeps_its_limbs_against_blades_and_nothing_at_all_in_god_mode) {
    f_->number = 0;
    hit_actor(*f_, at(torso), 30, 1, nullptr);
    EXPECT_FLOAT_EQ(f_->limb_hp(torso), 100.0f);
    EXPECT_FLOAT_EQ(f_->hit_points(), 470.0f);
    // Other damage (a fall, a script) reaches the hero's limbs too.
    hit_actor(*f_, at(3), 30, 0, nullptr);
    EXPECT_FLOAT_EQ(f_->limb_hp(3), 70.0f);
    EXPECT_FLOAT_EQ(f_->hit_points(), 440.0f);
    // Put back to 470 so that the next blow of 30 ends at 440, the value checked again after god
    // mode.
    f_->attributes->hit_points = 470.0f;
    g_fight_rules.hero_limb_damage = 1;
    hit_actor(*f_, at(torso), 30, 1, nullptr);
    EXPECT_FLOAT_EQ(f_->limb_hp(torso), 70.0f);
    game_config_object.god_mode = 1;
    EXPECT_FLOAT_EQ(hit_actor(*f_, at(torso), 30, 1, nullptr), 0.0f);
    burn_actor(*f_, 1.0f);
    // Still the 440 left by the last blow before god mode: neither the blow nor the burn took
    // anything.
    EXPECT_FLOAT_EQ(f_->hit_points(), 440.0f);
    EXPECT_FLOAT_EQ(hit_actor(*f_, nullptr, 30, 1, nullptr), 0.0f) << "no limb: no hit";
}

// The steps on lava until the body first burns, or 0 within 40 steps.
int32_t steps_until_burning(fighter& f, polygon* a, polygon* b) {
    // The limit has to reach 40, because race 2 first burns on exactly that step.
    for (int32_t step = 1; step <= 40; ++step) {
        // Burning shows only as lost hit points, so a step counts when the body ends it with fewer
        // than it had.
        const float hp = f.hit_points();
        lava_contact(f, a, b);
        if (f.hit_points() < hp) return step;
    }
    return 0;
}

TEST_F(actor_hits_test, a_body_on_lava_burns_from_the_step_its_race_allows) {
    polygon lava, rock;
    lava.flags |= body_flags::lava;
    struct row {
        const char* what;
        float race;
        bool both_feet;
        int32_t first_burning_step;
    };
    const row rows[] = {
        {"a man", 0.0f, true, 16},
        {"one foot on lava", 0.0f, false, 0},
        {"race 1 never burns from heat", 1.0f, true, 0},
        {"race 2", 2.0f, true, 40},
        {"a race past the table is a man", 7.0f, true, 16},
        {"a negative race is a man", -3.0f, true, 16},
        {"not a number is a man", std::nanf(""), true, 16},
    };
    for (const row& r : rows) {
        f_->attributes->value(RACE) = r.race;
        // Every row starts at its race's resting heat; heat left from the row before would bring
        // the first burn forward.
        f_->body_heat = heat_of_race(r.race).resting;
        EXPECT_EQ(steps_until_burning(*f_, &lava, r.both_feet ? &lava : &rock), r.first_burning_step) << r.what;
        EXPECT_TRUE(std::isfinite(f_->body_heat)) << r.what;
    }
    f_->attributes->value(RACE) = 0.0f;
    f_->body_heat = 250.0f;
    lava_contact(*f_, &rock, &rock);
    EXPECT_FLOAT_EQ(f_->body_heat, 249.5f) << "cools by 0.5 a step";
    // From 249.5 down to 98.7 takes 302 steps of 0.5, so 400 steps run well past it and show that
    // cooling stops there. Null contacts count as no lava.
    for (int32_t i = 0; i < 400; ++i) lava_contact(*f_, nullptr, nullptr);
    EXPECT_FLOAT_EQ(f_->body_heat, 98.7f) << "down to its resting heat";
}

TEST_F(actor_hits_test, a_burning_body_loses_21_hit_points_and_1_on_every_limb_per_unit) {
    // The first unit takes 21 and leaves 9; the second would reach -12 and is held at 0. The
    // torso's 0.5 is likewise held at 0 when it loses 1.
    f_->attributes->hit_points = 30.0f;
    f_->attributes->limb_hit_points[torso] = 0.5f;
    burn_actor(*f_, 1.0f);
    EXPECT_FLOAT_EQ(f_->hit_points(), 9.0f);
    EXPECT_FLOAT_EQ(f_->limb_hp(torso), 0.0f);
    EXPECT_FLOAT_EQ(f_->limb_hp(3), 99.0f);
    burn_actor(*f_, 1.0f);
    EXPECT_FLOAT_EQ(f_->hit_points(), 0.0f) << "never below 0";
}

}  // namespace
