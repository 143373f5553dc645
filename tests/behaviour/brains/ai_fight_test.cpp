// Two AI fighters of the sample set in the courtyard, played headless from
// a seed: they close in, attack from their move lists and fight to a death,
// the same step for step in every run, and never end up in a wall or out of
// the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/config/run_flags.h"
#include "base/global.h"
#include "behaviour/ai/ai_match.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/scripts/move_script.h"
#include "render/polygon.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "world/floor.h"

namespace {

struct fight_record {
    std::vector<uint32_t> hashes;
    int32_t steps = 0;
    int32_t survivors = 2;
    int32_t misplaced = 0;
    // Per fighter: attacks started and maneuvers started.
    std::array<int32_t, 2> attacks{}, maneuvers{};
    std::array<float, 2> hit_points{}, start_hit_points{};
};

class ai_fight : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        use_as_the_game_reference();
    }
    void TearDown() override {
        g_frame_counter = 0;
        courtyard_cast_test::TearDown();
    }
    fighter* load(const char* name, int32_t start) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = start;
        fighter* f = cast_.load(name, brain::ai_type, &reference_, p);
        f->snap_to_floor();
        return f;
    }
    // `each_step`, when given, sees the fighters before the first step and
    // after every step.
    fight_record fight(uint32_t seed, int32_t step_limit,
                       const std::function<void(int32_t, fighter&, fighter&)>& each_step = {}) {
        g_blood_sprays.clear();
        cast_.clear();
        g_frame_counter = 0;
        seed_runtime_rand(seed);
        std::array<fighter*, 2> f{load("the_hero", 0), load(opponent_, 1)};
        fight_record r;
        for (size_t i = 0; i < 2; ++i) r.start_hit_points[i] = f[i]->hit_points();
        if (each_step) each_step(0, *f[0], *f[1]);
        while (r.steps < step_limit && living_fighters(cast_) == 2) {
            step_cast_fighters(cast_);
            ++r.steps;
            if (each_step) each_step(r.steps, *f[0], *f[1]);
            r.hashes.push_back(fighters_state_hash(cast_));
            for (size_t i = 0; i < 2; ++i) {
                const int32_t s = dynamic_cast<ai_brain&>(*f[i]->brain).state;
                // A script started in the think has played its first frame
                // by the next step.
                const move_script* playing = f[i]->current_script;
                const bool started = playing != nullptr && playing->frame == 1 && playing->is_active() != 0;
                if (started && s == combat_state::wait_for_attack_script) ++r.attacks[i];
                if (started && s == combat_state::wait_for_maneuver_script) ++r.maneuvers[i];
                if (fighter_misplacement(*f[i]) != 0) ++r.misplaced;
            }
        }
        r.survivors = living_fighters(cast_);
        for (size_t i = 0; i < 2; ++i) r.hit_points[i] = f[i]->hit_points();
        return r;
    }
    // The hero's opponent.
    const char* opponent_ = "orc";
};

// Three minutes of play at most.
constexpr int32_t fight_limit = 18 * 180;

TEST_F(ai_fight, two_ai_fighters_close_attack_and_fight_to_a_death_the_same_every_run) {
    const fight_record first = fight(1001001u, fight_limit);
    RecordProperty("steps", first.steps);
    std::printf("the fight lasted %d steps: %d and %d attacks, %d and %d maneuvers, hit points %.1f and %.1f\n",
                first.steps, first.attacks[0], first.attacks[1], first.maneuvers[0], first.maneuvers[1],
                static_cast<double>(first.hit_points[0]), static_cast<double>(first.hit_points[1]));
    EXPECT_EQ(first.survivors, 1) << "a death within the limit after " << first.steps << " steps; hit points "
                                  << first.hit_points[0] << " and " << first.hit_points[1];
    EXPECT_EQ(first.misplaced, 0);
    // The winner struck its way there, through an exchange of blows: the
    // loser struck too and its blows told, and neither fell to a blow or two.
    const size_t winner = first.hit_points[0] > 0.0f ? 0 : 1;
    EXPECT_GT(first.attacks[winner], 0);
    EXPECT_GT(first.attacks[1 - winner] + first.maneuvers[1 - winner], 0) << "the loser fought back or gave ground";
    EXPECT_GT(first.attacks[1 - winner], 0) << "the loser struck";
    EXPECT_LT(first.hit_points[winner], first.start_hit_points[winner]) << "the loser's blows told";
    EXPECT_GE(first.attacks[0] + first.attacks[1], 6) << "many exchanges, not a blow or two";
    const fight_record second = fight(1001001u, fight_limit);
    EXPECT_EQ(second.steps, first.steps);
    EXPECT_EQ(second.hashes, first.hashes) << "the per-step state hash repeats";
    EXPECT_EQ(second.attacks, first.attacks);
}

// A keyword no file and no loader default sets keeps the unset mark, 7777:
// as a stance offset it throws the body far off its feet.
TEST_F(ai_fight, every_attribute_of_the_sample_fighters_is_set) {
    for (const char* name : {"the_hero", "orc"}) {
        const fighter* f = load(name, 0);
        for (int32_t i = 0; i < attribute_count; ++i)
            EXPECT_NE(f->attributes->value(i), actor_attributes::unset) << name << " attribute " << i;
        cast_.clear();
    }
}

TEST_F(ai_fight, seeded_fights_keep_both_fighters_on_the_floor_and_in_the_world) {
    for (const uint32_t seed : {7u, 2026u, 31337u}) {
        const fight_record r = fight(seed, 18 * 40);
        EXPECT_EQ(r.misplaced, 0) << seed;
    }
}

// The seed steers the attack lottery and the maneuvers: the same seed plays
// the same fight step for step, and the seeds do not all play one fight. A
// fight between the sample fighters is often decided in its first exchange,
// after two draws of two outcomes each (the orc's first maneuver and its
// attack), so any two seeds play the same fight one time in four: several
// seeds are tried, and one of them must play another fight.
TEST_F(ai_fight, the_same_seed_plays_the_same_fight_and_another_seed_another) {
    constexpr int32_t steps = 18 * 30;
    const fight_record a = fight(7u, steps);
    const fight_record again = fight(7u, steps);
    EXPECT_EQ(again.hashes, a.hashes);
    int32_t others = 0;
    for (const uint32_t seed : {2026u, 31337u, 4242u, 99u, 123457u})
        if (fight(seed, steps).hashes != a.hashes) ++others;
    EXPECT_GT(others, 0) << "every seed plays the fight of seed 7";
}

TEST_F(ai_fight, with_no_route_between_two_floor_polygons_the_actor_walks_straight_at_its_goal) {
    fighter* orc = load("orc", 1);
    auto& ai = dynamic_cast<ai_brain&>(*orc->brain);
    // A floor the path map knows nothing of: no route leads from it.
    polygon elsewhere;
    orc->ground_polygon = &elsewhere;
    vec3 forward{};
    orc->orientation_.transform(0.0f, 0.0f, 1.0f, forward);
    const vec3 goal = orc->position_ + forward * 300.0f;
    ASSERT_NE(reference_.find_floor_polygon(goal.x, goal.y + 100.0f, goal.z, nullptr), nullptr);
    ASSERT_NE(reference_.find_floor_polygon(goal.x, goal.y + 100.0f, goal.z, nullptr), &elsewhere);
    ai.go_to_location(goal.x, goal.y, goal.z, 1.0f, steer::face_travel | steer::brake);
    EXPECT_EQ(ai.route_count, 0);
    EXPECT_FLOAT_EQ(orc->forward_drive, orc->max_forward_speed()) << "straight ahead at full speed";
    EXPECT_EQ(orc->side_drive, 0.0f);
    EXPECT_EQ(orc->turn_drive, 0.0f);

    // Seen from behind, the same goal turns it round first.
    const vec3 behind = orc->position_ - forward * 300.0f;
    ai.go_to_location(behind.x, behind.y, behind.z, 1.0f, steer::face_travel | steer::brake);
    EXPECT_EQ(orc->forward_drive, 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(orc->turn_drive), 20.0f * orc->turn_rate() * 0.05f);
}

// Fleeing where no route leads: the actor heads for its old target for the
// frame, and then for the start position farthest from its nearest enemy.
TEST_F(ai_fight, fleeing_with_no_route_heads_for_its_target_once_then_for_the_safest_start) {
    fighter* orc = load("orc", 1);
    fighter* hero = load("the_hero", 0);
    auto& ai = dynamic_cast<ai_brain&>(*orc->brain);
    // The enemy stands by the orc: the nearest start is not the safest.
    hero->position_ = orc->position_ + vec3{30.0f, 0.0f, 0.0f};
    polygon elsewhere;
    orc->ground_polygon = &elsewhere;
    vec3 forward{};
    orc->orientation_.transform(0.0f, 0.0f, 1.0f, forward);
    ai.flee_target = orc->position_ + forward * 300.0f;
    ai.state = combat_state::flee;
    ai.flee();
    EXPECT_GT(orc->forward_drive, 0.0f) << "on toward the old target";
    const int32_t safest = cast_.safest_start_position(orc, &reference_);
    ASSERT_GE(safest, 0);
    vec3 expected{}, nearest{};
    reference_.world->get_start_position(expected, safest);
    reference_.world->nearest_start_position(nearest, orc->position_);
    EXPECT_EQ(ai.flee_target, expected);
    EXPECT_NE(expected, nearest);
}

// A body whose centre has gone under its own floor is half in the ground,
// in flight as much as standing.
TEST_F(ai_fight, a_body_whose_centre_sinks_under_its_floor_is_misplaced) {
    // A flying body is drawn and collided at its position plus its view
    // offset: the limbs turn about the centre of mass while the position
    // keeps to the flight's path, and comes down 20 and more under the
    // floor that the body itself lands on.
    struct placement {
        const char* what;
        float over_floor;
        int32_t airborne;
        float view_offset;
        int32_t expected;
    };
    const placement cases[] = {
        {"low over the floor", 5.0f, 0, 0.0f, 0},
        {"dipping on landing", -9.0f, 1, 0.0f, 0},
        {"sunk, standing", -30.0f, 0, 0.0f, 3},
        {"sunk, in flight", -30.0f, 1, 0.0f, 3},
        {"in flight under the floor", -150.0f, 1, 0.0f, 3},
        {"in flight, the body over the floor its path is under", -25.0f, 1, 37.0f, 0},
        {"in flight, the body under the floor its path is over", 15.0f, 1, -40.0f, 3},
        {"standing, the view offset not counted", -30.0f, 0, 40.0f, 3},
    };
    fighter* orc = load("orc", 1);
    ASSERT_EQ(fighter_misplacement(*orc), 0) << "standing at the start";
    const float floor = orc->floor_height();
    ASSERT_NE(floor, no_floor);
    for (const placement& c : cases) {
        orc->position_.y = floor + c.over_floor;
        orc->airborne = c.airborne;
        orc->view_offset = {0.0f, c.view_offset, 0.0f};
        EXPECT_EQ(fighter_misplacement(*orc), c.expected) << c.what;
    }
}

// The step watch looks a second ahead from well above the body. Running at
// the courtyard's north wall it finds the walk on top of the wall (270 up)
// beyond it: that is no step to leap onto. The basin's rim, 60 up from the
// basin's floor, is.
TEST_F(ai_fight, the_step_watch_leaps_onto_a_rim_but_not_onto_the_top_of_a_wall) {
    struct case_row {
        const char* what;
        vec3 at, velocity;
        bool leaps;
    };
    const case_row rows[] = {
        {"at the north wall", {250.0f, 0.0f, 550.0f}, {0.0f, 0.0f, 90.0f}, false},
        {"in the basin, facing its rim", {-150.0f, -60.0f, -40.0f}, {0.0f, 0.0f, 90.0f}, true},
    };
    for (const case_row& row : rows) {
        fighter* orc = load("orc", 1);
        auto& ai = dynamic_cast<ai_brain&>(*orc->brain);
        orc->teleport(row.at.x, row.at.y + orc->stand_height, row.at.z);
        orc->snap_to_floor();
        // One step settles the floor the body stands on.
        step_cast_fighters(cast_);
        ASSERT_NEAR(orc->floor_height(), row.at.y, 1.0f) << row.what;
        orc->velocity = row.velocity;
        ai.crouch_timer = ai.jump_timer = 0;
        ai.watch_step(0);
        EXPECT_EQ(ai.crouch_timer != 0, row.leaps) << row.what;
        cast_.clear();
    }
}

TEST_F(ai_fight, the_first_seconds_of_the_fight_as_a_strip_of_frames) {
    // One panel a second from the first second on: before its first step a
    // fighter's limbs are not placed yet. A fight over sooner shows its end
    // in the panels left.
    constexpr int32_t panel_width = 160, panel_height = 200, panels = 4, every = 18;
    std::vector<uint8_t> strip(static_cast<size_t>(panel_width * panels * panel_height));
    int32_t drawn = 0;
    fighter* last_hero = nullptr;
    fighter* last_orc = nullptr;
    const auto draw_panel = [&](fighter& hero, fighter& orc) {
        const std::vector<uint8_t> panel =
            draw({-200.0f, 170.0f, 250.0f}, {224, 0, 8}, {&hero, &orc}, panel_width, panel_height);
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                strip[static_cast<size_t>(y * panel_width * panels + drawn * panel_width + x)] =
                    panel[static_cast<size_t>(y * panel_width + x)];
        ++drawn;
    };
    const fight_record r = fight(1001001u, every * panels, [&](int32_t step, fighter& hero, fighter& orc) {
        last_hero = &hero;
        last_orc = &orc;
        if (step == 0 || step % every != 0) return;
        draw_panel(hero, orc);
    });
    ASSERT_NE(last_hero, nullptr);
    if (drawn < panels) {
        EXPECT_EQ(r.survivors, 1) << "a panel is missing only when the fight is over";
    }
    while (drawn < panels) draw_panel(*last_hero, *last_orc);
    EXPECT_TRUE(test_support::matches_golden_frame("golden_ai_fight_first_seconds", strip, panel_width * panels,
                                                   panel_height, palette, 0x8fd4548d2d970aadull));
}

struct seeded_fight {
    uint32_t seed;
    const char* opponent;
};

// Fights that once threw the hero hundreds of units over the courtyard: a
// jump asked while its legs rebounded from a landing in the pool or on its
// rim, a jump out of a crouch, a push up while the legs rose, and a leap
// asked with a jump (the two speeds added up). Every one of them happened
// within the first 40 seconds.
TEST_F(ai_fight, no_jump_or_leap_throws_a_fighter_over_the_courtyard_walls) {
    const seeded_fight cases[] = {{1412789u, "orc"},       {2442259u, "orc"},       {1056434u, "orc_chief"},
                                  {1436546u, "orc_chief"}, {1547412u, "orc_chief"}, {1008920u, "orc_chief"}};
    for (const seeded_fight& c : cases) {
        opponent_ = c.opponent;
        // How far the highest body rose over its standing height above the
        // floor under it: no body rises its own height.
        float over = -1e9f;
        const fight_record r = fight(c.seed, 18 * 40, [&](int32_t, fighter& a, fighter& b) {
            for (const fighter* f : {&a, &b})
                if (f->floor_height_ != no_floor)
                    over = std::max(over, f->position_.y - f->floor_height_ - f->stand_height - f->full_height);
        });
        EXPECT_EQ(r.misplaced, 0) << c.seed;
        EXPECT_LT(over, 0.0f) << c.seed;
    }
}

}  // namespace
