// Sessions of in-process machines on the memory hub: slots by short name,
// joining and leaving, what a peer may not claim, the connection table and
// the error report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/global.h"
#include "game/game.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/net_memory.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"
#include "tests/support/net_peers.h"

namespace {

using test_support::make_net_peer;
using test_support::make_net_session;
using test_support::net_peer;

// Lets every machine read what waits for it (system messages first).
void settle(std::vector<std::unique_ptr<net_peer>>& peers) {
    uint8_t buffer[net_max_packet]{};
    for (auto& p : peers) {
        int32_t from = -1;
        while (p->transport && p->transport->has_session() && p->transport->receive(buffer, from, 0, 60.0f) != 0) {
        }
    }
}

// A machine on the hub that joins "arena" without the session layer, so
// that it can claim what the game would never claim.
std::unique_ptr<host::net_service> raw_member(host::memory_net_hub& hub) {
    auto raw = hub.attach();
    std::vector<host::net_connection> connections;
    raw->enum_connections(g_application_guid, connections);
    EXPECT_EQ(raw->initialize_connection(connections[0].address.data(), connections[0].address.size()),
              host::net_result::ok);
    std::vector<host::net_session_desc> sessions;
    raw->enum_sessions(g_application_guid, sessions);
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(raw->open_session(sessions.at(0), false), host::net_result::ok);
    return raw;
}

class net_session_test : public ::testing::Test {
protected:
    void SetUp() override { host::capture_debug_output(&debug_); }
    void TearDown() override { host::capture_debug_output(nullptr); }
    host::memory_net_hub hub_;
    std::string debug_;
};

TEST_F(net_session_test, host_has_slot_zero_and_joiners_take_the_lowest_free_slot) {
    auto peers = make_net_session(hub_, 2);
    settle(peers);
    EXPECT_EQ(peers[0]->session().local_player(), 0);
    EXPECT_EQ(peers[0]->session().is_host(), 1);
    EXPECT_EQ(peers[1]->session().local_player(), 1);
    EXPECT_EQ(peers[2]->session().local_player(), 2);
    EXPECT_EQ(peers[1]->session().is_host(), 0);
    for (auto& p : peers) {
        EXPECT_EQ(p->session().player_count(), 3);
        // The local slot counts once and is never active.
        EXPECT_EQ(p->session().player_active(p->session().local_player()), 0);
        EXPECT_EQ(p->session().is_local_or_active(p->session().local_player()), 1);
        EXPECT_EQ(p->session().is_local_or_active(3), 0);
    }
    EXPECT_EQ(peers[0]->joined, (std::vector<int32_t>{1, 2}));
    // The first joiner hears of the second; the second found both in the list.
    EXPECT_EQ(peers[1]->joined, (std::vector<int32_t>{2}));
    EXPECT_TRUE(peers[2]->joined.empty());
    EXPECT_NE(debug_.find("Local player DPID: "), std::string::npos);
}

TEST_F(net_session_test, a_slot_left_free_is_taken_by_the_next_joiner_and_a_full_session_refuses) {
    auto peers = make_net_session(hub_, 2);
    settle(peers);
    // "0" and "2" present: the newcomer takes slot 1.
    peers.erase(peers.begin() + 1);
    // Before the host has heard that slot 1 left, it still sends there: the
    // service refuses the gone player, which loses the packet and stops nothing.
    peers[0]->transport->send(test_support::net_text_packet(20, "too late").data(), flag_set{});
    settle(peers);
    EXPECT_EQ(peers[0]->left, (std::vector<int32_t>{1}));
    EXPECT_EQ(peers[1]->left, (std::vector<int32_t>{1}));
    EXPECT_EQ(peers[0]->session().player_count(), 2);

    peers.push_back(make_net_peer(hub_));
    peers.back()->open(false, "arena");
    settle(peers);
    EXPECT_EQ(peers.back()->session().local_player(), 1);
    EXPECT_EQ(peers[0]->joined, (std::vector<int32_t>{1, 2, 1}));
    peers.push_back(make_net_peer(hub_));
    peers.back()->open(false, "arena");
    EXPECT_EQ(peers.back()->session().local_player(), 3);
    settle(peers);
    EXPECT_EQ(peers[0]->session().player_count(), 4);

    auto fifth = make_net_peer(hub_);
    try {
        fifth->open(false, "arena");
        FAIL() << "a fifth player joined";
    } catch (const connection_error& e) {
        EXPECT_STREQ(e.what(), "Too many players.");
    }
}

TEST_F(net_session_test, two_joiners_choosing_at_once_end_in_different_slots) {
    auto peers = make_net_session(hub_, 0);
    auto first = make_net_peer(hub_);
    auto second = make_net_peer(hub_);
    std::vector<std::string> names;
    first->dp.enum_sessions(names);
    // The second has chosen slot 1 from its list when the first takes it.
    hub_.before_next_create_player([&] { first->open(false, "arena"); });
    second->open(false, "arena");
    EXPECT_EQ(first->session().local_player(), 1);
    EXPECT_EQ(second->session().local_player(), 2);
    peers.push_back(std::move(first));
    peers.push_back(std::move(second));
    settle(peers);
    EXPECT_EQ(peers[0]->joined, (std::vector<int32_t>{1, 2}));
}

TEST_F(net_session_test, a_peer_claims_no_slot_it_may_not_have) {
    auto peers = make_net_session(hub_, 1);
    settle(peers);
    const std::vector<uint8_t> packet = test_support::net_text_packet(20, "boo");
    uint8_t buffer[net_max_packet]{};
    // Names outside "0" to "3", "0..." (the host's own slot) and "1..." (a
    // taken slot) are refused and index nothing.
    for (const char* name : {"7", "x", "", "/", "4", "01", "1x"}) {
        SCOPED_TRACE(name);
        debug_.clear();
        auto raw = raw_member(hub_);
        uint32_t id = 0;
        ASSERT_EQ(raw->create_player(name, id), host::net_result::ok);
        settle(peers);
        for (auto& p : peers) {
            EXPECT_EQ(p->session().player_count(), 2);
            EXPECT_EQ(p->session().player_active(2), 0);
            EXPECT_EQ(p->session().player_active(3), 0);
        }
        EXPECT_EQ(peers[0]->joined, (std::vector<int32_t>{1}));
        EXPECT_EQ(peers[0]->session().player_id(1), peers[1]->session().player_id(1));
        EXPECT_NE(debug_.find("Refused player"), std::string::npos);
        const char first = name[0];
        if (first < '0' || first > '3') {
            // No slot at all, on either machine: not one past the table.
            const std::string refused = "its name names no free slot.";
            const std::size_t once = debug_.find(refused);
            EXPECT_NE(once, std::string::npos) << debug_;
            EXPECT_NE(debug_.find(refused, once + 1), std::string::npos) << debug_;
            EXPECT_EQ(debug_.find("is taken"), std::string::npos) << debug_;
        }
        // What a refused player sends reaches nobody.
        raw->send(id, peers[0]->session().player_id(0), packet.data(), packet.size());
        int32_t from = -1;
        EXPECT_EQ(peers[0]->session().receive(buffer, from, 0), 0);
        if (std::string(name) == "7") {
            // A joiner's list holds it too; the joiner ignores it and takes slot 2.
            auto joiner = make_net_peer(hub_);
            joiner->open(false, "arena");
            EXPECT_EQ(joiner->session().local_player(), 2);
            EXPECT_EQ(joiner->session().player_count(), 3);
            joiner.reset();
            settle(peers);
            peers[0]->joined.pop_back();
        }
    }
}

TEST_F(net_session_test, a_message_from_a_player_who_left_is_a_late_hit) {
    auto peers = make_net_session(hub_, 1);
    settle(peers);
    const uint32_t gone = peers[1]->session().player_id(1);
    peers.erase(peers.begin() + 1);
    settle(peers);
    const std::vector<uint8_t> packet = test_support::net_text_packet(20, "late");
    ASSERT_TRUE(hub_.inject(gone, peers[0]->session().player_id(0), packet.data(), packet.size()));
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    EXPECT_EQ(peers[0]->session().receive(buffer, from, 0), 0);
    EXPECT_NE(debug_.find("Late hit.\n"), std::string::npos);
}

TEST_F(net_session_test, the_start_signal_and_strangers_are_not_delivered) {
    auto peers = make_net_session(hub_, 1);
    settle(peers);
    const uint32_t host_id = peers[0]->session().player_id(0);
    const uint8_t start[4] = {4, 0x80, 0, 0};
    ASSERT_TRUE(hub_.inject(peers[1]->session().player_id(1), host_id, start, sizeof start));
    // An id the session never announced.
    const std::vector<uint8_t> packet = test_support::net_text_packet(20, "who");
    ASSERT_TRUE(hub_.inject(0x7777, host_id, packet.data(), packet.size()));
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    EXPECT_EQ(peers[0]->session().receive(buffer, from, 0), 0);
    EXPECT_EQ(peers[0]->session().receive(buffer, from, 0), 0);
    // A raw message that passes: its sender's slot comes back.
    ASSERT_TRUE(hub_.inject(peers[1]->session().player_id(1), host_id, packet.data(), packet.size()));
    EXPECT_EQ(peers[0]->session().receive(buffer, from, 0), static_cast<int32_t>(packet.size()));
    EXPECT_EQ(from, 1);
}

TEST_F(net_session_test, joining_needs_a_listed_session_that_is_still_open_to_joiners) {
    auto peers = make_net_session(hub_, 0);
    auto joiner = make_net_peer(hub_);
    try {
        joiner->open(false, "elsewhere");
        FAIL();
    } catch (const connection_error& e) {
        EXPECT_STREQ(e.what(), "Host quit");
    }
    // The name compares without regard to case.
    joiner->open(false, "ARENA");
    EXPECT_EQ(joiner->session().local_player(), 1);

    peers[0]->session().close_to_joiners();
    auto late = make_net_peer(hub_);
    std::vector<std::string> names;
    EXPECT_EQ(late->dp.enum_sessions(names), 1);
    EXPECT_TRUE(names.empty());
}

TEST_F(net_session_test, a_lost_session_surfaces_as_a_connection_error) {
    auto peers = make_net_session(hub_, 1);
    settle(peers);
    hub_.lose_sessions();
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    try {
        peers[1]->transport->receive(buffer, from, 0, 1.0f);
        FAIL();
    } catch (const connection_error& e) {
        EXPECT_STREQ(e.what(), "DirectPlay session lost");
    }
}

TEST_F(net_session_test, the_host_leaving_ends_the_session_for_the_others) {
    auto peers = make_net_session(hub_, 1);
    settle(peers);
    peers[0].reset();
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    EXPECT_THROW(peers[1]->transport->receive(buffer, from, 0, 1.0f), connection_error);
}

TEST_F(net_session_test, the_network_runs_while_the_transport_lives_and_ending_it_tells_the_peers) {
    EXPECT_EQ(network_running(), 0);
    auto peers = make_net_session(hub_, 1);
    settle(peers);
    // The shut-down ends the program's transport as it would this one.
    g_net_transport = peers[1]->transport.release();
    EXPECT_EQ(network_running(), 1);
    end_network();
    EXPECT_EQ(g_net_transport, nullptr);
    EXPECT_EQ(network_running(), 0);
    settle(peers);
    EXPECT_EQ(peers[0]->left, (std::vector<int32_t>{1}));
    EXPECT_EQ(peers[0]->session().player_count(), 1);
}

TEST_F(net_session_test, a_fatal_stop_closes_the_session_so_that_the_peers_hear_at_once) {
    EXPECT_EXIT(
        {
            host::capture_debug_output(nullptr);
            host::use_virtual_clock(0);
            static std::vector<std::unique_ptr<net_peer>> peers;
            peers = make_net_session(hub_, 1);
            settle(peers);
            g_net_transport = peers[1]->transport.get();
            // Runs inside the exit, after every closing step.
            std::atexit([] {
                settle(peers);
                std::fputs(peers[0]->left == std::vector<int32_t>{1} ? "host saw slot 1 leave\n" : "nobody left\n", stderr);
                std::_Exit(255);
            });
            fatal_error("Stopped.");
        },
        ::testing::ExitedWithCode(255), "host saw slot 1 leave");
}

TEST_F(net_session_test, connections_kinds_and_the_state_poll) {
    direct_play dp;
    std::vector<std::string> names;
    dp.create(names, hub_.attach());
    EXPECT_EQ(names, (std::vector<std::string>{"TCP/IP"}));
    EXPECT_EQ(dp.connection_kind(0), 1);
    EXPECT_EQ(dp.connection_kind(1), 4);
    EXPECT_EQ(dp.connection_kind(-1), 4);
    EXPECT_EQ(dp.list_modems(names), 0);
    {
        // No record 5: nothing to initialise, so the provider is not available.
        net_session none(dp, 5, nullptr, nullptr);
        EXPECT_EQ(none.poll_state(), 4);
        EXPECT_EQ(dp.address_built, 0);
    }
    dp.create(names, hub_.attach());
    {
        net_session tcp(dp, 0, "192.0.2.1", nullptr);
        EXPECT_EQ(tcp.poll_state(), 3);
        EXPECT_EQ(dp.address_built, 1);
        EXPECT_EQ(tcp.connection_kind(), 1);
    }
    // Destroying the session released the service object.
    EXPECT_EQ(dp.service, nullptr);
    // A typed address too long for the 256-byte record leaves it unconnected.
    dp.create(names, hub_.attach());
    net_session too_long(dp, 0, std::string(300, 'a').c_str(), nullptr);
    EXPECT_EQ(too_long.poll_state(), 4);
}

TEST_F(net_session_test, the_error_report_logs_two_cases_and_stops_on_the_others) {
    report_net_error("DirectPlay", static_cast<int32_t>(host::net_result::invalid_params));
    report_net_error("DirectPlay", 9999);
    EXPECT_EQ(debug_, "DirectPlay:  Invalid Param.  Like I care.\nWhatEVER\n");
    EXPECT_STREQ(net_error_name(static_cast<int32_t>(host::net_result::invalid_group)), "Invalid player");
    EXPECT_STREQ(net_error_name(static_cast<int32_t>(host::net_result::uninitialized)), "Unininitialized");
    EXPECT_EXIT(
        {
            host::capture_debug_output(nullptr);
            host::use_virtual_clock(0);
            report_net_error("DirectPlay", static_cast<int32_t>(host::net_result::timeout));
        },
        ::testing::ExitedWithCode(255), "DirectPlay: Time out");
}

}  // namespace
