#pragma once
// The datagrams of the UDP session service, little-endian, version 1:
//   0  4   "TVNS"
//   4  1   version
//   5  1   kind
//   6  2   body size (the datagram's size less this header)
//   8  16  the application identity
//   24 16  the session's identity (zero before a session is known)
//   40     the body of the kind (net_wire.cpp lays each out)
// Anything else on the port (another program, another version, a cut or
// padded datagram) decodes as nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/net.h"

namespace host::wire {

constexpr uint8_t version = 1;
constexpr std::size_t header_size = 40;
constexpr std::size_t max_players = 16;  // in one roster or player list
constexpr std::size_t max_datagram = header_size + 8 + net_max_message;

enum class kind : uint8_t {
    search = 1,           // nonce
    search_reply,         // nonce, flags, max players, current players, name
    players_request,      // nonce
    players_reply,        // nonce, players
    join_request,         // nonce
    join_reply,           // nonce, result, member id
    create_player,        // nonce, name
    create_player_reply,  // nonce, result, player id
    destroy_player,       // player id
    leave,                // nothing
    roster,               // roster version, players
    alive,                // the last roster version seen
    data,                 // from player, to player, the bytes
    session_end,          // nothing
};

struct player_entry {
    uint32_t id = 0;
    uint32_t owner = 0;  // member id; 0 is the host
    std::string name;
    friend bool operator==(const player_entry&, const player_entry&) = default;
};

struct datagram {
    kind type = kind::search;
    net_guid application{};
    net_guid session{};
    uint32_t nonce = 0;
    uint32_t result = 0;
    uint32_t id = 0;       // member or player id; the roster version in roster and alive
    uint32_t flags = 0;
    uint32_t max_players = 0;
    uint32_t current_players = 0;
    std::string name;
    std::vector<player_entry> players;
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<uint8_t> data;
};

// Empty when a field is out of its range (a long name, too many players, a
// data message over net_max_message).
std::vector<uint8_t> encode(const datagram& d);
// False for anything that is not exactly a datagram of ours.
bool decode(const uint8_t* bytes, std::size_t size, datagram& out);

}  // namespace host::wire
