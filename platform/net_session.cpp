/*
 * Runs a network game session over a DirectPlay-like service. g_direct_play owns the service and
 * the lists of connections and sessions; a net_session binds to one connection, then hosts or
 * joins through open. Each player owns a slot, announced as the digit that is its short name, and
 * system messages keep the slot table current. The order is create, build a net_session,
 * enum_sessions when joining, open, then send and receive. Destroying the session also releases
 * the service, so create has to run again before the next one.
 */
#include "platform/net_session.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/errors.h"
#include "base/global.h"
#include "base/registry_key.h"
#include "host/debug_output.h"

// Both the connection and the session enumeration pass this identifier and a host stamps it on its
// session, so programs meant to find each other must share it.
const host::net_guid g_application_guid =
    host::make_net_guid(0xB22C4560, 0xAF08, 0x11D1, {0xBE, 0x09, 0x00, 0x40, 0x05, 0x2B, 0x7E, 0x1A});

direct_play g_direct_play;

namespace {

using host::net_result;

// Folds only the letters A to Z; bytes above 127 must match exactly, so an accented capital
// differs from its small letter.
bool same_text_ignoring_case(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Lines longer than 159 characters are cut. The values go to snprintf unchecked, so they have to
// match the format, and a std::string must be passed as its c_str().
void debug_line(const char* format, auto... values) {
    char text[160]{};
    std::snprintf(text, sizeof text, format, values...);
    host::debug_output(text);
}

// The slot a short name claims: its first character, a digit 0 to 3; -1
// otherwise. The name comes from the peer: the bound is the slot table's.
int32_t slot_of_name(const std::string& name) {
    // Only the first character counts: "2nd" claims slot 2, while "7" and an empty name claim
    // none.
    if (name.empty() || name[0] < '0' || name[0] - '0' >= net_max_slots) return -1;
    return name[0] - '0';
}

}  // namespace

// --- The service object -------------------------------------------------

host::net_settings net_settings_from_registry() {
    host::net_settings settings;
    char text[16] = "28471";
    g_user_registry.get_string("net_port", text);
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // The whole text must be a number in range. "123x", an empty text and "70000" all fall back to
    // the default port, while 0 is accepted.
    settings.port = (end != text && *end == '\0' && port >= 0 && port <= 65535) ? static_cast<uint16_t>(port)
                                                                                  : net_default_port;
    return settings;
}

// Keeps a service that is already held and drops the one passed in. Names are appended to the
// caller's list while the records restart at 0, so the positions agree only if that list came in
// empty.
void direct_play::create(std::vector<std::string>& names, std::unique_ptr<host::net_service> with) {
    if (!service) service = std::move(with);
    if (!service) return;
    std::vector<host::net_connection> found;
    const net_result r = service->enum_connections(g_application_guid, found);
    if (r != net_result::ok) {
        report_net_error("DirectPlay", static_cast<int32_t>(r));
        return;
    }
    connection_count = 0;
    for (const host::net_connection& c : found) {
        if (connection_count >= static_cast<int32_t>(connections.size())) break;
        net_connection_record& record = connections[static_cast<std::size_t>(connection_count)];
        record = {};
        record.provider = c.provider;
        record.address_size = static_cast<uint32_t>(std::min(c.address.size(), record.address.size()));
        std::copy_n(c.address.begin(), record.address_size, record.address.begin());
        // strncpy writes no end to a name of 63 or more characters; the end comes from clearing
        // the record above.
        std::strncpy(record.short_name.data(), c.name.c_str(), 63);
        record.flags = c.flags;
        names.emplace_back(record.short_name.data());
        ++connection_count;
    }
}

// The numbers drive build: 0 is IPX, 1 TCP/IP, 2 modem, 3 serial, and 4 stands for any other
// provider or an index out of range.
int32_t direct_play::connection_kind(int32_t index) const {
    if (index < 0 || index >= connection_count) return 4;
    const host::net_guid& p = connections[static_cast<std::size_t>(index)].provider;
    if (p == host::net_provider_ipx) return 0;
    if (p == host::net_provider_tcpip) return 1;
    if (p == host::net_provider_modem) return 2;
    if (p == host::net_provider_serial) return 3;
    return 4;
}

// Tries the first modem connection on a second, temporary service, so the one in use is not bound
// to it. The answer is 1 if that connection initializes and 0 if it does not or no modem
// connection exists.
int32_t direct_play::list_modems(std::vector<std::string>&) {
    for (int32_t i = 0; i < connection_count; ++i) {
        if (connection_kind(i) != 2) continue;
        std::unique_ptr<host::net_service> second = host::open_net_service(net_settings_from_registry());
        const net_connection_record& record = connections[static_cast<std::size_t>(i)];
        if (!second || second->initialize_connection(record.address.data(), record.address_size) != net_result::ok)
            return 0;
        // The service lists no modems of its own.
        return 1;
    }
    return 0;
}

// Returns 0 while the service is still connecting, with the old list untouched, so the caller asks
// again later. It returns 1 once the list has been replaced; a missing service or any other result
// throws.
int32_t direct_play::enum_sessions(std::vector<std::string>& names) {
    std::vector<host::net_session_desc> found;
    const net_result r = service ? service->enum_sessions(g_application_guid, found) : net_result::uninitialized;
    if (r == net_result::connecting) return 0;
    if (r != net_result::ok) throw connection_error("DirectPlay session lost.");
    session_count = 0;
    for (host::net_session_desc& desc : sessions) desc = {};
    for (host::net_session_desc& desc : found) {
        if (session_count >= static_cast<int32_t>(sessions.size())) break;
        // The name is copied before the description is moved into the table, as the move may leave
        // it empty.
        names.push_back(desc.name);
        sessions[static_cast<std::size_t>(session_count++)] = std::move(desc);
    }
    return 1;
}

void direct_play::release() {
    service.reset();
    connection_count = 0;
    session_count = 0;
    for (host::net_session_desc& desc : sessions) desc = {};
}

void create_direct_play(std::vector<std::string>& names) {
    // Opens a new service only when none is held, since create would discard it otherwise.
    g_direct_play.create(names, g_direct_play.service ? nullptr : host::open_net_service(net_settings_from_registry()));
}

int32_t list_modems(std::vector<std::string>& names) { return g_direct_play.list_modems(names); }

int32_t enum_net_sessions(std::vector<std::string>& names) { return g_direct_play.enum_sessions(names); }

int32_t net_connection_kind(int32_t index) { return g_direct_play.connection_kind(index); }

void release_direct_play() { g_direct_play.release(); }

// Returns null for ok, invalid_params and any code not listed; report_net_error relies on that to
// tell codes with a name from the rest.
const char* net_error_name(int32_t code) {
    switch (static_cast<net_result>(code)) {
        case net_result::pending: return "Pending";
        case net_result::unsupported: return "Unsupported";
        case net_result::no_interface: return "No interface";
        case net_result::generic: return "Generic";
        case net_result::no_memory: return "No memory";
        case net_result::already_initialized: return "Already initialized";
        case net_result::access_denied: return "Access denied";
        case net_result::active_players: return "Active players";
        case net_result::buffer_too_small: return "Buffer too small";
        case net_result::cant_add_player: return "Can't add player";
        case net_result::cant_create_group: return "Can't create group";
        case net_result::cant_create_player: return "Can't create player";
        case net_result::cant_create_session: return "Can't create session";
        case net_result::caps_not_available_yet: return "Caps not available yet";
        case net_result::exception: return "Exception";
        case net_result::invalid_flags: return "Invalid flags";
        case net_result::invalid_object: return "Invalid object";
        case net_result::invalid_player: return "Invalid player";
        case net_result::invalid_group: return "Invalid player";
        case net_result::no_caps: return "No caps";
        case net_result::no_connection: return "No connection";
        case net_result::no_messages: return "No messages";
        case net_result::no_name_server: return "No name server found";
        case net_result::no_players: return "No players";
        case net_result::no_sessions: return "No sessions";
        case net_result::send_too_big: return "Send too big";
        case net_result::timeout: return "Time out";
        case net_result::unavailable: return "Unavailable";
        case net_result::busy: return "Busy";
        case net_result::user_cancel: return "User cancel";
        case net_result::cannot_create_server: return "Cannot create server";
        case net_result::player_lost: return "Player lost";
        case net_result::session_lost: return "Session lost";
        case net_result::uninitialized: return "Unininitialized";
        case net_result::no_new_players: return "No new players";
        case net_result::invalid_password: return "Invalid password";
        case net_result::connecting: return "Connecting";
        case net_result::buffer_too_large: return "Buffer too large";
        case net_result::cant_create_process: return "Cant create process";
        case net_result::app_not_started: return "App not started";
        case net_result::invalid_interface: return "Invalid interface";
        case net_result::no_service_provider: return "No service provider";
        case net_result::unknown_application: return "Unknown application";
        case net_result::not_lobbied: return "Not lobbied";
        case net_result::service_provider_loaded: return "Service provider loaded";
        case net_result::already_registered: return "Already registered";
        case net_result::not_registered: return "Not registered";
        case net_result::authentication_failed: return "Authentication failed";
        case net_result::encryption_failed: return "Encryption failed";
        case net_result::sign_failed: return "Sign failed";
        case net_result::cant_load_security_package: return "Can't load security package";
        case net_result::cant_load_capi: return "Can't load capi";
        case net_result::not_logged_in: return "Not logged in";
        case net_result::login_denied: return "Login denied";
        case net_result::ok:
        case net_result::invalid_params:
            break;
    }
    return nullptr;
}

// Only a code with a name reaches fatal_error; invalid parameters and unnamed codes just leave a
// debug line. Callers therefore sort out the results they can live with, such as a player who has
// gone, before they call this.
void report_net_error(const char* context, int32_t code) {
    if (code == static_cast<int32_t>(net_result::invalid_params)) {
        debug_line("%s:  Invalid Param.  Like I care.\n", context);
        return;
    }
    const char* name = net_error_name(code);
    if (name == nullptr) {
        host::debug_output("WhatEVER\n");
        return;
    }
    char text[128]{};
    std::snprintf(text, sizeof text, "%s: %s", context, name);
    fatal_error(text);
}

// --- The session --------------------------------------------------------

net_session::net_session(int32_t connection_index, const void* address, const char* phone) : dp_(&g_direct_play) {
    build(connection_index, address, phone);
}

// Works on the given service object instead of the global one. The object must outlive the
// session, whose destructor also releases its service.
net_session::net_session(direct_play& dp, int32_t connection_index, const void* address, const char* phone)
    : dp_(&dp) {
    build(connection_index, address, phone);
}

// Composes the connection's address from typed elements and initializes the service with it.
// Nothing is thrown or returned on failure: connected_ is simply not set, and open then refuses
// with a connection error.
void net_session::build(int32_t connection_index, const void* address, const char* phone) {
    connection_index_ = connection_index;
    for (slot& s : players_) s = {};
    if (!dp_->service || connection_index < 0 || connection_index >= dp_->connection_count) {
        dp_->address_built = 0;
        return;
    }
    net_connection_record& record = dp_->connections[static_cast<std::size_t>(connection_index)];
    // Makes the zero-ended bytes an address element holds. A null pointer becomes an empty text, a
    // single zero byte.
    const auto text = [](const char* s) {
        const std::string t = s != nullptr ? s : "";
        std::vector<uint8_t> bytes(t.begin(), t.end());
        bytes.push_back(0);
        return bytes;
    };
    address_elements_.clear();
    address_elements_.push_back({host::net_address_provider, {record.provider.bytes.begin(), record.provider.bytes.end()}});
    const int32_t kind = dp_->connection_kind(connection_index);
    switch (kind) {
        case 1:
            address_elements_.push_back({host::net_address_inet, text(static_cast<const char*>(address))});
            break;
        case 2:
            address_elements_.push_back({host::net_address_modem, text(static_cast<const char*>(address))});
            if (phone != nullptr) address_elements_.push_back({host::net_address_phone, text(phone)});
            break;
        case 3: {
            // The serial settings are a block of 20 bytes: address must point to at least that
            // many, and null gives a block of zeros.
            std::vector<uint8_t> port(20, 0);
            if (address != nullptr) std::memcpy(port.data(), address, port.size());
            address_elements_.push_back({host::net_address_com_port, std::move(port)});
            break;
        }
        default:
            break;
    }
    // Kinds 0 to 3 get a newly composed address; for IPX it holds the provider alone. Kind 4 goes
    // on with the address the enumeration stored.
    dp_->address_built = kind <= 3 ? 1 : 0;
    if (dp_->address_built) {
        std::vector<uint8_t> compound;
        // An address too long for the record (a long typed host name) leaves
        // the connection closed: the caller reports it as not available.
        if (!host::create_compound_address(address_elements_, record.address.size(), compound)) return;
        // The composed address replaces the enumerated one in the shared record. Clearing it first
        // leaves no bytes of a longer address behind, and the provider is kept, so connection_kind
        // still answers the same.
        record.address = {};
        std::copy(compound.begin(), compound.end(), record.address.begin());
        record.address_size = static_cast<uint32_t>(compound.size());
    }
    if (dp_->service->initialize_connection(record.address.data(), record.address_size) == net_result::ok) connected_ = 1;
}

net_session::~net_session() {
    // Must come before the release below, because close needs the service to destroy the player
    // and leave the session.
    close();
    dp_->session_count = 0;
    for (host::net_session_desc& desc : dp_->sessions) desc = {};
    dp_->release();
}

// Rebuilds the slot table from the players the service lists. Each is noted in enumerated_ while
// there is room, but only a name with a free digit gets a slot: of two players both called "1",
// the second is refused.
void net_session::take_players(const std::vector<host::net_player>& players) {
    for (slot& s : players_) s = {};
    enumerated_ = {};
    enumerated_count_ = 0;
    for (const host::net_player& p : players) {
        if (enumerated_count_ < static_cast<int32_t>(enumerated_.size())) {
            enumerated_player& e = enumerated_[static_cast<std::size_t>(enumerated_count_++)];
            e.id = p.id;
            std::strncpy(e.name.data(), p.short_name.c_str(), e.name.size());
        }
        const int32_t k = slot_of_name(p.short_name);
        if (k < 0 || players_.at(static_cast<std::size_t>(k)).active) {
            debug_line("Refused player %x: no free slot for its name.\n", p.id);
            continue;
        }
        players_.at(static_cast<std::size_t>(k)).id = p.id;
        players_.at(static_cast<std::size_t>(k)).active = 1;
    }
}

// With slots 0 and 2 active this gives 1; -1 means the table is full.
int32_t net_session::lowest_free_slot() const {
    for (int32_t k = 0; k < net_max_slots; ++k)
        if (!players_[static_cast<std::size_t>(k)].active) return k;
    return -1;
}

// Hosts or joins a session and then creates the local player. A joiner needs an earlier
// enum_sessions, because the name is looked up in that list, and must pick its slot from the
// listed players before it enters. All failures leave by connection_error.
void net_session::open(int32_t host, int32_t, net_player_callback player_left, net_player_callback player_joined,
                       const char* session_name) {
    if (!dp_->service || !connected_) throw connection_error("DirectPlay session lost.");
    host::net_service& service = *dp_->service;
    player_left_ = std::move(player_left);
    player_joined_ = std::move(player_joined);
    host_ = host != 0 ? 1 : 0;
    const char* name = session_name != nullptr ? session_name : "";
    host::net_session_desc desc;
    if (host_) {
        desc.application = g_application_guid;
        desc.name = std::string(name).substr(0, host::net_max_session_name);
        desc.flags = host::net_session_keep_alive | host::net_session_no_data_messages;
        desc.max_players = net_max_slots;
        if (service.open_session(desc, true) != net_result::ok) throw connection_error("DirectPlay session lost.");
        // The host takes slot 0; joiners take the lowest slot left.
        local_slot_ = 0;
        session_flags_ = desc.flags;
    } else {
        const host::net_session_desc* found = nullptr;
        for (int32_t i = 0; i < dp_->session_count && found == nullptr; ++i)
            if (same_text_ignoring_case(dp_->sessions[static_cast<std::size_t>(i)].name, name))
                found = &dp_->sessions[static_cast<std::size_t>(i)];
        // A session no longer in the list has gone with its host.
        if (found == nullptr) throw connection_error("Host quit");
        // A copy, since the retry loop below uses the description again and the list belongs to
        // the service object.
        desc = *found;
        std::vector<host::net_player> players;
        if (service.enum_players(desc, players) != net_result::ok) throw connection_error("Host quit");
        take_players(players);
        local_slot_ = lowest_free_slot();
        if (local_slot_ < 0) throw connection_error("Too many players.");
        if (service.open_session(desc, false) != net_result::ok) throw connection_error("DirectPlay session lost.");
        session_flags_ = desc.flags;
    }
    // The host answers slowly, or another joiner took the slot in the meantime:
    // a few more tries, never an endless wait.
    int32_t timeouts = 0;
    // The eighth timeout gives up, so there are at most seven repeats; refusals of a joiner's slot
    // are counted separately against net_max_slots.
    int32_t taken = 0;
    for (;;) {
        // The one-character name carries the slot to the others: slot 2 is "2", which slot_of_name
        // reads back on their side.
        const std::string short_name(1, static_cast<char>('0' + local_slot_));
        uint32_t id = 0;
        const net_result r = service.create_player(short_name, id);
        if (r == net_result::ok) {
            local_id_ = id;
            break;
        }
        if (r == net_result::timeout && ++timeouts < 8) continue;
        if (r == net_result::cant_create_player && !host_ && ++taken < net_max_slots) {
            std::vector<host::net_player> players;
            if (service.enum_players(desc, players) != net_result::ok) throw connection_error("DirectPlay session lost");
            // The players are read anew because the refusal suggests that the slot is no longer
            // free; without this the loop would ask for the same one again.
            take_players(players);
            local_slot_ = lowest_free_slot();
            if (local_slot_ < 0) throw connection_error("Too many players.");
            continue;
        }
        throw connection_error("DirectPlay session lost");
    }
    // Set only once the player exists, as close takes it to mean that there is a player to
    // destroy.
    open_ = 1;
    last_sequence_ = {};
    debug_line("Local player DPID: %x", local_id_);
}

// May be called again, as the destructor does after an explicit close: with open_ at 0 no player
// is destroyed twice, and the service's complaint that there is no session is accepted.
void net_session::close() {
    if (dp_ == nullptr || !dp_->service) {
        open_ = 0;
        return;
    }
    host::net_service& service = *dp_->service;
    if (open_) {
        const net_result r = service.destroy_player(local_id_);
        if (r != net_result::ok && r != net_result::invalid_player && r != net_result::uninitialized)
            report_net_error("DirectPlay", static_cast<int32_t>(r));
    }
    // Runs even when open_ is 0, which covers a session that was entered but whose player could
    // not be created.
    const net_result r = service.close();
    if (r != net_result::ok && r != net_result::no_sessions && r != net_result::uninitialized)
        report_net_error("DirectPlay", static_cast<int32_t>(r));
    open_ = 0;
    local_id_ = net_no_player;
}

// The first byte of a packet is its length, so a packet has at most 255 bytes and one that starts
// with 0 is not sent. The caller gets no word of whether it went out.
void net_session::send(const uint8_t* packet, int32_t player) {
    if (!open_ || !dp_->service || packet == nullptr || player < 0 || player >= net_max_slots) return;
    const uint32_t to = players_[static_cast<std::size_t>(player)].id;
    if (to == net_no_player || packet[0] == 0) return;
    const net_result r = dp_->service->send(local_id_, to, packet, packet[0]);
    // Unguaranteed: a player who has just gone, or a session that is ending,
    // loses the packet; the transport and the system messages deal with it.
    if (r == net_result::ok || r == net_result::invalid_player || r == net_result::session_lost ||
        r == net_result::no_connection || r == net_result::uninitialized)
        return;
    report_net_error("DirectPlay", static_cast<int32_t>(r));
}

// Keeps the slot table in step with arrivals and departures, and runs inside receive. The
// callbacks are therefore called from there, and the loss of the session leaves receive as an
// exception.
void net_session::on_system_message(const host::net_system_message& message) {
    switch (message.kind) {
        case host::net_system_kind::create_player: {
            const int32_t k = slot_of_name(message.short_name);
            // The local slot is refused as well, so it stays inactive in players_; player_count
            // and is_local_or_active add the local player themselves.
            if (k < 0 || k == local_slot_) {
                debug_line("Refused player %x: its name names no free slot.\n", message.player);
                return;
            }
            slot& s = players_.at(static_cast<std::size_t>(k));
            if (s.active) {
                // A repeated notice for the player who already holds the slot is ignored quietly;
                // only a different player is logged.
                if (s.id != message.player) debug_line("Refused player %x: slot %d is taken.\n", message.player, k);
                return;
            }
            s.id = message.player;
            s.active = 1;
            // A newcomer's numbering has nothing to do with that of the slot's last owner, and 0
            // keeps its first packet from counting as a loss. This is done before the callback,
            // which then finds the slot complete.
            last_sequence_.at(static_cast<std::size_t>(k)) = 0;
            if (player_joined_) player_joined_(k);
            return;
        }
        case host::net_system_kind::destroy_player:
            for (int32_t k = 0; k < net_max_slots; ++k) {
                slot& s = players_[static_cast<std::size_t>(k)];
                if (s.active && s.id == message.player) {
                    // Only the active flag goes. The id stays, so receive can still recognize a
                    // packet that arrives after its sender has left.
                    s.active = 0;
                    if (player_left_) player_left_(k);
                    return;
                }
            }
            return;
        case host::net_system_kind::session_lost:
            throw connection_error("DirectPlay session lost");
    }
}

// Handles all waiting system messages, then takes at most one packet and returns its size, or 0 if
// there is none to hand on. The buffer must hold net_max_packet bytes. With bit 0 of options set,
// player names the slot to read from; otherwise it is filled with the sender's slot.
int32_t net_session::receive(uint8_t* buffer, int32_t& player, int32_t options) {
    if (!dp_->service || buffer == nullptr) return 0;
    host::net_service& service = *dp_->service;
    int32_t waiting = 0;
    // Before open there is no local player, so the count is asked for the system player instead.
    if (service.message_count(open_ ? local_id_ : host::net_system_player, waiting) != net_result::ok || waiting == 0)
        return 0;
    host::net_system_message message;
    while (service.receive_system(message) == net_result::ok) on_system_message(message);
    if (!open_) return 0;

    const bool only_one = (options & 1) != 0;
    if (only_one && (player < 0 || player >= net_max_slots)) return 0;
    // Goes in as the wanted sender and is read afterwards as the id of the actual one; size
    // likewise starts as the capacity and ends as the packet's length.
    uint32_t from = only_one ? players_[static_cast<std::size_t>(player)].id : 0;
    std::size_t size = net_max_packet;
    const net_result r = service.receive(local_id_, only_one, from, buffer, size);
    if (r == net_result::no_messages) return 0;
    if (r != net_result::ok) {
        report_net_error("DirectPlay", static_cast<int32_t>(r));
        return 0;
    }
    int32_t sender = -1;
    // Inactive slots are searched too, so a departed player's packet is told apart from one of an
    // unknown sender, which is dropped without a line.
    for (int32_t k = 0; k < net_max_slots && sender < 0; ++k)
        if (players_[static_cast<std::size_t>(k)].id == from) sender = k;
    if (sender < 0) return 0;
    if (size >= 2 && buffer[1] == 0x80) return 0;  // the start signal
    if (!players_[static_cast<std::size_t>(sender)].active) {
        host::debug_output("Late hit.\n");
        return 0;
    }
    if (size >= 4) {
        // Low byte first: the bytes 0x34 and 0x12 make 0x1234. Zero marks a packet outside the
        // numbering and leaves the count alone.
        const int32_t sequence = buffer[2] | (buffer[3] << 8);
        int32_t& last = last_sequence_[static_cast<std::size_t>(sender)];
        if (sequence != 0) {
            // The first packet of a stream is no sign of a loss.
            if (last != 0 && sequence > last + 1) {
                // A gap counts once whatever its width: 9 after 5 adds one. A number lower than
                // the last adds nothing, but becomes the new last.
                ++drops_[static_cast<std::size_t>(sender)];
                debug_line("Packet dropped.  Total: %d\n", drops_[static_cast<std::size_t>(sender)]);
            }
            last = sequence;
        }
    }
    if (!only_one) player = sender;
    return static_cast<int32_t>(size);
}

// Reflects only whether build initialized the connection; open and close do not change it.
int32_t net_session::poll_state() const { return connected_ ? 3 : 4; }

void net_session::close_to_joiners() {
    if (!dp_->service || !host_) return;
    // Added to the flags kept from open, so those the session started with stay set.
    session_flags_ |= host::net_session_new_players_disabled | host::net_session_join_disabled | host::net_session_private;
    const net_result r = dp_->service->set_session_flags(session_flags_);
    if (r != net_result::ok) report_net_error("DirectPlay", static_cast<int32_t>(r));
}

// Answers for the other players; the local slot reads as 0, for which is_local_or_active exists.
int32_t net_session::player_active(int32_t slot) const {
    if (slot < 0 || slot >= net_max_slots) return 0;
    return players_[static_cast<std::size_t>(slot)].active;
}

int32_t net_session::is_local_or_active(int32_t slot) const {
    if (slot < 0 || slot >= net_max_slots) return 0;
    // The conditional binds more loosely than ||, so either test gives 1.
    return slot == local_slot_ || players_[static_cast<std::size_t>(slot)].active ? 1 : 0;
}

// Starts at 1 for the local player, who is not active in the table: three others make 4.
int32_t net_session::player_count() const {
    int32_t n = 1;
    for (const slot& s : players_) n += s.active ? 1 : 0;
    return n;
}

int32_t net_session::connection_kind() const { return dp_->connection_kind(connection_index_); }

uint32_t net_session::player_id(int32_t slot) const {
    if (slot < 0 || slot >= net_max_slots) return net_no_player;
    // The local id is held outside the table and counts only while the session is open. For
    // another slot the id may be that of a player who has left.
    return slot == local_slot_ && open_ ? local_id_ : players_[static_cast<std::size_t>(slot)].id;
}

// The count belongs to the slot, not the player: it runs on when someone else takes the slot, and
// open does not reset it.
int32_t net_session::dropped(int32_t slot) const {
    if (slot < 0 || slot >= net_max_slots) return 0;
    return drops_[static_cast<std::size_t>(slot)];
}
