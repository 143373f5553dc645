#pragma once
// In-process machines on a memory network hub, each with its own service
// object and transport, as the multiplayer pages set them up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/net_memory.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"

namespace test_support {

struct net_peer {
    direct_play dp;
    std::unique_ptr<net_transport> transport;
    std::vector<int32_t> joined;
    std::vector<int32_t> left;

    net_session& session() { return transport->session(); }
    // Hosts (host true) or joins the named session, recording the callbacks.
    void open(bool host, const std::string& name);
};

// A machine on the hub with its transport built on the TCP/IP connection.
std::unique_ptr<net_peer> make_net_peer(host::memory_net_hub& hub);
// A host and `joiners` machines that joined its session "arena", in slot order.
std::vector<std::unique_ptr<net_peer>> make_net_session(host::memory_net_hub& hub, int joiners);

// A game packet of the given kind whose payload is the text.
std::vector<uint8_t> net_text_packet(uint8_t kind, const std::string& text);

}  // namespace test_support
