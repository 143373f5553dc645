// The transport's packets: a host and a joiner on the memory hub, on the
// virtual clock; the input is a series of operations: datagrams that arrive
// at the host as if from the joiner (any bytes), packets the host sends, and
// steps of the clock. Every packet the host hands out goes to a large-buffer
// reader when it is a piece. Nothing may crash, overrun or stall, and the
// host's packets still reach the joiner once each and in order afterwards.
// An operation: op (u8), then by op % 4: 0 a size (u8) and the bytes;
// 1 the host sends one packet; 2 the joiner reads what it has (and so
// acknowledges); 3 the clock steps by (op / 4) * 40 ms.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/net_memory.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"

namespace {

struct machine {
    direct_play dp;
    std::unique_ptr<net_transport> transport;
};

std::unique_ptr<machine> make_machine(host::memory_net_hub& hub, bool hosting) {
    auto m = std::make_unique<machine>();
    std::vector<std::string> names;
    m->dp.create(names, hub.attach());
    m->transport = std::make_unique<net_transport>(m->dp, 0, "", nullptr, 0);
    if (!hosting) m->dp.enum_sessions(names);
    m->transport->open(hosting ? 1 : 0, -1, nullptr, nullptr, "fuzz");
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static std::string debug;
    debug.clear();
    host::capture_debug_output(&debug);
    host::use_virtual_clock(1000);
    {
        host::memory_net_hub hub;
        auto host_machine = make_machine(hub, true);
        auto joiner = make_machine(hub, false);
        net_transport& h = *host_machine->transport;
        const uint32_t from = joiner->transport->session().player_id(1);
        const uint32_t to = h.session().player_id(0);

        std::vector<uint8_t> assembled(2000, 0);
        large_buffer_reader reader(assembled.data(), assembled.size());
        uint8_t buffer[net_max_packet]{};
        int32_t sender = -1;
        int sent = 0;
        int got = 0;
        // The host hears of the joiner before anything is sent.
        h.receive(buffer, sender, 0, 1.0f);
        std::size_t at = 0;
        while (at < size) {
            const uint8_t op = data[at++];
            if (op % 4 == 0) {
                if (at >= size) break;
                const std::size_t n = data[at] < size - at - 1 ? data[at] : size - at - 1;
                hub.inject(from, to, data + at + 1, n);
                at += 1 + n;
            } else if (op % 4 == 1) {
                // Sent whether or not it can go at once: what cannot, waits.
                uint8_t packet[8] = {8, 20, 0, 0, static_cast<uint8_t>(sent), 0, 0, 0};
                h.send(packet, flag_set{});
                ++sent;
            } else if (op % 4 == 2) {
                for (int32_t n; (n = joiner->transport->receive(buffer, sender, 0, 1.0f)) != 0;) {
                    if (buffer[1] == 20 && buffer[4] != static_cast<uint8_t>(got++)) std::abort();
                }
            } else {
                host::advance_virtual_clock(static_cast<uint32_t>(op / 4) * 40);
            }
            for (int32_t n; (n = h.receive(buffer, sender, 0, 1.0f)) != 0;) {
                if (n > net_max_packet || n < 4 || buffer[0] != n) std::abort();
                if (buffer[1] == net_kind_piece) reader.add(buffer);
            }
        }
        if (reader.size() > assembled.size()) std::abort();
        // The host's own stream is intact: the joiner gets its packets once
        // each and in order (all of them, unless the input forged the
        // joiner's acknowledgements, which only the joiner could regret).
        for (int round = 0; round < 4 && got < sent; ++round) {
            host::advance_virtual_clock(net_resend_ms);
            for (int32_t n; (n = joiner->transport->receive(buffer, sender, 0, 1.0f)) != 0;) {
                if (buffer[1] == 20) {
                    if (buffer[4] != static_cast<uint8_t>(got)) std::abort();
                    ++got;
                }
            }
            h.receive(buffer, sender, 0, 1.0f);
        }
        if (got > sent) std::abort();
    }
    host::use_real_clock();
    host::capture_debug_output(nullptr);
    return 0;
}
