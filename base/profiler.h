#pragma once
// Section timers on the tick counter (only with the option "mono") and the
// profile marks of the loading ("cprofile"), written to "RIGIDPRF.TXT".
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int profile_section_count = 14;

// Labels are printed as they are; the leading spaces mark sub-sections.
extern const std::array<const char*, profile_section_count> profile_section_labels;

// Tick differences, low 32 bits of the counter.
extern std::array<uint32_t, profile_section_count> profile_timer_sums;
extern std::array<uint32_t, profile_section_count> profile_frame_sums;
extern std::array<uint32_t, profile_section_count> profile_totals;
// The second timer (begin_total / end_total): its running sum and the grand total it feeds.
extern std::array<uint32_t, profile_section_count> profile_total_timer_sums;
extern std::array<uint32_t, profile_section_count> profile_grand_totals;

namespace profiler {

void start(int section);
void stop(int section);
void begin_total(int section);
void end_total(int section);

void clear_frame();
void clear_totals();
void accumulate();
// The table on the mono monitor: each total divided by the frame count.
void print(int32_t frames);

}  // namespace profiler

// 1 when profile marks are recorded (option "cprofile").
extern int32_t g_cprofile;

struct profile_mark {
    profile_mark() = default;
    // Copies the name (the caller's source file), takes the time and the
    // distance from the previous mark.
    profile_mark(const char* source_name, int32_t source_line);

    // Writes every recorded mark, "%s(%d): %d %d\n", when any list exists.
    static void write_all(const char* path = "RIGIDPRF.TXT");

    std::array<char, 80> name{};
    int32_t line = 0;
    int32_t time = 0;
    int32_t delta = 0;
};

// At most this many marks are kept; later ones are dropped.
inline constexpr std::size_t profile_mark_capacity = 4096;
extern std::vector<profile_mark> profile_mark_list;

// Records a mark only while "cprofile" is on.
void add_profile_mark(const char* source_name, int32_t source_line);
