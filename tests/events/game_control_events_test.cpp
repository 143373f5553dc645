// Game control events: the thread's condition after the tests (chance, the
// hero's control scheme, the difficulty), what the others leave in the game
// and its records (the save request, the message line, the control setting,
// the score sheet, the difficulty bounds, the pick-up switch), and the
// faults of the statements.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/global.h"
#include "behaviour/brains/player_brain.h"
#include "events/event_thread.h"
#include "game/game_page.h"
#include "game/score_table.h"
#include "game/settings_table.h"
#include "host/registry_store.h"
#include "tests/events/script_fixture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/play_state.h"
#include "tests/support/sample_play.h"
#include "ui/message_queue.h"

namespace {

using test_support::script_test;

// Each test feeds small scripts to the event parser, steps the event threads and reads the result
// back from thread records, the log or the game's globals. The two helpers wrap statements in a
// block "s", load it, launch it and run one step. One keeps the thread waiting so that its
// condition can be read; the other lets the block finish, so that only its effects remain. Since
// those effects live in globals, set-up and tear-down both reset them. The hero's control scheme
// needs a loaded level, so a second fixture further down repeats the same steps there.
class game_control_events_test : public script_test {
protected:
    void SetUp() override {
        // Installed before the base set-up, so that whatever it reads from the registry comes from
        // an empty store in memory.
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        script_test::SetUp();
        score_table_object.reset();
        g_message_queue.records.clear();
        g_save_requested = 0;
        control_scheme_lock = 0;
    }
    void TearDown() override {
        score_table_object.reset();
        g_message_queue.records.clear();
        g_save_requested = 0;
        g_save_file_name.fill('\0');
        g_save_description.fill('\0');
        control_scheme_lock = 0;
        // A script can clear this switch, and the next test must start from the value a new game
        // gives it.
        g_limbs_pickable = 1;
        script_test::TearDown();
        // Another empty store drops the settings a test wrote, such as the control scheme.
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
    }
    // The condition a test statement leaves, run as a block of its own.
    int32_t condition_of(const std::string& statement) {
        // The previous call's thread is still waiting in its delay; left in place, it would make
        // the count below 2.
        delete_all_events();
        // The delay outlasts the single step, so the thread's record is still there to read. A
        // block that runs to its end leaves no thread.
        load("s { " + statement + "; delay(1.0); }");
        launch("s");
        steps(1);
        // -1 equals neither outcome, so a thread that ended early fails the test instead of
        // passing for a false condition.
        return event_threads.count == 1 ? event_threads.records[0].condition : -1;
    }
    void run(const std::string& statements) {
        delete_all_events();
        log.clear();
        load("s { " + statements + "; }");
        launch("s");
        steps(1);
    }
};

TEST_F(game_control_events_test, chance_holds_as_often_as_it_says) {
    // The condition is r <= chance for r the generator's next value times
    // 1/32767: 1.0 always holds, 0 only for a draw of 0.
    for (const float chance : {0.0f, 0.25f, 0.5f, 1.0f}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            // Seeded twice: the first draw predicts r, and the second seeding makes the script's
            // own draw the same one. This holds only while loading and launching draw nothing from
            // the generator before the statement does.
            seed_runtime_rand(seed);
            const float r = static_cast<float>(runtime_rand()) * 3.0518509e-5f;
            seed_runtime_rand(seed);
            // The chance reaches the script as text with six decimals, which is exact for these
            // four values, so both sides compare the same number.
            EXPECT_EQ(condition_of("maybe(" + std::to_string(chance) + ")"), r <= chance ? 1 : 0)
                << chance << ", seed " << seed;
        }
    }
    // The factor is a rounded 1/32767, and a product rounded above 1 would make a certain chance
    // fail. Forty seeds need not hit the largest draw, so it is checked directly.
    EXPECT_LE(static_cast<float>(runtime_rand_max) * 3.0518509e-5f, 1.0f) << "the largest draw passes a chance of 1";
}

TEST_F(game_control_events_test, the_difficulty_is_compared_by_the_first_characters_of_the_operator) {
    game_object->state->difficulty = 2;
    // The stored level, whatever the bounds make of it for damage.
    game_object->state->min_difficulty = 3;
    // With the level at 2, "<>" against 1 gives 0 because it is read as "<" (2 < 1); a test for
    // inequality would hold. "=" against 2.5 gives 0, so the operand is not cut to 2.
    const std::pair<const char*, int32_t> cases[] = {
        {"\"<\", 3", 1},  {"\"<\", 2", 0},  {"\"<=\", 2", 1}, {"\"=\", 2", 1}, {"\"==\", 2", 1},
        {"\"=>\", 2", 1}, {"\"=\", 2.5", 0}, {"\">=\", 3", 0}, {"\">\", 1", 1}, {"\"<>\", 1", 0},
    };
    for (const auto& [arguments, holds] : cases)
        EXPECT_EQ(condition_of(std::string("difficulty_level_compare(") + arguments + ")"), holds) << arguments;
    // Without a hero that a player drives there is no scheme to compare.
    EXPECT_EQ(condition_of("control_scheme_compare(\"=\", 0)"), 0);
}

// One row of the table below: the statements without their last semicolon, the exact log they must
// write (empty for none), and a check made after they have run.
struct effect_case {
    const char* statement;
    const char* trace;
    std::function<bool()> holds;
};

TEST_F(game_control_events_test, each_statement_leaves_its_mark_on_the_game) {
    // Rows with two statements show a refused value: scheme 6 leaves the earlier 1 standing, and
    // multipliers for levels 4 and -1 are logged but change no factor.
    const effect_case cases[] = {
        {"save_game(\"gate.dbs\", \"At the castle gate\")", "save_game gate.dbs:At the castle gate\n",
         [] {
             return g_save_requested == 1 && std::string(g_save_file_name.data()) == "gate.dbs" &&
                    std::string(g_save_description.data()) == "At the castle gate" &&
                    g_message_queue.records.count() == 1 &&
                    std::string(g_message_queue.records[0].text.data()) == "Autosave:  At the castle gate" &&
                    g_message_queue.records[0].seconds == 4;
         }},
        // The save file keeps 31 characters of a description of up to 35.
        {"save_game(\"gate.dbs\", \"Thirty-five characters of a caption\")",
         "save_game gate.dbs:Thirty-five characters of a caption\n",
         [] { return std::string(g_save_description.data()) == "Thirty-five characters of a cap"; }},
        {"post_message(\"The gate is barred.\", 2.9)", "",
         [] {
             // The seconds lose their fraction: 2.9 is stored as 2.
             return g_message_queue.records.count() == 1 &&
                    std::string(g_message_queue.records[0].text.data()) == "The gate is barred." &&
                    g_message_queue.records[0].seconds == 2;
         }},
        {"set_control_scheme(1)", "",
         [] { return setting_value::from_row(setting_rows::control).index == 1; }},
        {"set_control_scheme(1); set_control_scheme(6)", "",
         [] { return setting_value::from_row(setting_rows::control).index == 1; }},
        {"lock_control_scheme(1)", "", [] { return control_scheme_lock == 1; }},
        {"break_point()", "", [] { return true; }},
        {"set_max_kills(3)", "set_max_kills: 3\n", [] { return score_table_object.max_kills == 3; }},
        {"score_slot(15, \"Orcs slain\", 2, 5)", "score_slot: 15,Orcs slain,2,5\n",
         [] {
             // 15 is the highest slot accepted; the load refuses 16.
             const score_entry& e = score_table_object.entries[15];
             return std::string(e.text.data()) == "Orcs slain" && e.achieved == 2 && e.possible == 5;
         }},
        {"difficulty_multiplier(2, 1.5)", "difficulty_multiplier: 2,1.500000\n",
         [] { return score_table_object.difficulty_factors[2] == 1.5f; }},
        {"difficulty_multiplier(4, 9); difficulty_multiplier(-1, 9)",
         "difficulty_multiplier: 4,9.000000\ndifficulty_multiplier: -1,9.000000\n",
         [] { return score_table_object.difficulty_factors == std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}; }},
        {"difficulty_bounds(1, 2)", "",
         [] {
             // Raised above the upper bound only now, so that limit() has something to cut: 3
             // becomes 2.
             game_object->state->difficulty = 3;
             return game_object->state->min_difficulty == 1 && game_object->state->max_difficulty == 2 &&
                    game_object->state->limit() == 2;
         }},
        {"set_ok_to_pick_up_limbs(0)", "", [] { return g_limbs_pickable == 0; }},
    };
    for (const effect_case& c : cases) {
        // Rows share these globals, and the checks for a single message or untouched factors count
        // on a fresh start.
        score_table_object.reset();
        g_message_queue.records.clear();
        g_save_requested = 0;
        run(c.statement);
        EXPECT_EQ(log, c.trace) << c.statement;
        EXPECT_TRUE(c.holds()) << c.statement;
        // No thread left means the block ran to its end within the one step.
        EXPECT_EQ(event_threads.count, 0) << c.statement;
    }
    // A new game lets fighters pick up limbs again.
    delete game_object;
    // The table's last row left the switch at 0, so the 1 expected next can only come from making
    // the new game.
    game_object = new game;
    EXPECT_EQ(g_limbs_pickable, 1);
}

TEST_F(game_control_events_test, values_out_of_range_stop_the_load_where_they_stand) {
    // The lengths stand one past their limits: 120 characters for a slot's text, 32 for a save
    // name, 36 for a description.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"maybe(1.5)", "Chance must be <= 1.0"},
        {"score_slot(16, \"x\", 1, 1)", "Illegal score slot index."},
        {"score_slot(-1, \"x\", 1, 1)", "Illegal score slot index."},
        {"score_slot(0, \"" + std::string(120, 'x') + "\", 1, 1)", "Score slot text too long."},
        {"control_scheme_compare(\"!=\", 1)", "control_scheme_compare: bad comparison operator"},
        {"difficulty_level_compare(\"\", 1)", "difficulty_level_compare: bad comparison operator"},
        {"save_game(\"" + std::string(32, 's') + "\", \"d\")", "save_game: the save name is longer than 31 characters."},
        {"save_game(\"s.dbs\", \"" + std::string(36, 'd') + "\")",
         "save_game: the description is longer than 35 characters."},
    };
    for (const auto& [statement, error] : cases)
        EXPECT_EQ(load_error(statement), "test.evt (line 2):  Event parsing error: " + error) << statement;
    delete_all_events();
    // The accepted side of the same limits: slot 15, a text of 119 characters and a chance of
    // exactly 1.0 must load.
    load("s { score_slot(15, \"" + std::string(119, 'x') + "\", 1, 1); maybe(1.0); }");
}

// The hero of the sample set is driven by its player's input brain.
class hero_scheme_test : public test_support::sample_play_test {
protected:
    void SetUp() override {
        sample_play_test::SetUp();
        game_object = new game;
        game_object->load_level("scenes\\level1.scn", 0, nullptr);
        // Drops whatever events the level brought, so that the test's own thread is the only one
        // counted.
        delete_all_events();
    }
};

TEST_F(hero_scheme_test, the_hero_s_control_scheme_is_compared) {
    // The scheme belongs to the player's brain. With any other brain the cast gives null, and the
    // test stops before using it.
    auto* driver = dynamic_cast<player_brain*>(game_object->reference.get_hero()->brain);
    ASSERT_NE(driver, nullptr);
    driver->scheme = 3;
    const std::pair<const char*, int32_t> cases[] = {{"\"=\", 3", 1}, {"\"<\", 3", 0}, {"\">=\", 2", 1}, {"\"<=\", 1", 0}};
    for (const auto& [arguments, holds] : cases) {
        delete_all_events();
        // The delay again keeps the thread alive past the step, as its condition is read
        // afterwards.
        parse_event_script(std::string("s { control_scheme_compare(") + arguments + "); delay(1.0); }", "test.evt");
        launch_event(intern_event_name("s"), nullptr);
        run_event_threads();
        // Must stop the test on failure, since the next line reads the first record.
        ASSERT_EQ(event_threads.count, 1);
        EXPECT_EQ(event_threads.records[0].condition, holds) << arguments;
    }
}

}  // namespace
