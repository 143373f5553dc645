#include "host/clock.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace host {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<uint32_t> g_virtual_ms{0};

// Time since the system started, suspended time included, so that two runs
// of the program never read the same early values (the start-up seed).
uint64_t boot_ns() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

uint32_t time_ms() {
    if (g_virtual.load()) return g_virtual_ms.load();
    return static_cast<uint32_t>(boot_ns() / 1000000u);
}

uint64_t tick_count() {
    if (g_virtual.load()) return static_cast<uint64_t>(g_virtual_ms.load()) * 1000000u;
    return boot_ns();
}

void sleep_ms(uint32_t ms) {
    if (g_virtual.load()) {
        g_virtual_ms.fetch_add(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void use_virtual_clock(uint32_t start_ms) {
    g_virtual_ms.store(start_ms);
    g_virtual.store(true);
}

void advance_virtual_clock(uint32_t ms) { g_virtual_ms.fetch_add(ms); }

void use_real_clock() { g_virtual.store(false); }

bool virtual_clock_on() { return g_virtual.load(); }

}  // namespace host
