/*
 * Drives the custom moves page by posted messages and typed keys, then compares the slot titles,
 * the move list and the values stored in the user registry. The fixture supplies three characters
 * and the move files they own, and picks the character before the page opens, because the page
 * fills its slots and list from it. Changes reach the registry in two ways: a move copied into a
 * slot is stored only on leaving, while a return to the defaults is stored at once. Some effects
 * need a frame to pass, so those tests run frames before they look.
 */
#include "frontend/custom_moves_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/config/game_mode.h"
#include "base/registry_key.h"
#include "base/static_array.h"
#include "behaviour/move_editor/move_list_box.h"
#include "frontend/character_ring.h"
#include "frontend/melee_setup.h"
#include "frontend/options_pages.h"
#include "tests/frontend/options_fixture.h"
#include "tools/writers/move_writer.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"

namespace {

using test_support::stored_user_value;

// A move file saved for the actor: the list reads only its header.
std::string move_for(const std::string& actor) {
    writers::move_file move;
    move.name = actor;
    const std::vector<uint8_t> bytes = move.bytes();
    return std::string(bytes.begin(), bytes.end());
}

class custom_moves_page_test : public test_support::options_test {
protected:
    void SetUp() override {
        options_test::SetUp();
        // The three lists are parallel and the character number indexes them all: 3 gives "Hero",
        // the_hero\the_hero.act and the_hero. Entry 0 is "None" in each, so real characters start
        // at 1.
        for (const char* c : {"None", "Orc", "Chieftain", "Hero"}) characters_.add(c);
        for (const char* c : {"None", "orc\\orc.act", "orc_chief\\orc_chief.act", "the_hero\\the_hero.act"})
            files_.add(c);
        for (const char* c : {"None", "orc", "orc_chief", "the_hero"}) bases_.add(c);
        g_melee_name_lists = {&characters_, nullptr, &files_, &bases_, nullptr};
        g_custom_moves_page.character = 3;
        g_custom_moves_page.next = &g_options_page;
        // The actor path in the header, without its extension, decides whose list shows a move;
        // the file name gives the text shown. The hero gets three moves, the orc one and the
        // chieftain none, which the empty list test relies on.
        for (const char* name : {"lunge", "sweep", "overhead"})
            write_data(std::string("moves/") + name + ".dmv", move_for("the_hero\\the_hero"));
        write_data("moves/chop.dmv", move_for("orc\\orc"));
    }
    void TearDown() override {
        game_mode::type = 0;
        options_test::TearDown();
        // The global holds pointers to members of this fixture, so it must not keep them once the
        // test is over. They are cleared after the base class has finished its own teardown.
        g_melee_name_lists = {};
    }
    static std::string slot(int32_t n) {
        return g_custom_moves_page.slot_menu->children[static_cast<size_t>(n)]->title;
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        const move_list_box& list = *g_custom_moves_page.move_list;
        for (uint32_t i = 0; i < list.entry_count; ++i) out.push_back(list.entries[i].text);
        return out;
    }
    // Gives -1 for a move that is not listed. Tests post the row found here, so they need not
    // assume an order of the list.
    static int32_t index_of(const std::string& move) {
        const std::vector<std::string> names = listed();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == move) return static_cast<int32_t>(i);
        return -1;
    }
    static_array<std::string> characters_{8};
    static_array<std::string> files_{8};
    static_array<std::string> bases_{8};
};

TEST_F(custom_moves_page_test, the_slots_show_the_moves_assigned_and_the_list_the_characters_own) {
    // The key is the actor path followed directly by "move " and the slot number, with no
    // separator. A slot with nothing stored shows the base name, "_default" and its number.
    user_registry().set_string("the_hero\\the_heromove 1", "Sweep");
    open(g_custom_moves_page);
    EXPECT_EQ(slot(0), "the_hero_default0");
    EXPECT_EQ(slot(1), "sweep") << "shown in lower case";
    EXPECT_EQ(slot(3), "the_hero_default3");
    EXPECT_EQ(listed().size(), 3u) << "not the orc's chop";
    EXPECT_EQ(index_of("chop"), -1);
    EXPECT_EQ(g_custom_moves_page.character_name_item->title, "Hero");
}

TEST_F(custom_moves_page_test, a_move_copied_into_a_slot_is_stored_when_escape_leaves) {
    open(g_custom_moves_page);
    // A copy takes three messages: the slot to fill, the row to take and the copy itself. The
    // first two only select.
    post("replace_this", 2);
    post("replace_with", index_of("lunge"));
    post("suck_left");
    EXPECT_EQ(slot(2), "lunge");
    EXPECT_EQ(stored_user_value("the_hero\\the_heromove 2"), "the_hero_default2") << "nothing is stored yet";
    EXPECT_EQ(g_custom_moves_page.typed_char(27), 1);
    // The condition never holds, so the frames run to their limit of 3, which gives the page time
    // to leave.
    frames_until([] { return false; }, 3);
    EXPECT_EQ(left_for_, &g_options_page);
    EXPECT_EQ(stored_user_value("the_hero\\the_heromove 2"), "lunge");
}

TEST_F(custom_moves_page_test, the_right_arrow_and_restore_defaults_store_the_defaults_at_once) {
    user_registry().set_string("the_hero\\the_heromove 0", "sweep");
    user_registry().set_string("the_hero\\the_heromove 3", "lunge");
    open(g_custom_moves_page);
    // No slot was selected, so this acts on slot 0. Slot 3 keeps "lunge" until restore_defaults
    // resets it as well.
    post("suck_right");
    EXPECT_EQ(slot(0), "the_hero_default0");
    EXPECT_EQ(stored_user_value("the_hero\\the_heromove 0"), "the_hero_default0");
    EXPECT_EQ(stored_user_value("the_hero\\the_heromove 3"), "lunge");
    post("restore_defaults");
    EXPECT_EQ(slot(3), "the_hero_default3");
    EXPECT_EQ(stored_user_value("the_hero\\the_heromove 3"), "the_hero_default3");
}

TEST_F(custom_moves_page_test, escape_with_the_ring_open_closes_only_the_ring) {
    open(g_custom_moves_page);
    post("portrait");
    ASSERT_NE(g_custom_moves_page.chooser, nullptr);
    EXPECT_TRUE(g_custom_moves_page.portrait->is_inactive()) << "the page waits under the ring";
    EXPECT_EQ(g_custom_moves_page.typed_char(27), 1);
    // The key only starts the closing of the ring. The chooser is gone once the waiting messages
    // have been handled, so the checks come after that.
    frames_until([] { return g_page_messages.count == 0; });
    EXPECT_EQ(g_custom_moves_page.chooser, nullptr);
    EXPECT_EQ(left_for_, nullptr);
    EXPECT_EQ(g_custom_moves_page.character, 3);
    EXPECT_FALSE(g_custom_moves_page.portrait->is_inactive());
    // A character chosen on the ring shows its own slots and moves.
    post("portrait");
    post("newguy", 1);
    EXPECT_EQ(g_custom_moves_page.character, 1);
    EXPECT_EQ(g_custom_moves_page.character_name_item->title, "Orc");
    EXPECT_EQ(slot(0), "orc_default0");
    EXPECT_EQ(listed(), (std::vector<std::string>{"chop"}));
}

TEST_F(custom_moves_page_test, nothing_is_copied_from_an_empty_list_or_past_its_end) {
    // The chieftain owns no move, so the selected row points at nothing and the copy must leave
    // the slot as it was.
    g_custom_moves_page.character = 2;
    open(g_custom_moves_page);
    ASSERT_TRUE(listed().empty());
    post("suck_left");
    EXPECT_EQ(slot(0), "orc_chief_default0");
    // The page must be closed before the character changes, since it is the next open that loads
    // the hero's slots and moves.
    test_support::close_page_by_hand(g_custom_moves_page);
    g_custom_moves_page.character = 3;
    open(g_custom_moves_page);
    // The hero's list has three rows, 0 to 2, so row 9 lies past its end.
    post("replace_with", 9);
    post("suck_left");
    EXPECT_EQ(slot(0), "the_hero_default0");
}

TEST_F(custom_moves_page_test, the_move_check_hides_while_its_move_is_scrolled_out_of_view) {
    // With the three from SetUp the hero has 43 moves, more than the list can show at once, so row
    // 0 can be scrolled out of view.
    for (int32_t i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "moves/move%02d.dmv", i);
        write_data(name, move_for("the_hero\\the_hero"));
    }
    open(g_custom_moves_page);
    ASSERT_GT(static_cast<int32_t>(g_custom_moves_page.move_list->entry_count), g_custom_moves_page.move_list->rows());
    post("replace_with", 0);
    EXPECT_EQ(g_custom_moves_page.move_check->flags & window::hidden, 0u);
    post("scroll_down");
    // The check is compared after one frame, as it is brought into line with the list while frames
    // run.
    frames_until([] { return false; }, 1);
    EXPECT_NE(g_custom_moves_page.move_check->flags & window::hidden, 0u);
    post("scroll_up");
    frames_until([] { return false; }, 1);
    EXPECT_EQ(g_custom_moves_page.move_check->flags & window::hidden, 0u);
    // Page Down scrolls the list without a message: the check follows.
    EXPECT_TRUE(g_custom_moves_page.move_list->key(338));
    frames_until([] { return false; }, 1);
    EXPECT_NE(g_custom_moves_page.move_check->flags & window::hidden, 0u);
}

TEST_F(custom_moves_page_test, in_the_demos_the_portrait_takes_no_click) {
    // Set before the open, so that the page comes up with the portrait already inactive. TearDown
    // puts the type back to 0 for the tests that follow.
    game_mode::type = 8;
    open(g_custom_moves_page);
    EXPECT_TRUE(g_custom_moves_page.portrait->is_inactive());
}

}  // namespace
