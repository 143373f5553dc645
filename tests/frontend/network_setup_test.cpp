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
#include "frontend/message_bar.h"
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
#include "ui/message_queue.h"
#include "ui/text_box.h"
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

// The hub's machine offering every connection kind of the system: TCP/IP,
// which the hub carries, and IPX, a modem and a serial cable, which answer
// that they are not available, as on this system.
class every_kind_service final : public host::net_service {
public:
    explicit every_kind_service(std::unique_ptr<host::net_service> inner) : inner_(std::move(inner)) {}
    host::net_result enum_connections(const host::net_guid& application,
                                      std::vector<host::net_connection>& out) override {
        const host::net_result r = inner_->enum_connections(application, out);
        const std::pair<const host::net_guid*, const char*> kinds[] = {
            {&host::net_provider_ipx, "IPX"}, {&host::net_provider_modem, "Modem"},
            {&host::net_provider_serial, "Serial Cable"}};
        for (const auto& [provider, name] : kinds) {
            host::net_connection c;
            c.provider = *provider;
            c.name = name;
            host::create_compound_address(
                {{host::net_address_provider, {provider->bytes.begin(), provider->bytes.end()}}}, 256, c.address);
            out.push_back(std::move(c));
        }
        return r;
    }
    host::net_result initialize_connection(const uint8_t* a, std::size_t n) override {
        initialized.assign(a, a + n);
        return inner_->initialize_connection(a, n);
    }
    host::net_result enum_sessions(const host::net_guid& g, std::vector<host::net_session_desc>& o) override {
        return inner_->enum_sessions(g, o);
    }
    host::net_result enum_players(const host::net_session_desc& d, std::vector<host::net_player>& o) override {
        return inner_->enum_players(d, o);
    }
    host::net_result open_session(const host::net_session_desc& d, bool create) override {
        return inner_->open_session(d, create);
    }
    host::net_result create_player(const std::string& n, uint32_t& id) override { return inner_->create_player(n, id); }
    host::net_result destroy_player(uint32_t id) override { return inner_->destroy_player(id); }
    host::net_result close() override { return inner_->close(); }
    host::net_result set_session_flags(uint32_t f) override { return inner_->set_session_flags(f); }
    host::net_result send(uint32_t from, uint32_t to, const uint8_t* d, std::size_t n) override {
        return inner_->send(from, to, d, n);
    }
    host::net_result message_count(uint32_t p, int32_t& c) override { return inner_->message_count(p, c); }
    host::net_result receive_system(host::net_system_message& m) override { return inner_->receive_system(m); }
    host::net_result receive(uint32_t to, bool only, uint32_t& from, uint8_t* b, std::size_t& n) override {
        return inner_->receive(to, only, from, b, n);
    }

    // The last compound address a connection was initialised with.
    static inline std::vector<uint8_t> initialized;

private:
    std::unique_ptr<host::net_service> inner_;
};

class connection_kinds_test : public network_setup_test {
protected:
    void SetUp() override {
        network_setup_test::SetUp();
        host::set_net_service_factory(
            [this](const host::net_settings&) { return std::make_unique<every_kind_service>(hub_.attach()); });
        g_arena_page.handle_message(name_string("Multiplay", 3));
    }
    static std::vector<std::string> titles(const menu_panel* panel) {
        std::vector<std::string> out;
        if (panel != nullptr)
            for (const window* item : panel->children) out.push_back(item->title);
        return out;
    }
    // Okay on the notice: it deletes itself and cancels the set-up.
    bool answer_the_notice() {
        if (g_arena_page.notice == nullptr) return false;
        g_arena_page.notice->handle_message(name_string("Okay", okay_value));
        return frames_until([] { return g_arena_page.notice == nullptr && g_net_transport == nullptr; });
    }
};

TEST_F(connection_kinds_test, every_kind_is_listed_and_those_without_a_carrier_say_so_and_lead_back) {
    EXPECT_EQ(titles(g_arena_page.connection_menu),
              (std::vector<std::string>{"TCP/IP", "IPX", "Modem", "Serial Cable", "Cancel"}));
    EXPECT_NE(g_arena_page.setup_divider, nullptr) << "a divider along the menu";
    for (const char* kind : {"IPX", "Modem"}) {
        g_arena_page.handle_message(name_string("Multiplay", 3));
        g_arena_page.handle_message(name_string(kind, connection_chosen_value));
        ASSERT_NE(g_arena_page.notice, nullptr) << kind;
        EXPECT_EQ(g_net_transport, nullptr) << kind;
        EXPECT_TRUE(answer_the_notice()) << kind;
        EXPECT_EQ(g_arena_page.modem_menu, nullptr) << kind;
        EXPECT_EQ(g_arena_page.menu_item("Multiplay")->title, "Multiplay") << kind;
    }
}

TEST_F(connection_kinds_test, the_serial_panels_open_on_com_2_at_57600_and_okay_sends_their_record) {
    g_arena_page.handle_message(name_string("Serial Cable", connection_chosen_value));
    EXPECT_EQ(titles(g_arena_page.serial_panels[0]), (std::vector<std::string>{"Com 1", "Com 2", "Com 3", "Com 4"}));
    EXPECT_EQ(titles(g_arena_page.serial_panels[5]), (std::vector<std::string>{"Okay", "Cancel"}));
    EXPECT_EQ(serial_settings, (std::array<int32_t, 5>{1, 5, 0, 0, 0}));
    // Each mark stands 40 pixels left of its choice once the panel is in.
    ASSERT_TRUE(frames_until([] { return g_arena_page.serial_panels[1]->is_open(); }));
    const window& com2 = *g_arena_page.serial_panels[0]->children[1];
    EXPECT_EQ(g_arena_page.serial_checks[0]->x0, com2.x0 - 40);
    EXPECT_EQ(g_arena_page.serial_checks[0]->y0, com2.y0 - 4);
    g_arena_page.handle_message(name_string("serial_option", 3 * 256 + 1));  // parity "even"
    g_arena_page.handle_message(name_string("serial_option", 1 * 256 + 8));  // 256000
    g_arena_page.handle_message(name_string("serial_option", 4 * 256 + 9));  // no such flow
    EXPECT_EQ(serial_settings, (std::array<int32_t, 5>{1, 8, 0, 1, 0}));
    g_arena_page.handle_message(name_string("from_serial", connect_value));
    for (const menu_panel* panel : g_arena_page.serial_panels) EXPECT_EQ(panel, nullptr);
    std::vector<host::net_address_element> elements;
    ASSERT_TRUE(host::parse_compound_address(every_kind_service::initialized.data(),
                                             every_kind_service::initialized.size(), elements));
    ASSERT_EQ(elements.size(), 2u);
    const std::array<uint8_t, 20> record = serial_port_record(serial_settings);
    EXPECT_EQ(elements[1].data, std::vector<uint8_t>(record.begin(), record.end()));
    EXPECT_TRUE(answer_the_notice()) << "no serial carrier here";
    // Opened again, the panels start from their defaults.
    g_arena_page.handle_message(name_string("Multiplay", 3));
    g_arena_page.handle_message(name_string("Serial Cable", connection_chosen_value));
    EXPECT_EQ(serial_settings, (std::array<int32_t, 5>{1, 5, 0, 0, 0}));
    g_arena_page.handle_message(name_string("cancel", 0));
    for (const menu_panel* panel : g_arena_page.serial_panels) EXPECT_EQ(panel, nullptr);
}

TEST(serial_port_record, holds_the_port_rate_stop_bits_parity_code_and_flow) {
    struct record_case {
        std::array<int32_t, 5> settings;
        std::array<uint32_t, 5> words;
    };
    const record_case cases[] = {
        {{1, 5, 0, 0, 0}, {2, 57600, 0, 0, 0}},
        {{0, 0, 1, 1, 1}, {1, 9600, 1, 2, 1}},  // even parity is code 2
        {{3, 8, 2, 2, 4}, {4, 256000, 2, 1, 4}},  // odd is 1
        {{2, 6, 0, 3, 3}, {3, 115200, 0, 3, 3}},
    };
    for (const record_case& c : cases) {
        const std::array<uint8_t, 20> r = serial_port_record(c.settings);
        for (size_t w = 0; w < 5; ++w) {
            const uint32_t v = r[4 * w] | (r[4 * w + 1] << 8) | (r[4 * w + 2] << 16) | (static_cast<uint32_t>(r[4 * w + 3]) << 24);
            EXPECT_EQ(v, c.words[w]) << w;
        }
    }
}

TEST_F(connection_kinds_test, dialling_asks_for_a_number_and_a_typed_number_is_remembered) {
    // The service lists no modem to choose: the modem connection stands chosen.
    connection_index = 2;
    g_arena_page.handle_message(name_string("Dial", 0));
    ASSERT_NE(g_arena_page.entry_dialog, nullptr);
    EXPECT_EQ(g_arena_page.entry_dialog->value, connect_value);
    g_arena_page.handle_message(name_string("5551234", connect_value));
    EXPECT_EQ(g_arena_page.entry_dialog, nullptr);
    EXPECT_EQ(saved_net_choices.phone_number_saved, 1);
    EXPECT_STREQ(saved_net_choices.phone_number.data(), "5551234");
    // A number is no address of another kind of connection.
    g_arena_page.cancel_setup();
    connection_index = 3;
    g_arena_page.handle_message(name_string("5550000", connect_value));
    EXPECT_EQ(g_net_transport, nullptr);
    EXPECT_STREQ(saved_net_choices.phone_number.data(), "5551234");
}

// A joiner given slot 2 sees its own row first, then slots 0, 1 and 3, and
// keeps its own choices in its slot.
TEST_F(network_setup_test, a_joiner_in_slot_2_sees_its_own_row_first) {
    peers_ = test_support::make_net_session(hub_, 1);
    ASSERT_EQ(peers_.size(), 2u);
    const int32_t own_character = melee_setup_object.character[0];
    ASSERT_NO_FATAL_FAILURE(open_session_list("127.0.0.1:28471"));
    g_arena_page.handle_message(name_string("arena", session_chosen_value));
    ASSERT_TRUE(g_net_transport->has_session());
    ASSERT_EQ(g_net_transport->session().local_player(), 2);
    EXPECT_EQ(melee_setup_object.row_slot, (std::array<int32_t, 4>{2, 0, 1, 3}));
    EXPECT_EQ(melee_setup_object.slot_row, (std::array<int32_t, 4>{1, 2, 0, 3}));
    EXPECT_EQ(melee_setup_object.character[2], own_character);
    EXPECT_STREQ(melee_setup_object.player_name(2), "Ann Lee");
}

// The list is searched again only when more than five seconds have passed
// since it was last filled.
TEST_F(network_setup_test, the_session_list_is_refilled_only_after_five_seconds) {
    ASSERT_NO_FATAL_FAILURE(open_session_list(""));
    ASSERT_EQ(list_entries(), (std::vector<std::string>{"Host new game", "Cancel"}));
    peers_.push_back(test_support::make_net_peer(hub_));
    peers_.back()->open(true, "Late Duel");
    const uint32_t start = host::time_ms();
    ASSERT_FALSE(frames_until([] { return g_arena_page.open_list->entry_count == 3; }, 4000 / 17));
    EXPECT_LT(host::time_ms() - start, 5000u);
    ASSERT_TRUE(frames_until([] { return g_arena_page.open_list->entry_count == 3; }, 200));
    EXPECT_EQ(list_entries().front(), "Late Duel");
}

// An address where no game answers (it names no host, or the host is
// silent) is said in the message queue; the list still offers to host a
// game or to go back.
TEST_F(network_setup_test, an_address_where_no_game_answers_is_said_and_the_list_stays) {
    ASSERT_NO_FATAL_FAILURE(open_session_list("nowhere..invalid"));
    EXPECT_EQ(list_entries(), (std::vector<std::string>{"Host new game", "Cancel"}));
    bool said = g_arena_page.bar != nullptr && g_arena_page.bar->text != nullptr &&
                g_arena_page.bar->text->title == "No game answers at nowhere..invalid.";
    for (const message_record& r : g_message_queue.records)
        said = said || std::string(r.text.data()) == "No game answers at nowhere..invalid.";
    EXPECT_TRUE(said);
}

}  // namespace
