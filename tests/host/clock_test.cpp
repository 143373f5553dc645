#include "host/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Milliseconds since the system started, as the kernel reports them.
uint64_t uptime_ms() {
    std::ifstream in("/proc/uptime");
    double seconds = 0.0;
    in >> seconds;
    return static_cast<uint64_t>(seconds * 1000.0);
}

// When this process started, in milliseconds since the system started; 0
// when the kernel does not say.
uint64_t process_start_ms() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    std::getline(in, line);
    // The name in parentheses may hold spaces: count the fields after it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Field 22 of the line, the start time in clock ticks, is the 20th after the name.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    if (!fields || ticks_per_second <= 0) return 0;
    return std::stoull(field) * 1000u / static_cast<uint64_t>(ticks_per_second);
}

// The program's clock counts from the program's start, whatever the system's
// uptime; the seed's clock counts from the system's start, so that two runs
// do not seed alike.
TEST(clock, the_program_clock_counts_from_the_program_start_and_the_uptime_from_the_system_start) {
    host::use_real_clock();
    const uint64_t before = uptime_ms();
    const uint32_t now = host::time_ms();
    const uint64_t uptime = host::system_uptime_ms();
    const uint64_t after = uptime_ms();
    const uint64_t started = process_start_ms();
    if (before == 0 || started == 0) GTEST_SKIP() << "no /proc/uptime or /proc/self/stat";
    // /proc/uptime is given in hundredths of a second, the start in clock ticks.
    EXPECT_LE(now, after - started + 50) << "time_ms " << now << ", process age " << after - started << " ms";
    EXPECT_GE(uptime + 20, before);
    EXPECT_LE(uptime, after + 20);
    EXPECT_LE(host::tick_count() / 1000000u, after - started + 50);
}

TEST(clock, the_virtual_clock_moves_only_when_told) {
    host::use_virtual_clock(5000);
    EXPECT_EQ(host::time_ms(), 5000u);
    EXPECT_EQ(host::system_uptime_ms(), 5000u);
    host::advance_virtual_clock(20);
    host::sleep_ms(30);
    EXPECT_EQ(host::time_ms(), 5050u);
    EXPECT_EQ(host::tick_count(), uint64_t{5050} * 1000000u);
    host::use_real_clock();
    EXPECT_FALSE(host::virtual_clock_on());
}

// A program started on a system that has been up a long time still starts its
// own clock at 0; the uptime goes on past 32 bits.
TEST(clock, a_virtual_program_start_keeps_the_system_uptime_apart) {
    for (const uint64_t uptime : {uint64_t{0}, (uint64_t{1} << 31) - 1000, (uint64_t{1} << 31) + 1000,
                                  uint64_t{3000000000}, (uint64_t{1} << 32) - 5000}) {
        SCOPED_TRACE(uptime);
        host::use_virtual_clock(0, uptime);
        EXPECT_EQ(host::time_ms(), 0u);
        host::advance_virtual_clock(6000);
        EXPECT_EQ(host::time_ms(), 6000u);
        EXPECT_EQ(host::system_uptime_ms(), uptime + 6000);
    }
    host::use_real_clock();
}

}  // namespace
