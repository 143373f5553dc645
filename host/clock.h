#pragma once
// The millisecond clock and the tick counter. Tests switch to a virtual clock
// that only moves when told to (or when something sleeps on it).
#include <cstdint>

namespace host {

// Milliseconds since the system started; wraps like a 32-bit counter.
uint32_t time_ms();
// A free-running high-resolution counter (nanoseconds since the system
// started on the real clock); callers use its low 32 bits for differences.
uint64_t tick_count();
// Waits; on the virtual clock it advances the virtual time instead.
void sleep_ms(uint32_t ms);

// While the virtual clock is on, time_ms returns the virtual time and
// tick_count returns it in nanoseconds.
void use_virtual_clock(uint32_t start_ms);
void advance_virtual_clock(uint32_t ms);
void use_real_clock();
bool virtual_clock_on();

}  // namespace host
