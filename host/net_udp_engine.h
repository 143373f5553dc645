#pragma once
// The session protocol of the UDP service without its sockets: datagrams and
// the clock go in, datagrams to send and messages for the game come out.
//
// The host is the hub of its session: members talk only to it, and it relays
// their data to each other, so that every machine hears from exactly one
// address it knows (the host hears from its members' addresses). Every
// datagram is checked for the application, the session and the address it
// came from; the host also checks that a member speaks only for its own
// players. The host sends its roster to every member when it changes and as
// its keep-alive; members derive "joined" and "left" from it and answer with
// their own keep-alive. Silence past net_settings::silence_ms ends a member
// (at the host) or the session (at a member).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/net.h"
#include "host/net_wire.h"

namespace host {

struct net_peer_address {
    uint8_t family = 0;  // 4 or 6; 0: none
    std::array<uint8_t, 16> ip{};
    uint16_t port = 0;
    uint32_t scope = 0;
    friend bool operator==(const net_peer_address&, const net_peer_address&) = default;
};

// A search keeps the first this many sessions that answer it.
constexpr std::size_t net_max_found_sessions = 64;

// Where a search goes: the host address typed (text as the user gave it,
// "host", "host:port", "[v6]:port"), or with none the local network on the
// settings' port. Empty when the text names no address.
std::vector<net_peer_address> net_search_targets(const net_settings& settings, const std::string& typed);

struct net_outgoing {
    net_peer_address to;
    std::vector<uint8_t> bytes;
};

struct net_engine_figures {
    uint64_t accepted = 0;
    uint64_t malformed = 0;  // not a datagram of ours
    uint64_t strangers = 0;  // another application or session, an unknown address, a player not its own
    uint64_t relayed = 0;
    uint64_t overflowed = 0;  // data thrown away because the game was not reading
};

class net_udp_engine {
public:
    enum class role { idle, hosting, member, lost };

    explicit net_udp_engine(const net_settings& settings);

    role current_role() const { return role_; }
    void set_application(const net_guid& application) { application_ = application; }
    const net_engine_figures& figures() const { return figures_; }

    // Hosting.
    net_result host(const net_session_desc& desc, const net_guid& instance, uint32_t now);
    net_result set_flags(uint32_t flags);

    // Searching: a new search forgets what the last one found.
    std::vector<uint8_t> begin_search(uint32_t nonce);
    struct found_session {
        net_session_desc desc;
        net_peer_address host;
    };
    const std::vector<found_session>& found() const { return found_; }
    const found_session* find_found(const net_guid& instance) const;

    // One request at a time to a host: the driver sends request_bytes() to
    // request_address() until request_answered(); the answer has its effect
    // when it arrives (a join makes this a member, a new player is recorded).
    void request_players(const found_session& session, uint32_t nonce);
    void request_join(const found_session& session, uint32_t nonce, uint32_t now);
    void request_player(const std::string& short_name, uint32_t nonce);
    bool request_pending() const { return request_.active && !request_.answered; }
    bool request_answered() const { return request_.active && request_.answered; }
    const std::vector<uint8_t>& request_bytes() const { return request_.bytes; }
    const net_peer_address& request_address() const { return request_.to; }
    const wire::datagram& request_reply() const { return request_.reply; }
    void end_request() { request_ = {}; }

    // The host creates its players at once.
    net_result create_local_player(const std::string& short_name, uint32_t& id, uint32_t now);
    net_result destroy_player(uint32_t id, uint32_t now);
    // Leaving: the host ends the session for everyone.
    void close();

    net_result send(uint32_t from, uint32_t to, const uint8_t* data, std::size_t size);
    void on_datagram(const net_peer_address& from, const uint8_t* bytes, std::size_t size, uint32_t now);
    // Keep-alives and silence.
    void tick(uint32_t now);

    std::deque<net_outgoing>& outbox() { return outbox_; }
    std::deque<net_system_message>& system_messages() { return system_; }
    struct data_message {
        uint32_t from = 0;
        uint32_t to = 0;
        std::vector<uint8_t> bytes;
    };
    std::deque<data_message>& data_messages() { return data_; }
    bool owns_player(uint32_t id) const;
    const std::vector<wire::player_entry>& roster() const { return players_; }

private:
    struct member {
        uint32_t id = 0;
        net_peer_address address;
        uint32_t last_heard = 0;
    };
    struct request {
        bool active = false;
        bool answered = false;
        wire::kind awaiting = wire::kind::search_reply;
        uint32_t nonce = 0;
        net_peer_address to;
        std::vector<uint8_t> bytes;
        wire::datagram reply;
        std::string name;  // of the player asked for
        net_guid session{};  // whose players were asked for
    };

    wire::datagram make(wire::kind type) const;
    void queue(const net_peer_address& to, const wire::datagram& d);
    void queue_data(uint32_t from, uint32_t to, std::vector<uint8_t> bytes);
    member* member_at(const net_peer_address& address);
    const wire::player_entry* player(uint32_t id) const;
    void roster_changed(uint32_t now);
    void send_roster(const member& m);
    void remove_player_at(std::size_t index);
    void remove_member(uint32_t member_id, uint32_t now);
    void on_host_datagram(const net_peer_address& from, const wire::datagram& d, uint32_t now);
    void on_member_datagram(const net_peer_address& from, const wire::datagram& d, uint32_t now);
    void apply_roster(uint32_t version, const std::vector<wire::player_entry>& players);
    void lose();

    net_settings settings_;
    role role_ = role::idle;
    net_guid application_{};
    net_session_desc session_{};
    net_engine_figures figures_{};

    // Searching.
    uint32_t search_nonce_ = 0;
    std::vector<found_session> found_;
    // The players the host listed last, and of which session.
    net_guid listed_session_{};
    std::vector<wire::player_entry> listed_players_;

    request request_;

    // Hosting: the members and every player; members: the host's roster.
    std::vector<member> members_;
    std::vector<wire::player_entry> players_;
    std::vector<uint32_t> player_nonces_;  // beside players_: the request that made each
    uint32_t roster_version_ = 0;
    uint32_t next_member_ = 1;
    uint32_t next_player_ = 0x10;
    uint32_t last_keep_alive_ = 0;

    // Member.
    net_peer_address host_address_;
    uint32_t member_id_ = 0;
    uint32_t host_heard_ = 0;
    std::vector<uint32_t> own_players_;

    std::deque<net_outgoing> outbox_;
    std::deque<net_system_message> system_;
    std::deque<data_message> data_;
};

}  // namespace host
