/*
 * Checks how the two arena lists are read from disk into the global melee_list and tourney_list,
 * and how a melee_setup then draws on them for game type rules, tournament rounds, names and
 * scores. The fixture writes both list files into a data set of its own and supplies small name
 * lists, against which character and terrain numbers in the rows are checked. Tests that need rows
 * must write the files and read them before building on melee_setup, because its accessors look
 * the rows up in those globals. Saved tournament progress and stored default move names are
 * covered by writing a value, calling the code and comparing what is left behind.
 */
#include "frontend/melee_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/registry_key.h"
#include "host/registry_store.h"
#include "tests/support/data_fixture.h"

namespace {

using test_support::write_file;

// The fixture owns the name lists while g_melee_name_lists only holds their addresses, so the
// global must not outlive a test. A name's position is the number that list rows use: None is 0,
// Orc 1, Kobold 2, Hero 3, and the single terrain is 0. Adding or reordering names here changes
// which rows are valid and the ranges quoted in expected errors.
class melee_lists : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        characters_.add("None");
        characters_.add("Orc");
        characters_.add("Kobold");
        characters_.add("Hero");
        terrains_.add("Castle Courtyard");
        g_melee_name_lists = {&characters_, &terrains_};
    }
    // The pointers are dropped and both global lists emptied, so no later test sees this one's
    // rows or destroyed name lists.
    void TearDown() override {
        g_melee_name_lists = {};
        melee_list.clear();
        tourney_list.clear();
        data_set_test::TearDown();
    }
    // Both files are written each time, so a case about one list still has a readable partner.
    void write_lists(const std::string& melees, const std::string& tourney) {
        write_data("misc/melees.lst", melees);
        write_data("misc/tourney.lst", tourney);
    }
    // The error of reading the lists, or "" when they read.
    std::string read_error() {
        // Only file_error becomes text; any other exception leaves the helper and fails the test.
        try {
            read_melee_lists();
        } catch (const file_error& error) {
            return error.what();
        }
        return "";
    }

    static_array<std::string> characters_{8};
    static_array<std::string> terrains_{8};
};

TEST_F(melee_lists, rows_read_with_blanks_for_underscores_and_their_letters) {
    // The input mixes a blank line, a row ending in a carriage return and a last row with no line
    // end, yet must give three rows. The two Two_Kills rows differ only in the final letter: i
    // sets respawn to 1 and q leaves it 0.
    write_lists("Quest Quest_game 0 999999 9999 0 0 x\n\nTwo_Kills A_duel_of_two_kills 1 300 3 0 1 i\r\n"
                "Two_Kills A_duel_of_two_kills 1 300 3 0 1 q",
                "2 5 7 0 x h 0\n0 1 2 3 t q 9\n");
    // The first tournament row names terrain 2 and characters 5 and 7, so the lists grow to
    // terrains 0 to 2 and characters 0 to 7 before reading.
    characters_.add("d");
    characters_.add("e");
    characters_.add("f");
    characters_.add("g");
    terrains_.add("b");
    terrains_.add("c");
    ASSERT_EQ(read_error(), "");
    ASSERT_EQ(melee_list.count(), 3);
    const melee_entry& duel = melee_list[1];
    EXPECT_STREQ(duel.short_name.data(), "Two Kills");
    EXPECT_STREQ(duel.long_name.data(), "A duel of two kills");
    EXPECT_EQ(duel.clock, 1);
    EXPECT_EQ(duel.time_limit, 300);
    EXPECT_EQ(duel.kill_target, 3);
    EXPECT_EQ(duel.kill_margin, 1);
    EXPECT_EQ(duel.respawn, 1);
    EXPECT_EQ(melee_list[2].respawn, 0);

    ASSERT_EQ(tourney_list.count(), 2);
    const tourney_entry& first = tourney_list[0];
    // Row "2 5 7 0 x h 0" is terrain, three opponents, two letters and a number. A t as first
    // letter sets alternate_script and an h as second sets hanging_start; the x and q used here
    // leave them 0.
    EXPECT_EQ(first.terrain, 2);
    EXPECT_EQ(first.opponents, (std::array<int32_t, 3>{5, 7, 0}));
    EXPECT_EQ(first.alternate_script, 0);
    EXPECT_EQ(first.hanging_start, 1);
    EXPECT_EQ(tourney_list[1].alternate_script, 1);
    EXPECT_EQ(tourney_list[1].hanging_start, 0);
    EXPECT_EQ(tourney_list[1].last, 9);
}

TEST_F(melee_lists, a_bad_list_is_an_error_that_names_its_file_and_row) {
    // Thirty-three and sixty-five rows are each one more than the lists accept.
    std::string many_melees;
    for (int i = 0; i < 33; ++i) many_melees += "A B 0 1 1 0 0 x\n";
    std::string many_rounds;
    for (int i = 0; i < 65; ++i) many_rounds += "0 1 0 0 x x 0\n";
    const std::string good_melee = "A B 0 1 1 0 0 x\n";
    const std::string good_round = "0 1 0 0 x x 0\n";
    // Each case spoils one list and keeps the other good, so the expected text can come from only
    // one place. Texts are compared whole, so rewording a message means changing it here too.
    const struct {
        std::string melees, tourney, error;
    } cases[] = {
        {"A B 0 1 1 0 0\n", good_round,
         "misc\\melees.lst, row 1: only 7 fields (short name, long name, clock, time limit, kill target, reserved, "
         "kill margin, letter) where 8 belong"},
        {good_melee + "A B 0 1 1 0 0 x extra\n", good_round,
         "misc\\melees.lst, row 2: 9 fields (short name, long name, clock, time limit, kill target, reserved, kill "
         "margin, letter) where 8 belong"},
        {"A B 0 ten 1 0 0 x\n", good_round, "misc\\melees.lst, row 1: the time limit \"ten\" is not a number"},
        {"Sixteen_letters! B 0 1 1 0 0 x\n", good_round,
         "misc\\melees.lst, row 1: the short name \"Sixteen_letters!\" is longer than 15 characters"},
        {"A " + std::string(64, 'b') + " 0 1 1 0 0 x\n", good_round,
         "misc\\melees.lst, row 1: the long name \"" + std::string(64, 'b') + "\" is longer than 63 characters"},
        {"A B 0 1 1 0 0 x " + std::string(300, 'y') + "\n", good_round,
         "misc\\melees.lst, row 1: a line is longer than 255 characters"},
        {many_melees, good_round, "misc\\melees.lst holds more than 32 game types"},
        {good_melee, "0 1 0 x x 0\n", "misc\\tourney.lst, row 1: only 6 fields (terrain, three opponents, two "
                                      "letters, a number) where 7 belong"},
        {good_melee, many_rounds, "misc\\tourney.lst holds more than 64 rounds"},
        {good_melee, good_round + "0 4 0 0 x x 0\n",
         "misc\\tourney.lst, row 2: the character 4 is not in its list (0 to 3)"},
        {good_melee, "1 1 0 0 x x 0\n", "misc\\tourney.lst, row 1: the terrain 1 is not in its list (0 to 0)"},
        {good_melee, "0 -1 0 0 x x 0\n", "misc\\tourney.lst, row 1: the character -1 is not in its list (0 to 3)"},
    };
    for (const auto& c : cases) {
        write_lists(c.melees, c.tourney);
        EXPECT_EQ(read_error(), c.error);
    }
    // The tourney.lst left by the last case still holds the bad character -1, so this result also
    // shows that the missing melees.lst is reported ahead of it.
    std::filesystem::remove(data_ / "misc" / "melees.lst");
    EXPECT_EQ(read_error(), "Couldn't open misc\\melees.lst");
}

// The sample rows are checked against the fixture's short name lists, so a sample tournament row
// using a terrain above 0 or a character above 3 would fail here.
TEST_F(melee_lists, the_sample_lists_read_with_a_quest_row_that_never_ends_play) {
    const std::filesystem::path misc = std::filesystem::path(TALVANE_SOURCE_DIR) / "sample_data" / "misc";
    write_lists(test_support::read_file(misc / "melees.lst"), test_support::read_file(misc / "tourney.lst"));
    ASSERT_EQ(read_error(), "");
    ASSERT_GE(melee_list.count(), 2);
    EXPECT_EQ(melee_list[0].clock, 0);
    EXPECT_GT(melee_list[0].time_limit, 100000);
    EXPECT_EQ(melee_list[1].respawn, 1);
    EXPECT_GE(tourney_list.count(), 2);
}

TEST(melee_setup, a_new_set_up_names_the_hero_and_the_opponents) {
    melee_setup setup("Dovan");
    EXPECT_EQ(setup.character, (std::array<int32_t, 4>{3, 1, 0, 0}));
    EXPECT_EQ(setup.team, (std::array<int32_t, 4>{0, -1, -1, -1}));
    EXPECT_EQ(setup.tourney_round, -1);
    EXPECT_EQ(setup.row_slot, (std::array<int32_t, 4>{0, 1, 2, 3}));
    EXPECT_STREQ(setup.player_name(0), "Dovan");
    EXPECT_STREQ(setup.player_name(1), "") << "no character lists are loaded";

    // Despite its name, count_same_team compares characters, not teams, and counts only earlier
    // slots: slot 3 finds character 3 in slots 0 and 1 and gives 2, while slot 2, alone with
    // character 5, gives 0.
    setup.character = {3, 3, 5, 3};
    EXPECT_EQ(setup.count_same_team(0), 0);
    EXPECT_EQ(setup.count_same_team(1), 1);
    EXPECT_EQ(setup.count_same_team(2), 0);
    EXPECT_EQ(setup.count_same_team(3), 2);

    // An overlong name is cut to 63 characters rather than refused.
    setup.set_player_name(std::string(100, 'n').c_str(), 2);
    EXPECT_EQ(std::string(setup.player_name(2)), std::string(63, 'n'));
}

// count_kill takes the killer, then the victim. total_for(0) adds up slot 0's kills, here of slots
// 1 and 3, while player_sum adds up a slot's deaths: slot 0 died twice, by no killer and by the
// out-of-range 99, and slot 1 once.
TEST(melee_setup, statistics_count_kills_deaths_and_severed_limbs) {
    melee_setup setup("Dovan");
    setup.character = {3, 1, 0, 1};
    setup.count_kill(0, 1);
    setup.count_kill(0, 2);  // slot 2 holds no character: not the hero's score
    setup.count_kill(0, 3);
    setup.count_kill(melee_no_killer, 0);
    setup.count_kill(99, 0);  // an index past the killers counts as none
    setup.count_kill(0, 40);  // and a victim past the table counts nowhere
    EXPECT_EQ(setup.total_for(0), 2);
    EXPECT_EQ(setup.player_sum(0), 2);
    EXPECT_EQ(setup.player_sum(1), 1);
    setup.count_severed_a(5);
    setup.count_severed_b(5);
    setup.count_severed_a(40);
    EXPECT_EQ(setup.stats.severed_limb_count[5], 1);
    EXPECT_EQ(setup.stats.severed_head_count[5], 1);
    setup.reset_stats();
    EXPECT_EQ(setup.total_for(0), 0);
}

TEST_F(melee_lists, the_game_type_accessors_read_the_selected_row) {
    write_lists("Quest Quest 0 999999 9999 0 0 x\nDuel Duel 1 300 3 7 1 i\n", "0 1 0 0 x x 0\n");
    ASSERT_EQ(read_error(), "");
    melee_setup setup("Dovan");
    setup.melee_index = 1;
    // The numbered accessors follow the row's columns: 20 is the clock, 21 the time limit, 22 the
    // kill target. time_limit() does not return the 300; it gives 1 for this row and falls to 0
    // once decided is set.
    EXPECT_EQ(setup.character_field20(), 1);
    EXPECT_EQ(setup.character_field21(), 300);
    EXPECT_EQ(setup.character_field22(), 3);
    EXPECT_EQ(setup.character_field24(), 1);
    EXPECT_EQ(setup.time_limit(), 1);
    setup.decided = 1;
    EXPECT_EQ(setup.time_limit(), 0);
    setup.melee_index = 5;
    EXPECT_EQ(setup.character_field21(), 0) << "a row past the list reads as nothing";
}

TEST_F(melee_lists, the_tournament_continues_after_the_round_last_won) {
    write_lists("Quest Quest 0 999999 9999 0 0 x\n", "0 1 0 0 x x 0\n0 1 2 0 t h 0\n0 2 2 2 x x 0\n");
    ASSERT_EQ(read_error(), "");
    const std::filesystem::path saved = folder_.path() / "saves" / "Dovan" / "tourney.dbt";
    // The stored numbers are hero, last round won and difficulty. "1 0 3" therefore resumes at
    // round 1 with hero 1 and difficulty 3. After a won final round only the difficulty is kept,
    // and an invalid file changes nothing, leaving hero 3 and difficulty 2.
    const struct {
        const char* stored;  // null: no file
        int32_t continues, round, hero, difficulty;
    } cases[] = {
        {nullptr, 0, 0, 3, 2},
        {"1 0 3", 1, 1, 1, 3},
        {"3 2 1", 0, 0, 3, 1},   // the last round was won: a new tournament
        {"3 7 1", 0, 0, 3, 2},   // a round outside the list
        {"9 0 1", 0, 0, 3, 2},   // a character outside the list
        {"3 0 8", 0, 0, 3, 2},   // a difficulty that is none
        {"garbage", 0, 0, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored == nullptr ? "no file" : c.stored);
        std::filesystem::remove(saved);
        if (c.stored != nullptr) write_file(saved, c.stored);
        // Loading can overwrite this global, so it is set again for each case; otherwise the 3
        // from "1 0 3" would carry into later ones.
        game_config_object.difficulty = 2;
        melee_setup setup("Dovan");
        EXPECT_EQ(setup.load_tourney(), c.continues);
        EXPECT_EQ(setup.tourney_round, c.round);
        EXPECT_EQ(setup.character[0], c.hero);
        EXPECT_EQ(game_config_object.difficulty, c.difficulty);
        // Opponents and flags must come from the chosen round's row even when load_tourney returns
        // 0, since a new tournament starts from row 0.
        const tourney_entry& row = tourney_list[c.round];
        EXPECT_EQ(setup.character[1], row.opponents[0]);
        EXPECT_EQ(setup.hanging_start, row.hanging_start);
        EXPECT_EQ(setup.alternate_script, row.alternate_script);
        EXPECT_STREQ(setup.player_name(1), characters_[row.opponents[0]].c_str());
    }

    melee_setup setup("Dovan");
    setup.tourney_round = 1;
    setup.next_round();
    setup.next_round();
    EXPECT_EQ(setup.tourney_round, 2) << "the last row is played again";
    EXPECT_EQ(setup.character[3], 2);
    // The file receives hero 3, the current round 2 and the difficulty 2 left by the last case.
    setup.save_tourney();
    EXPECT_EQ(test_support::read_file(saved), "3 2 2");
    game_config_object.difficulty = 2;
}

TEST_F(melee_lists, a_player_name_never_leads_the_save_folder_elsewhere) {
    const std::string saves = (folder_.path() / "saves").string();
    EXPECT_EQ(player_save_folder("Dovan"), saves + "/Dovan");
    // The names cover an empty one, dot folders, both kinds of slash, a colon and a control
    // character. Each gives an empty folder, on which saving throws but loading merely reports
    // nothing to continue.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "c:d", "tab\there"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(player_save_folder(name), "");
        melee_setup setup(name);
        EXPECT_THROW(setup.save_tourney(), file_error);
        EXPECT_EQ(setup.load_tourney(), 0);
    }
    // This is where "../x" would have landed if it had been joined to the saves folder.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "x"));
}

// The registry value is named by the whole file followed directly by "move " and the slot, while
// the default uses only the part after the last backslash, then "_default" and the slot. A last
// argument of 1 ignores the stored name and writes the default over it.
TEST(move_default_name, names_the_slot_by_the_whole_file_and_defaults_by_its_last_part) {
    // A fresh in-memory store keeps the test away from real settings and from values stored by
    // other tests.
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    char out[32] = {};
    move_default_name("orc\\orc.act", 2, out, 0);
    EXPECT_STREQ(out, "orc.act_default2");
    user_registry().set_string("orc\\orc.actmove 2", "big_swing");
    move_default_name("orc\\orc.act", 2, out, 0);
    EXPECT_STREQ(out, "big_swing");
    move_default_name("orc\\orc.act", 2, out, 1);
    EXPECT_STREQ(out, "orc.act_default2");
    char stored[32] = "?";
    user_registry().get_string("orc\\orc.actmove 2", stored);
    EXPECT_STREQ(stored, "orc.act_default2");
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
}

TEST(move_default_name, a_stored_name_that_would_leave_the_moves_folder_is_put_back_to_the_default) {
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    for (const char* stored : {"..\\..\\secret", "../x", "c:evil", "..", "", "a\tb"}) {
        user_registry().set_string("the_hero\\the_heromove 1", stored);
        char out[32] = {};
        move_default_name("the_hero\\the_hero", 1, out, 0);
        EXPECT_STREQ(out, "the_hero_default1") << stored;
        // Starting from "?" keeps a read that fills in nothing from passing as the repaired name.
        char again[32] = "?";
        user_registry().get_string("the_hero\\the_heromove 1", again);
        EXPECT_STREQ(again, "the_hero_default1") << "repaired in the registry";
    }
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
}

}  // namespace
