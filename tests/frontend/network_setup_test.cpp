// The arena page's network set-up on the in-memory hub: the connection menu,
// the host's address, the session list, hosting and joining, and giving up.
// The page is the program's machine; the others are peers on the same hub.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "frontend/arena_page.h"
#include "frontend/melee_setup.h"
#include "frontend/tavmenus.h"
#include "frontend/melee_loading_page.h"
#include "frontend/tourney_pages.h"
#include "host/clock.h"
#include "host/net_memory.h"
#include "platform/keyboard.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"
#include "platform/screen.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/page_session.h"
#include "tests/support/data_fixture.h"
#include "tests/support/net_peers.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/page.h"
#include "ui/window.h"

namespace {

class network_setup_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        host::set_net_service_factory([this](const host::net_settings&) { return hub_.attach(); });
        test_support::start_menu_display(20000);
        arena_ = std::make_unique<test_support::sample_arena>();
        game_mode::type = 0;
        melee_setup_object = melee_setup("Ann Lee");
        saved_net_choices.clear();
        test_support::open_page_by_hand(g_arena_page);
    }
    void TearDown() override {
        end_network();
        test_support::close_page_by_hand(g_arena_page);
        peers_.clear();
        release_direct_play();
        host::set_net_service_factory({});
        arena_.reset();
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    // Runs page frames (with the peers' transports pumped) until done, at
    // most `limit` of them; a frame that leaves the page ends them, and
    // left_for_ is the page it went to.
    template <class condition>
    bool frames_until(condition done, int32_t limit = 600) {
        for (int32_t i = 0; i < limit && !done() && left_for_ == nullptr; ++i) {
            page* next = nullptr;
            if (g_arena_page.run_frame(next) != 0) left_for_ = next;
            for (auto& peer : peers_) {
                std::array<uint8_t, net_max_packet> packet{};
                int32_t from = -1;
                if (peer->transport->has_session()) peer->transport->receive(packet.data(), from, 0, 0.6f);
            }
            host::advance_virtual_clock(17);
        }
        return done();
    }

    // From the arena page to the session list over the typed address.
    void open_session_list(const char* address) {
        g_arena_page.handle_message(name_string("Multiplay", 3));
        ASSERT_NE(g_arena_page.connection_menu, nullptr);
        g_arena_page.handle_message(name_string("TCP/IP", connection_chosen_value));
        ASSERT_NE(g_arena_page.entry_dialog, nullptr) << "the address dialog";
        g_arena_page.handle_message(name_string(address, host_address_value));
        ASSERT_NE(g_net_transport, nullptr);
        ASSERT_TRUE(frames_until([] { return g_arena_page.open_list != nullptr; })) << "the session list";
    }

    static std::vector<std::string> list_entries() {
        std::vector<std::string> texts;
        const scroll_list* list = g_arena_page.open_list;
        if (list == nullptr) return texts;
        for (uint32_t i = 0; i < list->entry_count; ++i) texts.push_back(list->entries[i].text);
        return texts;
    }

    host::memory_net_hub hub_;
    std::vector<std::unique_ptr<test_support::net_peer>> peers_;
    page* left_for_ = nullptr;
    std::unique_ptr<test_support::sample_arena> arena_;
};

TEST_F(network_setup_test, the_connection_menu_offers_tcp_ip_and_cancel) {
    g_arena_page.handle_message(name_string("Multiplay", 3));
    ASSERT_NE(g_arena_page.connection_menu, nullptr);
    std::vector<std::string> items;
    for (const window* child : g_arena_page.connection_menu->children)
        items.push_back(static_cast<const text_button*>(child)->title);
    EXPECT_EQ(items, (std::vector<std::string>{"TCP/IP", "Cancel"}));
    g_arena_page.handle_message(name_string("Cancel", 0));
    EXPECT_EQ(g_arena_page.connection_menu, nullptr);
    EXPECT_EQ(g_net_transport, nullptr);
}

// A host types no address, finds nothing, hosts; a peer joins and its
// player shows in the second row.
TEST_F(network_setup_test, hosting_waits_for_players_and_shows_who_joined) {
    ASSERT_NO_FATAL_FAILURE(open_session_list(""));
    EXPECT_EQ(list_entries(), (std::vector<std::string>{"Host new game", "Cancel"}));
    g_arena_page.handle_message(name_string("Host new game", 0));
    ASSERT_NE(g_arena_page.entry_dialog, nullptr) << "the session's name is asked";
    g_arena_page.handle_message(name_string("duel night", host_session_value));
    ASSERT_TRUE(g_net_transport->has_session());
    net_session& session = g_net_transport->session();
    EXPECT_EQ(session.is_host(), 1);
    EXPECT_EQ(session.local_player(), 0);
    EXPECT_STREQ(melee_setup_object.session_name.data(), "Duel Night");
    EXPECT_EQ(g_arena_page.menu_item("Multiplay")->title, "Duel Night");
    EXPECT_EQ(melee_setup_object.character[1], 0) << "the opponents' rows empty for the players who come";

    peers_.push_back(test_support::make_net_peer(hub_));
    peers_.back()->open(false, "Duel Night");
    ASSERT_EQ(peers_.back()->session().local_player(), 1);
    player_setup_message m;
    m.slot = 1;
    m.character = 2;
    m.team = 1;
    std::snprintf(m.name.data(), m.name.size(), "%s", "Bo Ray");
    peers_.back()->transport->send(m.to_bytes().data(), flag_set());
    ASSERT_TRUE(frames_until([] { return std::string(melee_setup_object.player_name(1)) == "Bo Ray"; }));
    EXPECT_EQ(melee_setup_object.character[1], 2);
    EXPECT_EQ(session.player_count(), 2);
    const text_button* enter = g_arena_page.menu_item("Enter Arena");
    EXPECT_NE(enter->flags & window::selectable, 0u) << "two players: the host may get ready";
}

// A joiner types the host's address, sees its session, joins it and takes
// the slot the session gave: its own row first, its choices moved along.
TEST_F(network_setup_test, joining_by_address_takes_the_given_slot) {
    peers_.push_back(test_support::make_net_peer(hub_));
    peers_.back()->open(true, "Arena");
    const int32_t own_character = melee_setup_object.character[0];
    ASSERT_NO_FATAL_FAILURE(open_session_list("127.0.0.1:28471"));
    EXPECT_EQ(list_entries(), (std::vector<std::string>{"Arena", "Host new game", "Cancel"}));
    g_arena_page.handle_message(name_string("Arena", session_chosen_value));
    ASSERT_TRUE(g_net_transport->has_session());
    EXPECT_EQ(g_arena_page.open_list, nullptr);
    EXPECT_EQ(g_net_transport->session().local_player(), 1);
    EXPECT_EQ(melee_setup_object.row_slot, (std::array<int32_t, 4>{1, 0, 2, 3}));
    EXPECT_EQ(melee_setup_object.slot_row, (std::array<int32_t, 4>{1, 0, 2, 3}));
    EXPECT_EQ(melee_setup_object.character[1], own_character);
    EXPECT_STREQ(melee_setup_object.player_name(1), "Ann Lee");
    EXPECT_EQ(g_arena_page.menu_item("Multiplay")->title, "Arena");
    // The list's rows went with it: none is left to be drawn or to take the
    // keyboard's focus from the menu.
    for (const window* w : window_list) {
        if (w->page == &g_arena_page) {
            EXPECT_NE(w->title, "Host new game");
        }
    }
}

// In a session "Enter Arena" makes the player ready; once every player in
// the session is, each machine goes on by itself to the loading page that
// builds the fight, whichever got ready last (the parameter: the joiner was
// ready first).
class network_start_test : public network_setup_test, public testing::WithParamInterface<bool> {};

TEST_P(network_start_test, when_every_player_is_ready_the_page_goes_to_the_melee_loading_page) {
    const bool peer_first = GetParam();
    ASSERT_NO_FATAL_FAILURE(open_session_list(""));
    g_arena_page.handle_message(name_string("Host new game", 0));
    g_arena_page.handle_message(name_string("duel", host_session_value));
    ASSERT_TRUE(g_net_transport->has_session());
    peers_.push_back(test_support::make_net_peer(hub_));
    peers_.back()->open(false, "Duel");
    ASSERT_TRUE(frames_until([] { return g_net_transport->session().player_count() == 2; }));
    g_battle_stats_page.next = nullptr;
    g_battle_stats_page.escape_page = nullptr;
    const auto peer_ready = [&] {
        player_setup_message m;
        m.slot = 1;
        m.character = 3;
        m.ready = 1;
        std::snprintf(m.name.data(), m.name.size(), "%s", "Bo Ray");
        peers_.back()->transport->send(m.to_bytes().data(), flag_set());
        return frames_until([] { return melee_setup_object.ready[1] != 0; });
    };
    if (peer_first) {
        ASSERT_TRUE(peer_ready());
    }
    EXPECT_EQ(left_for_, nullptr) << "not everybody is ready";
    // As the menu's item posts it, handled inside a frame.
    post_page_message(name_string("Enter Arena", 0));
    ASSERT_TRUE(frames_until([] { return melee_setup_object.ready[0] != 0; }));
    if (!peer_first) {
        EXPECT_EQ(g_arena_page.menu_item("Enter Arena")->title, "Leave Arena");
        frames_until([] { return false; }, 10);
        EXPECT_EQ(left_for_, nullptr) << "the joiner is not ready yet";
        ASSERT_TRUE(peer_ready());
    }
    EXPECT_EQ(left_for_, &g_melee_loading_page);
    EXPECT_EQ(g_battle_stats_page.next, &g_arena_page);
    EXPECT_EQ(g_battle_stats_page.escape_page, &g_arena_page);
    // The page was left: as the fixture set it up, for its tear-down.
    current_page = &g_arena_page;
    g_arena_page.open();
    g_arena_page.flags |= page::opened;
}

INSTANTIATE_TEST_SUITE_P(orders, network_start_test, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "joiner_first" : "host_first";
                         });

// The sessions read as the page's other lists do: each row from the left of
// the panel, as wide as the panel less the scroll buttons.
TEST_F(network_setup_test, the_sessions_are_listed_from_the_left_of_their_panel) {
    ASSERT_NO_FATAL_FAILURE(open_session_list(""));
    const scroll_list* list = g_arena_page.open_list;
    ASSERT_FALSE(list->children.empty());
    for (const window* row : list->children) {
        EXPECT_EQ(row->x0, list->x0 + 16) << row->title;
        EXPECT_EQ(row->x1, list->x1 - 32) << row->title;
    }
}

// The keyboard alone: once the list has slid in its first entry is lit,
// and Enter chooses it, also after the list was searched for again.
TEST_F(network_setup_test, the_session_list_is_chosen_by_key) {
    ASSERT_NO_FATAL_FAILURE(open_session_list(""));
    ASSERT_TRUE(frames_until([] {
        return focus_window != nullptr && focus_window == g_arena_page.open_list->children[0];
    }));
    // The list is searched for again and refilled every five seconds.
    host::advance_virtual_clock(6000);
    ASSERT_TRUE(frames_until([] { return g_arena_page.list_refresh_time >= menu_seconds() - 1; }));
    ASSERT_TRUE(key_to_focused_window(13));
    ASSERT_TRUE(frames_until([] { return g_arena_page.entry_dialog != nullptr; })) << "the name of the session asked";
    EXPECT_EQ(g_arena_page.open_list, nullptr);
}

// The same through the keyboard's queue, as the program reads its keys.
TEST_F(network_setup_test, the_address_and_the_session_list_take_typed_keys) {
    auto tap = [](uint8_t scan) {
        g_keyboard.handle_key(key_event{scan, 0});
        g_keyboard.handle_key(key_event{scan, 1});
    };
    g_arena_page.handle_message(name_string("Multiplay", 3));
    g_arena_page.handle_message(name_string("TCP/IP", connection_chosen_value));
    ASSERT_TRUE(frames_until([] { return g_arena_page.entry_dialog != nullptr; }));
    tap(28);
    ASSERT_TRUE(frames_until([] { return g_arena_page.open_list != nullptr; })) << "the session list";
    ASSERT_TRUE(frames_until([] {
        return focus_window != nullptr && focus_window == g_arena_page.open_list->children[0];
    }));
    tap(28);
    ASSERT_TRUE(frames_until([] { return g_arena_page.entry_dialog != nullptr; })) << "the name of the session asked";
}

// Giving up from each step of the set-up leaves the page offline and live.
TEST_F(network_setup_test, cancel_from_any_step_goes_back_offline) {
    struct step_case {
        const char* label;
        int32_t steps;  // 1 the address dialog, 2 the session list, 3 the name dialog
        name_string cancel;
    };
    const step_case cases[] = {
        {"the address dialog's Cancel", 1, name_string("Cancel", cancel_message_value)},
        {"the session list's Cancel", 2, name_string("cancel", 0)},
        {"the name dialog's Cancel", 3, name_string("Cancel", cancel_message_value)},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.label);
        g_arena_page.handle_message(name_string("Multiplay", 3));
        g_arena_page.handle_message(name_string("TCP/IP", connection_chosen_value));
        if (c.steps >= 2) {
            g_arena_page.handle_message(name_string("", host_address_value));
            ASSERT_TRUE(frames_until([] { return g_arena_page.open_list != nullptr; }));
        }
        if (c.steps >= 3) g_arena_page.handle_message(name_string("Host new game", 0));
        g_arena_page.handle_message(c.cancel);
        EXPECT_EQ(g_net_transport, nullptr);
        EXPECT_EQ(g_arena_page.open_list, nullptr);
        EXPECT_EQ(g_arena_page.entry_dialog, nullptr);
        EXPECT_EQ(session_list_shown, 0);
        EXPECT_STREQ(melee_setup_object.player_name(0), "Ann Lee");
        EXPECT_EQ(g_arena_page.menu_item("Multiplay")->title, "Multiplay");
    }
}

// A connection this system does not offer gets the notice, whose answer
// cancels.
TEST_F(network_setup_test, a_connection_not_on_offer_shows_the_notice) {
    g_arena_page.handle_message(name_string("Multiplay", 3));
    g_arena_page.handle_message(name_string("Modem", connection_chosen_value));
    EXPECT_EQ(g_net_transport, nullptr);
    EXPECT_EQ(g_arena_page.entry_dialog, nullptr);
    ASSERT_NE(g_arena_page.notice, nullptr);
    g_arena_page.notice->handle_message(name_string("Okay", okay_value));
    ASSERT_TRUE(frames_until([] { return g_arena_page.notice == nullptr; })) << "Okay cancels the set-up";
    EXPECT_EQ(g_arena_page.connection_menu, nullptr);
}

// A chat line or session that happens to read like a menu choice is what
// its value says.
TEST_F(network_setup_test, a_value_marked_message_is_never_a_menu_choice) {
    g_arena_page.handle_message(name_string("Confirm Back", chat_value));
    EXPECT_EQ(g_arena_page.quit_dialog, nullptr) << "a chat line \"Confirm Back\" asks nothing";
}

}  // namespace
