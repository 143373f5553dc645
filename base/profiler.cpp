/*
 * Measures time in two separate ways. The section timers run only while the debug screen is on:
 * start and stop add to one set of sums, begin_total and end_total to another, and accumulate
 * moves the frame sums into the totals that print averages. The marks depend on g_cprofile
 * instead: add_profile_mark collects them in a list, and write_all saves that list as text.
 */
#include "base/profiler.h"

#include "base/mono_screen.h"
#include "host/clock.h"

#include <cstdio>
#include <cstring>

// print uses the section number both as the index here and as the row offset on the screen, so the
// order of the labels matters.
const std::array<const char*, profile_section_count> profile_section_labels{
    "Full Render",         "Full Physics",          "  Actor Control",   "  Actor Move",
    "  Actor Xform to World", "  Do All Collisions", "  Events",          "  Animations",
    "  Camera Move",       "  Misc Stuff",          "Full Pageflip",     "  Pageflip: blt",
    "  Pageflip: flip",    "Build Path Map"};

std::array<uint32_t, profile_section_count> profile_timer_sums{};
std::array<uint32_t, profile_section_count> profile_frame_sums{};
std::array<uint32_t, profile_section_count> profile_totals{};
std::array<uint32_t, profile_section_count> profile_total_timer_sums{};
std::array<uint32_t, profile_section_count> profile_grand_totals{};

int32_t g_cprofile = 0;
std::vector<profile_mark> profile_mark_list;

namespace {

std::array<uint32_t, profile_section_count> g_timer_start{};
std::array<uint32_t, profile_section_count> g_timer_end{};
std::array<uint32_t, profile_section_count> g_total_start{};
std::array<uint32_t, profile_section_count> g_total_end{};

bool g_mark_list_exists = false;
uint32_t g_previous_mark_time = 0;

// Only the low 32 bits are kept. Unsigned subtraction still gives the right interval across one
// wrap: from 0xFFFFFFF0 to 0x10 is 32 ticks.
uint32_t counter() { return static_cast<uint32_t>(host::tick_count()); }

bool valid(int section) { return section >= 0 && section < profile_section_count; }

}  // namespace

namespace profiler {

void start(int section) {
    if (g_mono_off || !valid(section)) return;
    g_timer_start[static_cast<std::size_t>(section)] = counter();
}

void stop(int section) {
    if (g_mono_off || !valid(section)) return;
    const auto s = static_cast<std::size_t>(section);
    g_timer_end[s] = counter();
    profile_timer_sums[s] += g_timer_end[s] - g_timer_start[s];
}

void begin_total(int section) {
    if (g_mono_off || !valid(section)) return;
    const auto s = static_cast<std::size_t>(section);
    // Cleared at each beginning, so this sum covers the latest interval while profile_grand_totals
    // keeps growing.
    profile_total_timer_sums[s] = 0;
    g_total_start[s] = counter();
}

void end_total(int section) {
    if (g_mono_off || !valid(section)) return;
    const auto s = static_cast<std::size_t>(section);
    g_total_end[s] = counter();
    profile_total_timer_sums[s] += g_total_end[s] - g_total_start[s];
    profile_grand_totals[s] += profile_total_timer_sums[s];
}

void clear_frame() { profile_frame_sums.fill(0); }

void clear_totals() { profile_totals.fill(0); }

void accumulate() {
    for (std::size_t i = 0; i < profile_totals.size(); ++i) profile_totals[i] += profile_frame_sums[i];
    // Emptied so that a second call cannot count the same frame twice.
    profile_frame_sums.fill(0);
}

void print(int32_t frames) {
    // A frame count below 1 would divide by zero.
    const auto divisor = static_cast<uint32_t>(frames < 1 ? 1 : frames);
    for (int i = 0; i < profile_section_count; ++i) {
        g_mono.column = 30;
        g_mono.row = 10 + i;
        g_mono.write(profile_section_labels[static_cast<std::size_t>(i)]).write("   ");
        // Labels differ in length, so the column is set again to line the numbers up.
        g_mono.column = 58;
        g_mono.row = 10 + i;
        g_mono.write("  ")
            .write_int(static_cast<int32_t>(profile_totals[static_cast<std::size_t>(i)] / divisor))
            .write("   ");
    }
}

}  // namespace profiler

profile_mark::profile_mark(const char* source_name, int32_t source_line) : line(source_line) {
    if (source_name != nullptr) {
        std::strncpy(name.data(), source_name, name.size() - 1);
        name.back() = '\0';
    }
    const uint32_t now = host::time_ms();
    time = static_cast<int32_t>(now);
    // The first mark is measured from zero, so its delta equals its time.
    delta = static_cast<int32_t>(now - g_previous_mark_time);
    g_previous_mark_time = now;
}

void add_profile_mark(const char* source_name, int32_t source_line) {
    if (!g_cprofile) return;
    g_mark_list_exists = true;
    // A full list drops new marks before they are constructed, so the previous mark's time does
    // not move either.
    if (profile_mark_list.size() >= profile_mark_capacity) return;
    profile_mark_list.emplace_back(source_name, source_line);
}

void profile_mark::write_all(const char* path) {
    // Without an earlier add_profile_mark call made while g_cprofile was set, no file is created.
    if (!g_mark_list_exists || path == nullptr) return;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return;
    for (const profile_mark& mark : profile_mark_list) {
        std::fprintf(file, "%s(%d): %d %d\n", mark.name.data(), mark.line, mark.time, mark.delta);
    }
    std::fclose(file);
}
