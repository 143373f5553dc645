// The orc of the sample set choosing a maneuver on the courtyard's floor:
// an end in front of the enemy is refused unless the thousands digit is 2,
// and with kind 4 one in twenty such ends is let through; a maneuver cut
// short on bad ground holds the next one back for a second of play.
#include <gtest/gtest.h>

#include <cstdint>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/global.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "tests/support/courtyard_view.h"

namespace {

class ai_maneuver_test : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        use_as_the_game_reference();
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = 1;
        orc_ = cast_.load("orc", brain::ai_type, &reference_, p);
        orc_->snap_to_floor();
        p.start_index = 0;
        hero_ = cast_.load("the_hero", brain::ai_type, &reference_, p);
        ASSERT_GE(ai().maneuver_count, 2);
        ai().focus = hero_;
        ai().maneuver_cooldown = 0;
        ai().state = combat_state::get_range;
    }
    ai_brain& ai() { return dynamic_cast<ai_brain&>(*orc_->brain); }
    // The hero 400 in front of or behind the orc, facing it or turned away:
    // the orc's maneuvers all end in front of the hero when it faces it.
    void hero_faces_the_orc(bool faces) {
        hero_->position_ = orc_->position_ - vec3{0.0f, 0.0f, 400.0f};
        hero_->orientation_.set_y_rotation(faces ? 0 : 128);
    }
    fighter* orc_ = nullptr;
    fighter* hero_ = nullptr;
};

TEST_F(ai_maneuver_test, an_end_in_front_of_the_enemy_is_refused_unless_the_thousands_digit_is_2) {
    struct row {
        const char* what;
        int32_t code;
        bool faces;
        int32_t started;
    };
    const row rows[] = {
        {"digit 1, ends in front", 1000, true, 0},
        {"digit 1, ends behind", 1000, false, 1},
        {"digit 2, ends in front", 2000, true, 1},
        {"digit 0, ends in front", 0, true, 0},
    };
    for (const row& r : rows) {
        ai().set_personality(r.code);
        hero_faces_the_orc(r.faces);
        ai().focus_radius = 1000.0f;
        ai().state = combat_state::get_range;
        EXPECT_EQ(ai().choose_maneuver(1, 0), r.started) << r.what;
        EXPECT_EQ(ai().state, r.started != 0 ? combat_state::wait_for_maneuver_script : combat_state::wait_for_it)
            << r.what;
    }
}

// Kind 4 refuses an end in front of the enemy except when the runtime
// generator's draw for it is a multiple of 20.
TEST_F(ai_maneuver_test, kind_4_lets_one_end_in_twenty_in_front_of_the_enemy_through) {
    ai().set_personality(1000);
    hero_faces_the_orc(true);
    // No end lies within the enemy's reach, so only kind 4 refuses.
    ai().focus_radius = 0.0f;
    const int32_t n = ai().maneuver_count;
    // A seed whose first n draws are given multiples of 20 or not.
    const auto seed_for = [&](int32_t lucky) {
        for (uint32_t seed = 1; seed < 1000000u; ++seed) {
            seed_runtime_rand(seed);
            bool fits = true;
            for (int32_t i = 0; i < n; ++i) fits = fits && ((runtime_rand() % 20 == 0) == (i == lucky));
            if (fits) return seed;
        }
        return 0u;
    };
    const uint32_t none = seed_for(-1);
    const uint32_t first = seed_for(0);
    ASSERT_NE(none, 0u);
    ASSERT_NE(first, 0u);
    seed_runtime_rand(none);
    EXPECT_EQ(ai().choose_maneuver(5, 0), 0);
    EXPECT_EQ(ai().state, combat_state::wait_for_it);
    seed_runtime_rand(first);
    EXPECT_EQ(ai().choose_maneuver(5, 0), 1);
    EXPECT_EQ(ai().script_choice, 0) << "the one let through";
    // Without kind 4 the same ends are all taken.
    ai().state = combat_state::get_range;
    seed_runtime_rand(none);
    EXPECT_EQ(ai().choose_maneuver(1, 0), 1);
}

TEST_F(ai_maneuver_test, a_maneuver_cut_short_on_bad_ground_holds_the_next_back_for_23_choices) {
    ai().set_personality(1000);
    hero_faces_the_orc(false);
    ai().focus_radius = 0.0f;
    ASSERT_EQ(ai().choose_maneuver(1, 0), 1);
    // The rest of the move would carry the orc over the courtyard's edge.
    move_script& s = *orc_->current_script;
    const vec3 saved = s.move_vector_b;
    s.move_vector_b = {0.0f, 0.0f, 100000.0f};
    ai().wait_for_maneuver_script();
    s.move_vector_b = saved;
    EXPECT_EQ(ai().state, combat_state::wait_for_it);
    EXPECT_EQ(ai().maneuver_cooldown, 23);
    for (int32_t i = 0; i < 23; ++i) ASSERT_EQ(ai().choose_maneuver(1, 0), 0) << i;
    EXPECT_EQ(ai().maneuver_cooldown, 0);
    EXPECT_EQ(ai().choose_maneuver(1, 0), 1) << "free to choose again";
}

}  // namespace
