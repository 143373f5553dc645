#pragma once
// The in-memory session service for tests: in-process machines attached to
// one hub. Sessions, players and system messages are the hub's own records
// and always arrive; data datagrams pass a seeded plan that can lose,
// duplicate and delay them (a delayed one arrives after later ones), all on
// the clock of host/clock.h, so the virtual clock steps the network too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "host/net.h"

namespace host {

struct net_fault_plan {
    uint32_t seed = 1;
    uint32_t loss_per_mille = 0;
    uint32_t duplicate_per_mille = 0;
    uint32_t delay_per_mille = 0;
    uint32_t max_delay_ms = 0;  // a delayed datagram waits 1..max_delay_ms
};

struct net_hub_figures {
    uint64_t sent = 0;
    uint64_t lost = 0;
    uint64_t duplicated = 0;
    uint64_t delayed = 0;
    uint64_t filtered = 0;
    uint64_t delivered = 0;
};

class memory_net_hub {
public:
    explicit memory_net_hub(const net_fault_plan& plan = {});
    ~memory_net_hub();
    memory_net_hub(const memory_net_hub&) = delete;
    memory_net_hub& operator=(const memory_net_hub&) = delete;

    // A new machine on the hub; it may outlive the hub (it then finds nothing).
    std::unique_ptr<net_service> attach();

    void set_plan(const net_fault_plan& plan);
    const net_hub_figures& figures() const;

    // Sees every data datagram before the plan; answering true drops it.
    using datagram_filter = std::function<bool(uint32_t from, uint32_t to, const uint8_t* data, std::size_t size)>;
    void set_filter(datagram_filter filter);
    // Hands the bytes to player `to` at once, as if player `from` had sent
    // them, past the plan and the filter; false when `to` is no player.
    bool inject(uint32_t from, uint32_t to, const uint8_t* data, std::size_t size);
    // Runs once, just before the next create_player is served.
    void before_next_create_player(std::function<void()> action);
    // Every machine in a session hears that it is lost.
    void lose_sessions();

    struct state;

private:
    std::shared_ptr<state> state_;
};

}  // namespace host
