// The UDP session service's datagrams: the decoder on the whole input, then
// the input as a series of datagrams, each given to a host or to one of its
// members as coming from the member, the host or a stranger, with the clock
// stepped between them. Nothing may crash, grow without bound or stall.
// A record: selector (u8: bit 0 the receiver, bits 1-2 the sender, bits 3-7
// milliseconds to step by 256), size (u16), the datagram.
#include <cstdint>
#include <vector>

#include "host/net.h"
#include "host/net_udp_engine.h"
#include "host/net_wire.h"

namespace {

// Fixed identities, so that the seed datagrams can name them.
const host::net_guid application =
    host::make_net_guid(0xB22C4560, 0xAF08, 0x11D1, {0xBE, 0x09, 0x00, 0x40, 0x05, 0x2B, 0x7E, 0x1A});
const host::net_guid instance = host::make_net_guid(0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16});

host::net_peer_address address(uint16_t port) {
    host::net_peer_address a;
    a.family = 4;
    a.ip = {127, 0, 0, 1};
    a.port = port;
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    host::wire::datagram whole;
    host::wire::decode(data, size, whole);

    const host::net_settings settings;
    host::net_udp_engine hub(settings);
    host::net_udp_engine member(settings);
    const host::net_peer_address at_host = address(5000), at_member = address(6000), stranger = address(7000);
    uint32_t now = 1000;
    host::net_session_desc desc;
    desc.application = application;
    desc.name = "arena";
    desc.max_players = 4;
    hub.host(desc, instance, now);
    uint32_t id = 0;
    hub.create_local_player("0", id, now);
    member.set_application(application);

    const auto carry = [&] {
        for (int round = 0; round < 8; ++round) {
            bool moved = false;
            while (!hub.outbox().empty()) {
                const host::net_outgoing o = hub.outbox().front();
                hub.outbox().pop_front();
                if (o.to == at_member) member.on_datagram(at_host, o.bytes.data(), o.bytes.size(), now);
                moved = true;
            }
            while (!member.outbox().empty()) {
                const host::net_outgoing o = member.outbox().front();
                member.outbox().pop_front();
                if (o.to == at_host) hub.on_datagram(at_member, o.bytes.data(), o.bytes.size(), now);
                moved = true;
            }
            if (!moved) break;
        }
    };
    // The member joins and makes its player, as the service would.
    const std::vector<uint8_t> search = member.begin_search(1);
    hub.on_datagram(at_member, search.data(), search.size(), now);
    carry();
    if (!member.found().empty()) {
        member.request_join(member.found()[0], 2, now);
        hub.on_datagram(at_member, member.request_bytes().data(), member.request_bytes().size(), now);
        carry();
        member.end_request();
        member.request_player("1", 3);
        hub.on_datagram(at_member, member.request_bytes().data(), member.request_bytes().size(), now);
        carry();
        member.end_request();
    }

    std::size_t at = 0;
    while (size - at >= 3) {
        const uint8_t selector = data[at];
        const std::size_t length = data[at + 1] | (data[at + 2] << 8);
        at += 3;
        const std::size_t n = length < size - at ? length : size - at;
        const host::net_peer_address& from = (selector >> 1 & 3) == 0 ? at_member : (selector >> 1 & 3) == 1 ? at_host : stranger;
        host::net_udp_engine& to = (selector & 1) != 0 ? member : hub;
        to.on_datagram(from, data + at, n, now);
        at += n;
        now += static_cast<uint32_t>(selector >> 3) * 256;
        hub.tick(now);
        member.tick(now);
        carry();
        // The game takes what arrived.
        hub.data_messages().clear();
        hub.system_messages().clear();
        member.data_messages().clear();
        member.system_messages().clear();
    }
    // Sending still works (or fails cleanly) after whatever happened.
    const uint8_t packet[4] = {4, 20, 0, 0};
    for (const host::wire::player_entry& p : hub.roster()) hub.send(id, p.id, packet, sizeof packet);
    hub.close();
    member.close();
    return 0;
}
