// The reliable transport between in-process machines on the memory hub, on
// the virtual clock: sequence numbers and their wrap, acknowledgements,
// requests for gaps, resends, exclusions, large buffers, and what a peer
// may send that must change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/net_memory.h"
#include "platform/net_transport.h"
#include "tests/support/net_peers.h"

namespace {

using test_support::make_net_peer;
using test_support::make_net_session;
using test_support::net_peer;
using test_support::net_text_packet;

// Kind byte of the ordinary messages these tests send; the filters look for it in data[1], so
// acknowledgements, requests and session traffic pass by uncounted.
constexpr uint8_t game_kind = 20;

// One packet as receive handed it out: the sender's player number and the whole packet, its four
// header bytes included, so the text starts at bytes.begin() + 4.
struct delivery {
    int32_t from = -1;
    std::vector<uint8_t> bytes;
};

// The sequence number lies low byte first at offsets 2 and 3: the bytes 0x00, 0xFF read as 0xFF00.
uint16_t sequence_of(const uint8_t* data) { return static_cast<uint16_t>(data[2] | (data[3] << 8)); }
uint32_t u32_at(const uint8_t* data) {
    // Low byte first. The top byte is made unsigned before its shift, since 128 or more shifted by
    // 24 would not fit a signed int.
    return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
}

// Time stands still unless a test moves it, so a resend or a second request comes only where the
// test advances the clock. Peers are locals of the test body and hub_ is a member, so the hub
// outlives them.
class net_transport_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock and the debug capture are global to the process, so TearDown puts both back,
        // or the next test would run on this one's time.
        host::use_virtual_clock(1000);
        host::capture_debug_output(&debug_);
    }
    void TearDown() override {
        // The capture holds a pointer to debug_, so it must be detached before the fixture and its
        // string are destroyed.
        host::capture_debug_output(nullptr);
        host::use_real_clock();
    }

    // Every machine reads until nothing is left, a few rounds so that
    // acknowledgements and requests come back; what each received, in order.
    std::vector<std::vector<delivery>> exchange(std::vector<std::unique_ptr<net_peer>>& peers, int rounds = 4) {
        std::vector<std::vector<delivery>> got(peers.size());
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < peers.size(); ++i) {
                // A machine that left stays as a null entry, which keeps the other indices, and so
                // the rows of the result, where they were.
                if (!peers[i]) continue;
                uint8_t buffer[net_max_packet]{};
                int32_t from = -1;
                // Zero means nothing more can be handed out now, which includes packets held
                // behind a gap. The silence limit of 60 is far above the 1 the spurt test uses, so
                // quiet spells here should not start a resend pass.
                for (int32_t n; (n = peers[i]->transport->receive(buffer, from, 0, 60.0f)) != 0;)
                    got[i].push_back({from, std::vector<uint8_t>(buffer, buffer + n)});
            }
        }
        return got;
    }

    // The hub's filters and inject name machines by this id, not by index. It has to be read while
    // the machine exists: the tests in which a player leaves take it before they reset the peer.
    uint32_t id(std::vector<std::unique_ptr<net_peer>>& peers, std::size_t i) {
        return peers[i]->session().player_id(peers[i]->session().local_player());
    }

    // A filter set here sees each datagram with its sender and receiver ids and drops it by
    // returning true. Most tests first run an exchange, so that session traffic is over before
    // they count.
    host::memory_net_hub hub_;
    std::string debug_;
};

TEST_F(net_transport_test, streams_start_at_ff00_and_the_257th_packet_wraps_to_zero_in_order) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    std::vector<uint16_t> wire;
    const uint32_t to = id(peers, 1);
    hub_.set_filter([&](uint32_t, uint32_t t, const uint8_t* data, std::size_t) {
        // Recorded on the wire, before the receiver has sorted anything, so this shows the numbers
        // the sender gave. Returning false lets each datagram through.
        if (t == to && data[1] == game_kind) wire.push_back(sequence_of(data));
        return false;
    });
    std::vector<delivery> got;
    // Each packet is acknowledged before the next is sent. 300 sent in a row would run into the
    // 128 packet window and the last ones would wait.
    for (int i = 0; i < 300; ++i) {
        const auto packet = net_text_packet(game_kind, std::to_string(i));
        peers[0]->transport->send(packet.data(), flag_set{});
        const auto round = exchange(peers);
        got.insert(got.end(), round[1].begin(), round[1].end());
    }
    ASSERT_EQ(wire.size(), 300u);
    // From 0xFF00, packet 255 carries 0xFF00 + 255 = 0xFFFF, and packet 256 no longer fits 16 bits
    // and carries 0.
    EXPECT_EQ(wire[0], 0xFF00);
    EXPECT_EQ(wire[255], 0xFFFF);
    EXPECT_EQ(wire[256], 0x0000);
    ASSERT_EQ(got.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(got[static_cast<std::size_t>(i)].from, 0);
        EXPECT_EQ(std::string(got[static_cast<std::size_t>(i)].bytes.begin() + 4, got[static_cast<std::size_t>(i)].bytes.end()),
                  std::to_string(i));
    }
    // No resend means the acknowledgements were still matched to their packets on the far side of
    // the wrap.
    EXPECT_EQ(peers[0]->transport->figures().resent, 0u);
}

TEST_F(net_transport_test, a_packet_that_arrives_twice_is_acknowledged_twice_and_delivered_once) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    std::vector<uint8_t> first;
    int acks = 0;
    const uint32_t host_id = id(peers, 0), joiner_id = id(peers, 1);
    hub_.set_filter([&](uint32_t f, uint32_t t, const uint8_t* data, std::size_t size) {
        // Keeps the datagram exactly as it went out, sequence number included, so that the copy
        // injected later is a true duplicate. The test for empty stops a later packet from
        // replacing it.
        if (t == joiner_id && data[1] == game_kind && first.empty()) first.assign(data, data + size);
        // 0x7F is the kind byte of an acknowledgement.
        if (f == joiner_id && data[1] == 0x7F) ++acks;
        return false;
    });
    const auto packet = net_text_packet(game_kind, "once");
    peers[0]->transport->send(packet.data(), flag_set{});
    auto got = exchange(peers);
    ASSERT_TRUE(hub_.inject(host_id, joiner_id, first.data(), first.size()));
    auto again = exchange(peers);
    EXPECT_EQ(got[1].size(), 1u);
    EXPECT_TRUE(again[1].empty());
    // The duplicate has to be acknowledged too: if the first acknowledgement had been lost,
    // silence would keep the sender resending.
    EXPECT_EQ(acks, 2);
    // It came after the first was handed out: an old packet by then.
    EXPECT_EQ(peers[1]->transport->figures().old, 1u);
}

TEST_F(net_transport_test, a_lost_packet_is_asked_for_once_and_the_stream_waits_for_it) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    int game_packets = 0;
    const uint32_t joiner_id = id(peers, 1);
    hub_.set_filter([&](uint32_t, uint32_t t, const uint8_t* data, std::size_t) {
        // The conditions run left to right, so the counter moves only for game packets to the
        // joiner, and the result is true once, for 0xFF01. The resend is the fourth or later and
        // passes.
        return t == joiner_id && data[1] == game_kind && ++game_packets == 2;  // the second, once
    });
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    auto& host = *peers[0]->transport;
    auto& joiner = *peers[1]->transport;
    debug_.clear();
    for (const char* text : {"one", "two", "three"}) host.send(net_text_packet(game_kind, text).data(), flag_set{});
    // Seven is the four header bytes and the three letters of "one"; the text carries no
    // terminator.
    ASSERT_EQ(joiner.receive(buffer, from, 0, 60.0f), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 4, 3), "one");
    // "three" has arrived by now but is held back: handing it out would break the order, so the
    // reader is told there is nothing.
    EXPECT_EQ(joiner.receive(buffer, from, 0, 60.0f), 0);
    // One request, naming the lost and the received packet.
    const std::string request = "Request packet 65281 (got packet 65282)\n";
    // 65281 is 0xFF01, the lost "two", and 65282 is 0xFF02, the "three" that showed the gap.
    EXPECT_NE(debug_.find(request), std::string::npos);
    EXPECT_EQ(debug_.find("Request packet", debug_.find(request) + 1), std::string::npos);
    // The session's statistics count the gap once; the first packet of the stream is no gap.
    EXPECT_NE(debug_.find("Packet dropped.  Total: 1\n"), std::string::npos);
    // A later packet before the resend arrives asks nothing more.
    host.send(net_text_packet(game_kind, "four").data(), flag_set{});
    // The clock has not moved since the first request, so the least wait before asking again has
    // not passed.
    EXPECT_EQ(joiner.receive(buffer, from, 0, 60.0f), 0);
    EXPECT_EQ(joiner.figures().requests_sent, 1u);
    // The host reads the request and sends the packet again at once.
    EXPECT_EQ(host.receive(buffer, from, 0, 60.0f), 0);
    std::vector<std::string> rest;
    // The resent "two" closes the gap, and the two packets held behind it follow in the same run
    // of reads.
    for (int32_t n; (n = joiner.receive(buffer, from, 0, 60.0f)) != 0;)
        rest.emplace_back(reinterpret_cast<char*>(buffer) + 4, static_cast<std::size_t>(n - 4));
    EXPECT_EQ(rest, (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_EQ(host.figures().resent, 1u);
    // The first and last match are the same place, so the line stands once in the text: "four",
    // arriving behind the open gap, did not count as another loss.
    EXPECT_EQ(debug_.find("Packet dropped."), debug_.rfind("Packet dropped."));
    EXPECT_EQ(peers[1]->session().dropped(0), 1);
}

// A gap is asked for again when its request or the resend was lost, a few
// round trips later (never before net_reask_least_ms), well before the
// sender's timed resend; and a gap across the wrap of the 128 slot indices
// is asked for like any other.
TEST_F(net_transport_test, a_gap_is_asked_again_when_its_request_is_lost_and_across_the_slot_wrap) {
    // One run of the scenario: packets that arrive, then the lost ones and one more that reveals
    // the gap, then two later packets on either side of the least wait.
    struct gap_case {
        const char* what;
        int32_t delivered_first;          // packets that arrive before the gap
        std::vector<uint16_t> lost;        // first copies lost
        bool lose_first_request;
        std::vector<std::string> requests;  // the debugger lines, in order
    };
    const std::vector<gap_case> cases{
        {"a lost request", 1, {0xFF01}, true,
         {"Request packet 65281 (got packet 65282)\n", "Request packet 65281 (got packet 65284)\n"}},
        {"the wrap of the slot index", 127, {0xFF7F, 0xFF80}, false,
         {"Request packet 65407 (got packet 65409)\n", "Request packet 65408 (got packet 65409)\n"}},
    };
    for (const gap_case& c : cases) {
        SCOPED_TRACE(c.what);
        host::memory_net_hub hub;
        auto peers = make_net_session(hub, 1);
        exchange(peers);
        const uint32_t host_id = id(peers, 0), joiner_id = id(peers, 1);
        std::vector<uint16_t> lost = c.lost;
        // Starting as already lost turns the dropping of requests off for the case that needs its
        // first request to arrive.
        bool request_lost = !c.lose_first_request;
        hub.set_filter([&](uint32_t f, uint32_t t, const uint8_t* data, std::size_t) {
            // The assignment is also the return value: it drops this request and, in the same
            // step, lets the following ones through.
            if (f == joiner_id && t == host_id && data[1] == 0x7E && !request_lost) return request_lost = true;
            if (t != joiner_id || data[1] != game_kind) return false;
            const auto at = std::find(lost.begin(), lost.end(), sequence_of(data));
            if (at == lost.end()) return false;
            // Taking the number off the list makes only the first copy vanish; the resend with the
            // same number gets through.
            lost.erase(at);
            return true;
        });
        auto& host = *peers[0]->transport;
        auto& joiner = *peers[1]->transport;
        uint8_t buffer[net_max_packet]{};
        int32_t from = -1;
        int32_t sent = 0;
        const auto send = [&] { host.send(net_text_packet(game_kind, std::to_string(sent++)).data(), flag_set{}); };
        std::vector<std::string> got;
        // The host reads first, so it answers what the joiner asked in the previous collect, and
        // the joiner then reads those resends in this one. A request and its answer therefore take
        // two collects.
        const auto collect = [&] {
            host.receive(buffer, from, 0, 60.0f);
            for (int32_t n; (n = joiner.receive(buffer, from, 0, 60.0f)) != 0;)
                got.emplace_back(reinterpret_cast<char*>(buffer) + 4, static_cast<std::size_t>(n - 4));
        };
        while (sent < c.delivered_first) {
            send();
            collect();
        }
        debug_.clear();
        // One packet more than are lost, since a gap shows only when something after it arrives.
        // In the second case 0xFF7F and 0xFF80 vanish, slots 127 and 0 of 128, and 0xFF81 reveals
        // both.
        for (std::size_t k = 0; k <= c.lost.size(); ++k) send();
        collect();
        // The next packet, a moment later, asks nothing more; one after the
        // least wait asks again for what is still missing.
        host::advance_virtual_clock(net_reask_least_ms - 1);
        send();
        collect();
        // Now the wait is exactly net_reask_least_ms. In the first case 0xFF04, which is 65284,
        // arrives and sets off the second request, as the expected line says.
        host::advance_virtual_clock(1);
        send();
        collect();
        // The request made in the collect before is read by the host only here, and the missing
        // packet with all that waited behind it comes out.
        collect();
        std::vector<std::string> requests;
        // Cuts out each request line with its newline and passes over whatever else was written,
        // so both the number of requests and their order are compared.
        for (std::size_t at = debug_.find("Request packet"); at != std::string::npos;
             at = debug_.find("Request packet", at + 1))
            requests.push_back(debug_.substr(at, debug_.find('\n', at) + 1 - at));
        EXPECT_EQ(requests, c.requests);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(sent));
        for (int32_t i = 0; i < sent; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], std::to_string(i));
        // One resend for each lost packet: asking twice, when the first request never arrived,
        // does not make the host send twice.
        EXPECT_EQ(host.figures().resent, c.lost.size());
        peers.clear();
    }
}

// A sender held back by a window of packets in flight sends the oldest ones
// again after a few round trips: the acknowledgement that was lost comes
// back, and what waited goes out long before the timed resend.
TEST_F(net_transport_test, a_sender_held_by_its_window_sends_its_oldest_packets_again_sooner) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    const uint32_t joiner_id = id(peers, 1);
    int acks_of_first = 0;
    hub_.set_filter([&](uint32_t f, uint32_t, const uint8_t* data, std::size_t) {
        // Drops the acknowledgement of 0xFF00 once. It carries the number it confirms as four
        // bytes from offset 4.
        return f == joiner_id && data[1] == 0x7F && u32_at(data + 4) == 0xFF00 && ++acks_of_first == 1;
    });
    auto& host = *peers[0]->transport;
    std::vector<delivery> got;
    // The window is measured from the oldest packet still owed, not by how many are owed. The
    // others are acknowledged as the loop goes, yet 0xFF00 alone holds the window at 0xFF00 to
    // 0xFF7F, so packet 128, numbered 0xFF80, has to wait.
    for (int i = 0; i < 129; ++i) {
        host.send(net_text_packet(game_kind, std::to_string(i)).data(), flag_set{});
        const auto round = exchange(peers, 1);
        got.insert(got.end(), round[1].begin(), round[1].end());
    }
    EXPECT_EQ(host.waiting(), 1u);
    EXPECT_EQ(got.size(), 128u);
    host::advance_virtual_clock(net_reask_least_ms - 1);
    exchange(peers, 2);
    EXPECT_EQ(host.waiting(), 1u) << "not before the least wait";
    host::advance_virtual_clock(1);
    // In the first round the host repeats 0xFF00 and the joiner acknowledges it again; in the
    // second the host reads that, sends the packet that waited, and the joiner delivers it.
    const auto round = exchange(peers, 3);
    got.insert(got.end(), round[1].begin(), round[1].end());
    EXPECT_EQ(host.waiting(), 0u);
    ASSERT_EQ(got.size(), 129u);
    EXPECT_EQ(std::string(got.back().bytes.begin() + 4, got.back().bytes.end()), "128");
    EXPECT_EQ(acks_of_first, 2);
    // Counted apart from other resends: one copy of the blocking packet was enough, as the joiner
    // already had the rest.
    EXPECT_EQ(host.figures().resent_blocking, 1u);
}

TEST_F(net_transport_test, an_unacknowledged_packet_goes_again_after_3001_ms_and_silence_spurts) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    const uint32_t joiner_id = id(peers, 1);
    bool drop_acks = true;
    int copies_of_first = 0;
    // Both variables are captured by reference, so the test can let acknowledgements through later
    // by clearing drop_acks, with the same filter and the same count.
    hub_.set_filter([&](uint32_t f, uint32_t t, const uint8_t* data, std::size_t) {
        if (t == joiner_id && data[1] == game_kind && sequence_of(data) == 0xFF00) ++copies_of_first;
        return f == joiner_id && data[1] == 0x7F && drop_acks;
    });
    auto& host = *peers[0]->transport;
    host.send(net_text_packet(game_kind, "a").data(), flag_set{});
    exchange(peers);
    // At exactly 3000 ms the packet is not yet due; one more millisecond makes it so. Sending "b"
    // and "c" is what gives the host the occasion to look for due packets.
    host::advance_virtual_clock(3000);
    host.send(net_text_packet(game_kind, "b").data(), flag_set{});
    EXPECT_EQ(copies_of_first, 1);
    host::advance_virtual_clock(1);
    host.send(net_text_packet(game_kind, "c").data(), flag_set{});
    EXPECT_EQ(copies_of_first, 2);
    exchange(peers);

    // Nothing heard for max_silence: a resend pass of what is due.
    debug_.clear();
    // The copy sent with "c" started the wait anew, so another 3001 ms make it due again, and they
    // also exceed the silence limit of 1 passed below.
    host::advance_virtual_clock(3001);
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    EXPECT_EQ(host.receive(buffer, from, 0, 1.0f), 0);
    EXPECT_EQ(debug_, "spurt\n");
    EXPECT_EQ(copies_of_first, 3);
    drop_acks = false;
    // The joiner has the packets already and only acknowledges the repeats; once the host reads
    // that, it can send again.
    exchange(peers);
    EXPECT_TRUE(host.can_send());
}

TEST_F(net_transport_test, an_excluded_player_never_gets_the_packet_and_owes_no_acknowledgement) {
    auto peers = make_net_session(hub_, 2);
    exchange(peers);
    const uint32_t second = id(peers, 2);
    int to_second = 0;
    hub_.set_filter([&](uint32_t, uint32_t t, const uint8_t* data, std::size_t) {
        if (t == second && data[1] == game_kind) ++to_second;
        return false;
    });
    flag_set not_two;
    // Bit 2 stands for player 2, the machine at index 2; a set bit shuts that player out of the
    // packet.
    not_two.set_bit(2, 1);
    peers[0]->transport->send(net_text_packet(game_kind, "secret").data(), not_two);
    auto got = exchange(peers);
    // Far beyond the resend time: were the excluded player still owed "secret", the next send
    // would repeat it, and both to_second and the resent count would show it.
    host::advance_virtual_clock(10000);
    peers[0]->transport->send(net_text_packet(game_kind, "all").data(), flag_set{});
    auto later = exchange(peers);
    EXPECT_EQ(to_second, 1);
    ASSERT_EQ(got[1].size(), 1u);
    EXPECT_TRUE(got[2].empty());
    // "all" comes out at once for the player that missed "secret", so its stream has no gap: the
    // skipped packet used up no sequence number there.
    EXPECT_EQ(later[2].size(), 1u);
    EXPECT_EQ(peers[0]->transport->figures().resent, 0u);
}

TEST_F(net_transport_test, mean_ping_is_zero_before_any_acknowledgement_then_the_round_trip) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    EXPECT_EQ(peers[0]->transport->mean_ping(), 0);
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    peers[0]->transport->send(net_text_packet(game_kind, "ping").data(), flag_set{});
    // The packet is read and acknowledged 40 ms after it was sent, and the acknowledgement is read
    // 10 ms after that: 40 + 10 = 50 ms, measured up to the moment the sender reads it.
    host::advance_virtual_clock(40);
    peers[1]->transport->receive(buffer, from, 0, 60.0f);
    host::advance_virtual_clock(10);
    peers[0]->transport->receive(buffer, from, 0, 60.0f);
    EXPECT_EQ(peers[0]->transport->mean_ping(), 50);
}

TEST_F(net_transport_test, large_buffers_travel_as_pieces_and_reassemble) {
    // A buffer length and the data length each of its pieces should claim. A piece with fewer than
    // 192 bytes ends the buffer, so an exact multiple needs an empty one: 384 goes as 192, 192, 0,
    // and an empty buffer is a single piece of 0.
    struct shape {
        int32_t length;
        std::vector<uint32_t> pieces;
    };
    for (const shape& c : {shape{400, {192, 192, 16}}, shape{384, {192, 192, 0}}, shape{0, {0}}, shape{191, {191}}}) {
        SCOPED_TRACE(c.length);
        auto peers = make_net_session(hub_, 1);
        exchange(peers);
        std::vector<uint8_t> data(static_cast<std::size_t>(c.length));
        // Bytes 192 apart differ in this pattern (1 at index 0, 65 at index 192), so swapped or
        // repeated pieces would not compare equal.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
        peers[0]->transport->send_large(data.data(), c.length);
        auto got = exchange(peers)[1];
        ASSERT_EQ(got.size(), c.pieces.size());
        std::vector<uint8_t> out(1000, 0);
        large_buffer_reader reader(out.data(), out.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::vector<uint8_t>& p = got[i].bytes;
            // Each piece is a full 252 byte packet however little it holds, so its data length
            // must come from the field at offset 4; its index follows at offset 8.
            ASSERT_EQ(p.size(), 252u);
            EXPECT_EQ(p[1], net_kind_piece);
            EXPECT_EQ(u32_at(p.data() + 4), c.pieces[i]);
            EXPECT_EQ(u32_at(p.data() + 8), i);
            // Checked before each add: the reader must not call itself complete until the last,
            // short piece is in.
            EXPECT_FALSE(reader.complete());
            reader.add(p.data());
        }
        EXPECT_TRUE(reader.complete());
        EXPECT_FALSE(reader.bad());
        EXPECT_EQ(reader.pieces(), static_cast<int32_t>(c.pieces.size()));
        ASSERT_EQ(reader.size(), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
        peers.clear();
    }
}

TEST_F(net_transport_test, a_piece_never_writes_past_what_it_holds_or_past_the_buffer) {
    // A single made-up piece given to a fresh reader, where the claimed length, the packet's real
    // length and the room left may all disagree; the smallest has to win, or the piece be refused.
    struct piece_case {
        int32_t length;       // the packet's length byte
        uint32_t claimed;     // its piece length field
        std::size_t capacity;
        std::size_t size;     // what the reader then holds
        bool complete;
        bool bad;
    };
    // The data starts at offset 12, so a 20 byte packet that claims 250 yields 20 - 12 = 8 bytes;
    // being short, it also completes the buffer. In the last case 192 bytes do not fit in 100, so
    // nothing is written and the reader turns bad.
    const piece_case cases[] = {
        {252, 192, 400, 192, false, false},
        {252, 5000, 400, 192, false, false},  // clamped to 192
        {20, 250, 400, 8, true, false},       // clamped to what the packet holds
        {12, 192, 400, 0, true, false},
        {252, 192, 100, 0, false, true},      // would run past the end
    };
    for (const piece_case& c : cases) {
        SCOPED_TRACE(c.claimed);
        uint8_t packet[252]{};
        packet[0] = static_cast<uint8_t>(c.length);
        packet[1] = net_kind_piece;
        packet[4] = static_cast<uint8_t>(c.claimed);
        packet[5] = static_cast<uint8_t>(c.claimed >> 8);
        // Eight guard bytes lie beyond the capacity the reader is told of. The packet's data is
        // zero, so one byte written too far would replace an 0xEE.
        std::vector<uint8_t> out(c.capacity + 8, 0xEE);
        large_buffer_reader reader(out.data(), c.capacity);
        reader.add(packet);
        EXPECT_EQ(reader.size(), c.size);
        EXPECT_EQ(reader.complete(), c.complete);
        EXPECT_EQ(reader.bad(), c.bad);
        for (std::size_t i = c.capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
    }
}

// Without acknowledgements a sender stops at a receive window of packets in
// flight (more would be dropped unseen), and at a full ring (an owed packet
// is never overwritten); what it sends then waits, in order, and the session
// goes on.
TEST_F(net_transport_test, a_sender_that_is_owed_acknowledgements_waits_and_loses_nothing) {
    // Two limits can stop a sender. Packets for everyone fill each receiver's window of 128 first;
    // packets for one joiner in turn keep each stream below that, so the ring of 256 slots fills
    // first.
    struct wait_case {
        const char* what;
        bool one_each;          // each packet for one of the three joiners in turn
        std::size_t in_flight;  // packets that go out before the wait
    };
    // Three joiners in turn hold 85 or 86 packets each when the ring is full.
    for (const wait_case& c : {wait_case{"the receive window", false, 128}, wait_case{"the ring", true, 256}}) {
        SCOPED_TRACE(c.what);
        auto peers = make_net_session(hub_, 3);
        exchange(peers);
        const uint32_t host_id = id(peers, 0);
        // Drops the acknowledgements of all joiners, while the packets themselves still arrive.
        hub_.set_filter([&](uint32_t f, uint32_t, const uint8_t* data, std::size_t) { return f != host_id && data[1] == 0x7F; });
        auto& host = *peers[0]->transport;
        std::vector<std::string> got;
        const auto collect = [&](int rounds) {
            for (const auto& to : exchange(peers, rounds))
                for (const delivery& d : to) got.emplace_back(d.bytes.begin() + 4, d.bytes.end());
        };
        const auto exclusions = [&](int i) {
            flag_set not_for;
            // Shuts out each joiner but one: for i = 4 the receiver is 1 + 4 % 3 = 2, so bits 1
            // and 3 are set. When one_each is false the loop does not run and the packet is for
            // everyone.
            for (int p = 1; p <= 3 && c.one_each; ++p) not_for.set_bit(p, p != 1 + i % 3 ? 1 : 0);
            return not_for;
        };
        constexpr int total = 300;
        for (int i = 0; i < total; ++i) {
            host.send(net_text_packet(game_kind, std::to_string(i)).data(), exclusions(i));
            collect(1);
        }
        EXPECT_FALSE(host.can_send());
        // 300 - 128 = 172 packets wait at the window, 300 - 256 = 44 at the ring. The clock has
        // not moved, so no resend blurs the count.
        EXPECT_EQ(host.waiting(), total - c.in_flight);
        collect(4);
        // A packet for everyone arrives three times, once at each joiner: 3 * 128 = 384
        // deliveries, against 256 when each has a single receiver.
        ASSERT_EQ(got.size(), c.one_each ? c.in_flight : 3 * c.in_flight);
        // Once the acknowledgements come through, what waited goes out.
        hub_.set_filter(nullptr);
        // The joiners' first acknowledgements are gone for good, so the owed packets must go out
        // again to draw new ones. Moving the clock is what makes them due.
        host::advance_virtual_clock(net_resend_ms);
        collect(8);
        EXPECT_EQ(host.waiting(), 0u);
        EXPECT_TRUE(host.can_send());
        got.clear();
        peers.clear();
    }
}

// A packet that waited while its player left goes to nobody who takes the
// slot next, and one sent while a slot was empty never goes to a newcomer.
TEST_F(net_transport_test, a_packet_that_waited_across_a_leave_is_not_for_the_newcomer) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    const uint32_t leaver = id(peers, 1);
    hub_.set_filter([&](uint32_t f, uint32_t, const uint8_t* data, std::size_t) { return f == leaver && data[1] == 0x7F; });
    auto& host = *peers[0]->transport;
    // No machine reads in between, so 128 packets fill the window and the last one waits,
    // addressed to the player about to leave.
    for (int i = 0; i < 129; ++i) host.send(net_text_packet(game_kind, "old").data(), flag_set{});
    EXPECT_EQ(host.waiting(), 1u);
    // The player leaves and another takes its slot before the host hears of either.
    peers[1].reset();
    // The newcomer is at index 2 of peers but takes player slot 1, the one just freed; hence
    // got[2] below is what the new player 1 received.
    peers.push_back(make_net_peer(hub_));
    peers.back()->open(false, "arena");
    ASSERT_EQ(peers.back()->session().local_player(), 1);
    hub_.set_filter(nullptr);
    // The host learns of the leave and the join here, and only then drops the packet that waited,
    // which would otherwise look addressed to whoever holds slot 1.
    const auto got = exchange(peers);
    EXPECT_EQ(peers[0]->left, (std::vector<int32_t>{1}));
    EXPECT_EQ(host.waiting(), 0u);
    EXPECT_TRUE(got[2].empty());
    host.send(net_text_packet(game_kind, "new").data(), flag_set{});
    const auto later = exchange(peers);
    ASSERT_EQ(later[2].size(), 1u);
    EXPECT_EQ(std::string(later[2][0].bytes.begin() + 4, later[2][0].bytes.end()), "new");
    // The newcomer's stream begins at the first number, not where the leaver's had got to, or it
    // would wait for packets that never come.
    EXPECT_EQ(sequence_of(later[2][0].bytes.data()), 0xFF00);
}

// What waited reaches every peer once and in order.
TEST_F(net_transport_test, packets_that_waited_arrive_in_order) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    const uint32_t joiner_id = id(peers, 1);
    hub_.set_filter([&](uint32_t f, uint32_t, const uint8_t* data, std::size_t) { return f == joiner_id && data[1] == 0x7F; });
    auto& host = *peers[0]->transport;
    std::vector<std::string> got;
    const auto collect = [&](int rounds) {
        const auto round = exchange(peers, rounds);
        for (const delivery& d : round[1]) got.emplace_back(d.bytes.begin() + 4, d.bytes.end());
    };
    // With no reads in between, 128 packets go out and 272 wait.
    for (int i = 0; i < 400; ++i) host.send(net_text_packet(game_kind, std::to_string(i)).data(), flag_set{});
    collect(2);
    hub_.set_filter(nullptr);
    // Each pass makes the owed packets due, their repeats are acknowledged, and the window moves
    // on. The limit of 20 passes ends the test with a failure instead of a hang if the stream
    // stalls.
    for (int frame = 0; frame < 20 && got.size() < 400; ++frame) {
        host::advance_virtual_clock(net_resend_ms);
        collect(2);
    }
    ASSERT_EQ(got.size(), 400u);
    for (int i = 0; i < 400; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], std::to_string(i));
}

// A large buffer takes more ring slots than there are: its pieces wait and
// go out across the following calls, all of them, in order.
TEST_F(net_transport_test, a_large_buffer_longer_than_the_ring_goes_out_across_calls) {
    auto peers = make_net_session(hub_, 2);
    exchange(peers);
    // 49152 is 256 * 192, so with its empty last piece it needs 257, one more than the ring has
    // slots. 200000 needs 1042, the last with 128 bytes. The session is kept, so the second buffer
    // starts on streams already past the wrap.
    for (const int32_t length : {49152, 200000}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> data(static_cast<std::size_t>(length));
        // i * 13 alone would repeat every 256 bytes; adding i / 256 shifts each block, so a piece
        // put in a wrong place shows.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 256);
        peers[0]->transport->send_large(data.data(), length);
        EXPECT_GT(peers[0]->transport->waiting(), 0u);
        std::vector<uint8_t> out1(data.size()), out2(data.size());
        large_buffer_reader reader1(out1.data(), out1.size()), reader2(out2.data(), out2.size());
        // The clock stands still here: only the acknowledgements read in each round free room for
        // the next pieces, with no help from timed resends.
        for (int frame = 0; frame < 100 && !(reader1.complete() && reader2.complete()); ++frame) {
            const auto got = exchange(peers, 1);
            for (const delivery& d : got[1]) reader1.add(d.bytes.data());
            for (const delivery& d : got[2]) reader2.add(d.bytes.data());
        }
        for (const large_buffer_reader* r : {&reader1, &reader2}) {
            EXPECT_TRUE(r->complete());
            EXPECT_FALSE(r->bad());
            EXPECT_EQ(r->pieces(), length / net_piece_size + 1);
        }
        EXPECT_EQ(out1, data);
        EXPECT_EQ(out2, data);
        EXPECT_EQ(peers[0]->transport->waiting(), 0u);
    }
}

// A sender that sends nothing new while its packet waits for an
// acknowledgement still sends it again, though the peer's traffic never
// leaves it silent.
TEST_F(net_transport_test, an_owed_packet_goes_again_while_the_peer_keeps_talking) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    const uint32_t host_id = id(peers, 0), joiner_id = id(peers, 1);
    int copies = 0;
    hub_.set_filter([&](uint32_t f, uint32_t t, const uint8_t* data, std::size_t) {
        // Loses just the first copy. The joiner gets no later packet that would show a gap, so it
        // cannot ask, and only the host's own timer can recover this one.
        if (f == host_id && t == joiner_id && data[1] == game_kind) return ++copies == 1;  // the first copy is lost
        return false;
    });
    auto& host = *peers[0]->transport;
    host.send(net_text_packet(game_kind, "lost once").data(), flag_set{});
    std::vector<delivery> got;
    // Up to 100 frames of 50 ms give 5000 ms. The 3001 ms resend falls due in frame 61, at 3050
    // ms, and the host sends it from within receive, as it sends nothing new itself.
    for (int frame = 0; frame < 100 && got.empty(); ++frame) {
        host::advance_virtual_clock(50);
        peers[1]->transport->send(net_text_packet(game_kind, "chatter").data(), flag_set{});
        const auto round = exchange(peers, 1);
        got = round[1];
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(host.figures().resent, 1u);
}

// A copy that comes again while the first waits behind a gap is
// acknowledged again: its first acknowledgement may be the one that was lost.
TEST_F(net_transport_test, a_duplicate_waiting_behind_a_gap_is_acknowledged_again) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    const uint32_t host_id = id(peers, 0), joiner_id = id(peers, 1);
    std::vector<uint8_t> second;
    int acks_of_second = 0;
    hub_.set_filter([&](uint32_t f, uint32_t t, const uint8_t* data, std::size_t size) {
        if (f == joiner_id && data[1] == 0x7F && u32_at(data + 4) == 0xFF01) ++acks_of_second;
        if (t != joiner_id || data[1] != game_kind) return false;
        if (sequence_of(data) == 0xFF01) second.assign(data, data + size);
        // Every copy of 0xFF00 is dropped, so the gap stays open and 0xFF01 is still waiting when
        // its duplicate comes.
        return sequence_of(data) == 0xFF00;
    });
    auto& host = *peers[0]->transport;
    auto& joiner = *peers[1]->transport;
    host.send(net_text_packet(game_kind, "first").data(), flag_set{});
    host.send(net_text_packet(game_kind, "second").data(), flag_set{});
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    EXPECT_EQ(joiner.receive(buffer, from, 0, 60.0f), 0);
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(hub_.inject(host_id, joiner_id, second.data(), second.size()));
    EXPECT_EQ(joiner.receive(buffer, from, 0, 60.0f), 0);
    // Counted as a duplicate and not as old, since the first copy has not been handed out yet.
    EXPECT_EQ(joiner.figures().duplicates, 1u);
    EXPECT_EQ(acks_of_second, 2);
}

TEST_F(net_transport_test, a_leaving_player_frees_its_ring_slots_and_a_newcomer_starts_fresh_streams) {
    auto peers = make_net_session(hub_, 2);
    exchange(peers);
    const uint32_t leaver = id(peers, 1);
    hub_.set_filter([&](uint32_t f, uint32_t, const uint8_t* data, std::size_t) { return f == leaver && data[1] == 0x7F; });
    // The leaver's window fills after 128 packets, so the rest of the 200 wait, for the third
    // machine as well, until the leaver is gone.
    for (int i = 0; i < 200; ++i) {
        peers[0]->transport->send(net_text_packet(game_kind, "x").data(), flag_set{});
        exchange(peers, 1);
    }
    peers[1].reset();
    exchange(peers);
    EXPECT_EQ(peers[0]->left, (std::vector<int32_t>{1}));
    // These 100 need free slots and an open window, so they would pile up if the host still held
    // packets for the leaver.
    for (int i = 0; i < 100; ++i) {
        peers[0]->transport->send(net_text_packet(game_kind, "y").data(), flag_set{});
        exchange(peers, 1);
    }
    peers[1] = make_net_peer(hub_);
    peers[1]->open(false, "arena");
    ASSERT_EQ(peers[1]->session().local_player(), 1);
    std::vector<uint16_t> to_newcomer;
    const uint32_t newcomer = id(peers, 1);
    hub_.set_filter([&](uint32_t, uint32_t t, const uint8_t* data, std::size_t) {
        if (t == newcomer && data[1] == game_kind) to_newcomer.push_back(sequence_of(data));
        return false;
    });
    exchange(peers);
    peers[0]->transport->send(net_text_packet(game_kind, "hello").data(), flag_set{});
    peers[1]->transport->send(net_text_packet(game_kind, "hi").data(), flag_set{});
    auto got = exchange(peers);
    // Neither the "x" nor the "y" packets reach the newcomer: "hello" is the only game packet sent
    // to it, and its stream starts at 0xFF00.
    ASSERT_EQ(to_newcomer.size(), 1u);
    EXPECT_EQ(to_newcomer[0], 0xFF00);
    ASSERT_EQ(got[1].size(), 1u);
    ASSERT_EQ(got[0].size(), 1u);
    EXPECT_EQ(got[0][0].from, 1);
    // The third machine gets "hello" and "hi" and nothing older, so its own stream had caught up
    // before the newcomer joined.
    EXPECT_EQ(got[2].size(), 2u);
}

// What a peer sends that is not a whole packet of ours, or lies about its
// place in the stream, is dropped, and the stream goes on.
TEST_F(net_transport_test, bad_packets_are_dropped_and_the_stream_goes_on) {
    auto peers = make_net_session(hub_, 1);
    exchange(peers);
    const uint32_t host_id = id(peers, 0), joiner_id = id(peers, 1);
    int acks_to_joiner = 0;
    hub_.set_filter([&](uint32_t, uint32_t t, const uint8_t* data, std::size_t) {
        if (t == joiner_id && data[1] == 0x7F) ++acks_to_joiner;
        return false;
    });
    auto& host = *peers[0]->transport;
    uint8_t buffer[net_max_packet]{};
    int32_t from = -1;
    // Puts bytes on the wire as if the joiner had sent them, past its transport, and checks that
    // the host hands out nothing for them.
    const auto raw = [&](std::vector<uint8_t> bytes) {
        ASSERT_TRUE(hub_.inject(joiner_id, host_id, bytes.data(), bytes.size()));
        EXPECT_EQ(host.receive(buffer, from, 0, 60.0f), 0);
    };
    struct bad_case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> big(300, 0);
    // 44 is 300 - 256, the low byte of the real size: a comparison of lengths cut to one byte
    // would take this datagram for whole.
    big[0] = 44;
    big[1] = game_kind;
    const bad_case cases[] = {
        {"length byte larger than the datagram", {12, game_kind, 0x00, 0xFF, 1, 2, 3, 4}},
        {"length byte smaller than the datagram", {5, game_kind, 0x00, 0xFF, 1, 2, 3, 4}},
        {"under a header", {3, game_kind, 0x00}},
        {"length byte zero", {0, game_kind, 0x00, 0xFF}},
        {"an acknowledgement without its number", {7, 0x7F, 0, 0, 0, 0xFF, 0}},
        {"a request without its number", {4, 0x7E, 0, 0}},
        {"a piece without its fields", {11, net_kind_piece, 0x00, 0xFF, 192, 0, 0, 0, 0, 0, 0}},
        {"over 252 bytes", big},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        raw(c.bytes);
    }
    EXPECT_EQ(acks_to_joiner, 0);
    // Eight datagrams went in and the count is seven, so not every rejected one is counted as
    // malformed.
    EXPECT_EQ(host.figures().malformed, 7u);
    // Acknowledgements and requests for sequence numbers never sent, among
    // them 0x7FFF, which every unused ring slot holds: no round trip comes of them.
    raw({8, 0x7F, 0, 0, 0x34, 0x12, 0, 0});
    raw({8, 0x7F, 0, 0, 0xFF, 0x7F, 0, 0});
    // As four bytes this is 0x0001FF00. Its low half is the first number of a stream, so a reader
    // that kept only 16 bits would take it for a plausible one.
    raw({8, 0x7E, 0, 0, 0x00, 0xFF, 0x01, 0});
    raw({8, 0x7E, 0, 0, 0xFF, 0x7F, 0, 0});
    EXPECT_EQ(host.mean_ping(), 0);
    // None of the made-up requests got the host to send anything.
    EXPECT_EQ(host.figures().transmitted, 0u);

    // The joiner's own stream is not stalled by any of it.
    const auto texts = [&] {
        std::vector<std::string> out;
        for (int32_t n; (n = host.receive(buffer, from, 0, 60.0f)) != 0;)
            out.emplace_back(reinterpret_cast<char*>(buffer) + 4, static_cast<std::size_t>(n - 4));
        return out;
    };
    peers[1]->transport->send(net_text_packet(game_kind, "one").data(), flag_set{});
    // Several of the bad datagrams carried 0xFF00, the number of this very packet; had one been
    // taken, "one" would now be dropped as old.
    EXPECT_EQ(texts(), (std::vector<std::string>{"one"}));

    // Sequence numbers a peer makes up: the host now expects 0xFF01.
    const auto at = [](const char* text, uint16_t sequence) {
        std::vector<uint8_t> p = net_text_packet(game_kind, text);
        p[2] = static_cast<uint8_t>(sequence);
        p[3] = static_cast<uint8_t>(sequence >> 8);
        return p;
    };
    // The acknowledgement of "one" was counted too, so the count starts again for the four packets
    // below.
    acks_to_joiner = 0;
    // With 0xFF01 expected, the window of 128 runs from 0xFF01 to 0xFF80, and 0xFF81 is the first
    // number beyond it.
    raw(at("far", 0xFF81));      // a window ahead: not taken, not acknowledged
    raw(at("near", 0xFF02));     // taken, waits for 0xFF01
    // 0xFF02 and 0xFF82 are 128 apart and so share slot 2. Taking this one would destroy "near",
    // which has already been acknowledged and would not be sent again.
    raw(at("usurper", 0xFF82));  // the slot of "near", a window on: never over it
    raw(at("replay", 0xFF00));   // delivered already: acknowledged, dropped
    EXPECT_EQ(host.figures().ahead, 2u);
    EXPECT_EQ(host.figures().old, 1u);
    // One for "near" and one for "replay". Acknowledging the two that were refused would tell a
    // sender they had arrived.
    EXPECT_EQ(acks_to_joiner, 2);
    peers[1]->transport->send(net_text_packet(game_kind, "two").data(), flag_set{});
    // The joiner's next real packet carries 0xFF01 and fills the gap, so "near" follows it.
    EXPECT_EQ(texts(), (std::vector<std::string>{"two", "near"}));
}

TEST_F(net_transport_test, soak_four_peers_ten_thousand_messages_each_over_a_lossy_hub) {
    constexpr int32_t per_peer = 10000;
    host::net_fault_plan plan;
    plan.seed = 20240611;
    // Out of a thousand: 10% of the datagrams are lost, 5% doubled and 15% delayed by up to 60 ms,
    // which lets later ones overtake them.
    plan.loss_per_mille = 100;
    plan.duplicate_per_mille = 50;
    plan.delay_per_mille = 150;
    plan.max_delay_ms = 60;
    auto peers = make_net_session(hub_, 3);
    exchange(peers);
    // Set only after the session has settled, so the faults fall on the message streams and not on
    // the joining.
    hub_.set_plan(plan);
    // Wall time comes from the steady clock, as the host's clock is virtual here and moves only
    // when told to.
    const auto wall_start = std::chrono::steady_clock::now();
    const uint32_t virtual_start = host::time_ms();

    std::array<int32_t, 4> sent{};
    std::array<std::array<uint32_t, 4>, 4> next{};  // [receiver][sender]: the next counter expected
    int64_t delivered = 0;
    bool all = false;
    // The bound on rounds turns a stalled stream into a failed assertion after the loop instead of
    // an endless run.
    for (int64_t round = 0; round < 4'000'000 && !all; ++round) {
        for (std::size_t p = 0; p < 4; ++p) {
            // At most two messages a round, and only while can_send holds, so a machine stops
            // offering new ones instead of queueing them behind a blocked window.
            for (int k = 0; k < 2 && sent[p] < per_peer && peers[p]->transport->can_send(); ++k) {
                uint8_t packet[12]{12, game_kind};
                // The payload names its own sender and a running counter, so the receiver can
                // check both against what the transport claims. Bytes 2 and 3 are left for the
                // sequence number.
                packet[4] = static_cast<uint8_t>(p);
                std::memcpy(packet + 8, &sent[p], 4);
                peers[p]->transport->send(packet, flag_set{});
                ++sent[p];
            }
        }
        for (std::size_t p = 0; p < 4; ++p) {
            uint8_t buffer[net_max_packet]{};
            int32_t from = -1;
            for (int32_t n; (n = peers[p]->transport->receive(buffer, from, 0, 1.0f)) != 0;) {
                ASSERT_EQ(n, 12);
                ASSERT_EQ(buffer[4], from);
                uint32_t counter = 0;
                std::memcpy(&counter, buffer + 8, 4);
                // Once each and in order: exactly the next one of that sender.
                ASSERT_EQ(counter, next[p][static_cast<std::size_t>(from)]) << "receiver " << p << " sender " << from;
                ++next[p][static_cast<std::size_t>(from)];
                ++delivered;
            }
        }
        // Worked out afresh each round: each of the 12 pairs of sender and receiver must have
        // reached 10000.
        all = true;
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t s = 0; s < 4; ++s)
                if (r != s && next[r][s] != static_cast<uint32_t>(per_peer)) all = false;
        // Without this step delayed datagrams would never arrive and no timed resend would come
        // due.
        host::advance_virtual_clock(2);
    }
    ASSERT_TRUE(all);
    // 4 senders with 3 receivers each and 10000 messages: 120000 deliveries.
    EXPECT_EQ(delivered, int64_t{4} * 3 * per_peer);

    // The sums over the four machines are only printed. How many resends a run needs depends on
    // the faults drawn, so no expectation is set on them.
    net_transport_figures total;
    for (auto& p : peers) {
        const net_transport_figures& f = p->transport->figures();
        total.sent += f.sent;
        total.transmitted += f.transmitted;
        total.resent += f.resent;
        total.resent_asked += f.resent_asked;
        total.requests_sent += f.requests_sent;
        total.acks_sent += f.acks_sent;
        total.duplicates += f.duplicates;
    }
    const host::net_hub_figures& hub = hub_.figures();
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    std::printf(
        "soak: %lld messages delivered (%llu sent, %llu copies to peers, %llu resent (%llu of them asked for), %llu gap requests, "
        "%llu acknowledgements, %llu duplicates dropped); hub: %llu datagrams, %llu lost, %llu doubled, "
        "%llu delayed; %.1f s of virtual time, %.2f s of wall time\n",
        static_cast<long long>(delivered), static_cast<unsigned long long>(total.sent),
        static_cast<unsigned long long>(total.transmitted), static_cast<unsigned long long>(total.resent),
        static_cast<unsigned long long>(total.resent_asked),
        static_cast<unsigned long long>(total.requests_sent), static_cast<unsigned long long>(total.acks_sent),
        static_cast<unsigned long long>(total.duplicates), static_cast<unsigned long long>(hub.sent),
        static_cast<unsigned long long>(hub.lost), static_cast<unsigned long long>(hub.duplicated),
        static_cast<unsigned long long>(hub.delayed), (host::time_ms() - virtual_start) / 1000.0, wall_s);
}

}  // namespace
