/*
 * Runs a UDP relay on one thread. The constructor binds the listening socket and starts run, which
 * polls that socket and one upstream socket per member and hands each datagram to a single
 * forwarding step. That step draws loss, duplication and delay from a seeded generator, and either
 * sends at once or queues a copy that the same loop releases when it falls due. While the thread
 * runs, it shares with callers the figures, under a lock, and two atomic flags.
 */
#include "tests/support/lossy_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace test_support {

namespace {

int open_socket(uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

uint16_t port_of(int s) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
    return ntohs(a.sin_port);
}

// Address and port stay in network order, since the key only has to differ between senders.
uint64_t key_of(const sockaddr_in& a) {
    return (static_cast<uint64_t>(a.sin_addr.s_addr) << 16) | a.sin_port;
}

uint64_t now_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct held_datagram {
    uint64_t due = 0;
    int socket = -1;
    sockaddr_in to{};
    std::vector<uint8_t> bytes;
};

}  // namespace

lossy_relay::lossy_relay(uint16_t host_port, const relay_plan& plan)
    : host_port_(host_port), plan_(plan), faults_on_(!plan.faults_wait_for_start) {
    // Port 0 lets the system choose a free port, which port_of then reads back. If the socket
    // fails, no thread starts and port_ stays 0.
    listen_ = open_socket(0);
    if (listen_ < 0) return;
    port_ = port_of(listen_);
    thread_ = std::thread([this] { run(); });
}

lossy_relay::~lossy_relay() {
    // The loop sees the flag after a poll of at most 2 ms. The listening socket is closed only
    // after the join, as run still uses it; datagrams still held are dropped.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
}

relay_figures lossy_relay::figures() {
    const std::lock_guard<std::mutex> hold(figures_lock_);
    return figures_;
}

void lossy_relay::run() {
    // One socket towards the host per member, so the host tells members apart.
    struct member {
        sockaddr_in address{};
        int upstream = -1;
    };
    std::map<uint64_t, member> members;
    std::vector<held_datagram> held;
    uint32_t random = plan_.seed != 0 ? plan_.seed : 1;
    // The low eight bits are dropped because they repeat in short cycles. With seed 1 the first
    // draw(1000) is 654, so a loss of 655 per mille loses the first datagram and 654 does not. A
    // range of 0 gives 0 but still advances the sequence.
    const auto draw = [&random](uint32_t range) {
        random = random * 1103515245u + 12345u;
        return range == 0 ? 0u : (random >> 8) % range;
    };
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(host_port_);
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Counts datagrams that got beyond the outage check, including those lost afterwards, unlike
    // figures_.passed, which counts sends.
    uint64_t passed = 0;
    uint64_t outage_end = 0;

    bool host_silent = false;
    bool spoiled = false;
    const auto forward = [&](int socket, const sockaddr_in& to, uint8_t* bytes, std::size_t size, bool to_host) {
        const uint64_t t = now_ms();
        const std::lock_guard<std::mutex> hold(figures_lock_);
        // A data datagram of the session: the game's packet after the 40-byte
        // header and the two player ids.
        const bool data = size >= 52 && std::memcmp(bytes, "TVNS", 4) == 0 && bytes[5] == 13;
        uint8_t* packet = bytes + 48;
        if (data && !to_host && plan_.silence_host_at_link_up && packet[0] == 132 && packet[1] == 7) host_silent = true;
        // Checked before faults_on_, so the silence also holds while the other faults wait. The
        // link-up message itself is dropped too.
        if (host_silent && !to_host) {
            ++figures_.host_silenced;
            return;
        }
        if (!faults_on_) {
            ::sendto(socket, bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ++figures_.passed;
            return;
        }
        // With outage_after 20, the 21st datagram starts the outage. outage_end stays nonzero
        // afterwards, so there is only one.
        if (plan_.outage_ms != 0 && plan_.outage_after != 0 && passed == plan_.outage_after && outage_end == 0)
            outage_end = t + plan_.outage_ms;
        if (outage_end != 0 && t < outage_end) {
            ++figures_.silenced;
            return;
        }
        ++passed;
        if (draw(1000) < plan_.loss_per_mille) {
            ++figures_.lost;
            return;
        }
        // Only a copy that goes on is spoiled.
        if (data && to_host && !spoiled && plan_.spoil_input_from >= 0 && size == 48 + 36 && packet[0] == 36 &&
            packet[1] == 0) {
            // The input number is little-endian: bytes 44, 1, 0, 0 give 300.
            const uint32_t number = packet[24] | (packet[25] << 8) | (packet[26] << 16) |
                                    (static_cast<uint32_t>(packet[27]) << 24);
            if (number >= static_cast<uint64_t>(plan_.spoil_input_from)) {
                // The transport's sequence number stays: the spoiled message
                // takes the place of the input in the joiner's stream.
                packet[0] = 0x24;
                packet[1] = 0x4d;
                std::memset(packet + 4, 0, 32);
                // Set once, so a later copy of the same input goes through unchanged.
                spoiled = true;
                ++figures_.spoiled;
            }
        }
        const int copies = draw(1000) < plan_.duplicate_per_mille ? 2 : 1;
        if (copies == 2) ++figures_.duplicated;
        for (int c = 0; c < copies; ++c) {
            // Each copy draws its own delay, so one may leave now while its twin is held.
            if (draw(1000) < plan_.delay_per_mille) {
                ++figures_.delayed;
                // With max_delay_ms 50 the copy falls due 1 to 50 ms from now. The bytes are
                // copied because the receive buffer is reused.
                held.push_back({t + 1 + draw(plan_.max_delay_ms), socket, to, {bytes, bytes + size}});
            } else {
                ::sendto(socket, bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                ++figures_.passed;
            }
        }
    };

    std::vector<uint8_t> buffer(2048);
    while (!stop_) {
        // Rebuilt every round because members may have been added; keys runs parallel to fds, with
        // a placeholder for the listening socket.
        std::vector<pollfd> fds{{listen_, POLLIN, 0}};
        std::vector<uint64_t> keys{0};
        for (const auto& [key, m] : members) {
            fds.push_back({m.upstream, POLLIN, 0});
            keys.push_back(key);
        }
        ::poll(fds.data(), fds.size(), 2);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & POLLIN) == 0) continue;
            sockaddr_in from{};
            socklen_t n = sizeof from;
            const ssize_t got = ::recvfrom(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &n);
            if (got <= 0) continue;
            if (i == 0) {
                member& m = members[key_of(from)];
                if (m.upstream < 0) {
                    m.address = from;
                    m.upstream = open_socket(0);
                    // The member stays in the map with -1, which poll ignores, and its next
                    // datagram tries to open a socket again.
                    if (m.upstream < 0) continue;
                }
                forward(m.upstream, host, buffer.data(), static_cast<std::size_t>(got), true);
            } else {
                // From the host (only it knows the upstream socket).
                forward(listen_, members[keys[i]].address, buffer.data(), static_cast<std::size_t>(got), false);
            }
        }
        const uint64_t t = now_ms();
        // Due datagrams leave in the order they were queued, not in the order of their due times.
        for (auto it = held.begin(); it != held.end();) {
            if (it->due > t) {
                ++it;
                continue;
            }
            ::sendto(it->socket, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&it->to),
                     sizeof it->to);
            {
                const std::lock_guard<std::mutex> hold(figures_lock_);
                ++figures_.passed;
            }
            it = held.erase(it);
        }
    }
    for (auto& [key, m] : members)
        if (m.upstream >= 0) ::close(m.upstream);
}

}  // namespace test_support
