#pragma once
// The session service: the connections on offer, sessions that one machine
// hosts and the others find and join, players with short names, the system
// messages that say who joined or left, and unguaranteed datagrams between
// players. The real back end speaks our own protocol over UDP (TCP/IP is the
// one connection it offers); the memory hub joins in-process peers for tests.
// Nothing here knows the game: the application identity comes from the caller.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// A 16-byte identity, stored in the usual memory order: the first three
// fields little-endian, then eight bytes as written.
struct net_guid {
    std::array<uint8_t, 16> bytes{};
    friend bool operator==(const net_guid&, const net_guid&) = default;
};
net_guid make_net_guid(uint32_t a, uint16_t b, uint16_t c, const std::array<uint8_t, 8>& d);

// Service providers and the data types of address elements (our own values).
extern const net_guid net_provider_tcpip;
extern const net_guid net_provider_ipx;
extern const net_guid net_provider_modem;
extern const net_guid net_provider_serial;
extern const net_guid net_address_provider;  // 16 bytes: the provider
extern const net_guid net_address_inet;      // text and NUL: a host name or address, an optional port
extern const net_guid net_address_modem;     // text and NUL: the modem's name
extern const net_guid net_address_phone;     // text and NUL: the number to call
extern const net_guid net_address_com_port;  // 20 bytes: port, baud rate, stop bits, parity, flow

struct net_address_element {
    net_guid type{};
    std::vector<uint8_t> data;
};
// A compound address: for each element its type (16 bytes), its size (u32,
// little-endian) and its data. False when it would pass `capacity` bytes.
bool create_compound_address(const std::vector<net_address_element>& elements, std::size_t capacity,
                             std::vector<uint8_t>& out);
// False when the bytes are not a whole number of well-formed elements.
bool parse_compound_address(const uint8_t* data, std::size_t size, std::vector<net_address_element>& out);

// The answers of the service calls.
enum class net_result : int32_t {
    ok = 0,
    invalid_params,
    pending,
    unsupported,
    no_interface,
    generic,
    no_memory,
    already_initialized,
    access_denied,
    active_players,
    buffer_too_small,
    cant_add_player,
    cant_create_group,
    cant_create_player,  // also: the short name is taken, or the session is full
    cant_create_session,
    caps_not_available_yet,
    exception,
    invalid_flags,
    invalid_object,
    invalid_player,
    invalid_group,
    no_caps,
    no_connection,
    no_messages,
    no_name_server,
    no_players,
    no_sessions,
    send_too_big,
    timeout,
    unavailable,
    busy,
    user_cancel,
    cannot_create_server,
    player_lost,
    session_lost,
    uninitialized,
    no_new_players,
    invalid_password,
    connecting,
    buffer_too_large,
    cant_create_process,
    app_not_started,
    invalid_interface,
    no_service_provider,
    unknown_application,
    not_lobbied,
    service_provider_loaded,
    already_registered,
    not_registered,
    authentication_failed,
    encryption_failed,
    sign_failed,
    cant_load_security_package,
    cant_load_capi,
    not_logged_in,
    login_denied,
};

struct net_connection {
    net_guid provider{};
    std::vector<uint8_t> address;  // a compound address that names the provider
    std::string name;
    uint32_t flags = 0;
};

// Session flags.
constexpr uint32_t net_session_keep_alive = 0x1;
constexpr uint32_t net_session_no_data_messages = 0x2;
constexpr uint32_t net_session_new_players_disabled = 0x4;
constexpr uint32_t net_session_join_disabled = 0x8;
constexpr uint32_t net_session_private = 0x10;

struct net_session_desc {
    net_guid application{};
    net_guid instance{};  // the session's own identity, chosen by its host
    std::string name;
    uint32_t flags = 0;
    uint32_t max_players = 0;
    uint32_t current_players = 0;
};

struct net_player {
    uint32_t id = 0;
    std::string short_name;
};

enum class net_system_kind : int32_t { create_player, destroy_player, session_lost };
struct net_system_message {
    net_system_kind kind = net_system_kind::create_player;
    uint32_t player = 0;
    std::string short_name;
};

constexpr uint32_t net_system_player = 0;
constexpr std::size_t net_max_message = 512;     // the largest data message
constexpr std::size_t net_max_session_name = 63;
constexpr std::size_t net_max_short_name = 15;

class net_service {
public:
    virtual ~net_service() = default;

    // The connections on offer for the application.
    virtual net_result enum_connections(const net_guid& application, std::vector<net_connection>& out) = 0;
    // Chooses the connection (a compound address); already_initialized the second time.
    virtual net_result initialize_connection(const uint8_t* address, std::size_t size) = 0;
    // The joinable sessions of the application: at the host the connection's
    // address names, or on the local network when it names none. Waits a moment.
    virtual net_result enum_sessions(const net_guid& application, std::vector<net_session_desc>& out) = 0;
    // The players of a session found by enum_sessions, asked of its host.
    virtual net_result enum_players(const net_session_desc& session, std::vector<net_player>& out) = 0;
    // create: host a new session (application, name, flags, max_players of desc);
    // otherwise join the found session desc.instance.
    virtual net_result open_session(const net_session_desc& desc, bool create) = 0;
    virtual net_result create_player(const std::string& short_name, uint32_t& id) = 0;
    virtual net_result destroy_player(uint32_t id) = 0;
    // Leaves the session (the host's leaving ends it for everyone).
    virtual net_result close() = 0;
    // The host changes the session's flags (joining, visibility).
    virtual net_result set_session_flags(uint32_t flags) = 0;

    virtual net_result send(uint32_t from, uint32_t to, const uint8_t* data, std::size_t size) = 0;
    // Looks for what has arrived; count = system messages plus data messages
    // for the player (0: for anyone here).
    virtual net_result message_count(uint32_t player, int32_t& count) = 0;
    // no_messages when none waits.
    virtual net_result receive_system(net_system_message& out) = 0;
    // The oldest data message for player `to`; with only_from, only one from
    // player `from`, else `from` is set to the sender. size: the buffer's
    // capacity on entry, the message's size on return; a message that does
    // not fit is thrown away. no_messages when none waits.
    virtual net_result receive(uint32_t to, bool only_from, uint32_t& from, uint8_t* buffer, std::size_t& size) = 0;

    // The port a hosted session listens on (0: none).
    virtual uint16_t session_port() const { return 0; }
};

struct net_settings {
    uint16_t port = 28471;           // hosts listen here (0: any free port); LAN searches ask here
    uint32_t search_ms = 700;        // how long a search waits for answers
    uint32_t request_ms = 4000;      // how long a join or a new player waits for the host
    uint32_t resend_ms = 200;        // a request not answered goes out again after this
    uint32_t keep_alive_ms = 1000;   // members and host tell each other they are there
    // A member (or the host) silent this long has gone; long enough for a
    // machine that loads a level without reading the network.
    uint32_t silence_ms = 30000;
    // A search of the local network asks only this machine's loopback
    // addresses: tests keep their datagrams off the real network.
    bool search_this_machine_only = false;
};

std::unique_ptr<net_service> make_udp_net_service(const net_settings& settings);

// The service the session layer opens: UDP unless a test installed a factory
// (an empty one restores UDP).
using net_service_factory = std::function<std::unique_ptr<net_service>(const net_settings&)>;
void set_net_service_factory(net_service_factory factory);
std::unique_ptr<net_service> open_net_service(const net_settings& settings);

}  // namespace host
