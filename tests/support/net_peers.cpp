/*
 * Sets up several machines in one process, linked by a shared memory hub. Each peer gets its
 * service object before the transport built on it, and a session opens its host before the
 * joiners.
 */
#include "tests/support/net_peers.h"

#include <algorithm>

namespace test_support {

void net_peer::open(bool host, const std::string& name) {
    if (!host) {
        std::vector<std::string> sessions;
        dp.enum_sessions(sessions);
    }
    // The callbacks capture this, so a peer must stay at its address once opened.
    transport->open(
        host ? 1 : 0, -1, [this](int32_t p) { left.push_back(p); }, [this](int32_t p) { joined.push_back(p); },
        name.c_str());
}

std::unique_ptr<net_peer> make_net_peer(host::memory_net_hub& hub) {
    auto peer = std::make_unique<net_peer>();
    std::vector<std::string> names;
    peer->dp.create(names, hub.attach());
    peer->transport = std::make_unique<net_transport>(peer->dp, 0, "", nullptr, 0);
    return peer;
}

std::vector<std::unique_ptr<net_peer>> make_net_session(host::memory_net_hub& hub, int joiners) {
    std::vector<std::unique_ptr<net_peer>> peers;
    peers.push_back(make_net_peer(hub));
    peers.back()->open(true, "arena");
    for (int i = 0; i < joiners; ++i) {
        peers.push_back(make_net_peer(hub));
        peers.back()->open(false, "arena");
    }
    return peers;
}

std::vector<uint8_t> net_text_packet(uint8_t kind, const std::string& text) {
    // Longer text is cut to fit net_max_packet with the four header bytes. "abc" gives 7 bytes,
    // with 7 in the first.
    const std::size_t n = std::min<std::size_t>(text.size(), net_max_packet - 4);
    std::vector<uint8_t> packet(4 + n, 0);
    packet[0] = static_cast<uint8_t>(packet.size());
    packet[1] = kind;
    std::copy_n(text.begin(), n, packet.begin() + 4);
    return packet;
}

}  // namespace test_support
