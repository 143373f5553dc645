/*
 * Answers each time query from one of two sources, chosen per call by an atomic flag: the system's
 * clocks, or a millisecond counter that moves only when use_virtual_clock sets it or sleep_ms and
 * advance_virtual_clock add to it. No lock is taken; the shared state is three atomics.
 */
#include "host/clock.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace host {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<uint32_t> g_virtual_ms{0};
std::atomic<uint64_t> g_virtual_uptime_at_start{0};

uint64_t steady_ns() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The steady clock's reading when the program started.
uint64_t start_ns() {
    // Set once, by the first caller, so a static initialiser elsewhere that asks for the time
    // early still gets a valid start.
    static const uint64_t start = steady_ns();
    return start;
}
// Read while the program loads, so that the clock counts from the start and
// not from its first use.
[[maybe_unused]] const uint64_t g_start_at_load = start_ns();

uint64_t since_start_ns() { return steady_ns() - start_ns(); }

}  // namespace

uint32_t time_ms() {
    if (g_virtual.load()) return g_virtual_ms.load();
    return static_cast<uint32_t>(since_start_ns() / 1000000u);
}

uint64_t system_uptime_ms() {
    if (g_virtual.load()) return g_virtual_uptime_at_start.load() + g_virtual_ms.load();
    timespec now{};
    // The fallback clock leaves out suspended time on Linux.
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

uint64_t tick_count() {
    // Widened before multiplying: 5000 ms gives 5000000000, too big for 32 bits.
    if (g_virtual.load()) return static_cast<uint64_t>(g_virtual_ms.load()) * 1000000u;
    return since_start_ns();
}

void sleep_ms(uint32_t ms) {
    if (g_virtual.load()) {
        g_virtual_ms.fetch_add(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void use_virtual_clock(uint32_t start_ms, uint64_t uptime_at_start_ms) {
    // Both values go in before the flag, so a thread that sees the flag on also sees them.
    g_virtual_ms.store(start_ms);
    g_virtual_uptime_at_start.store(uptime_at_start_ms);
    g_virtual.store(true);
}

void advance_virtual_clock(uint32_t ms) { g_virtual_ms.fetch_add(ms); }

void use_real_clock() { g_virtual.store(false); }

bool virtual_clock_on() { return g_virtual.load(); }

}  // namespace host
