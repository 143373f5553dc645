// The UDP session service: the protocol engine on two non-blocking sockets,
// one IPv4 and one IPv6 (either may be missing on a machine).
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "host/clock.h"
#include "host/net.h"
#include "host/net_udp_engine.h"
#include "host/net_wire.h"

namespace host {

namespace {

// Sole owner of a file descriptor, with -1 for none. Moving hands it over and leaves -1 behind, so
// a descriptor is closed exactly once.
class socket_handle {
public:
    socket_handle() = default;
    explicit socket_handle(int fd) : fd_(fd) {}
    ~socket_handle() { reset(); }
    socket_handle(socket_handle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    socket_handle& operator=(socket_handle&& other) noexcept {
        // Without this test, moving a handle onto itself would close its descriptor first and then
        // keep nothing.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    socket_handle(const socket_handle&) = delete;
    socket_handle& operator=(const socket_handle&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Copies into the exact structure instead of casting the pointer, which keeps clear of aliasing
// trouble. The port becomes host order, the address bytes stay in network order. Another family
// gives the default address.
net_peer_address from_sockaddr(const sockaddr_storage& storage) {
    net_peer_address a;
    if (storage.ss_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, &storage, sizeof in);
        a.family = 4;
        std::memcpy(a.ip.data(), &in.sin_addr, 4);
        a.port = ntohs(in.sin_port);
    } else if (storage.ss_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, &storage, sizeof in6);
        a.family = 6;
        std::memcpy(a.ip.data(), &in6.sin6_addr, 16);
        a.port = ntohs(in6.sin6_port);
        a.scope = in6.sin6_scope_id;
    }
    return a;
}

// Returns the length that belongs to the family, as the socket calls want it. Whatever is not
// family 4 is written as IPv6.
socklen_t to_sockaddr(const net_peer_address& a, sockaddr_storage& storage) {
    std::memset(&storage, 0, sizeof storage);
    if (a.family == 4) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(a.port);
        std::memcpy(&in.sin_addr, a.ip.data(), 4);
        std::memcpy(&storage, &in, sizeof in);
        return sizeof in;
    }
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(a.port);
    std::memcpy(&in6.sin6_addr, a.ip.data(), 16);
    // Link-local addresses mean nothing without the interface they belong to, so the scope has to
    // travel with the address.
    in6.sin6_scope_id = a.scope;
    std::memcpy(&storage, &in6, sizeof in6);
    return sizeof in6;
}

// Takes the form of the INADDR constants: INADDR_LOOPBACK, 0x7f000001, becomes the bytes 7f 00 00
// 01 on any machine.
net_peer_address ipv4(uint32_t host_order, uint16_t port) {
    net_peer_address a;
    a.family = 4;
    const uint32_t n = htonl(host_order);
    std::memcpy(a.ip.data(), &n, 4);
    a.port = port;
    return a;
}

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address. False for
// text that is none of these (a port that is not 1..65535 in digits).
bool split_host_text(const std::string& text, std::string& host_name, uint16_t& port) {
    // Blanks around the text are dropped first. The caller sets port to its default beforehand; it
    // is changed only when a valid port was given, so "lab" and "lab:" both keep the default.
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    std::size_t first = t.find_first_not_of(" \t");
    t = first == std::string::npos ? std::string() : t.substr(first);
    std::string port_text;
    // Brackets part the colons of an IPv6 address from the colon before the port. After the
    // closing bracket only nothing or a colon may follow.
    if (!t.empty() && t[0] == '[') {
        const std::size_t close = t.find(']');
        if (close == std::string::npos) return false;
        host_name = t.substr(1, close - 1);
        const std::string rest = t.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            port_text = rest.substr(1);
        }
    } else if (std::count(t.begin(), t.end(), ':') == 1) {
        const std::size_t colon = t.find(':');
        host_name = t.substr(0, colon);
        port_text = t.substr(colon + 1);
    } else {
        host_name = t;
    }
    if (host_name.empty()) return false;
    if (!port_text.empty()) {
        // At most five digits keeps stoul within range, and the digit test keeps it from throwing
        // or accepting a sign. 65536 gets this far and fails the range test below.
        if (port_text.size() > 5 || port_text.find_first_not_of("0123456789") != std::string::npos) return false;
        const unsigned long p = std::stoul(port_text);
        if (p == 0 || p > 65535) return false;
        port = static_cast<uint16_t>(p);
    }
    return true;
}

// Draws again on 0, so a nonce is never 0.
uint32_t fresh_nonce() {
    static std::random_device device;
    uint32_t n = 0;
    while (n == 0) n = device();
    return n;
}

// Four nonces, each written low byte first, so the result does not depend on the machine's byte
// order.
net_guid fresh_guid() {
    net_guid g;
    for (std::size_t i = 0; i < 16; i += 4) {
        const uint32_t n = fresh_nonce();
        for (std::size_t j = 0; j < 4; ++j) g.bytes[i + j] = static_cast<uint8_t>(n >> (8 * j));
    }
    return g;
}

// Where a search is sent. Empty text means this machine and the local network; other text means
// the one host it names, at each of its addresses. Text that is malformed or does not resolve
// gives an empty list.
std::vector<net_peer_address> search_targets(const net_settings& settings, const std::string& typed) {
    std::vector<net_peer_address> targets;
    if (typed.empty()) {
        const uint16_t port = settings.port;
        // Loopback is asked separately, since a broadcast need not come back to a host on the same
        // machine.
        targets.push_back(ipv4(INADDR_LOOPBACK, port));
        net_peer_address loop6;
        loop6.family = 6;
        loop6.ip[15] = 1;
        loop6.port = port;
        targets.push_back(loop6);
        if (settings.search_this_machine_only) return targets;
        targets.push_back(ipv4(INADDR_BROADCAST, port));
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) == 0) {
            for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
                // Interfaces that are down or have no address are skipped, and so is loopback,
                // which is already in the list.
                if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0 || i->ifa_addr == nullptr) continue;
                // ifa_broadaddr holds a broadcast address only when IFF_BROADCAST is set; on other
                // links the same field is the far end's address.
                if (i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_BROADCAST) != 0 &&
                    i->ifa_broadaddr != nullptr) {
                    sockaddr_storage storage{};
                    // The list gives a plain sockaddr_in here, so only that many bytes may be
                    // read, not a whole sockaddr_storage.
                    std::memcpy(&storage, i->ifa_broadaddr, sizeof(sockaddr_in));
                    net_peer_address a = from_sockaddr(storage);
                    a.port = port;
                    if (std::find(targets.begin(), targets.end(), a) == targets.end()) targets.push_back(a);
                } else if (i->ifa_addr->sa_family == AF_INET6 && (i->ifa_flags & IFF_MULTICAST) != 0) {
                    // Every node on the link: ff02::1 on that interface.
                    net_peer_address a;
                    a.family = 6;
                    a.ip[0] = 0xff;
                    a.ip[1] = 0x02;
                    a.ip[15] = 1;
                    a.port = port;
                    // The multicast address is the same on every link, so the interface index
                    // decides where it goes. if_nametoindex gives 0 when the interface has
                    // vanished, and then there is nothing to ask.
                    a.scope = ::if_nametoindex(i->ifa_name);
                    // getifaddrs lists an interface once for each address it has, so the same
                    // target can come up repeatedly.
                    if (a.scope != 0 && std::find(targets.begin(), targets.end(), a) == targets.end())
                        targets.push_back(a);
                }
            }
            ::freeifaddrs(list);
        }
        return targets;
    }
    std::string name;
    uint16_t port = settings.port;
    if (!split_host_text(typed, name, port)) return targets;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for datagram sockets gets each address once; without it every address would be
    // repeated for each socket type.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* results = nullptr;
    const std::string port_text = std::to_string(port);
    // This lookup blocks, possibly for as long as the system's name service takes, outside the
    // search's own time limit.
    if (::getaddrinfo(name.c_str(), port_text.c_str(), &hints, &results) != 0) return targets;
    for (addrinfo* r = results; r != nullptr; r = r->ai_next) {
        if (r->ai_family != AF_INET && r->ai_family != AF_INET6) continue;
        sockaddr_storage storage{};
        std::memcpy(&storage, r->ai_addr, std::min<std::size_t>(r->ai_addrlen, sizeof storage));
        const net_peer_address a = from_sockaddr(storage);
        if (std::find(targets.begin(), targets.end(), a) == targets.end()) targets.push_back(a);
    }
    ::freeaddrinfo(results);
    return targets;
}


// Moves datagrams between the sockets and the engine, which holds the session and its queues. pump
// feeds in what arrived, lets the engine act on the time, and sends what it queued. There is no
// thread: the network is read only inside enum_sessions, message_count and the calls that await an
// answer, so a caller must count messages regularly to stay in its session.
class udp_net_service final : public net_service {
public:
    explicit udp_net_service(const net_settings& settings) : settings_(settings), engine_(settings) {}
    // Closing here lets the engine's last datagrams go out while the sockets are still open.
    ~udp_net_service() override { close(); }

    net_result enum_connections(const net_guid& application, std::vector<net_connection>& out) override {
        engine_.set_application(application);
        out.clear();
        // TCP/IP is carried; the kinds this system has no carrier for are
        // listed too, and answer that they are not available.
        const std::pair<const net_guid*, const char*> offered[] = {
            {&net_provider_tcpip, "TCP/IP"},
            {&net_provider_ipx, "IPX"},
            {&net_provider_modem, "Modem"},
            {&net_provider_serial, "Serial Cable"},
        };
        for (const auto& [provider, name] : offered) {
            net_connection c;
            c.provider = *provider;
            c.name = name;
            create_compound_address({{net_address_provider, {c.provider.bytes.begin(), c.provider.bytes.end()}}}, 256,
                                    c.address);
            out.push_back(std::move(c));
        }
        return net_result::ok;
    }

    net_result initialize_connection(const uint8_t* address, std::size_t size) override {
        if (connected_) return net_result::already_initialized;
        std::vector<net_address_element> elements;
        if (address == nullptr || !parse_compound_address(address, size, elements)) return net_result::invalid_params;
        bool tcpip = false;
        std::string text;
        for (const net_address_element& e : elements) {
            // If an address has several provider elements, the last one decides.
            if (e.type == net_address_provider)
                tcpip = e.data.size() == 16 && std::equal(e.data.begin(), e.data.end(), net_provider_tcpip.bytes.begin());
            if (e.type == net_address_inet) {
                text.assign(e.data.begin(), e.data.end());
                // Cuts at the first NUL. When there is none, find gives npos and the whole text is
                // kept.
                text = text.substr(0, text.find('\0'));
            }
        }
        if (!tcpip) return net_result::unavailable;
        // Only stored, not checked: a host name that cannot be resolved shows up later as a search
        // without results.
        target_ = text;
        connected_ = true;
        return net_result::ok;
    }

    net_result enum_sessions(const net_guid& application, std::vector<net_session_desc>& out) override {
        out.clear();
        if (!connected_) return net_result::uninitialized;
        // Searching is for a machine outside any session; one that hosts or has joined must close
        // first.
        if (engine_.current_role() != net_udp_engine::role::idle) return net_result::already_initialized;
        engine_.set_application(application);
        if (!open_client_sockets()) return net_result::no_connection;
        const std::vector<uint8_t> search = engine_.begin_search(fresh_nonce());
        const std::vector<net_peer_address> targets = net_search_targets(settings_, target_);
        const uint32_t start = time_ms();
        // Asked twice, the second time halfway, in case the first was lost.
        bool asked_again = false;
        for (const net_peer_address& t : targets) send_to(t, search);
        for (;;) {
            // Unsigned subtraction, so the time spent stays right when the clock wraps.
            const uint32_t spent = time_ms() - start;
            if (spent >= settings_.search_ms) break;
            // With search_ms 700 the second round goes out at the first wake-up from 350 ms on.
            if (!asked_again && spent >= settings_.search_ms / 2) {
                asked_again = true;
                for (const net_peer_address& t : targets) send_to(t, search);
            }
            // The wait is cut to what is left of the search and is never 0, because the loop has
            // ended by then. The cap of 50 ms lets the second round go out on time.
            wait_readable(std::min<uint32_t>(settings_.search_ms - spent, 50));
            pump();
        }
        // The engine keeps these results: enum_players and open_session look a session up among
        // them to learn whom to ask, so a search has to come first.
        for (const net_udp_engine::found_session& f : engine_.found()) out.push_back(f.desc);
        return net_result::ok;
    }

    net_result enum_players(const net_session_desc& session, std::vector<net_player>& out) override {
        out.clear();
        if (!connected_) return net_result::uninitialized;
        const net_udp_engine::found_session* found = engine_.find_found(session.instance);
        if (found == nullptr) return net_result::no_sessions;
        engine_.request_players(*found, fresh_nonce());
        const net_result r = await_request();
        // After a failed wait the request has already been ended by await_request; only the path
        // with an answer ends it itself, once the reply has been read.
        if (r != net_result::ok) return r;
        for (const wire::player_entry& p : engine_.request_reply().players) out.push_back({p.id, p.name});
        engine_.end_request();
        return net_result::ok;
    }

    net_result open_session(const net_session_desc& desc, bool create) override {
        if (!connected_) return net_result::uninitialized;
        if (engine_.current_role() != net_udp_engine::role::idle) return net_result::already_initialized;
        if (create) {
            // Hosting opens new sockets on the configured port in place of any that a search left
            // open.
            if (!open_host_sockets()) return net_result::cant_create_session;
            return engine_.host(desc, fresh_guid(), time_ms());
        }
        const net_udp_engine::found_session* found = engine_.find_found(desc.instance);
        if (found == nullptr) return net_result::no_sessions;
        engine_.request_join(*found, fresh_nonce(), time_ms());
        const net_result r = await_request();
        if (r != net_result::ok) return r;
        // Read before end_request, as the reply belongs to the request in hand.
        const uint32_t result = engine_.request_reply().result;
        engine_.end_request();
        if (result != 0) return answer_code(result);
        // A favourable answer is not enough on its own; the engine must also have become a member.
        return engine_.current_role() == net_udp_engine::role::member ? net_result::ok : net_result::generic;
    }

    net_result create_player(const std::string& short_name, uint32_t& id) override {
        // The host decides on its own players, so nothing has to be sent or awaited. A member must
        // ask the host and may wait up to request_ms.
        if (engine_.current_role() == net_udp_engine::role::hosting)
            return engine_.create_local_player(short_name, id, time_ms());
        if (engine_.current_role() != net_udp_engine::role::member) return net_result::session_lost;
        if (short_name.size() > net_max_short_name) return net_result::invalid_params;
        engine_.request_player(short_name, fresh_nonce());
        const net_result r = await_request();
        if (r != net_result::ok) return r;
        // A copy, because result and id are still needed after the request has ended.
        const wire::datagram reply = engine_.request_reply();
        engine_.end_request();
        if (reply.result != 0) return answer_code(reply.result);
        id = reply.id;
        return net_result::ok;
    }

    net_result destroy_player(uint32_t id) override {
        const net_result r = engine_.destroy_player(id, time_ms());
        flush();
        return r;
    }

    // The role is noted before the engine forgets it, and the outbox is flushed before the sockets
    // close, or the parting datagrams would be lost. The chosen connection and target remain, so
    // another session can be opened without initializing again.
    net_result close() override {
        const auto role = engine_.current_role();
        engine_.close();
        flush();
        v4_.reset();
        v6_.reset();
        port_ = 0;
        return role == net_udp_engine::role::idle ? net_result::no_sessions : net_result::ok;
    }

    net_result set_session_flags(uint32_t flags) override { return engine_.set_flags(flags); }

    net_result send(uint32_t from, uint32_t to, const uint8_t* data, std::size_t size) override {
        const net_result r = engine_.send(from, to, data, size);
        flush();
        return r;
    }

    net_result message_count(uint32_t player, int32_t& count) override {
        count = 0;
        if (!connected_) return net_result::uninitialized;
        const auto waiting = [&] {
            int32_t n = static_cast<int32_t>(engine_.system_messages().size());
            for (const auto& m : engine_.data_messages())
                if (player == 0 || m.to == player) ++n;
            return n;
        };
        // Always read: joins, relays and keep-alives must not wait for the
        // game to take what is already here.
        pump();
        count = waiting();
        return net_result::ok;
    }

    // Takes only what an earlier pump has queued and does not read the network, and the same goes
    // for receive. Callers look with message_count first.
    net_result receive_system(net_system_message& out) override {
        auto& queue = engine_.system_messages();
        if (queue.empty()) return net_result::no_messages;
        out = std::move(queue.front());
        queue.pop_front();
        return net_result::ok;
    }

    net_result receive(uint32_t to, bool only_from, uint32_t& from, uint8_t* buffer, std::size_t& size) override {
        const std::size_t capacity = size;
        size = 0;
        auto& queue = engine_.data_messages();
        for (auto it = queue.begin(); it != queue.end();) {
            // Messages for other players or from other senders stay in place and in order.
            if (it->to != to || (only_from && it->from != from)) {
                ++it;
                continue;
            }
            // Dropped rather than left, or it would block the queue for a caller whose buffer
            // never fits it. The search goes on with the next message.
            if (it->bytes.size() > capacity) {
                it = queue.erase(it);
                continue;
            }
            std::copy(it->bytes.begin(), it->bytes.end(), buffer);
            // An empty message also gives size 0, so the result, not the size, tells whether
            // something was received.
            size = it->bytes.size();
            from = it->from;
            queue.erase(it);
            return net_result::ok;
        }
        return net_result::no_messages;
    }

    uint16_t session_port() const override {
        return engine_.current_role() == net_udp_engine::role::hosting ? port_ : 0;
    }

private:
    // The number comes from another machine, so it is checked against the last enumerator before
    // the cast: 13 becomes cant_create_player, 56 becomes generic. Both sides must agree on the
    // numbering, so new values belong at the end, and this bound moves with them.
    static net_result answer_code(uint32_t code) {
        if (code > static_cast<uint32_t>(net_result::login_denied)) return net_result::generic;
        return static_cast<net_result>(code);
    }

    static socket_handle make_socket(int family) {
        // Non-blocking, because pump reads until nothing is left and would otherwise hang on the
        // last read.
        socket_handle s(::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!s.valid()) return s;
        const int on = 1;
        // Without this option the system refuses to send to the broadcast addresses that a search
        // uses.
        if (family == AF_INET) ::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Keeps the IPv6 socket from taking IPv4 traffic too, so that both sockets can be bound to
        // the same port.
        if (family == AF_INET6) ::setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        return s;
    }

    static bool bind_port(const socket_handle& s, int family, uint16_t port) {
        if (family == AF_INET) {
            sockaddr_in in{};
            in.sin_family = AF_INET;
            in.sin_port = htons(port);
            in.sin_addr.s_addr = htonl(INADDR_ANY);
            return ::bind(s.get(), reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0;
        }
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        in6.sin6_addr = in6addr_any;
        return ::bind(s.get(), reinterpret_cast<const sockaddr*>(&in6), sizeof in6) == 0;
    }

    // Asks the system which port a socket really has, needed after binding to port 0. Gives 0 on
    // failure.
    static uint16_t bound_port(const socket_handle& s) {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        if (::getsockname(s.get(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
        return from_sockaddr(storage).port;
    }

    bool open_client_sockets() {
        // Sockets that are already open are kept, so repeated searches use the same local ports.
        if (v4_.valid() || v6_.valid()) return true;
        socket_handle a = make_socket(AF_INET);
        // Port 0 lets the system choose, since a client's port need not be known beforehand. One
        // family failing is no error as long as the other works.
        if (a.valid() && bind_port(a, AF_INET, 0)) v4_ = std::move(a);
        socket_handle b = make_socket(AF_INET6);
        if (b.valid() && bind_port(b, AF_INET6, 0)) v6_ = std::move(b);
        return v4_.valid() || v6_.valid();
    }

    // Both families on one port; with port 0 the system picks one that is
    // free for IPv4, and a few tries find one free for both.
    bool open_host_sockets() {
        v4_.reset();
        v6_.reset();
        for (int attempt = 0; attempt < 8; ++attempt) {
            socket_handle a = make_socket(AF_INET);
            uint16_t port = settings_.port;
            if (a.valid() && bind_port(a, AF_INET, port)) {
                // From here the IPv6 socket is asked for the port IPv4 really got: with 0
                // configured and 40000 given, it must bind 40000 too.
                port = bound_port(a);
            } else {
                a.reset();
            }
            socket_handle b = make_socket(AF_INET6);
            if (b.valid() && !bind_port(b, AF_INET6, port)) {
                // Read before the reset, because closing the socket may change errno.
                const bool taken = errno == EADDRINUSE;
                b.reset();
                // Only a port the system picked is worth another try; leaving the round closes the
                // IPv4 socket, and the next round gets another pick. With a fixed port the host
                // goes on with IPv4 alone.
                if (taken && a.valid() && settings_.port == 0) continue;
            }
            // With IPv6 alone and port 0, the number is known only after its own bind.
            if (!a.valid() && b.valid() && port == 0) port = bound_port(b);
            if (!a.valid() && !b.valid()) return false;
            v4_ = std::move(a);
            v6_ = std::move(b);
            port_ = port;
            return true;
        }
        return false;
    }

    void send_to(const net_peer_address& to, const std::vector<uint8_t>& bytes) {
        const socket_handle& s = to.family == 4 ? v4_ : v6_;
        // A target whose family has no socket here is skipped silently, so callers can go through
        // mixed lists without checking.
        if (!s.valid() || bytes.empty()) return;
        sockaddr_storage storage{};
        const socklen_t length = to_sockaddr(to, storage);
        // Unguaranteed: a full buffer or an unreachable network loses the datagram.
        (void)::sendto(s.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&storage),
                       length);
    }

    void flush() {
        auto& outbox = engine_.outbox();
        while (!outbox.empty()) {
            send_to(outbox.front().to, outbox.front().bytes);
            outbox.pop_front();
        }
    }

    // Reads what has arrived, a bounded number at a time, so that a flood
    // cannot keep the game here.
    void pump() {
        // One byte more than the largest valid datagram, so that one which is too long can be told
        // from one that just fits.
        uint8_t buffer[wire::max_datagram + 1];
        // One look at both sockets first: most calls find nothing.
        pollfd fds[2]{};
        const socket_handle* socket_of[2]{};
        nfds_t count = 0;
        // socket_of runs parallel to fds, since a missing socket shifts the positions.
        for (const socket_handle* s : {&v4_, &v6_}) {
            if (!s->valid()) continue;
            fds[count] = {s->get(), POLLIN, 0};
            socket_of[count++] = s;
        }
        if (count > 0 && ::poll(fds, count, 0) <= 0) count = 0;
        for (nfds_t i = 0; i < count; ++i) {
            if ((fds[i].revents & POLLIN) == 0) continue;
            const socket_handle* s = socket_of[i];
            // The limit holds for each socket, so one call handles at most 512 datagrams and
            // leaves the rest for the next call.
            for (int n = 0; n < 256; ++n) {
                sockaddr_storage storage{};
                socklen_t length = sizeof storage;
                // With MSG_TRUNC the call returns the datagram's real length even if it was cut.
                // The min below then limits this to the bytes that are in the buffer.
                const ssize_t got = ::recvfrom(s->get(), buffer, sizeof buffer, MSG_TRUNC,
                                               reinterpret_cast<sockaddr*>(&storage), &length);
                // Normally this means that nothing is left. An empty datagram gives 0 and does not
                // end the loop.
                if (got < 0) break;
                const auto size = static_cast<std::size_t>(got);
                // A longer datagram was cut; the decoder refuses it by its size.
                engine_.on_datagram(from_sockaddr(storage), buffer, std::min(size, sizeof buffer), time_ms());
            }
        }
        // Runs even when nothing arrived, as silence and keep-alives depend on time alone. The
        // flush comes last to send both the replies and what the tick added.
        engine_.tick(time_ms());
        flush();
    }

    // The searches and requests wait on time_ms. A program on frame time (a
    // key stream) moves that clock only between frames, so a wait inside a
    // frame moves it on by the real time it took, as a sleep does there:
    // else the wait would never end.
    void wait_readable(uint32_t ms) {
        pollfd fds[2]{};
        nfds_t n = 0;
        if (v4_.valid()) fds[n++] = {v4_.get(), POLLIN, 0};
        if (v6_.valid()) fds[n++] = {v6_.get(), POLLIN, 0};
        const auto before = std::chrono::steady_clock::now();
        // Returns early when a datagram arrives, so ms is an upper limit.
        if (n > 0) (void)::poll(fds, n, static_cast<int>(ms));
        if (!virtual_clock_on()) return;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
        // At least 1 ms, or a run of wake-ups after 0.4 ms each would round to 0 and leave the
        // clock standing. Without a socket nothing was waited for, so the whole of ms is added.
        advance_virtual_clock(n == 0 ? ms : std::max<uint32_t>(1, static_cast<uint32_t>(spent.count())));
    }

    // The request in hand goes out until its answer comes or the time is up.
    net_result await_request() {
        const uint32_t start = time_ms();
        uint32_t last_sent = 0;
        bool sent = false;
        for (;;) {
            pump();
            // Checked before the time limit, so an answer that has arrived counts even if the
            // limit has passed meanwhile.
            if (engine_.request_answered()) return net_result::ok;
            const uint32_t now = time_ms();
            if (now - start >= settings_.request_ms) {
                engine_.end_request();
                return net_result::timeout;
            }
            // The flag sends the first one at once, whatever the clock reads. With resend_ms 200
            // and request_ms 4000, an unanswered request goes out about 20 times.
            if (!sent || now - last_sent >= settings_.resend_ms) {
                send_to(engine_.request_address(), engine_.request_bytes());
                sent = true;
                last_sent = now;
            }
            // Short waits keep the engine's tick running while the answer is outstanding.
            wait_readable(std::min<uint32_t>(settings_.resend_ms, 50));
        }
    }

    net_settings settings_;
    net_udp_engine engine_;
    bool connected_ = false;
    std::string target_;
    socket_handle v4_;
    socket_handle v6_;
    uint16_t port_ = 0;
};

}  // namespace

// Makes the target list available outside this file's unnamed namespace; enum_sessions goes
// through it as well.
std::vector<net_peer_address> net_search_targets(const net_settings& settings, const std::string& typed) {
    return search_targets(settings, typed);
}

std::unique_ptr<net_service> make_udp_net_service(const net_settings& settings) {
    return std::make_unique<udp_net_service>(settings);
}

}  // namespace host
