/*
 * Checks how a settings row gets its value and what applying that value changes. Most rows live by
 * name in the user registry, while Difficulty comes from the running game or, without one, from
 * the configuration. Applying a value acts on globals for sound, mouse, palette and detail, which
 * outlive a test. The fixture therefore starts each test on an empty in-memory registry and resets
 * some of those globals, and several tests restore others themselves.
 */
#include "game/settings_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "base/registry_key.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/score_table.h"
#include "host/registry_store.h"
#include "platform/mouse.h"
#include "platform/sound_system.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "tests/support/user_values.h"

namespace {

using test_support::stored_user_value;

class settings : public ::testing::Test {
protected:
    void SetUp() override { host::set_registry_store(std::make_unique<host::memory_registry_store>()); }
    void TearDown() override {
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        game_config_object.difficulty = 2;
        // Left at 1, this would let a later test's mouse setting reach g_mouse.
        play_running = 0;
        render_3d_on = 0;
        render_3dfx = 0;
    }
};

TEST_F(settings, an_empty_registry_reads_the_defaults_and_keeps_them) {
    const struct {
        int32_t row;
        int32_t index;
        const char* name;
    } cases[] = {{0, 7, "Sound 8"},  {1, 4, "Music 5"},          {2, 0, "Keyboard: Arcade"}, {3, 3, "Mouse 4"},
                 {4, 0, "No"},       {5, 0, "Normal Resolution"}, {6, 2, "Normal"},           {7, 5, "Gamma 6"},
                 {8, 3, "Lag 4"},    {9, 0, "Lag 1"}};
    for (const auto& c : cases) {
        // Reading is not passive: a missing value is written back under the row's name, which the
        // last check of the loop relies on.
        const setting_value v = setting_value::from_row(c.row);
        EXPECT_EQ(v.index, c.index) << c.name;
        EXPECT_STREQ(v.value_name(), c.name);
        EXPECT_EQ(stored_user_value(setting_row_name(c.row)), c.name);
    }
    EXPECT_EQ(stored_user_value("Difficulty"), "<missing>");
    EXPECT_EQ(stored_user_value("arena_difficulty"), "<missing>");
}

TEST_F(settings, a_stored_name_not_in_the_list_is_the_first_value) {
    // Matching is exact in case, range and trailing blanks. A bad name gives index 0, not the
    // default 7 that a missing one gets.
    for (const char* name : {"sound 8", "Sound 9", "", "Sound 8 "}) {
        user_registry().set_string("Sound Volume", name);
        setting_value v = setting_value::from_row(0);
        EXPECT_EQ(v.index, 0) << '"' << name << '"';
        v.apply();
        EXPECT_EQ(g_sound_volume, 0.0f);
    }
    user_registry().set_string("Sound Volume", "Sound 8");
    setting_value::from_row(0).apply();
    // The volume is the index over 8: "Sound 8" has index 7, and 7 / 8 = 0.875.
    EXPECT_EQ(g_sound_volume, 0.875f);
}

TEST_F(settings, rows_and_values_are_found_by_their_exact_names) {
    EXPECT_EQ(find_setting_row("Difficulty"), 10);
    EXPECT_EQ(find_setting_row("difficulty"), -1);
    EXPECT_EQ(setting_value::from_names("Difficulty", "Lord", 0).index, 3);
    // The third argument decides what a miss gives: 0 leaves the index at -1, 1 falls back to the
    // first value, even when the row name itself is unknown.
    EXPECT_EQ(setting_value::from_names("Difficulty", "lord", 0).index, -1);
    EXPECT_EQ(setting_value::from_names("Difficulty", "lord", 1).index, 0);
    EXPECT_EQ(setting_value::from_names("Nothing", "Lord", 1).index, 0);
    EXPECT_EQ(setting_value(9, "Lag 1", 0).index, 0) << "both lag rows share one list";
    EXPECT_EQ(setting_value_count(8), 8);
    EXPECT_EQ(setting_value_count(2), 6);
    EXPECT_EQ(setting_value::from_index(3, 1).is_slider(), 1);
    // Each step multiplies the base by the ratio: 0.512 x 1.25^7 is about 2.4414. Index 3, the
    // default, comes to exactly 1 by the same rule.
    EXPECT_FLOAT_EQ(setting_value::from_index(3, 7).scaled(0.512f, 1.25f), 2.4414062f);

    user_registry().set_string("Maximum Netplay Lag", "Lag 8");
    // Stepping past the last of the eight values wraps to the first, and the new name is stored at
    // once.
    EXPECT_STREQ(setting_next_value(8), "Lag 1");
    EXPECT_EQ(stored_user_value("Maximum Netplay Lag"), "Lag 1");
    // Rows run from 0 to 10; a row outside that range yields null instead of a name.
    EXPECT_EQ(setting_next_value(-1), nullptr);
    EXPECT_EQ(setting_row_name(11), nullptr);
}

TEST_F(settings, difficulty_without_a_game_lives_in_the_configuration_only) {
    game_config_object.difficulty = 1;
    EXPECT_EQ(setting_value::from_row(10).index, 1);
    // With game_object null, applying changes the configuration and writes nothing to the
    // registry.
    setting_value::from_index(10, 3).apply();
    EXPECT_EQ(game_config_object.difficulty, 3);
    EXPECT_EQ(stored_user_value("arena_difficulty"), "<missing>");
    setting_value::from_index(10, 4).apply();
    EXPECT_EQ(game_config_object.difficulty, 3) << "no such value: not applied";
}

// With a game, Difficulty is the game state's, and the start of play stores
// it under "arena_difficulty" only for a fight outside quests and tournaments.
TEST_F(settings, the_start_of_play_stores_the_difficulty_of_an_arena_fight_only) {
    struct play_case {
        const char* label;
        uint32_t quest;
        int32_t tourney_round;
        const char* stored;
    };
    const play_case cases[] = {
        {"an arena fight", 0, -1, "Knight"},
        {"a quest", 1, -1, "<missing>"},
        {"a tournament round", 0, 2, "<missing>"},
    };
    for (const play_case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh store for each case keeps the "Knight" written by the first from showing up in
        // the two that expect nothing stored.
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        // Differs from the state's 1 set below, so the later check can only pass if start_play
        // copies the state's value over.
        game_config_object.difficulty = 3;
        melee_setup_object.tourney_round = c.tourney_round;
        game_object = new game;
        game_object->quest_game = c.quest;
        game_object->state->difficulty = 1;
        game_object->start_play();
        EXPECT_EQ(stored_user_value("arena_difficulty"), c.stored);
        EXPECT_EQ(game_config_object.difficulty, 1) << "the configuration follows the game";
        delete game_object;
        // Difficulty takes its source from this pointer, so it must be null again once the game is
        // deleted.
        game_object = nullptr;
    }
    melee_setup_object.tourney_round = -1;
}

TEST_F(settings, difficulty_in_a_game_is_the_state_records) {
    game_config_object.difficulty = 3;
    // Starts at the highest mark so that applying 1 visibly lowers it; the score table remembers
    // the lowest difficulty applied during the game.
    score_table_object.lowest_difficulty = 3;
    game_object = new game;
    game_object->state->difficulty = 2;
    EXPECT_EQ(setting_value::from_row(10).index, 2) << "the state's, not the configuration's";
    setting_value::from_index(10, 1).apply();
    EXPECT_EQ(game_object->state->difficulty, 1);
    EXPECT_EQ(game_config_object.difficulty, 1);
    EXPECT_EQ(score_table_object.lowest_difficulty, 1);
    EXPECT_EQ(setting_value::from_row(10).index, 1);
    delete game_object;
    game_object = nullptr;
    score_table_object.lowest_difficulty = 3;
}

TEST_F(settings, detail_level_sets_the_detail_and_shadow_switches) {
    // Each level adds to the one before: smooth shading from 1, full detail from 2, the hero's
    // shadow from 3, the others' shadows at 4. The last column is for 3D rendering without
    // render_3dfx, where the others' shadows stay off even at level 4.
    const struct {
        int32_t index, low_detail, smooth, hero, others, others_on_other_3d;
    } cases[] = {{0, 1, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {2, 0, 1, 0, 0, 0}, {3, 0, 1, 2, 0, 0}, {4, 0, 1, 2, 2, 0}};
    for (const auto& c : cases) {
        render_3d_on = 0;
        setting_value::from_index(6, c.index).apply();
        // A reference, so the checks after the later apply calls see the new values.
        const game_config& g = game_config_object;
        EXPECT_EQ(g.low_detail, c.low_detail) << c.index;
        EXPECT_EQ(g.smooth_shading, c.smooth) << c.index;
        EXPECT_EQ(g.hero_shadow, c.hero) << c.index;
        EXPECT_EQ(g.others_shadow, c.others) << c.index;
        render_3d_on = 1;
        render_3dfx = 0;
        setting_value::from_index(6, c.index).apply();
        EXPECT_EQ(g.others_shadow, c.others_on_other_3d) << c.index;
        render_3dfx = 1;
        setting_value::from_index(6, c.index).apply();
        EXPECT_EQ(g.others_shadow, c.others) << c.index;
    }
}

TEST_F(settings, mouse_sensitivity_reaches_the_mouse_only_during_play) {
    g_mouse.scale = 1.0f;
    // Outside play the choice is only stored. Had it reached the mouse, the scale would be about
    // 2.44 instead of 1.
    setting_value::from_index(3, 7).apply();
    EXPECT_EQ(g_mouse.scale, 1.0f);
    EXPECT_EQ(stored_user_value("Mouse Sensitivity"), "Mouse 8");
    play_running = 1;
    setting_value::from_index(3, 0).apply();
    // Index 0 applies no step, leaving the base 0.512.
    EXPECT_FLOAT_EQ(g_mouse.scale, 0.512f);
    g_mouse.scale = 1.0f;
}

TEST_F(settings, groups_apply_their_rows_and_gamma_recomputes_the_palette) {
    user_registry().set_string("Gamma", "Gamma 1");
    user_registry().set_string("Sound Volume", "Sound 3");
    user_registry().set_string("Difficulty", "Lord");  // only "arena_difficulty" would count
    game_config_object.difficulty = 0;
    // Group 0 reads its rows from the registry and applies them: "Sound 3" has index 2, giving 2 /
    // 8 = 0.25, and "Gamma 1" gives an exponent of 0.5.
    apply_settings_group(0);
    EXPECT_FLOAT_EQ(palette_manager_object.luma_exponent, 0.5f);
    EXPECT_FLOAT_EQ(g_sound_volume, 0.25f);
    EXPECT_EQ(game_config_object.difficulty, 0) << "Difficulty is of group 1";
    apply_settings_group(1);
    EXPECT_EQ(game_config_object.difficulty, 0);
    // Control was never set here; applying group 1 read the row, which stored its default.
    EXPECT_EQ(stored_user_value("Control"), "Keyboard: Arcade");
    // The palette manager is global and the fixture does not reset it.
    palette_manager_object.luma_exponent = 1.0f;
}

}  // namespace
