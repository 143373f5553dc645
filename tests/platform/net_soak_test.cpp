// Four machines on a lossy memory hub, on the virtual clock, each sending one
// message a game step to the others: whatever the hub loses, doubles,
// reorders or holds back in an outage, every message arrives once and in
// order, and the session stays up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/debug_output.h"
#include "host/net_memory.h"
#include "platform/net_transport.h"
#include "tests/support/net_peers.h"

namespace {

constexpr uint8_t game_kind = 20;
constexpr uint32_t frame_ms = 28;  // two frames a game step of 1/18 s

struct soak_plan {
    uint32_t loss_per_mille = 0;
    uint32_t duplicate_per_mille = 0;
    uint32_t delay_per_mille = 0;  // a delayed datagram arrives after later ones
    uint32_t outage_at_ms = 0;     // nothing passes for outage_ms from here
    uint32_t outage_ms = 0;
    uint32_t sending_ms = 90000;   // each machine sends a message every step this long
    uint32_t drain_limit_ms = 600000;
};

struct soak_result {
    bool in_order = true;
    // Of every message to every receiver: how many had not arrived when the
    // last was sent, the mean time from send to delivery, and for those
    // whose first copy was lost, the median and the slowest recovery.
    uint64_t deliveries = 0;
    uint64_t missing_at_end_of_sending = 0;
    double mean_latency_ms = 0;
    uint32_t median_recovery_ms = 0;
    uint32_t slowest_recovery_ms = 0;
    uint64_t first_copies_lost = 0;
    bool all_delivered = false;
    std::string failure;
    uint32_t messages_each = 0;
    uint32_t drained_after_ms = 0;  // from the last message sent to the last delivered
    uint64_t resent = 0;
    uint64_t queued = 0;
    uint64_t most_waiting = 0;
    uint64_t lost = 0;
    uint64_t doubled = 0;
};

soak_result soak(uint32_t seed, const soak_plan& plan) {
    soak_result result;
    host::memory_net_hub hub;
    auto peers = test_support::make_net_session(hub, 3);
    // Everyone hears of everyone before the first message.
    for (auto& p : peers) {
        uint8_t buffer[net_max_packet]{};
        int32_t from = -1;
        p->transport->receive(buffer, from, 0, 1.0f);
        if (p->session().player_count() != 4) result.failure = "the session did not settle";
    }
    if (!result.failure.empty()) return result;
    std::map<uint32_t, std::size_t> index_of_id;
    for (std::size_t p = 0; p < peers.size(); ++p)
        index_of_id[peers[p]->session().player_id(peers[p]->session().local_player())] = p;
    host::net_fault_plan faults;
    faults.seed = seed;
    faults.duplicate_per_mille = plan.duplicate_per_mille;
    faults.delay_per_mille = plan.delay_per_mille;
    faults.max_delay_ms = 120;
    hub.set_plan(faults);
    const uint32_t start = host::time_ms();
    // The losses are drawn here, so that the first copy of each message
    // that is lost is known: [receiver][sender] the counters seen once.
    std::array<std::array<std::set<uint32_t>, 4>, 4> seen;
    std::array<std::array<std::set<uint32_t>, 4>, 4> lost_first;
    uint32_t random = seed * 2654435761u + 1;
    uint64_t lost = 0;
    hub.set_filter([&](uint32_t, uint32_t to, const uint8_t* data, std::size_t size) {
        const uint32_t t = host::time_ms() - start;
        random = random * 1103515245u + 12345u;
        const bool dropped = (plan.outage_ms > 0 && t >= plan.outage_at_ms && t < plan.outage_at_ms + plan.outage_ms) ||
                             (random >> 8) % 1000u < plan.loss_per_mille;
        lost += dropped ? 1 : 0;
        const auto r = index_of_id.find(to);
        if (r != index_of_id.end() && size == 12 && data[1] == game_kind) {
            uint32_t counter = 0;
            std::memcpy(&counter, data + 8, 4);
            const std::size_t from = data[4] & 3u;
            if (seen[r->second][from].insert(counter).second && dropped) lost_first[r->second][from].insert(counter);
        }
        return dropped;
    });
    std::vector<uint32_t> sent_at;  // by counter: every machine sends counter n at once
    std::vector<uint32_t> recoveries;
    double latency_sum = 0;
    bool counted_missing = false;

    std::array<uint32_t, 4> sent{};
    std::array<std::array<uint32_t, 4>, 4> next{};  // [receiver][sender]: the counter expected next
    const uint32_t steps = plan.sending_ms / (2 * frame_ms);
    for (uint32_t frame = 0;; ++frame) {
        const uint32_t t = frame * frame_ms;
        if (frame % 2 == 0 && sent[0] < steps) {
            for (std::size_t p = 0; p < 4; ++p) {
                uint8_t packet[12]{12, game_kind};
                packet[4] = static_cast<uint8_t>(p);
                std::memcpy(packet + 8, &sent[p], 4);
                peers[p]->transport->send(packet, flag_set{});
                ++sent[p];
            }
            sent_at.push_back(host::time_ms());
        }
        for (std::size_t p = 0; p < 4 && result.in_order; ++p) {
            uint8_t buffer[net_max_packet]{};
            int32_t from = -1;
            for (int32_t n; (n = peers[p]->transport->receive(buffer, from, 0, 1.0f)) != 0;) {
                uint32_t counter = 0;
                std::memcpy(&counter, buffer + 8, 4);
                auto& expected = next[p][static_cast<std::size_t>(from & 3)];
                if (n != 12 || buffer[4] != from || counter != expected) {
                    char line[160];
                    std::snprintf(line, sizeof line, "receiver %zu got %u from %d, expected %u (length %d)", p,
                                  counter, from, expected, n);
                    result.failure = line;
                    result.in_order = false;
                    break;
                }
                ++expected;
                const uint32_t latency = host::time_ms() - sent_at.at(counter);
                latency_sum += latency;
                ++result.deliveries;
                if (lost_first[p][static_cast<std::size_t>(from & 3)].count(counter) != 0) recoveries.push_back(latency);
            }
        }
        if (!counted_missing && t >= plan.sending_ms) {
            counted_missing = true;
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t s = 0; s < 4; ++s)
                    if (r != s) result.missing_at_end_of_sending += steps - next[r][s];
        }
        bool all = sent[0] == steps;
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t s = 0; s < 4; ++s)
                if (r != s && next[r][s] != steps) all = false;
        if (!result.in_order || all || t > plan.sending_ms + plan.drain_limit_ms) {
            result.all_delivered = all;
            result.drained_after_ms = t > plan.sending_ms ? t - plan.sending_ms : 0;
            break;
        }
        host::advance_virtual_clock(frame_ms);
    }
    result.messages_each = steps;
    for (auto& p : peers) {
        const net_transport_figures& f = p->transport->figures();
        result.resent += f.resent;
        result.queued += f.queued;
        result.most_waiting = std::max(result.most_waiting, f.most_waiting);
    }
    result.lost = lost;
    result.mean_latency_ms = result.deliveries != 0 ? latency_sum / static_cast<double>(result.deliveries) : 0;
    result.first_copies_lost = recoveries.size();
    if (!recoveries.empty()) {
        std::sort(recoveries.begin(), recoveries.end());
        result.median_recovery_ms = recoveries[recoveries.size() / 2];
        result.slowest_recovery_ms = recoveries.back();
    }
    result.doubled = hub.figures().duplicated;
    return result;
}

class net_soak_test : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        host::use_virtual_clock(1000);
        host::capture_debug_output(&debug_);
    }
    void TearDown() override {
        host::capture_debug_output(nullptr);
        host::use_real_clock();
    }
    void expect_all_in_order(const soak_result& r, const char* what) {
        ASSERT_TRUE(r.in_order) << r.failure;
        EXPECT_TRUE(r.all_delivered);
        std::printf(
            "%s, seed %u: %u messages from each of 4 machines to the 3 others, all delivered %.1f s after the "
            "last was sent; %llu datagrams lost, %llu doubled; %llu resent; %llu sends waited, at most %llu at once\n",
            what, GetParam(), r.messages_each, r.drained_after_ms / 1000.0, static_cast<unsigned long long>(r.lost),
            static_cast<unsigned long long>(r.doubled), static_cast<unsigned long long>(r.resent),
            static_cast<unsigned long long>(r.queued), static_cast<unsigned long long>(r.most_waiting));
        std::printf(
            "  %.1f%% of the deliveries missing when the last was sent; mean latency %.2f s; %llu first copies lost, "
            "back after %.2f s (median), %.2f s at the slowest\n",
            100.0 * static_cast<double>(r.missing_at_end_of_sending) / (12.0 * r.messages_each),
            r.mean_latency_ms / 1000.0, static_cast<unsigned long long>(r.first_copies_lost),
            r.median_recovery_ms / 1000.0, r.slowest_recovery_ms / 1000.0);
    }
    std::string debug_;
};

TEST_P(net_soak_test, five_percent_loss_doubling_reordering_and_a_five_second_outage) {
    soak_plan plan;
    plan.loss_per_mille = 50;
    plan.duplicate_per_mille = 50;
    plan.delay_per_mille = 100;
    plan.outage_at_ms = 30000;
    plan.outage_ms = 5000;
    expect_all_in_order(soak(GetParam(), plan), "5% loss and an outage");
}

INSTANTIATE_TEST_SUITE_P(seeds, net_soak_test, ::testing::Range(1u, 31u));

// Slower, but nothing lost, and a lost packet is back within two resend periods.
class net_heavy_loss_test : public net_soak_test {};

TEST_P(net_heavy_loss_test, twenty_percent_loss_keeps_the_session_up) {
    soak_plan plan;
    plan.loss_per_mille = 200;
    plan.duplicate_per_mille = 50;
    plan.delay_per_mille = 100;
    plan.outage_at_ms = 30000;
    plan.outage_ms = 5000;
    const soak_result r = soak(GetParam(), plan);
    expect_all_in_order(r, "20% loss and an outage");
    // A lost packet is asked for again and sent again within a few round
    // trips; and no sender waits long behind one whose acknowledgement was lost.
    EXPECT_LT(r.median_recovery_ms, 2 * net_resend_ms);
    EXPECT_LT(r.missing_at_end_of_sending, 12u * r.messages_each / 100u);
}

INSTANTIATE_TEST_SUITE_P(seeds, net_heavy_loss_test, ::testing::Values(101u, 102u, 103u));

}  // namespace
