/*
 * Checks which move names listed_moves returns for an actor, or for everyone when the actor is
 * null. Except for the case of a missing folder, the tests write loose files below moves, and one
 * adds a pack, before they compare the names returned. The actor is matched against the name in a
 * move's header, while the listed name comes from the file name. Tests of loose files alone turn
 * g_packs_on off first.
 */
#include "behaviour/move_editor/move_list_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/move_writer.h"
#include "tools/writers/atd_writer.h"

namespace {

// A move file saved for the actor: the list reads only its header.
std::string move_for(const std::string& actor) {
    writers::move_file move;
    move.name = actor;
    const std::vector<uint8_t> bytes = move.bytes();
    return std::string(bytes.begin(), bytes.end());
}

class move_list_box_test : public test_support::data_set_test {
protected:
    // The longer lists are compared sorted, so their order is left open.
    std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(move_list_box_test, moves_list_by_file_name_up_to_the_first_dot) {
    g_packs_on = 0;
    write_data("moves/slash.dmv", move_for("knight\\knight"));
    // Cut at its first dot this is slash too; loose files with equal names are both kept.
    write_data("moves/slash.alt.dmv", move_for("knight\\knight"));
    write_data("moves/notes.txt", "not a move");
    EXPECT_EQ(sorted(listed_moves(nullptr)), (std::vector<std::string>{"slash", "slash"}));
}

TEST_F(move_list_box_test, with_an_actor_only_its_moves_are_listed) {
    g_packs_on = 0;
    write_data("moves/lunge.dmv", move_for("Knight\\Knight"));
    write_data("moves/chop.dmv", move_for("orc\\orc"));
    write_data("moves/bare.dmv", std::string(20, '\0'));  // no header: no actor
    EXPECT_EQ(listed_moves("knight\\knight"), (std::vector<std::string>{"lunge"})) << "compared without case";
    EXPECT_EQ(sorted(listed_moves(nullptr)), (std::vector<std::string>{"bare", "chop", "lunge"}));
    EXPECT_TRUE(listed_moves("nobody\\nobody").empty());
}

// With packs on the fighters load their moves from the pack, so its moves
// are listed too, each name once.
TEST_F(move_list_box_test, the_moves_of_the_pack_are_listed_once) {
    writers::atd_writer pack;
    // sweep exists in the pack alone and lunge in both places, so the result shows that the pack
    // is read and that a repeated lunge is dropped.
    pack.add_text("sweep.dmv", move_for("the_hero\\the_hero"));
    pack.add_text("lunge.dmv", move_for("the_hero\\the_hero"));
    write_pack("moves.atd", pack);
    write_data("moves/lunge.dmv", move_for("the_hero\\the_hero"));
    EXPECT_EQ(sorted(listed_moves("the_hero\\the_hero")), (std::vector<std::string>{"lunge", "sweep"}));
}

TEST_F(move_list_box_test, without_a_moves_folder_the_list_is_empty) {
    g_packs_on = 0;
    EXPECT_TRUE(listed_moves(nullptr).empty());
}

}  // namespace
