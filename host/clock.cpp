#include "host/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace host {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<uint32_t> g_virtual_ms{0};

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

}  // namespace

uint32_t time_ms() {
    if (g_virtual.load()) return g_virtual_ms.load();
    auto elapsed = std::chrono::steady_clock::now() - g_start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint64_t tick_count() {
    if (g_virtual.load()) return static_cast<uint64_t>(g_virtual_ms.load()) * 1000000u;
    auto elapsed = std::chrono::steady_clock::now() - g_start;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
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
