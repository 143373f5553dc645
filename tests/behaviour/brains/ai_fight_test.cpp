// Two AI fighters of the sample set in the courtyard, played headless from
// a seed: they close in, attack from their move lists and fight to a death,
// the same step for step in every run, and never end up in a wall or out of
// the world.
#include <gtest/gtest.h>

#include <cstdio>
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
#include "host/registry_store.h"
#include "tests/support/courtyard_view.h"
#include "world/floor.h"

namespace {

struct fight_record {
    std::vector<uint32_t> hashes;
    int32_t steps = 0;
    int32_t survivors = 2;
    int32_t misplaced = 0;
    // Per fighter: attacks started and maneuvers started.
    std::array<int32_t, 2> attacks{}, maneuvers{};
    std::array<float, 2> hit_points{};
};

class ai_fight : public test_support::courtyard_view_test {
protected:
    void SetUp() override {
        courtyard_view_test::SetUp();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        reference_.world = &world;
        reference_.cast = &cast_;
        saved_reference_ = g_environment_reference;
        g_environment_reference = &reference_;
    }
    void TearDown() override {
        g_blood_sprays.clear();
        cast_.clear();
        g_environment_reference = saved_reference_;
        g_frame_counter = 0;
        courtyard_view_test::TearDown();
    }
    fighter* load(const char* name, int32_t start) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = start;
        fighter* f = cast_.load(name, brain::ai_type, &reference_, p);
        f->snap_to_floor();
        return f;
    }
    fight_record fight(uint32_t seed, int32_t step_limit) {
        g_blood_sprays.clear();
        cast_.clear();
        g_frame_counter = 0;
        seed_runtime_rand(seed);
        std::array<fighter*, 2> f{load("the_hero", 0), load("orc", 1)};
        fight_record r;
        while (r.steps < step_limit && living_fighters(cast_) == 2) {
            step_cast_fighters(cast_);
            ++r.steps;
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
    environment_reference reference_{0, nullptr};
    environment_reference* saved_reference_ = nullptr;
    cast cast_;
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
    EXPECT_GT(first.attacks[0], 0);
    EXPECT_GT(first.attacks[1], 0);
    EXPECT_EQ(first.misplaced, 0);
    const fight_record second = fight(1001001u, fight_limit);
    EXPECT_EQ(second.steps, first.steps);
    EXPECT_EQ(second.hashes, first.hashes) << "the per-step state hash repeats";
    EXPECT_EQ(second.attacks, first.attacks);
}

TEST_F(ai_fight, seeded_fights_keep_both_fighters_on_the_floor_and_in_the_world) {
    for (const uint32_t seed : {7u, 2026u, 31337u}) {
        const fight_record r = fight(seed, 18 * 40);
        EXPECT_EQ(r.misplaced, 0) << seed;
    }
}

}  // namespace
