/*
 * Drives the arena page by messages, keys and single frames, and checks what that leaves in
 * melee_setup_object, in the page's controls and in the message ring. The session tests put the
 * same page on one machine of a memory hub by pointing g_net_transport at that peer, then pass
 * packets between it and the other peers. The set-up, the game-type list, the message ring and the
 * session flags are globals, so tests that fill them also clear or reset them. Where a test writes
 * the set-up directly, refresh has to run before the menu is read.
 */
#include "frontend/arena_page.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "host/clock.h"
#include "host/net_memory.h"
#include "platform/net_transport.h"
#include "tests/support/net_peers.h"
#include "ui/menu_panel.h"
#include "platform/screen.h"
#include "tests/frontend/arena_page_fixture.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/page_session.h"
#include "tests/support/data_fixture.h"
#include "frontend/character_ring.h"
#include "ui/controls.h"
#include "ui/text_box.h"
#include "ui/page.h"
#include "ui/window.h"

namespace {

using test_support::close_page_by_hand;
using test_support::open_page_by_hand;

// The arena page opened offline over the generated sample set.
class arena_page_test : public test_support::offline_arena_page_test {
protected:
    // A missing item counts as not selectable, so the cases that expect true also prove that the
    // item exists.
    static bool enter_selectable() {
        const text_button* enter = g_arena_page.menu_item("Enter Arena");
        return enter != nullptr && (enter->flags & window::selectable) != 0;
    }
};

TEST_F(arena_page_test, offline_enter_arena_needs_two_fighters) {
    struct fighters_case {
        const char* label;
        // One entry per slot, the player's first; 0 means that nobody stands there.
        std::array<int32_t, 4> character;
        bool selectable;
    };
    // Only the number of filled slots matters, not whose they are: {0, 1, 2, 0} has two fighters
    // and is allowed without a player, while {3, 0, 0, 0} has one and is not.
    const fighters_case cases[] = {
        {"the hero alone", {3, 0, 0, 0}, false},
        {"an orc alone on the right", {0, 1, 0, 0}, false},
        {"nobody", {0, 0, 0, 0}, false},
        {"the hero and an orc", {3, 1, 0, 0}, true},
        {"two opponents, no player", {0, 1, 2, 0}, true},
        {"four", {3, 1, 2, 1}, true},
    };
    for (const fighters_case& c : cases) {
        SCOPED_TRACE(c.label);
        melee_setup_object.character = c.character;
        // The characters were written behind the page's back, so it has to work out its items
        // again before the flag is read.
        g_arena_page.refresh();
        EXPECT_EQ(enter_selectable(), c.selectable);
    }
}

// Offline, nothing of the network set-up shows over the rows.
TEST_F(arena_page_test, the_session_name_box_and_its_label_are_built_hidden) {
    ASSERT_NE(g_arena_page.session_name_box, nullptr);
    ASSERT_NE(g_arena_page.session_name_label, nullptr);
    EXPECT_NE(g_arena_page.session_name_box->flags & window::hidden, 0u);
    EXPECT_NE(g_arena_page.session_name_label->flags & window::hidden, 0u);
}

// Choosing "None" on the ring for the only opponent leaves one fighter.
TEST_F(arena_page_test, none_for_the_only_opponent_makes_enter_arena_unselectable) {
    g_arena_page.refresh();
    ASSERT_TRUE(enter_selectable()) << "a new set-up's hero and orc";
    // "guy" names the slot the ring is opened for and "newguy" gives the character for it, so the
    // order matters: here slot 1 gets character 0, which is "None".
    g_arena_page.handle_message(name_string("guy", 1));
    g_arena_page.handle_message(name_string("newguy", 0));
    EXPECT_EQ(melee_setup_object.character[1], 0);
    EXPECT_FALSE(enter_selectable());
    // The same two messages with character 2 bring the opponent back, which shows that the item is
    // enabled again and not just switched off once.
    g_arena_page.handle_message(name_string("guy", 1));
    g_arena_page.handle_message(name_string("newguy", 2));
    EXPECT_EQ(melee_setup_object.character[1], 2);
    EXPECT_TRUE(enter_selectable());
}

// The ring by the keyboard alone: Tab goes on to the opponent's head, Enter
// opens the ring with its first character lit, Down lights the next, Enter
// picks it.
TEST_F(arena_page_test, a_character_is_picked_on_the_ring_by_key) {
    constexpr int32_t tab = 9, down = 0x150, enter = 13;
    // Runs frames until the condition holds, moving the virtual clock 17 ms after each. The limit
    // of 400 frames, 6.8 seconds of page time, turns a condition that never comes true into a
    // failed assertion instead of an endless loop.
    auto frames_until = [](auto done) {
        for (int32_t i = 0; i < 400 && !done(); ++i) {
            page* next = nullptr;
            g_arena_page.run_frame(next);
            host::advance_virtual_clock(17);
        }
        return done();
    };
    // The heads are not active as soon as the page opens, so the test lets frames pass before it
    // sends keys.
    ASSERT_TRUE(frames_until([] { return g_arena_page.heads[1] != nullptr && !g_arena_page.heads[1]->is_inactive(); }));
    // Tab is repeated until the head has the focus, so the test doesn't depend on how many
    // controls come before it. The limit of 40 ends the loop if the head is never reached.
    for (int32_t i = 0; i < 40 && !g_arena_page.heads[1]->has_focus(); ++i) key_to_focused_window(tab);
    ASSERT_TRUE(g_arena_page.heads[1]->has_focus());
    ASSERT_TRUE(key_to_focused_window(enter));
    slot_chooser* ring = g_arena_page.ring;
    ASSERT_NE(ring, nullptr);
    // Button numbers match character numbers, so buttons[1] is the first character and picking
    // buttons[2] later gives character 2.
    ASSERT_TRUE(frames_until([&] { return ring->buttons[1] != nullptr && ring->buttons[1]->has_focus(); }))
        << "the ring opens with its first character lit";
    ASSERT_TRUE(key_to_focused_window(down));
    ASSERT_NE(ring->buttons[2], nullptr);
    EXPECT_TRUE(ring->buttons[2]->has_focus());
    ASSERT_TRUE(key_to_focused_window(enter));
    // The choice reaches the set-up some frames after Enter, not during the key call, so it is
    // waited for.
    ASSERT_TRUE(frames_until([] { return melee_setup_object.character[1] == 2; }));
    EXPECT_TRUE((ring->flags & window::hidden) != 0) << "the ring closes";
}

// The page messages waiting in the ring, oldest first.
std::vector<std::string> posted() {
    // Reads the ring without taking anything off it. Text and value are joined by a space, so
    // "Confirm Back" with value 0 reads "Confirm Back 0".
    std::vector<std::string> out;
    for (int32_t i = 0; i < g_page_messages.count; ++i) {
        // The waiting messages may run past the end of the slots and go on at slot 0, hence the
        // modulo on head + i.
        const name_string& m = g_page_messages.slots[static_cast<size_t>((g_page_messages.head + i) % page_message_capacity)];
        out.push_back(std::string(m.c_str()) + " " + std::to_string(m.value));
    }
    return out;
}

// Three game types, as "misc\melees.lst" lists them.
void three_game_types() {
    // Clearing first gives the three types the indices 0 to 2, whatever the list held before.
    melee_list.clear();
    for (const char* name : {"Duel", "Brawl", "Last"}) {
        melee_entry e;
        std::snprintf(e.short_name.data(), e.short_name.size(), "%s", name);
        std::snprintf(e.long_name.data(), e.long_name.size(), "%s to the end", name);
        melee_list.add(e);
    }
}

// What Escape does, in the order the page tests its states: the character
// ring closes, the game-type list stays, the session list and a slid-out
// menu cancel, the chat line hides, and otherwise the quit question comes.
TEST_F(arena_page_test, escape_steps_back_from_whatever_is_open) {
    constexpr int32_t escape = 27;
    struct escape_case {
        const char* label;
        // A plain function pointer takes only lambdas without captures, so each arrangement works
        // on globals alone.
        void (*arrange)();
        std::vector<std::string> posted;
    };
    const escape_case cases[] = {
        {"nothing open", [] {}, {"Confirm Back 0"}},
        {"the character ring", [] { g_arena_page.handle_message(name_string("headring", 0)); }, {"newguy -1"}},
        {"the game-type list", [] { g_arena_page.handle_message(name_string("game_type", 3)); }, {}},
        {"the session list",
         [] {
             // The session list uses the same open list as the game types; only session_list_shown
             // tells the two apart, and it turns Escape from doing nothing into a cancel.
             g_arena_page.handle_message(name_string("game_type", 3));
             session_list_shown = 1;
         },
         {"cancel 0"}},
        {"the menus slid out",
         [] {
             g_arena_page.left_menu->start_slide(1);
             // The slide is run to its end by idle calls until step is 0, so Escape meets a menu
             // that is out and at rest. The limit of 400 keeps a stuck slide from hanging the
             // test.
             for (int32_t i = 0; i < 400 && g_arena_page.left_menu->step != 0; ++i) g_arena_page.left_menu->idle();
         },
         {"cancel 0"}},
        {"the chat line", [] { g_arena_page.chat_line->set_visible(true); }, {}},
    };
    three_game_types();
    for (const escape_case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a freshly opened page, so a ring, list or menu left open by the case
        // before can't answer its Escape. The session flag is cleared between closing and opening
        // for the same reason.
        close_page_by_hand(g_arena_page);
        session_list_shown = 0;
        open_page_by_hand(g_arena_page);
        c.arrange();
        // Arranging a case may post messages of its own; emptying the ring here leaves only what
        // Escape posts.
        g_page_messages = page_message_ring{};
        EXPECT_EQ(g_arena_page.typed_char(escape), 1) << "always taken";
        EXPECT_EQ(posted(), c.posted);
    }
    // This relies on the chat line being the last case: its page is still the open one after the
    // loop.
    EXPECT_NE(g_arena_page.chat_line->flags & window::hidden, 0u) << "the chat line hid";
    session_list_shown = 0;
    g_page_messages = page_message_ring{};
    melee_list.clear();
}

// Each row of the game-type list shows its type's description and chooses
// that type: the item then reads the type's name, and it is remembered.
TEST_F(arena_page_test, each_row_of_the_game_type_list_chooses_its_own_type) {
    three_game_types();
    for (int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Choosing a row closes the list, so it is opened anew for every k.
        g_arena_page.handle_message(name_string("game_type", 3));
        const scroll_list* list = g_arena_page.open_list;
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->entry_count, 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            // The rows show the long description, while the menu item read further down shows the
            // short name.
            EXPECT_EQ(list->entries[i].text, std::string(melee_list[static_cast<int32_t>(i)].long_name.data()));
            EXPECT_EQ(list->entries[i].target.value, static_cast<int32_t>(i));
        }
        // As the ring delivers it: a copy, for the list goes as it is taken.
        const name_string chosen = list->entries[static_cast<uint32_t>(k)].target;
        g_arena_page.handle_message(chosen);
        EXPECT_EQ(g_arena_page.open_list, nullptr);
        EXPECT_EQ(melee_setup_object.melee_index, k);
        EXPECT_EQ(saved_net_choices.melee_index, k);
        EXPECT_EQ(g_arena_page.menu_item("game_type")->title, std::string(melee_list[k].short_name.data()));
    }
    // Three types have the indices 0 to 2, so 3 is the first one past the end. The loop's last
    // round chose 2, which must still stand.
    g_arena_page.handle_message(name_string("game_type_change", 3));
    EXPECT_EQ(melee_setup_object.melee_index, 2) << "a row past the list changes nothing";
    melee_list.clear();
}

// The arena page on one machine of a session on the memory hub: the host,
// or the first of two joiners.
class arena_session_test : public arena_page_test {
protected:
    // The page is opened by the base class before the session exists. The packets sent while the
    // session forms are then drained, so a test reads only what it causes itself.
    void SetUp() override {
        arena_page_test::SetUp();
        three_game_types();
        peers_ = test_support::make_net_session(hub_, 2);
        drain();
    }
    void TearDown() override {
        // The transport belongs to a peer, so the global pointer is cleared before the peers are
        // destroyed and before the base class closes the page.
        g_net_transport = nullptr;
        waiting_for_sessions = 0;
        peers_.clear();
        melee_list.clear();
        arena_page_test::TearDown();
    }
    // There is one page for all machines; taking on another one means swapping the transport and
    // refreshing the items that depend on who is host.
    void be(int32_t machine) {
        g_net_transport = peers_[static_cast<size_t>(machine)]->transport.get();
        g_arena_page.refresh();
    }
    // Every machine's pending messages read and dropped.
    void drain() {
        for (auto& p : peers_) {
            uint8_t buffer[net_max_packet]{};
            int32_t from = -1;
            // receive returns 0 once nothing is waiting, so the loop needs no body.
            while (p->transport->receive(buffer, from, 0, 60.0f) != 0) {
            }
        }
    }
    static bool selectable(const window* w) { return w != nullptr && (w->flags & window::selectable) != 0; }

    host::memory_net_hub hub_;
    std::vector<std::unique_ptr<test_support::net_peer>> peers_;
};

TEST_F(arena_session_test, only_the_host_chooses_the_terrain_the_game_type_and_the_computer_opponents) {
    struct choice_case {
        const char* label;
        int32_t machine;
        int32_t waiting;
        bool host_items;
        std::array<bool, 3> heads;  // rows 1 to 3 (slots 1 to 3)
    };
    // Machines 0 to 2 hold the slots of the same numbers, which leaves only slot 3 for a computer
    // opponent, and only the host may fill it. While the host is still searching it keeps that
    // slot but loses the terrain and game type.
    const choice_case cases[] = {
        {"the host", 0, 0, true, {false, false, true}},
        {"the host still searching", 0, 1, false, {false, false, true}},
        {"a joiner", 1, 0, false, {false, false, false}},
    };
    for (const choice_case& c : cases) {
        SCOPED_TRACE(c.label);
        // The flag is set before be, because the refresh in there reads it.
        waiting_for_sessions = c.waiting;
        be(c.machine);
        EXPECT_EQ(selectable(g_arena_page.menu_item("Terrain")), c.host_items);
        EXPECT_EQ(selectable(g_arena_page.menu_item("game_type")), c.host_items);
        EXPECT_FALSE(selectable(g_arena_page.menu_item("Multiplay")));
        for (int32_t r = 1; r < 4; ++r)
            EXPECT_EQ(selectable(g_arena_page.heads[static_cast<size_t>(r)]), c.heads[static_cast<size_t>(r - 1)]) << r;
    }
}

// The host's game type reaches every other machine; offline it goes nowhere.
TEST_F(arena_session_test, the_hosts_game_type_reaches_the_others) {
    be(0);
    g_arena_page.handle_message(name_string("game_type_change", 2));
    for (size_t machine = 1; machine < 3; ++machine) {
        uint8_t buffer[net_max_packet]{};
        int32_t from = -1;
        int32_t length = 0;
        // The packet may take several tries to arrive. The limit of 20 ends the loop with a length
        // of 0 if it never does.
        for (int32_t i = 0; i < 20 && (length = peers_[machine]->transport->receive(buffer, from, 0, 60.0f)) == 0; ++i) {
        }
        melee_sync_message m;
        ASSERT_TRUE(m.from_bytes(buffer, static_cast<size_t>(length))) << machine;
        EXPECT_EQ(m.melee_index, 2);
        EXPECT_EQ(from, 0);
    }
}

// Who may say what: a machine speaks for its own slot, the host also for a
// slot no player holds; only the host sets the terrain and game type.
TEST_F(arena_session_test, set_up_messages_count_only_from_who_may_send_them) {
    // This machine is the first joiner, so slot 1 is its own, slots 0 and 2 are other players' and
    // slot 3 is free.
    be(1);
    melee_setup_object.character = {3, 3, 1, 0};
    struct sender_case {
        const char* label;
        int32_t machine;
        int32_t slot;
        bool taken;
    };
    const sender_case setups[] = {
        {"the host for itself", 0, 0, true},
        {"a joiner for itself", 2, 2, true},
        {"a joiner for the host", 2, 0, false},
        {"a joiner for a free slot", 2, 3, false},
        {"the host for a free slot", 0, 3, true},
        {"the host for a joiner's slot", 0, 2, false},
        {"the host for this machine", 0, 1, false},
    };
    int32_t character = 1;
    for (const sender_case& c : setups) {
        SCOPED_TRACE(c.label);
        character = character == 1 ? 2 : 1;
        const int32_t before = melee_setup_object.character[static_cast<size_t>(c.slot)];
        player_setup_message m;
        m.slot = c.slot;
        // The character sent must differ from the one already there, or a taken message would look
        // like a refused one. The values 1 and 2 take turns and are swapped on a match: for slot
        // 2, which holds 1, the turn gives 1 and 3 - 1 = 2 is sent.
        m.character = before == character ? 3 - character : character;
        std::snprintf(m.name.data(), m.name.size(), "%s", "Bo Ray");
        peers_[static_cast<size_t>(c.machine)]->transport->send(m.to_bytes().data(), flag_set());
        // Refused messages get the same 20 polls as accepted ones, so an unchanged slot isn't just
        // a packet still on its way.
        for (int32_t i = 0; i < 20; ++i) g_arena_page.poll_network();
        EXPECT_EQ(melee_setup_object.character[static_cast<size_t>(c.slot)], c.taken ? m.character : before);
    }
    const std::pair<int32_t, bool> syncs[] = {{2, false}, {0, true}};
    for (const auto& [machine, taken] : syncs) {
        SCOPED_TRACE(machine);
        const int32_t before = melee_setup_object.melee_index;
        melee_sync_message m;
        m.terrain = 0;
        // As with the characters, the index sent is 1 or 2, whichever is not set now, and both
        // exist in the list of three.
        m.melee_index = before == 1 ? 2 : 1;
        peers_[static_cast<size_t>(machine)]->transport->send(m.to_bytes().data(), flag_set());
        for (int32_t i = 0; i < 20; ++i) g_arena_page.poll_network();
        EXPECT_EQ(melee_setup_object.melee_index, taken ? m.melee_index : before);
    }
}

}  // namespace
