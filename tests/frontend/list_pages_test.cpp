/*
 * Checks how player names are tidied, listed and deleted. The state shared by these functions is
 * the saves folder on disk, where each player is a folder: a typed name is matched against those
 * folders, the list is read from them and a deletion removes one.
 */
#include "frontend/list_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/melee_setup.h"
#include "tests/support/data_fixture.h"

namespace {

TEST(capitalise_name, upper_case_starts_each_word_and_lower_case_follows) {
    struct name_case {
        const char* typed;
        const char* shown;
    };
    for (const name_case& c : {name_case{"ann lee", "Ann Lee"}, name_case{"ANN LEE", "Ann Lee"},
                               name_case{"aNN  lEE", "Ann  Lee"}, name_case{"a", "A"}, name_case{"", ""}}) {
        std::string name = c.typed;
        // The name is changed in place and keeps its length, so the double space in the third case
        // stays.
        capitalise_name(name.data());
        EXPECT_EQ(name, c.shown) << c.typed;
    }
}

// Player folders live in "saves" beside the data root.
class player_names_test : public test_support::data_set_test {
protected:
    // Creates the saves folder too if it is missing. A test that never calls this has none.
    void make_player(const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(saves_folder()) / name);
    }
};

TEST_F(player_names_test, a_typed_name_is_trimmed_capitalised_cut_and_spelled_as_its_folder) {
    make_player("McLeod");
    EXPECT_EQ(player_name_from("  ann lee  "), "Ann Lee");
    EXPECT_EQ(player_name_from("   "), "");
    // Capitalising alone would give "Mcleod"; a folder that differs only in case wins.
    EXPECT_EQ(player_name_from("mcleod"), "McLeod") << "the folder's own spelling keeps its saves";
    const std::string long_name(200, 'q');
    const std::string made = player_name_from(long_name.c_str());
    EXPECT_EQ(made.size(), longest_player_name);
    EXPECT_EQ(made[0], 'Q');
}

TEST_F(player_names_test, the_list_skips_files_hidden_over_long_and_undrawable_names) {
    // All of these are made as folders, so each one left out is refused for its name. The two long
    // names test the limit from both sides.
    for (const char* name : {"Ann Lee", "Brom", ".hidden", "save.dbs", "Zo\xc3\xab", "tab\tname"}) make_player(name);
    make_player(std::string(longest_player_name + 1, 'x'));
    make_player(std::string(longest_player_name, 'y'));
    std::vector<std::string> names;
    ASSERT_TRUE(list_player_names(names));
    // A directory is read in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann Lee", "Brom", std::string(longest_player_name, 'y')}));
}

TEST_F(player_names_test, without_a_saves_folder_the_list_cannot_be_made) {
    // The old entry shows that the list is emptied even on failure.
    std::vector<std::string> names{"stale"};
    EXPECT_FALSE(list_player_names(names));
    EXPECT_TRUE(names.empty());
}

TEST_F(player_names_test, deleting_a_player_removes_only_that_folder) {
    // The subfolder and the file show that a player is deleted with all contents. "Ann" begins
    // like "Ann Lee" and must survive, and ".." must not reach the parent folder.
    make_player("Ann Lee/sub");
    test_support::write_file(std::filesystem::path(saves_folder()) / "Ann Lee" / "a.dbs", "x");
    make_player("Ann");
    delete_user_saves("Ann Lee", 1);
    delete_user_saves("..", 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(saves_folder()) / "Ann Lee"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(saves_folder()) / "Ann"));
}

}  // namespace
