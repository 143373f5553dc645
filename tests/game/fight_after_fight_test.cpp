// A player fights many fights in one run of the program, and the machines of
// a network game have each played other fights before the one they play
// together: a fight must step the same world whatever this program played
// before it. The game's end and the next level's load leave nothing of the
// last fight behind that steers the next one (the shared generators are the
// session start's to seed, as a network game's start does).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/fighter.h"
#include "base/global.h"
#include "game/game.h"
#include "platform/keyboard.h"
#include "tests/support/memory_devices.h"
#include "tests/support/play_state.h"
#include "tests/support/sample_play.h"
#include "world/blade_contact.h"

namespace {

struct fight {
    const char* what;
    // This scene, or, when null, the arena's match of `players` heroes and
    // the orc.
    const char* scene;
    int32_t players;
    uint32_t seed;
    int32_t steps;
    bool qelm_keys;
};

// What every machine holds after each step: the fighters, and the blood
// sprays it shows; and the shared generators after the fight.
struct fight_trace {
    std::vector<uint64_t> fighters;
    std::vector<uint64_t> sprays;
    std::vector<int32_t> generators;
};

uint64_t spray_digest() {
    uint64_t h = 1469598103934665603ull;
    const auto add = [&h](uint32_t word) {
        for (int32_t i = 0; i < 4; ++i) {
            h ^= (word >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    for (blood_spray& s : g_blood_sprays.sprays) {
        if (s.room() == nullptr) continue;
        for (const blood_spray::particle& p : s.particles) {
            if ((p.flags & blood_spray::alive) == 0) continue;
            for (const float f : {p.position.x, p.position.y, p.position.z}) add(std::bit_cast<uint32_t>(f));
            add(p.lifetime);
        }
    }
    add(static_cast<uint32_t>(g_blood_sprays.ring_index));
    return h;
}

class fight_after_fight : public test_support::sample_play_test {
protected:
    void SetUp() override {
        sample_play_test::SetUp();
        write_data("scenes/arena.scn", "scn 3\n0\ncourtyard\n-\n0\n1\n2\n");
        write_data("scenes/arena.evt", "");
    }

    // The program's way into a fight: a new game on the scene, started; and
    // out of it: the game deleted. Every other fighter starts beside the
    // hero, so the fight comes to blows at once.
    static fight_trace play(const fight& f) {
        test_support::memory_devices devices;
        // The machine's keyboard lets go of what it held in the last fight.
        g_keyboard.poll();
        seed_runtime_rand(f.seed);
        seed_safe_random(1763, 0);
        seed_safe_random(1111, 1);
        if (f.scene != nullptr) {
            delete game_object;
            game_object = new game;
            game_object->load_level(f.scene, 0, nullptr);
        } else {
            test_support::build_arena_match(f.players, 0);
        }
        game_object->start_play();
        // On the dry flagstones east of the pool, every other fighter beside
        // the hero.
        const vec3 at{300.0f, 0.0f, -360.0f};
        for (auto& a : game_object->cast.actors)
            if (a != nullptr) a->teleport(a.get() == game_object->cast.hero() ? at.x : at.x + 80.0f, at.y, at.z);
        fight_trace t;
        t.fighters = test_support::play_steps(
            devices, f.qelm_keys ? test_support::qelm_key_script() : test_support::arena_key_script(), f.steps,
            [&t](game&) { t.sprays.push_back(spray_digest()); });
        // The generators the session start seeds (the other streams run on
        // from program start, and this look draws on them).
        t.generators = {runtime_rand(), safe_random(0), safe_random(1)};
        delete game_object;
        game_object = nullptr;
        return t;
    }

    static void expect_same(const fight_trace& a, const fight_trace& b, const char* what) {
        ASSERT_EQ(a.fighters.size(), b.fighters.size()) << what;
        for (size_t i = 0; i < a.fighters.size(); ++i) {
            ASSERT_EQ(a.fighters[i], b.fighters[i]) << what << ": the fighters at step " << i + 1;
            ASSERT_EQ(a.sprays[i], b.sprays[i]) << what << ": the blood sprays at step " << i + 1;
        }
        EXPECT_EQ(a.generators, b.generators) << what << ": the generators after the fight";
    }
};

TEST_F(fight_after_fight, a_seeded_fight_plays_the_same_again_and_after_other_fights) {
    const fight the_fight{"the hero against the orc", nullptr, 1, 7u, 3 * test_support::key_script_steps, false};
    const fight_trace first = play(the_fight);
    ASSERT_EQ(first.fighters.size(), static_cast<size_t>(the_fight.steps));
    EXPECT_NE(first.fighters.front(), first.fighters.back()) << "the fighters moved";
    EXPECT_NE(first.sprays.front(), first.sprays.back()) << "the blows drew blood";
    expect_same(first, play(the_fight), "played again");
    const fight others[] = {
        {"three heroes and the orc", nullptr, 3, 77u, 18 * 40, true},
        {"the first quest scene", "scenes\\level1.scn", 1, 9u, 18 * 40, false},
        // It ends while the player holds the walk key.
        {"a fight cut short", nullptr, 1, 5u, 30, false},
    };
    for (const fight& other : others) {
        const fight_trace o = play(other);
        EXPECT_NE(o.fighters, first.fighters) << other.what << " is another fight";
        expect_same(first, play(the_fight), other.what);
    }
}

// Two fighters whose blades are locked as a fight ends keep their contact
// marks, by cast index, from step to step; the next fight's fighters of
// those indices are others, and the last blade motion (which the AI's trace
// of a threat reuses) was a blade of the last fight.
TEST_F(fight_after_fight, the_end_of_a_game_forgets_whose_blade_touched_whom) {
    test_support::build_arena_match(1, 0);
    game_object->start_play();
    blade_contact_state& s = g_blade_contacts;
    s.touching[0][1] = s.touching[1][0] = 1;
    s.touched_by_hand[0][1][0] = 1;
    s.query.blade_motion = {12.0f, -3.0f, 40.0f};
    delete game_object;
    game_object = nullptr;
    EXPECT_EQ(s.touching[0][1] + s.touching[1][0], 0);
    EXPECT_EQ(s.touched_by_hand[0][1][0], 0);
    EXPECT_EQ(vec3::length(s.query.blade_motion), 0.0f);
    EXPECT_EQ(s.actor_count, 0) << "no actor of the last fight is listed";
}

// The hero of the last fight had its enemy in reach as the fight ended: the
// next fight's hero still greets its first enemy.
TEST_F(fight_after_fight, a_new_game_s_hero_has_remarked_on_nobody) {
    g_hero_target_remarked = 1;
    test_support::build_arena_match(1, 0);
    EXPECT_EQ(g_hero_target_remarked, 0);
}

}  // namespace
