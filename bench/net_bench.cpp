// The reliable transport over the real UDP service on localhost, in one
// process: messages per second from one player to another, and the round
// trip of a message and its echo, directly between host and client and
// between two clients through the host.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/debug_output.h"
#include "host/net.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"

namespace {

struct bench_peer {
    direct_play dp;
    std::unique_ptr<net_transport> transport;
};

// A host and `clients` machines joined to it on localhost.
struct bench_session {
    std::string debug;
    std::vector<std::unique_ptr<bench_peer>> peers;

    explicit bench_session(int clients) {
        host::capture_debug_output(&debug);
        host::net_settings settings;
        settings.port = 0;
        settings.search_ms = 300;
        auto make = [&](const std::string& address) {
            auto p = std::make_unique<bench_peer>();
            std::vector<std::string> names;
            p->dp.create(names, host::make_udp_net_service(settings));
            p->transport = std::make_unique<net_transport>(p->dp, 0, address.c_str(), nullptr, 0);
            return p;
        };
        // Room for every machine first: a vector that grows moves its
        // entries while the host's thread reads them.
        peers.reserve(static_cast<std::size_t>(clients) + 1);
        peers.push_back(make(""));
        net_transport& host = *peers[0]->transport;
        host.open(1, -1, nullptr, nullptr, "bench");
        const std::string address = "127.0.0.1:" + std::to_string(peers[0]->dp.service->session_port());
        // The host must answer while each client joins; its thread touches
        // nothing but the host's transport.
        std::atomic<bool> joined{false};
        std::thread host_pump([&host, &joined] {
            uint8_t buffer[net_max_packet];
            int32_t from = -1;
            while (!joined) {
                host.receive(buffer, from, 0, 60.0f);
                std::this_thread::yield();
            }
        });
        for (int i = 0; i < clients; ++i) {
            peers.push_back(make(address));
            std::vector<std::string> sessions;
            while (sessions.empty()) peers.back()->dp.enum_sessions(sessions);
            peers.back()->transport->open(0, -1, nullptr, nullptr, "bench");
        }
        joined = true;
        host_pump.join();
        while (!everyone_knows_everyone()) pump_all();
    }
    ~bench_session() {
        peers.clear();
        host::capture_debug_output(nullptr);
    }

    bool everyone_knows_everyone() {
        for (auto& p : peers)
            if (p->transport->session().player_count() != static_cast<int32_t>(peers.size())) return false;
        return true;
    }
    // One read by every machine; the deliveries to peer `at`, if any.
    int32_t pump_all(int32_t at = -1, uint8_t* out = nullptr) {
        int32_t got = 0;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            uint8_t buffer[net_max_packet];
            int32_t from = -1;
            const int32_t n = peers[i]->transport->receive(buffer, from, 0, 60.0f);
            if (n != 0 && static_cast<int32_t>(i) == at) {
                ++got;
                if (out != nullptr) std::memcpy(out, buffer, static_cast<std::size_t>(n));
            }
        }
        return got;
    }
};

void make_packet(uint8_t* packet, uint32_t counter) {
    std::memset(packet, 0, 64);
    packet[0] = 64;
    packet[1] = 20;
    std::memcpy(packet + 4, &counter, 4);
}

// Player 0 sends bursts of 64 messages to player 1, who reads them all.
void transport_messages_per_second(benchmark::State& state) {
    bench_session s(1);
    auto& sender = *s.peers[0]->transport;
    uint32_t sent = 0;
    int64_t delivered = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            while (!sender.can_send()) delivered += s.pump_all(1);
            uint8_t packet[64];
            make_packet(packet, sent++);
            sender.send(packet, flag_set{});
        }
        while (delivered < static_cast<int64_t>(sent)) delivered += s.pump_all(1);
    }
    state.SetItemsProcessed(delivered);
    state.counters["resent"] = static_cast<double>(sender.figures().resent);
}
BENCHMARK(transport_messages_per_second)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A message from `from` to `to` and its echo back, through the transport.
void round_trip(benchmark::State& state, int clients, int32_t from, int32_t to) {
    bench_session s(clients);
    flag_set all_but;
    for (int32_t p = 0; p < net_max_slots; ++p)
        if (p != from && p != to) all_but.set_bit(p, 1);
    uint32_t counter = 0;
    for (auto _ : state) {
        uint8_t packet[64];
        make_packet(packet, counter);
        flag_set to_only = all_but;
        to_only.set_bit(from, 1);
        s.peers[static_cast<std::size_t>(from)]->transport->send(packet, to_only);
        uint8_t got[net_max_packet]{};
        while (s.pump_all(to, got) == 0) {
        }
        flag_set back = all_but;
        back.set_bit(to, 1);
        s.peers[static_cast<std::size_t>(to)]->transport->send(got, back);
        while (s.pump_all(from, got) == 0) {
        }
        ++counter;
    }
    state.counters["mean_ping_ms"] = s.peers[static_cast<std::size_t>(from)]->transport->mean_ping();
}

void transport_round_trip_host_client(benchmark::State& state) { round_trip(state, 1, 0, 1); }
BENCHMARK(transport_round_trip_host_client)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void transport_round_trip_client_client_through_host(benchmark::State& state) { round_trip(state, 2, 1, 2); }
BENCHMARK(transport_round_trip_client_client_through_host)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
