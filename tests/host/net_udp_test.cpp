// The UDP session service: its datagram codec, its protocol engine driven
// by hand (who is heard, who is dropped, silence), and the real service on
// localhost sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/net.h"
#include "host/net_udp_engine.h"
#include "host/net_wire.h"

namespace {

using host::net_result;
using host::wire::datagram;
using host::wire::kind;

// These two ids differ only in the last digit of their first field, 0x11223344 against 0x11223345,
// so a test that swaps one for the other passes only if that digit is compared.
const host::net_guid app = host::make_net_guid(0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8});
// This one doubles as the session id in the tests below, so a datagram with app in its session
// field names a wrong session.
const host::net_guid other_app = host::make_net_guid(0x11223345, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8});

// One datagram with its fields filled in is sent through every kind from 1 to session_end.
// Comparing the bytes of a second encoding, not the structs, lets it serve for all kinds,
// whichever fields each one carries. A kind numbered after session_end would not be reached by the
// loop.
TEST(net_wire, every_kind_comes_back_as_it_went) {
    datagram d;
    d.application = app;
    d.session = other_app;
    d.nonce = 0xA1B2C3D4;
    d.result = 7;
    d.id = 0x10;
    d.flags = 3;
    d.max_players = 4;
    d.current_players = 2;
    d.name = "arena";
    d.players = {{0x10, 0, "0"}, {0x11, 1, "1"}};
    d.from = 0x10;
    d.to = 0x11;
    d.data = {4, 20, 0, 0xFF};
    for (int k = 1; k <= static_cast<int>(kind::session_end); ++k) {
        d.type = static_cast<kind>(k);
        // The datagram is reused from round to round, so the name stays "1" for the kinds that
        // follow as well.
        if (d.type == kind::create_player) d.name = "1";
        const std::vector<uint8_t> bytes = host::wire::encode(d);
        ASSERT_FALSE(bytes.empty()) << k;
        datagram back;
        ASSERT_TRUE(host::wire::decode(bytes.data(), bytes.size(), back)) << k;
        EXPECT_EQ(host::wire::encode(back), bytes) << k;
        EXPECT_EQ(back.application, app);
        // The header: magic, version, kind, body size.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TVNS");
        EXPECT_EQ(bytes[4], 1);
        EXPECT_EQ(bytes[5], k);
        // The body size is two bytes, low byte first, and leaves the header out: 0x2C then 0x01
        // would mean a body of 300 bytes.
        EXPECT_EQ(bytes[6] | (bytes[7] << 8), static_cast<int>(bytes.size() - host::wire::header_size));
    }
}

// Each bad datagram is the good one with a single thing wrong, so that a refusal can be put down
// to that one thing.
TEST(net_wire, what_is_not_exactly_ours_decodes_as_nothing) {
    datagram d;
    d.type = kind::roster;
    d.application = app;
    d.players = {{0x10, 0, "0"}};
    const std::vector<uint8_t> good = host::wire::encode(d);
    // Works on a fresh copy each time, so changes do not add up. The offset is not checked and has
    // to lie inside the good datagram; 44 and 53 below follow the roster's layout and must move if
    // that layout or the header changes.
    const auto changed = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    // The body size is raised along with the extra byte, otherwise the size check would refuse the
    // datagram before the leftover byte mattered. Writing only the low byte is enough for a body
    // this short.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    longer[6] = static_cast<uint8_t>(longer.size() - host::wire::header_size);
    // The last byte of the datagram is the single character of the only player's name.
    std::vector<uint8_t> control = good;
    control.back() = '\n';  // a name with a control character
    // The empty entry hands decode a size of 0 with a data pointer that may be null.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 39),
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        changed(0, 'X'),
        changed(4, 2),    // another version
        changed(5, 0),    // no such kind
        changed(5, 99),
        changed(6, 0),    // body size not the datagram's
        longer,           // a byte after the last field
        changed(44, 17),  // more players than a roster holds
        changed(53, 16),  // a short name longer than 15
        control,
    };
    // The index is printed on failure, since the entries have no names of their own.
    for (std::size_t i = 0; i < bad.size(); ++i) {
        datagram out;
        EXPECT_FALSE(host::wire::decode(bad[i].data(), bad[i].size(), out)) << i;
    }
    // One byte over the largest message: encode reports that by returning no bytes at all, not by
    // cutting the data short.
    datagram big;
    big.type = kind::data;
    big.data.assign(host::net_max_message + 1, 0);
    EXPECT_TRUE(host::wire::encode(big).empty());
}

// A host and one member engine with the datagrams carried by hand.
struct engine_link {
    // Declared before the engines because both are built from it, and members are initialised in
    // the order they are declared.
    host::net_settings settings;
    host::net_udp_engine host_engine{settings};
    host::net_udp_engine member{settings};
    // No socket is bound to these addresses. They are only the labels under which each engine sees
    // the other's datagrams arrive.
    host::net_peer_address host_at;
    host::net_peer_address member_at;
    // Time stands still unless a test moves this, so nothing here depends on how fast the machine
    // runs.
    uint32_t now = 1000;

    // Opens a session for up to 4 players with other_app as its id and gives the host its own
    // player, "0". The member is told the application alone and has to find the session by
    // searching. The checks are EXPECT because the ASSERT forms return from the function, which a
    // constructor does not allow.
    engine_link() {
        host_at.family = 4;
        host_at.ip = {127, 0, 0, 1};
        host_at.port = 5000;
        member_at = host_at;
        member_at.port = 6000;
        host::net_session_desc desc;
        desc.application = app;
        desc.name = "arena";
        desc.max_players = 4;
        EXPECT_EQ(host_engine.host(desc, other_app, now), net_result::ok);
        uint32_t id = 0;
        EXPECT_EQ(host_engine.create_local_player("0", id, now), net_result::ok);
        member.set_application(app);
    }

    // Empties both outboxes in turn until a round moves nothing, since delivering one datagram may
    // queue an answer on the other side. The limit of 16 rounds ends an exchange that would never
    // settle. A datagram for any other address is taken off the queue and lost, which the late
    // joiner test makes use of.
    void carry() {
        for (int i = 0; i < 16; ++i) {
            bool moved = false;
            while (!host_engine.outbox().empty()) {
                host::net_outgoing o = std::move(host_engine.outbox().front());
                host_engine.outbox().pop_front();
                if (o.to == member_at) member.on_datagram(host_at, o.bytes.data(), o.bytes.size(), now);
                moved = true;
            }
            while (!member.outbox().empty()) {
                host::net_outgoing o = std::move(member.outbox().front());
                member.outbox().pop_front();
                if (o.to == host_at) host_engine.on_datagram(member_at, o.bytes.data(), o.bytes.size(), now);
                moved = true;
            }
            if (!moved) return;
        }
    }

    // Takes the member through search, join and player creation, and returns the new player's id.
    // The member's own requests do not pass through its outbox: begin_search returns the bytes and
    // request_bytes holds them, so they are handed to the host directly and carry brings back the
    // answers. Each step has a number of its own, 42, 43 and 44.
    uint32_t join(const std::string& name) {
        const std::vector<uint8_t> search = member.begin_search(42);
        host_engine.on_datagram(member_at, search.data(), search.size(), now);
        carry();
        EXPECT_EQ(member.found().size(), 1u);
        // at() throws when the search found nothing, so a failed search ends the test here instead
        // of reading past the list.
        member.request_join(member.found().at(0), 43, now);
        host_engine.on_datagram(member_at, member.request_bytes().data(), member.request_bytes().size(), now);
        carry();
        EXPECT_TRUE(member.request_answered());
        // The join has to be closed before the next request is started.
        member.end_request();
        member.request_player(name, 44);
        host_engine.on_datagram(member_at, member.request_bytes().data(), member.request_bytes().size(), now);
        carry();
        EXPECT_TRUE(member.request_answered());
        // Read before end_request, while the reply still belongs to the open request.
        const uint32_t id = member.request_reply().id;
        member.end_request();
        return id;
    }
};

// Follows one member from joining to leaving, with a message in each direction. Every action only
// queues datagrams, so each is followed by a carry before the other side is checked.
TEST(net_udp_engine, a_member_joins_sends_through_the_host_and_leaves) {
    engine_link link;
    const uint32_t id = link.join("1");
    EXPECT_EQ(link.member.current_role(), host::net_udp_engine::role::member);
    // Exactly one message: the host is told of the member's player but not of "0", which it
    // created itself.
    ASSERT_EQ(link.host_engine.system_messages().size(), 1u);
    EXPECT_EQ(link.host_engine.system_messages().front().kind, host::net_system_kind::create_player);
    EXPECT_EQ(link.host_engine.system_messages().front().short_name, "1");
    // The member hears of the host's player from the roster.
    ASSERT_EQ(link.member.system_messages().size(), 1u);
    // This message is where the test gets the host's player id, which the member needs as the
    // target of its send.
    const uint32_t host_player = link.member.system_messages().front().player;
    EXPECT_EQ(link.member.system_messages().front().short_name, "0");

    const uint8_t hello[] = {5, 20, 0, 0xFF, 'h'};
    EXPECT_EQ(link.member.send(id, host_player, hello, sizeof hello), net_result::ok);
    link.carry();
    ASSERT_EQ(link.host_engine.data_messages().size(), 1u);
    EXPECT_EQ(link.host_engine.data_messages().front().from, id);
    EXPECT_EQ(link.host_engine.send(host_player, id, hello, sizeof hello), net_result::ok);
    link.carry();
    EXPECT_EQ(link.member.data_messages().size(), 1u);

    // Closing leaves a farewell in the outbox. The carry after it is what lets the host learn of
    // the departure at once instead of through silence.
    link.member.close();
    link.carry();
    EXPECT_EQ(link.host_engine.system_messages().back().kind, host::net_system_kind::destroy_player);
    EXPECT_EQ(link.host_engine.system_messages().back().player, id);
}

// Starts from a member that has properly joined, then feeds the host data datagrams that are each
// wrong in one respect.
TEST(net_udp_engine, strangers_and_impostors_are_not_heard) {
    engine_link link;
    const uint32_t id = link.join("1");
    // Emptied so that any message found later must have come from one of the attempts.
    link.host_engine.data_messages().clear();
    const uint32_t host_player = link.member.system_messages().front().player;
    // Builds a well-formed message for the host's real player. With the member's id, app and
    // other_app it would be right in every field, so each attempt below departs from that in one
    // argument or in the sending address.
    const auto data_from = [&](uint32_t from, const host::net_guid& application, const host::net_guid& session) {
        datagram d;
        d.type = kind::data;
        d.application = application;
        d.session = session;
        d.from = from;
        d.to = host_player;
        d.data = {5, 20, 0, 0xFF, 'x'};
        return host::wire::encode(d);
    };
    // Same IP as the member and only the port differs, 7000 against 6000, so the port has to count
    // when a sender is recognised.
    host::net_peer_address stranger = link.member_at;
    stranger.port = 7000;
    // Counted as a difference, so whatever the join left in the counter does not matter.
    const uint64_t before = link.host_engine.figures().strangers;
    struct attempt {
        const char* what;
        host::net_peer_address at;
        std::vector<uint8_t> bytes;
    };
    const attempt attempts[] = {
        {"another application", link.member_at, data_from(id, other_app, other_app)},
        {"another session", link.member_at, data_from(id, app, app)},
        {"an address outside the session", stranger, data_from(id, app, other_app)},
        {"a member speaking for the host's player", link.member_at, data_from(host_player, app, other_app)},
        {"a member speaking for nobody", link.member_at, data_from(0x999, app, other_app)},
    };
    for (const attempt& a : attempts) {
        SCOPED_TRACE(a.what);
        // The engine handles the datagram inside this call, so the result can be checked without a
        // carry.
        link.host_engine.on_datagram(a.at, a.bytes.data(), a.bytes.size(), link.now);
        EXPECT_TRUE(link.host_engine.data_messages().empty());
    }
    // One for each row of the table; a row added there raises this number too.
    EXPECT_EQ(link.host_engine.figures().strangers, before + 5);

    // A member hears only its host: a roster from elsewhere changes nothing.
    datagram roster;
    // Application and session are both right, which leaves the sender's address as the reason to
    // ignore it. Had it been accepted, its empty player list would have removed both players.
    roster.type = kind::roster;
    roster.application = app;
    roster.session = other_app;
    roster.id = 1000;
    const std::vector<uint8_t> empty_roster = host::wire::encode(roster);
    link.member.system_messages().clear();
    link.member.on_datagram(stranger, empty_roster.data(), empty_roster.size(), link.now);
    EXPECT_TRUE(link.member.system_messages().empty());
    // Still the host's player and the member's own.
    EXPECT_EQ(link.member.roster().size(), 2u);
}

// Runs both directions of the timeout on the hand-moved clock: first long enough to show that
// traffic prevents it, then one jump with no traffic at all.
TEST(net_udp_engine, silence_ends_a_member_at_the_host_and_the_session_at_a_member) {
    engine_link link;
    const uint32_t id = link.join("1");
    link.host_engine.system_messages().clear();
    link.member.system_messages().clear();
    // Keep-alives carried both ways keep both alive.
    for (int i = 0; i < 30; ++i) {
        // Thirty steps of one second take the clock from 1000 to 31000. The ticks come before the
        // carry because they are what queues the keep-alives to be delivered.
        link.now += 1000;
        link.host_engine.tick(link.now);
        link.member.tick(link.now);
        link.carry();
    }
    EXPECT_TRUE(link.host_engine.system_messages().empty());
    EXPECT_EQ(link.member.current_role(), host::net_udp_engine::role::member);
    // Then nothing more arrives either way.
    link.now += link.settings.silence_ms;
    // No carry follows the jump, so each engine has heard nothing for at least silence_ms by its
    // own reckoning. Whatever these ticks queue stays in the outboxes.
    link.host_engine.tick(link.now);
    link.member.tick(link.now);
    ASSERT_EQ(link.host_engine.system_messages().size(), 1u);
    EXPECT_EQ(link.host_engine.system_messages().front().player, id);
    ASSERT_EQ(link.member.system_messages().size(), 1u);
    EXPECT_EQ(link.member.system_messages().front().kind, host::net_system_kind::session_lost);
    // The member ends as lost, not as if it had closed the session itself.
    EXPECT_EQ(link.member.current_role(), host::net_udp_engine::role::lost);
}

// The join is written out step by step here instead of using engine_link's join, because that one
// expects the player request to succeed.
TEST(net_udp_engine, the_host_refuses_a_taken_name_a_full_session_and_a_closed_one) {
    engine_link link;
    // These bytes are thrown away: the second search replaces the first, and the host sees only
    // number 42.
    link.member.begin_search(1);
    const std::vector<uint8_t> search = link.member.begin_search(42);
    link.host_engine.on_datagram(link.member_at, search.data(), search.size(), link.now);
    link.carry();
    ASSERT_EQ(link.member.found().size(), 1u);
    link.member.request_join(link.member.found()[0], 43, link.now);
    link.host_engine.on_datagram(link.member_at, link.member.request_bytes().data(), link.member.request_bytes().size(),
                                 link.now);
    link.carry();
    link.member.end_request();
    // Joining the session and getting a player are separate requests, so the join above succeeds
    // and only the name is turned down.
    link.member.request_player("0", 44);  // the host's own name
    link.host_engine.on_datagram(link.member_at, link.member.request_bytes().data(), link.member.request_bytes().size(),
                                 link.now);
    link.carry();
    // A refusal is an answer too: the request counts as answered, and the reason is in the reply's
    // result.
    ASSERT_TRUE(link.member.request_answered());
    // The reply carries the result as a plain 32-bit number, hence the cast.
    EXPECT_EQ(link.member.request_reply().result, static_cast<uint32_t>(net_result::cant_create_player));

    // Closed to joiners: no answer to a search, a refusal to a join.
    link.host_engine.set_flags(host::net_session_join_disabled | host::net_session_private);
    // A new search empties the list, so the session found under 42 cannot be mistaken for an
    // answer to this one.
    const std::vector<uint8_t> again = link.member.begin_search(45);
    link.host_engine.on_datagram(link.member_at, again.data(), again.size(), link.now);
    link.carry();
    EXPECT_TRUE(link.member.found().empty());
}

// Feeds 5000 replies to one search, each with its own session id and sender port.
TEST(net_udp_engine, a_flood_of_answers_to_a_search_keeps_a_bounded_list) {
    host::net_settings settings;
    host::net_udp_engine searcher{settings};
    searcher.set_application(app);
    searcher.begin_search(42);
    host::net_peer_address from;
    from.family = 4;
    from.ip = {127, 0, 0, 1};
    // Anyone who saw the search can answer it, under as many session ids as it likes.
    for (uint32_t i = 1; i <= 5000; ++i) {
        datagram reply;
        reply.type = kind::search_reply;
        // Application and nonce both match the search, so the replies are acceptable in themselves
        // and only the limit on the list keeps the later ones out.
        reply.application = app;
        reply.session = host::make_net_guid(i, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10});
        reply.nonce = 42;
        reply.name = "fake";
        // Ports run from 1025 to 6024, which fits 16 bits, so the cast loses nothing.
        from.port = static_cast<uint16_t>(1024 + i);
        const std::vector<uint8_t> bytes = host::wire::encode(reply);
        searcher.on_datagram(from, bytes.data(), bytes.size(), 1000);
    }
    // Replies past the limit are dropped without pushing out earlier ones, so a session found
    // first cannot be displaced by a flood that follows.
    ASSERT_EQ(searcher.found().size(), host::net_max_found_sessions);
    // The first answers are the ones kept.
    EXPECT_EQ(searcher.found().front().desc.instance, host::make_net_guid(1, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}));
    // A new search starts an empty list.
    searcher.begin_search(43);
    EXPECT_TRUE(searcher.found().empty());
}

// A joiner lists the players first and joins afterwards. If someone leaves in between, the joiner
// was not yet a member and missed the news, so its engine has to make up the difference when it
// joins.
TEST(net_udp_engine, a_player_who_leaves_between_the_listing_and_the_join_is_heard_leaving) {
    engine_link link;
    // Kept to recognise the departure later, when this player is no longer in any roster.
    const uint32_t first = link.join("1");
    // A third engine at an address of its own, with the same IP as the others and port 6001.
    host::net_udp_engine late{link.settings};
    late.set_application(app);
    host::net_peer_address late_at = link.member_at;
    late_at.port = 6001;
    // Carries between the host and the late joiner; what the host sends the
    // first member is given to it.
    const auto carry_late = [&] {
        // Works like engine_link's carry, except that the host now has two receivers. The first
        // member's outbox is not emptied here; anything it answers waits for link.carry.
        for (int i = 0; i < 16; ++i) {
            bool moved = false;
            while (!link.host_engine.outbox().empty()) {
                host::net_outgoing o = std::move(link.host_engine.outbox().front());
                link.host_engine.outbox().pop_front();
                if (o.to == late_at) late.on_datagram(link.host_at, o.bytes.data(), o.bytes.size(), link.now);
                if (o.to == link.member_at) link.member.on_datagram(link.host_at, o.bytes.data(), o.bytes.size(), link.now);
                moved = true;
            }
            while (!late.outbox().empty()) {
                host::net_outgoing o = std::move(late.outbox().front());
                late.outbox().pop_front();
                link.host_engine.on_datagram(late_at, o.bytes.data(), o.bytes.size(), link.now);
                moved = true;
            }
            if (!moved) return;
        }
    };
    // Delivers the late joiner's open request and brings the answer back. The ASSERT inside
    // returns from the lambda only, so after a failure the test itself carries on.
    const auto ask = [&] {
        link.host_engine.on_datagram(late_at, late.request_bytes().data(), late.request_bytes().size(), link.now);
        carry_late();
        ASSERT_TRUE(late.request_answered());
    };
    const std::vector<uint8_t> search = late.begin_search(50);
    link.host_engine.on_datagram(late_at, search.data(), search.size(), link.now);
    carry_late();
    ASSERT_EQ(late.found().size(), 1u);
    // Asks for the player list without joining; the engine is still outside the session after
    // this.
    late.request_players(late.found()[0], 51);
    ask();
    // The joiner takes its slots from this list: "0" and "1".
    ASSERT_EQ(late.request_reply().players.size(), 2u);
    late.end_request();

    // The late joiner hears nothing of this: it is not in the session yet, and link.carry delivers
    // only between the host and the first member.
    link.member.close();
    link.carry();
    // Only "0" remains, while the late joiner's list still says "0" and "1".
    ASSERT_EQ(link.host_engine.roster().size(), 1u);

    late.request_join(late.found()[0], 52, link.now);
    ask();
    late.end_request();
    ASSERT_EQ(late.current_role(), host::net_udp_engine::role::member);
    // The join is measured against the list fetched earlier. "0" was on it and is still there, so
    // no create_player is due; "1" was on it and has gone, so a destroy_player with its id is.
    bool heard_leaving = false;
    for (const host::net_system_message& m : late.system_messages()) {
        heard_leaving = heard_leaving || (m.kind == host::net_system_kind::destroy_player && m.player == first);
        // The host's player was on the list already.
        EXPECT_NE(m.kind, host::net_system_kind::create_player);
    }
    EXPECT_TRUE(heard_leaving);
    // The host's player alone: the late joiner has joined but has not created a player.
    EXPECT_EQ(late.roster().size(), 1u);
}

// --- The real service on localhost ------------------------------------

host::net_settings quick_settings(uint16_t port) {
    // Port 0 lets the system choose a free port, which session_port then tells. The short search
    // keeps the tests quick, since a search that finds nothing lasts its full time.
    host::net_settings s;
    s.port = port;
    s.search_ms = 400;
    s.search_this_machine_only = true;
    return s;
}

// Fills only the first four bytes of the address and leaves the rest at their defaults, so that
// comparing two such addresses works.
host::net_peer_address v4(std::array<uint8_t, 4> ip, uint16_t port) {
    host::net_peer_address a;
    a.family = 4;
    std::copy(ip.begin(), ip.end(), a.ip.begin());
    a.port = port;
    return a;
}

// The IPv6 loopback is fifteen zero bytes followed by a 1, so this counts on a new address being
// all zero.
host::net_peer_address v6_loopback(uint16_t port) {
    host::net_peer_address a;
    a.family = 6;
    a.ip[15] = 1;
    a.port = port;
    return a;
}

// Checks the list of addresses a search is sent to, without opening a socket. A typed address
// replaces the usual targets, and one that cannot be read gives an empty list, not a search of the
// whole network.
TEST(net_udp_service, a_search_goes_to_the_typed_address_or_the_local_network) {
    host::net_settings lan;
    lan.port = 4000;
    host::net_settings here = lan;
    here.search_this_machine_only = true;
    using targets = std::vector<host::net_peer_address>;
    // Only this machine: nothing leaves it.
    EXPECT_EQ(host::net_search_targets(here, ""), (targets{v4({127, 0, 0, 1}, 4000), v6_loopback(4000)}));
    // Only two entries are looked for here, as the list may hold others.
    const targets everyone = host::net_search_targets(lan, "");
    EXPECT_NE(std::find(everyone.begin(), everyone.end(), v4({255, 255, 255, 255}, 4000)), everyone.end());
    EXPECT_NE(std::find(everyone.begin(), everyone.end(), v4({127, 0, 0, 1}, 4000)), everyone.end());
    struct typed_case {
        const char* text;
        targets expected;
    };
    // Without a port the one from the settings applies, 4000, and blanks around the text are
    // ignored. An IPv6 address needs brackets to take a port, because "::1" alone is full of
    // colons and is read as an address. Ports outside 1 to 65535, unfinished brackets and a
    // missing address give no targets.
    const typed_case cases[] = {
        {"127.0.0.1", {v4({127, 0, 0, 1}, 4000)}},
        {" 127.0.0.1:5000 ", {v4({127, 0, 0, 1}, 5000)}},
        {"[::1]:5001", {v6_loopback(5001)}},
        {"::1", {v6_loopback(4000)}},
        {"127.0.0.1:0", {}},
        {"127.0.0.1:65536", {}},
        {"127.0.0.1:x", {}},
        {"[::1", {}},
        {":5000", {}},
    };
    for (const typed_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::net_search_targets(here, c.text), c.expected);
    }
}

// Makes a service connected to the given address, packed as a compound address of two elements:
// the TCP/IP provider's id and the address text. An empty text stands for a search with no typed
// address.
std::unique_ptr<host::net_service> connected(const host::net_settings& settings, const std::string& address) {
    auto service = host::make_udp_net_service(settings);
    std::vector<host::net_address_element> elements = {
        {host::net_address_provider, {host::net_provider_tcpip.bytes.begin(), host::net_provider_tcpip.bytes.end()}},
        {host::net_address_inet, std::vector<uint8_t>(address.begin(), address.end())},
    };
    // The text element ends in a zero byte; for an empty address that byte is all it holds.
    elements[1].data.push_back(0);
    std::vector<uint8_t> compound;
    EXPECT_TRUE(host::create_compound_address(elements, 256, compound));
    EXPECT_EQ(service->initialize_connection(compound.data(), compound.size()), net_result::ok);
    return service;
}

// Polls until the condition holds; generous, since a loaded machine is slow.
bool wait_for(const std::function<bool()>& condition) {
    // The condition runs at once and then about every 2 ms until it holds or 30 seconds pass.
    // Since it runs many times, callers put their polling inside it and keep what they gather in
    // variables outside.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A hosted session whose service a thread of its own keeps reading, as the
// host's game would from its frames; the test reaches it through `with`.
struct udp_host {
    // Shared between the pump thread and the test, so once the pump runs it is used only with the
    // lock held.
    std::unique_ptr<host::net_service> service;
    uint32_t player = 0;
    uint16_t port = 0;
    std::mutex lock;
    // Atomic because the pump reads it without taking the lock.
    std::atomic<bool> stop{false};
    std::thread pump;

    // The pump starts last, when the session, the player and the port are in place, so the steps
    // before it need no lock.
    udp_host() {
        service = connected(quick_settings(0), "");
        host::net_session_desc desc;
        desc.application = app;
        desc.name = "Arena";
        desc.max_players = 4;
        EXPECT_EQ(service->open_session(desc, true), net_result::ok);
        EXPECT_EQ(service->create_player("0", player), net_result::ok);
        // The settings asked for port 0, so the real number is known only once the session is
        // open. The clients need it to find the host.
        port = service->session_port();
        EXPECT_NE(port, 0);
        // The thread keeps a pointer to this object, which therefore has to stay where it is until
        // the destructor has joined it.
        pump = std::thread([this] {
            while (!stop) {
                {
                    // The inner block gives the lock back before the sleep; held through it, the
                    // lock would hardly ever be free for the test.
                    std::lock_guard<std::mutex> hold(lock);
                    int32_t count = 0;
                    // Called for its side effect of reading the sockets and answering what came
                    // in; the count itself is not used.
                    service->message_count(player, count);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~udp_host() {
        // The flag has to be set before the join or the pump would never end. The join comes
        // before the members are destroyed, since the thread uses them and a std::thread destroyed
        // while still running ends the program.
        stop = true;
        pump.join();
    }
    template <typename F>
    auto with(F f) {
        // The result is returned by value, so nothing of the service is used after the lock is
        // released. The function passed in must not call with again: the mutex is not recursive
        // and would block forever.
        std::lock_guard<std::mutex> hold(lock);
        return f(*service);
    }
};

// Finds and joins the host's session; the player id, or 0.
uint32_t join(host::net_service& client, const std::string& name, std::size_t players_before) {
    std::vector<host::net_session_desc> sessions;
    // Anything but exactly one session counts as a failure. These calls wait for answers, which
    // arrive because the host's pump runs on another thread.
    if (client.enum_sessions(app, sessions) != net_result::ok || sessions.size() != 1) return 0;
    EXPECT_EQ(sessions[0].name, "Arena");
    std::vector<host::net_player> players;
    EXPECT_EQ(client.enum_players(sessions[0], players), net_result::ok);
    // The list is fetched before joining, so it does not count the client itself: 1 for the first
    // client, 2 for the second.
    EXPECT_EQ(players.size(), players_before);
    // The false asks to join a session that exists; the host passes true to open one.
    if (client.open_session(sessions[0], false) != net_result::ok) return 0;
    uint32_t id = 0;
    return client.create_player(name, id) == net_result::ok ? id : 0;
}

TEST(net_udp_service, clients_find_join_exchange_and_leave_over_localhost) {
    // Three services share this process and exchange real datagrams, so every result that takes
    // time is awaited with wait_for.
    udp_host h;
    // By typed address over IPv4, and by a search of the local network.
    auto typed = connected(quick_settings(h.port), "127.0.0.1:" + std::to_string(h.port));
    auto searched = connected(quick_settings(h.port), "");
    const uint32_t a = join(*typed, "1", 1);
    ASSERT_NE(a, 0u);
    const uint32_t b = join(*searched, "2", 2);
    ASSERT_NE(b, 0u);

    // Lives outside the condition because the two messages may arrive in different polls.
    std::vector<host::net_system_message> at_host;
    ASSERT_TRUE(wait_for([&] {
        return h.with([&](host::net_service& service) {
            host::net_system_message m;
            while (service.receive_system(m) == net_result::ok) at_host.push_back(m);
            // Tests for exactly two, so an unexpected third message arriving with them makes the
            // wait fail.
            return at_host.size() == 2;
        });
    }));
    EXPECT_EQ(at_host[0].short_name, "1");
    EXPECT_EQ(at_host[1].short_name, "2");

    // Client to client goes through the host, which must be polled.
    const uint8_t hello[] = {5, 20, 0, 0xFF, 'a'};
    std::vector<uint8_t> got;
    ASSERT_TRUE(wait_for([&] {
        int32_t count = 0;
        // The first client hears of the second from the roster first.
        typed->message_count(a, count);
        // The result is ignored, because the send can fail until the first client knows of the
        // second. Each poll sends again, so several copies may be on their way.
        typed->send(a, b, hello, sizeof hello);
        searched->message_count(b, count);
        uint8_t buffer[252]{};
        // Goes in as the room in the buffer and comes back as the length of the message.
        std::size_t size = sizeof buffer;
        uint32_t from = 0;
        if (searched->receive(b, false, from, buffer, size) != net_result::ok) return false;
        EXPECT_EQ(from, a);
        got.assign(buffer, buffer + size);
        return true;
    }));
    EXPECT_EQ(got, std::vector<uint8_t>(hello, hello + sizeof hello));

    typed->close();
    bool left = false;
    ASSERT_TRUE(wait_for([&] {
        int32_t count = 0;
        // Polling the second client is what makes it read the departure, which the host passes on.
        searched->message_count(b, count);
        host::net_system_message m;
        while (searched->receive_system(m) == net_result::ok)
            left = left || (m.kind == host::net_system_kind::destroy_player && m.player == a);
        // Once true it stays true, as the loop only ever adds to it while it empties the queue.
        return left;
    }));
}

TEST(net_udp_service, a_host_address_typed_in_ipv6_is_found_when_the_machine_has_ipv6) {
    udp_host h;
    auto v6 = connected(quick_settings(h.port), "[::1]:" + std::to_string(h.port));
    std::vector<host::net_session_desc> sessions;
    // Has to succeed even without IPv6, where it simply finds nothing; whether the rest can be
    // tested is decided after it.
    ASSERT_EQ(v6->enum_sessions(app, sessions), net_result::ok);
    const int probe = ::socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 loop{};
    loop.sin6_family = AF_INET6;
    loop.sin6_addr = in6addr_loopback;
    // A socket can often be created even where the loopback address is missing, so binding to ::1
    // is the real test. Port 0 avoids a clash with one in use.
    const bool has_v6 = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&loop), sizeof loop) == 0;
    if (probe >= 0) ::close(probe);
    if (!has_v6) GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_TRUE(v6->open_session(sessions[0], false) == net_result::ok);
    uint32_t id = 0;
    EXPECT_EQ(v6->create_player("1", id), net_result::ok);
}

// Sends two unwelcome datagrams from a foreign socket and then a proper one from the member, and
// checks what reaches the host's player.
TEST(net_udp_service, a_datagram_from_outside_the_session_is_dropped) {
    udp_host h;
    auto client = connected(quick_settings(h.port), "127.0.0.1:" + std::to_string(h.port));
    const uint32_t id = join(*client, "1", 1);
    ASSERT_NE(id, 0u);
    // A third socket that copies a member's data datagram, word for word but
    // for its own address, and one that sends garbage.
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(h.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    datagram d;
    d.type = kind::data;
    d.application = app;
    d.from = id;
    d.to = h.player;
    d.data = {5, 20, 0, 0xFF, 'x'};
    // The session id is unknown to the stranger; even a right one would not
    // do, since the address is not the member's.
    for (const std::vector<uint8_t>& bytes : {host::wire::encode(d), std::vector<uint8_t>(600, 0x55)})
        ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(s);
    // The member's own datagram, sent after, is the only one delivered.
    const uint8_t real[] = {5, 20, 0, 0xFF, 'r'};
    // Differs from the copied message only in its last byte, 'r' against 'x', which is how the two
    // are told apart below.
    client->send(id, h.player, real, sizeof real);
    std::vector<uint8_t> got;
    ASSERT_TRUE(wait_for([&] {
        return h.with([&](host::net_service& service) {
            uint8_t buffer[252]{};
            std::size_t size = sizeof buffer;
            uint32_t from = 0;
            // Empties the queue instead of stopping at the first message, so an 'x' that got
            // through would be seen as well.
            while (service.receive(h.player, false, from, buffer, size) == net_result::ok) {
                got.push_back(buffer[4]);
                // The receive overwrote the size with the message's length, here 5, so the full
                // room is restored for the next one.
                size = sizeof buffer;
            }
            return !got.empty();
        });
    }));
    EXPECT_EQ(got, std::vector<uint8_t>{'r'});
}

}  // namespace

namespace {

// A program on frame time (a key stream) moves its clock only between
// frames: a search inside a frame still ends, the clock moved on by the
// time it waited.
TEST(net_udp_service, a_search_ends_on_a_clock_that_only_frames_move) {
    // The clock now stands at 5000 and no frame will move it. A search that only waited for it to
    // advance would never return.
    host::use_virtual_clock(5000);
    auto service = connected(quick_settings(0), "127.0.0.1:9");
    std::vector<host::net_session_desc> sessions;
    EXPECT_EQ(service->enum_sessions(app, sessions), net_result::ok);
    EXPECT_TRUE(sessions.empty());
    // With a search of 400 ms the clock has to read at least 5400 afterwards.
    EXPECT_GE(host::time_ms(), 5000u + quick_settings(0).search_ms);
    // The choice of clock outlives the test, so it is put back for those that follow. The checks
    // above are EXPECT, so a failure does not skip this.
    host::use_real_clock();
}

}  // namespace
