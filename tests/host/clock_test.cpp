#include "host/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace {

// Milliseconds since the system started, as the kernel reports them.
uint64_t uptime_ms() {
    std::ifstream in("/proc/uptime");
    double seconds = 0.0;
    in >> seconds;
    return static_cast<uint64_t>(seconds * 1000.0);
}

// The start-up seed comes from this clock: counted from the program's own
// start, every run would read nearly the same value.
TEST(clock, real_time_counts_from_the_system_start) {
    host::use_real_clock();
    const uint64_t before = uptime_ms();
    const uint32_t now = host::time_ms();
    const uint64_t after = uptime_ms();
    if (before == 0) GTEST_SKIP() << "no /proc/uptime";
    // /proc/uptime is given in hundredths of a second; compare in the clock's
    // 32-bit range.
    const auto low = static_cast<uint32_t>(before - 20);
    const auto high = static_cast<uint32_t>(after + 20);
    EXPECT_LE(static_cast<uint32_t>(now - low), static_cast<uint32_t>(high - low))
        << "time_ms " << now << ", uptime " << before << " to " << after << " ms";
    EXPECT_GE(host::tick_count() / 1000000u, before - 20);
}

TEST(clock, the_virtual_clock_moves_only_when_told) {
    host::use_virtual_clock(5000);
    EXPECT_EQ(host::time_ms(), 5000u);
    host::advance_virtual_clock(20);
    host::sleep_ms(30);
    EXPECT_EQ(host::time_ms(), 5050u);
    EXPECT_EQ(host::tick_count(), uint64_t{5050} * 1000000u);
    host::use_real_clock();
    EXPECT_FALSE(host::virtual_clock_on());
}

}  // namespace
