#pragma once
// Network sessions of up to four players on the host's session service:
// the connection table, the sessions found, hosting or joining, the four
// player slots named by one digit, joined and left calls from the system
// messages, and raw messages of at most 252 bytes (unguaranteed; the
// transport of net_transport.h makes them reliable).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/net.h"

// The game's application identity {B22C4560-AF08-11D1-BE09-0040052B7E1A}.
extern const host::net_guid g_application_guid;

constexpr int32_t net_max_slots = 4;
constexpr int32_t net_max_packet = 252;
constexpr uint32_t net_no_player = 0xFFFFFFFF;
// The session port when the registry has none ("net_port").
constexpr uint16_t net_default_port = 28471;

struct net_connection_record {
    host::net_guid provider{};
    std::array<uint8_t, 256> address{};
    uint32_t address_size = 0;
    std::array<char, 64> short_name{};
    uint32_t flags = 0;
};

// The service object with what it found: the connections on offer and the
// sessions of the last search. The program has one (g_direct_play); tests
// give each in-process machine its own.
class direct_play {
public:
    std::unique_ptr<host::net_service> service;
    std::array<net_connection_record, 16> connections{};
    int32_t connection_count = 0;
    std::array<host::net_session_desc, 32> sessions{};
    int32_t session_count = 0;
    // Set when a session could build an address for its connection kind.
    int32_t address_built = 0;

    // Takes the service (once) and lists its connections, appending their names.
    void create(std::vector<std::string>& names, std::unique_ptr<host::net_service> with);
    int32_t list_modems(std::vector<std::string>& names);
    int32_t enum_sessions(std::vector<std::string>& names);
    int32_t connection_kind(int32_t index) const;
    void release();
};

extern direct_play g_direct_play;

// The session settings of the registry: the port (value "net_port").
host::net_settings net_settings_from_registry();

void create_direct_play(std::vector<std::string>& names);
int32_t list_modems(std::vector<std::string>& names);
int32_t enum_net_sessions(std::vector<std::string>& names);
// 0 IPX, 1 TCP/IP, 2 modem, 3 serial cable, 4 anything else (or no such record).
int32_t net_connection_kind(int32_t index);
void release_direct_play();
// A failed service call: invalid parameters and unknown codes are written to
// the debugger output; every other code stops the program with its name.
void report_net_error(const char* context, int32_t code);
// The name of a result code; null for a code outside the table.
const char* net_error_name(int32_t code);

using net_player_callback = std::function<void(int32_t player)>;

class net_session {
public:
    // address by the connection's kind: TCP/IP the host text (may be empty
    // or null), modem the modem's name, serial the 20-byte port record.
    net_session(int32_t connection_index, const void* address, const char* phone);
    net_session(direct_play& dp, int32_t connection_index, const void* address, const char* phone);
    ~net_session();
    net_session(const net_session&) = delete;
    net_session& operator=(const net_session&) = delete;

    void open(int32_t host, int32_t ignored, net_player_callback player_left, net_player_callback player_joined,
              const char* session_name);
    void close();

    void send(const uint8_t* packet, int32_t player);
    int32_t receive(uint8_t* buffer, int32_t& player, int32_t options);
    int32_t poll_state() const;
    void close_to_joiners();

    int32_t local_player() const { return local_slot_; }
    int32_t player_active(int32_t slot) const;
    int32_t is_local_or_active(int32_t slot) const;
    int32_t player_count() const;
    int32_t is_host() const { return host_; }
    int32_t connection_kind() const;
    void idle() {}

    int32_t is_open() const { return open_; }
    uint32_t player_id(int32_t slot) const;
    int32_t dropped(int32_t slot) const;
    direct_play& provider() { return *dp_; }

private:
    struct slot {
        uint32_t id = net_no_player;
        int32_t active = 0;
    };
    struct enumerated_player {
        uint32_t id = 0;
        std::array<char, 8> name{};
    };

    void build(int32_t connection_index, const void* address, const char* phone);
    void take_players(const std::vector<host::net_player>& players);
    int32_t lowest_free_slot() const;
    void on_system_message(const host::net_system_message& message);

    direct_play* dp_ = nullptr;
    int32_t connection_index_ = 0;
    int32_t open_ = 0;
    net_player_callback player_left_;
    net_player_callback player_joined_;
    int32_t host_ = 0;
    std::array<slot, net_max_slots> players_{};
    int32_t local_slot_ = 0;
    uint32_t local_id_ = net_no_player;
    std::vector<host::net_address_element> address_elements_;
    std::array<enumerated_player, 8> enumerated_{};
    int32_t enumerated_count_ = 0;
    int32_t connected_ = 0;
    uint32_t session_flags_ = 0;
    std::array<int32_t, net_max_slots> drops_{};
    std::array<int32_t, net_max_slots> last_sequence_{};  // 0: none seen yet
};
