/*
 * Drives the profiler with a virtual clock, so that elapsed times are exact, and reads the results
 * from its global tables, the mono screen cells or a written text file. Section timers add up
 * start and stop pairs, accumulate() moves frame sums into totals, and print() shows the totals
 * divided by a frame count. Tables, clock and screen are shared, so the fixture resets them before
 * each test.
 */
#include "base/mono_screen.h"
#include "base/profiler.h"
#include "host/clock.h"
#include "host/mono.h"
#include "tests/support/data_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class profiler_test : public ::testing::Test {
protected:
    void SetUp() override {
        host::use_virtual_clock(1000);
        host::show_mono(false);
        // The timers measure only while the mono screen is on, so this must be 0 before a test
        // starts one.
        g_mono_off = 0;
        g_mono.clear();
        profile_timer_sums.fill(0);
        profile_total_timer_sums.fill(0);
        profile_grand_totals.fill(0);
        profiler::clear_frame();
        profiler::clear_totals();
    }
    void TearDown() override {
        g_mono_off = 1;
        host::use_real_clock();
    }

    static std::string text_at(int row, int column, int length) {
        std::string text;
        for (int c = column; c < column + length; ++c) {
            text += static_cast<char>(host::mono_cells()[static_cast<std::size_t>(row * 80 + c)] & 0xFF);
        }
        return text;
    }
};

}  // namespace

TEST_F(profiler_test, timers_add_tick_differences_and_do_nothing_while_mono_is_off) {
    profiler::start(10);
    host::advance_virtual_clock(3);
    profiler::stop(10);
    profiler::start(10);
    host::advance_virtual_clock(2);
    profiler::stop(10);
    // The virtual counter runs in nanoseconds.
    EXPECT_EQ(profile_timer_sums[10], 5000000u);

    profiler::begin_total(1);
    host::advance_virtual_clock(1);
    profiler::end_total(1);
    profiler::begin_total(1);
    host::advance_virtual_clock(2);
    profiler::end_total(1);
    // The total timer sum holds just the latest begin and end pair, 2 ms, while the grand total
    // adds both pairs: 1 ms + 2 ms = 3000000 ns.
    EXPECT_EQ(profile_total_timer_sums[1], 2000000u);
    EXPECT_EQ(profile_grand_totals[1], 3000000u);

    g_mono_off = 1;
    profiler::start(10);
    host::advance_virtual_clock(7);
    profiler::stop(10);
    profiler::begin_total(1);
    profiler::end_total(1);
    EXPECT_EQ(profile_timer_sums[10], 5000000u);
    EXPECT_EQ(profile_grand_totals[1], 3000000u);

    // A section outside the table is ignored.
    g_mono_off = 0;
    // The table has sections 0 to 13, so 14 and -1 are the nearest indexes outside it.
    profiler::start(14);
    profiler::stop(-1);
}

TEST_F(profiler_test, accumulate_moves_frame_sums_into_totals) {
    profile_frame_sums[0] = 7;
    profile_frame_sums[13] = 1;
    profiler::accumulate();
    // Section 13 is not set again. Its total stays 1 only because the first accumulate() zeroed
    // the frame sums.
    profile_frame_sums[0] = 5;
    profiler::accumulate();
    EXPECT_EQ(profile_totals[0], 12u);
    EXPECT_EQ(profile_totals[13], 1u);
    EXPECT_EQ(profile_frame_sums[0], 0u);
    profiler::clear_totals();
    EXPECT_EQ(profile_totals[0], 0u);
}

TEST_F(profiler_test, print_shows_labels_and_truncated_averages) {
    // Section i is printed on row 10 + i. With 10 frames, section 2 holds 209 and shows 20, and
    // section 13 holds 1309 and shows 130, so the fraction is dropped and not rounded.
    for (int i = 0; i < profile_section_count; ++i) profile_totals[static_cast<std::size_t>(i)] = 100u * i + 9u;
    profiler::print(10);
    EXPECT_EQ(text_at(10, 30, 14), "Full Render   ");
    EXPECT_EQ(text_at(10, 58, 6), "  0   ");
    EXPECT_EQ(text_at(12, 30, 18), "  Actor Control   ");
    EXPECT_EQ(text_at(12, 58, 7), "  20   ");
    EXPECT_EQ(text_at(21, 30, 16), "  Pageflip: blt ");
    EXPECT_EQ(text_at(23, 30, 17), "Build Path Map   ");
    EXPECT_EQ(text_at(23, 58, 8), "  130   ");
    // The column before 58 is not written.
    EXPECT_EQ(text_at(23, 57, 1), " ");
}

TEST_F(profiler_test, print_with_no_frames_does_not_divide_by_zero) {
    profile_totals[0] = 42;
    profiler::print(0);
    // With a frame count of 0 the total is shown undivided.
    EXPECT_EQ(text_at(10, 58, 7), "  42   ");
}

TEST_F(profiler_test, marks_are_recorded_only_with_cprofile_and_written_in_order) {
    profile_mark_list.clear();
    g_cprofile = 0;
    add_profile_mark("start_up.cpp", 10);
    EXPECT_TRUE(profile_mark_list.empty());

    g_cprofile = 1;
    host::advance_virtual_clock(250);
    add_profile_mark("start_up.cpp", 12);
    host::advance_virtual_clock(40);
    add_profile_mark(std::string(100, 'n').c_str(), 99);
    g_cprofile = 0;
    ASSERT_EQ(profile_mark_list.size(), 2u);
    EXPECT_EQ(std::string(profile_mark_list[1].name.data()), std::string(79, 'n'));

    const test_support::temp_folder folder;
    const std::string path = (folder.path() / "RIGIDPRF.TXT").string();
    profile_mark::write_all(path.c_str());
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    // The first mark counts from 0; the virtual clock started at 1000.
    EXPECT_EQ(content.str(), "start_up.cpp(12): 1250 1250\n" + std::string(79, 'n') + "(99): 1290 40\n");
    std::remove(path.c_str());
    // The mark list is global and the fixture does not clear it, so the test empties it at both
    // ends.
    profile_mark_list.clear();
}
