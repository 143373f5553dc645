#pragma once
// The millisecond clock and the tick counter. Tests switch to a virtual clock
// that only moves when told to (or when something sleeps on it).
#include <cstdint>

namespace host {

// The program's clock: milliseconds since the program started; wraps like a
// 32-bit counter (after 49.7 days).
uint32_t time_ms();
// Milliseconds since the system started, suspended time included: no two runs
// of the program read the same early values, so the start-up seed comes from it.
uint64_t system_uptime_ms();
// A free-running high-resolution counter (nanoseconds since the program
// started on the real clock); callers use its low 32 bits for differences.
uint64_t tick_count();
// Waits; on the virtual clock it advances the virtual time instead.
void sleep_ms(uint32_t ms);

// While the virtual clock is on, time_ms returns the virtual time, tick_count
// returns it in nanoseconds, and system_uptime_ms the virtual time plus the
// system's uptime when the program started.
void use_virtual_clock(uint32_t start_ms, uint64_t uptime_at_start_ms = 0);
void advance_virtual_clock(uint32_t ms);
void use_real_clock();
bool virtual_clock_on();

}  // namespace host
