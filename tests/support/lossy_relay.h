#pragma once
// A UDP relay on localhost between the members of a session and its host,
// which loses, duplicates and holds back datagrams (a held one arrives after
// later ones) on a seeded plan, and can go silent for a while: members talk
// to the relay's port as if it were the host. Runs on a thread of its own.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace test_support {

struct relay_plan {
    uint32_t seed = 1;
    uint32_t loss_per_mille = 0;
    uint32_t duplicate_per_mille = 0;
    uint32_t delay_per_mille = 0;
    uint32_t max_delay_ms = 0;
    // After this many datagrams passed, nothing passes for outage_ms.
    uint64_t outage_after = 0;
    uint32_t outage_ms = 0;
    // The first frame input a member sends whose input number is at least
    // this becomes a message of no kind: length 0x24, kind 0x4d, its own
    // sequence number, and 32 zero bytes.
    int64_t spoil_input_from = -1;
    // From the host's first link-up message of play (kind 7, 132 bytes) on,
    // nothing the host sends reaches a member.
    bool silence_host_at_link_up = false;
    // Everything passes untouched until start_faults is called.
    bool faults_wait_for_start = false;
};

struct relay_figures {
    uint64_t passed = 0;
    uint64_t lost = 0;
    uint64_t duplicated = 0;
    uint64_t delayed = 0;
    uint64_t silenced = 0;
    uint64_t spoiled = 0;
    uint64_t host_silenced = 0;
};

class lossy_relay {
public:
    // Relays to the host's UDP port on 127.0.0.1.
    lossy_relay(uint16_t host_port, const relay_plan& plan);
    ~lossy_relay();
    lossy_relay(const lossy_relay&) = delete;
    lossy_relay& operator=(const lossy_relay&) = delete;

    // The port members send to; 0 when no socket could be opened.
    uint16_t port() const { return port_; }
    // The plan's losses, copies, delays and outage begin now.
    void start_faults() { faults_on_ = true; }
    relay_figures figures();

private:
    void run();

    int listen_ = -1;
    uint16_t port_ = 0;
    uint16_t host_port_ = 0;
    relay_plan plan_;
    relay_figures figures_;
    std::mutex figures_lock_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> faults_on_{true};
    std::thread thread_;
};

}  // namespace test_support
