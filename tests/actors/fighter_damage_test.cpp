// The fighter's side of damage: footing, the forms of death, and the ring
// of the last hits its weapon dealt.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/limb_names.h"
#include "base/config/run_flags.h"
#include "base/global.h"
#include "behaviour/brains/brain.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/score_table.h"
#include "platform/speech.h"
#include "world/animation.h"
#include "world/floor.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/polygonal_body.h"

namespace {

// Limb rows: the tests take a limb away by passing its row to set_limb_hp, and the head's row also
// indexes the limb table.
constexpr int32_t right_foot = 3;
constexpr int32_t left_foot = 6;
constexpr int32_t head = 15;

// A fighter that can die, with number 1 and hit points in its limb slots, so that each test needs
// to take away only the one thing that should kill it.
class fighter_damage_test : public test_support::box_fighter_test {
protected:
    // The base set-up comes first, as the lines after it work on the fighter it provides.
    void SetUp() override {
        box_fighter_test::SetUp();
        f_->number = 1;
        // An attribute no file sets reads 7777, which would make it immortal.
        f_->attributes->value(IMMORTAL) = 0.0f;
        // Limbs at 0 hit points count as lost in these tests, so the slots are filled before
        // anything looks at the footing.
        for (int32_t slot = 0; slot < 16; ++slot) f_->attributes->limb_hit_points[static_cast<size_t>(slot)] = 50.0f;
        ASSERT_EQ(f_->is_alive(), 1);
    }
};

// The state update: a body with its legs and head dies at exactly 0 hit
// points, paralysed or not, and starts its fall.
TEST_F(fighter_damage_test, a_fighter_dies_at_exactly_zero_hit_points_even_paralysed) {
    // The limit is reached at 0 itself: 0.01 still lives. The paralysed rows make sure that
    // paralysis does not skip the check.
    const struct {
        float hit_points;
        int32_t paralysed;
        int32_t alive_after;
    } cases[] = {{0.01f, 0, 1}, {0.0f, 0, 0}, {0.0f, 1, 0}, {-5.0f, 1, 0}};
    for (const auto& c : cases) {
        // A death outlasts the update, so each case brings the fighter back to life and to the
        // ground before it sets its own hit points.
        f_->attributes->alive = 1;
        f_->airborne = 0;
        f_->attributes->hit_points = c.hit_points;
        f_->set_paralyzed(c.paralysed);
        f_->update_state();
        EXPECT_EQ(f_->is_alive(), c.alive_after) << c.hit_points << " " << c.paralysed;
        EXPECT_EQ(f_->is_airborne(), c.alive_after == 0 ? 1 : 0) << c.hit_points << " " << c.paralysed;
    }
}

TEST_F(fighter_damage_test, one_lost_leg_leaves_the_fighter_alive_and_two_kill_it) {
    struct row {
        int32_t lost;
        int32_t feet, alive, side;
    };
    // The losses add up from row to row: the left foot is still gone when the right one follows,
    // which leaves no foot and kills. The order of the rows therefore matters.
    const row rows[] = {{-1, 2, 1, 0}, {left_foot, 1, 1, 0}, {right_foot, 0, 0, -1}};
    for (const row& r : rows) {
        // Back on the ground before each row, so that the flag read below shows a fall begun by
        // this change of footing and not by the last one.
        f_->airborne = 0;
        if (r.lost >= 0) f_->set_limb_hp(r.lost, 0.0f);
        EXPECT_EQ(f_->check_legs_and_falls(), r.feet) << r.lost;
        // Each change of footing starts a fall.
        EXPECT_EQ(f_->is_airborne(), r.lost >= 0 ? 1 : 0) << r.lost;
        EXPECT_EQ(f_->feet_count, r.feet);
        EXPECT_EQ(f_->is_alive(), r.alive) << r.lost;
        EXPECT_EQ(f_->last_foot_side, r.side) << r.lost;
    }
    // The count from before the last change: one foot was left when the second went.
    EXPECT_EQ(f_->previous_feet_count, 1);
}

TEST_F(fighter_damage_test, a_lost_head_or_a_fall_out_of_the_world_kills_even_on_both_feet) {
    struct row {
        const char* what;
        float y;
        int32_t lose_head;
        int32_t alive;
    };
    // The lower bound is exclusive: at -2000 the fighter lives, at -2000.5 it dies. Each deadly
    // row has a single cause, as the headless one stands at height 0.
    const row rows[] = {
        {"standing", 0.0f, 0, 1},
        {"at the bottom of the world", -2000.0f, 0, 1},
        {"below it", -2000.5f, 0, 0},
        {"headless", 0.0f, 1, 0},
    };
    for (const row& r : rows) {
        f_->attributes->alive = 1;
        // The head is restored as well as taken, so a row does not depend on the one before it.
        f_->set_limb_hp(head, r.lose_head != 0 ? 0.0f : 50.0f);
        f_->position_.y = r.y;
        f_->airborne = 0;
        // Both feet are still counted in the deadly rows, so the death cannot come from the
        // footing.
        EXPECT_EQ(f_->check_legs_and_falls(), 2) << r.what;
        EXPECT_EQ(f_->is_alive(), r.alive) << r.what;
        // The dead fall, even on both feet.
        EXPECT_EQ(f_->is_airborne(), r.alive == 0 ? 1 : 0) << r.what;
    }
}

TEST_F(fighter_damage_test, perish_twice_works_once_and_never_on_the_immortal) {
    // The random stream after dying by that many calls.
    const auto stream_after = [&](int32_t calls) {
        // Each run revives the fighter, names fighter 2 as attacker and seeds the stream anew. The
        // number returned is the first one after the calls, so two runs return the same number
        // when they drew equally often.
        f_->attributes->alive = 1;
        f_->last_attacker_id = 2;
        seed_safe_random(1763, 0);
        for (int32_t i = 0; i < calls; ++i) f_->perish();
        return safe_random(0);
    };
    melee_setup_object.reset_stats();
    // 97 frames at 18 to the second are 5.39 seconds, of which the statistics keep the 5 whole
    // ones.
    g_frame_counter = 5 * 18 + 7;
    const int32_t once = stream_after(1);
    EXPECT_EQ(f_->is_alive(), 0);
    EXPECT_EQ(f_->last_attacker_id, 40) << "the kill is counted";
    EXPECT_EQ(melee_setup_object.stats.kills[1][2], 1) << "fighter 2 killed fighter 1";
    EXPECT_EQ(melee_setup_object.stats.survival_seconds[1], 5);
    // Three calls have been made by now but only two deaths counted: this run revived the fighter
    // once, and its second call found it dead already.
    EXPECT_EQ(stream_after(2), once) << "the second call draws no second death cry";
    EXPECT_EQ(f_->is_alive(), 0);
    EXPECT_EQ(melee_setup_object.stats.kills[1][2], 2) << "each death once: two deaths";

    f_->attributes->value(IMMORTAL) = 1.0f;
    // With no calls this is simply the first number after the seed, the mark for a stream nobody
    // has drawn from.
    const int32_t untouched = stream_after(0);
    // Run again to revive the fighter, name its attacker and reset the stream before the two
    // deadly calls; it draws one number itself.
    stream_after(0);
    f_->kill();
    f_->fire_death();
    EXPECT_EQ(f_->is_alive(), 1);
    EXPECT_EQ(f_->last_attacker_id, 2);
    EXPECT_EQ(melee_setup_object.stats.kills[1][2], 2) << "the immortal is never counted";
    melee_setup_object.reset_stats();
    // The counter is global, so it goes back to 0 for the tests that follow.
    g_frame_counter = 0;
    const int32_t after_immortal = safe_random(0);
    seed_safe_random(1763, 0);
    // Skips the number that the empty run drew, so that the second number after the seed is
    // compared with the second.
    safe_random(0);
    EXPECT_EQ(after_immortal, safe_random(0)) << "nothing drawn";
    // Shows that a mortal death does draw, without which the equal streams above would prove
    // nothing.
    EXPECT_NE(untouched, once);
}

// Three conditions are varied one at a time: a kill goes on the sheet only with a game running and
// a victim that is not peaceful, and the countdown of 50 is set only when the melee entry
// respawns.
TEST_F(fighter_damage_test, a_death_counts_for_the_score_sheet_and_waits_out_a_timed_melee) {
    struct row {
        const char* what;
        bool game, peaceful, timed;
        int32_t kills, countdown;
    };
    const row rows[] = {
        {"in play", true, false, false, 1, 0},
        {"a peaceful one is no enemy", true, true, false, 0, 0},
        {"no game: no sheet", false, false, false, 0, 0},
        {"a timed melee", true, false, true, 1, 50},
    };
    for (const row& r : rows) {
        game* g = r.game ? new game : nullptr;
        game_object = g;
        score_table_object.kills = 0;
        melee_list.clear();
        melee_entry e;
        e.respawn = r.timed ? 1 : 0;
        melee_list.add(e);
        // Selects the single entry just added, whose respawn flag the death has to find.
        melee_setup_object.melee_index = 0;
        f_->attributes->alive = 1;
        f_->death_countdown = 0;
        f_->attributes->value(PEACEFUL) = r.peaceful ? 1.0f : 0.0f;
        f_->perish();
        EXPECT_EQ(score_table_object.kills, r.kills) << r.what;
        EXPECT_EQ(f_->death_countdown, r.countdown) << r.what;
        // Cleared before the delete, so that the global pointer never refers to a game that is
        // gone.
        game_object = nullptr;
        delete g;
    }
    melee_list.clear();
    score_table_object.kills = 0;
}

// Adds a cast of three and a speaker for the hero. A spoken line is never heard here; the tests
// read it from the countdowns of the speaker's lines.
class fighter_death_words_test : public fighter_damage_test {
protected:
    void SetUp() override {
        fighter_damage_test::SetUp();
        // The list has to be written before the next line loads it.
        write_data("misc/speech.lst", test_support::silent_speech_list());
        g_hero_speaker = load_speech("hero", "misc\\speech.lst", nullptr, 0);
        // The cast: the hero in slot 0, the fallen in slot 4, one more AI.
        for (int32_t i : {0, 4, 5}) {
            auto f = test_support::load_box_fighter("box");
            f->number = i;
            f->attributes->alive = 1;
            f->attributes->value(IMMORTAL) = 0.0f;
            // The fighters share one environment, and through it the cast, whose pointer is filled
            // in at the end of this set-up.
            f->environment = &env_;
            if (i != 0) {
                f->brain = create_brain(brain::ai_type, 1000, f.get());
                f->brain_in_charge = f->brain;
            }
            // The move hands over ownership and leaves the fighter where it is, so the pointer
            // given to its brain above stays good.
            cast_.actors[static_cast<size_t>(i)] = std::move(f);
        }
        std::strcpy(hero().directory.data(), "the_hero\\");
        env_.cast = &cast_;
    }
    void TearDown() override {
        while (!speech_set::speakers().empty()) speech_set::speakers().back()->destroy();
        // The loop above destroyed the speakers, so this pointer would otherwise refer to one that
        // no longer exists.
        g_hero_speaker = nullptr;
        cast_.clear();
        fighter_damage_test::TearDown();
    }
    fighter& hero() { return *cast_.actors[0]; }
    fighter& slot(int32_t i) { return *cast_.actors[static_cast<size_t>(i)]; }
    // The line the hero has queued, -1 for none.
    int32_t queued_line() const {
        // A countdown above 0 marks a queued line. The first one found is returned, so the tests
        // set the countdowns to 0 before a new death.
        for (size_t i = 0; i < g_hero_speaker->lines.size(); ++i)
            if (g_hero_speaker->lines[i].countdown > 0) return static_cast<int32_t>(i);
        return -1;
    }
    environment_reference env_{0, nullptr};
    cast cast_;
};

TEST_F(fighter_death_words_test, the_hero_remarks_on_its_own_kills_of_skeletons_and_orcs) {
    struct row {
        const char* what;
        const char* folder;
        int32_t number, attacker;
        bool other_fights, headless, hero_alive;
        int32_t line;
    };
    // The kind is told by the victim's folder, whatever its case, as the row in capitals shows.
    // Each kind has two lines: 6 or 8 while another enemy fights on, 5 or 7 for the last one.
    const row rows[] = {
        {"a skeleton, more to come", "skeleton\\", 4, 0, true, false, true, 6},
        {"the last skeleton", "SKELETON\\", 4, 0, false, false, true, 5},
        {"an orc, more to come", "orc\\", 4, 0, true, false, true, 8},
        {"the last orc", "orc\\", 4, 0, false, false, true, 7},
        {"any other kind", "kobold\\", 4, 0, true, false, true, -1},
        {"another's kill", "orc\\", 4, 5, true, false, true, -1},
        {"a headless orc", "orc\\", 4, 0, true, true, true, -1},
        {"a dead hero says nothing", "orc\\", 4, 0, true, false, false, -1},
        {"a player slot's tally comes first", "orc\\", 1, 0, true, false, true, -1},
    };
    for (const row& r : rows) {
        for (speech_line& l : g_hero_speaker->lines) l.countdown = 0;
        fighter& fallen = slot(4);
        std::strcpy(fallen.directory.data(), r.folder);
        // The fallen is the same object in slot 4 in each row; only its number changes, and with
        // number 1 the remark is left out.
        fallen.number = r.number;
        fallen.attributes->alive = 1;
        fallen.last_attacker_id = r.attacker;
        // A missing head is an empty entry in the table. The other rows look the limb up in the
        // tree again, which undoes the headless row.
        fallen.limb_table[head] = r.headless ? nullptr : fallen.limb_tree->find_attached(head);
        // Slot 5 is the only other enemy, so its life decides between the remark for more to come
        // and the one for the last.
        slot(5).attributes->alive = r.other_fights ? 1 : 0;
        hero().attributes->alive = r.hero_alive ? 1 : 0;
        fallen.perish();
        EXPECT_EQ(queued_line(), r.line) << r.what;
        if (r.line >= 0) {
            EXPECT_EQ(g_hero_speaker->lines[static_cast<size_t>(r.line)].speaking_actor, &hero());
        }
    }
}

TEST_F(fighter_death_words_test, the_hero_in_its_own_folder_says_its_death_line_in_place_of_a_cry) {
    // Both get the same submersion and voice setting, so the difference between a line and a cry
    // cannot come from there.
    for (fighter* f : {&hero(), &slot(5)}) {
        f->submersion = 0.0f;
        f->voice_muted = 0;
    }
    seed_safe_random(77, 0);
    hero().perish();
    EXPECT_EQ(queued_line(), hero_death_line);
    EXPECT_EQ(hero().is_alive(), 0);
    // The first number after the death. It equals the first after a fresh seed only if the death
    // itself drew nothing.
    const int32_t after_line = safe_random(0);
    seed_safe_random(77, 0);
    EXPECT_EQ(safe_random(0), after_line) << "no death cry was drawn";
    // Any other fighter cries (its pick and its play draw).
    for (speech_line& l : g_hero_speaker->lines) l.countdown = 0;
    seed_safe_random(77, 0);
    // The reverse case: no line is queued, and the stream has moved on by what the cry drew.
    slot(5).perish();
    EXPECT_EQ(queued_line(), -1);
    const int32_t after_cry = safe_random(0);
    seed_safe_random(77, 0);
    EXPECT_NE(safe_random(0), after_cry) << "the cry draws from the stream";
}

TEST_F(fighter_damage_test, a_fire_death_plays_the_burnt_animation_before_it_perishes) {
    auto burnt = std::make_unique<animation>();
    // The list takes over the animation, and the fighter keeps only the plain pointer that the
    // list returns.
    f_->death_animations[3] = the_animation_list().add(std::move(burnt), 1);
    f_->death_animations[3]->bind_to_actor(f_.get());
    f_->fire_death();
    EXPECT_EQ(f_->is_alive(), 0);
    // The list finds the animation by its actor, which shows that the fire death started this one
    // for the fighter.
    EXPECT_EQ(the_animation_list().find_for_actor(f_.get()), f_->death_animations[3]);
    // The list outlives the test, so the animation is taken out of it, and the fighter's pointer
    // is cleared so that it does not refer to a removed entry.
    the_animation_list().remove(f_->death_animations[3]);
    f_->death_animations[3] = nullptr;
}

TEST_F(fighter_damage_test, the_hit_ring_keeps_the_five_newest) {
    // Hit number i goes to place i modulo 5 with limb i + 1. The sixth, i = 5, returns to place 0
    // with limb 6, while place 1 still holds hit 1.
    for (int32_t i = 0; i < 6; ++i) f_->record_hit(f_->limb_table[static_cast<size_t>(i + 1)], i, 0, 0, i);
    EXPECT_EQ(f_->hit_ring[0].thrust, 5) << "the sixth overwrote the first";
    EXPECT_EQ(f_->hit_ring[0].struck, f_->limb_table[6]);
    EXPECT_EQ(f_->hit_ring[1].thrust, 1);
}

}  // namespace
