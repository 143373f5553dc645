/*
 * Drives the in-memory input back end through the calls a game would make, then checks the table
 * that turns SDL scancodes into DirectInput codes. A device must be created and acquired before it
 * can be read; pushed events wait in a queue, oldest first, until a read takes them. The tests
 * also steer failures, such as a lost device or a refused acquire, through fields of the back end.
 * Each memory test starts by asking for the back end anew.
 */
#include "host/input.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <vector>

using host::input_item;
using host::input_kind;
using host::input_result;

TEST(memory_input, a_read_takes_at_most_the_count_asked_for_oldest_first) {
    host::memory_input& in = host::use_memory_input();
    ASSERT_EQ(in.create_device(input_kind::keyboard, false), input_result::ok);
    ASSERT_EQ(in.acquire(input_kind::keyboard), input_result::ok);
    for (uint8_t scan = 10; scan < 15; ++scan) in.push_key(scan, true);

    std::array<input_item, 8> items{};
    // The count goes both ways: it brings in the room available and comes back as the number of
    // items taken. It therefore has to be set again before a read that wants more.
    int count = 3;
    ASSERT_EQ(in.read(input_kind::keyboard, items.data(), count), input_result::ok);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(items[0].offset, 10u);
    EXPECT_EQ(items[2].offset, 12u);
    // A pressed key carries 0x80 in its data, and the offset is its scan code.
    EXPECT_EQ(items[0].data, 0x80);

    // Five keys were pushed and three taken, so a read with room for eight returns the remaining
    // two, 13 and 14.
    count = 8;
    ASSERT_EQ(in.read(input_kind::keyboard, items.data(), count), input_result::ok);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(items[0].offset, 13u);
    count = 0;
    EXPECT_EQ(in.read(input_kind::keyboard, items.data(), count), input_result::ok);
    EXPECT_EQ(count, 0);
}

TEST(memory_input, a_lost_device_answers_lost_until_acquired_and_can_be_refused) {
    host::memory_input& in = host::use_memory_input();
    std::array<input_item, 4> items{};
    int count = 4;
    in.create_device(input_kind::mouse, true);
    // A device that was created but not yet acquired gives a different answer from one that was
    // lost after being acquired.
    EXPECT_EQ(in.read(input_kind::mouse, items.data(), count), input_result::not_acquired);
    in.acquire(input_kind::mouse);
    in.push_mouse(host::mouse_offset_x, 5);
    in.lose(input_kind::mouse);
    count = 4;
    EXPECT_EQ(in.read(input_kind::mouse, items.data(), count), input_result::input_lost);
    // The second read shows that the loss lasts: reading does not clear it, only a successful
    // acquire does.
    EXPECT_EQ(in.read(input_kind::mouse, items.data(), count), input_result::input_lost);

    // This is a count of refusals that acquire uses up: with 1, the first attempt fails and the
    // next succeeds.
    in.state(input_kind::mouse).refuse_acquire = 1;
    EXPECT_EQ(in.acquire(input_kind::mouse), input_result::other_app_has_priority);
    EXPECT_EQ(in.acquire(input_kind::mouse), input_result::ok);
    count = 4;
    EXPECT_EQ(in.read(input_kind::mouse, items.data(), count), input_result::ok);
    EXPECT_EQ(count, 0) << "the items waiting at the loss are gone";

    // The forced result applies to one read; the one after it works again without a new acquire.
    in.state(input_kind::mouse).fail_next_read = input_result::not_found;
    EXPECT_EQ(in.read(input_kind::mouse, items.data(), count), input_result::not_found);
    EXPECT_EQ(in.read(input_kind::mouse, items.data(), count), input_result::ok);
}

TEST(memory_input, a_failing_joystick_read_reports_failure) {
    host::memory_input& in = host::use_memory_input();
    host::joystick_position p{};
    EXPECT_EQ(in.joystick_count(), 0);
    EXPECT_FALSE(in.joystick_read(p));
    in.joystick_attached = true;
    in.stick.x = 77;
    ASSERT_TRUE(in.joystick_read(p));
    EXPECT_EQ(p.x, 77u);
    in.joystick_fail_reads = true;
    EXPECT_FALSE(in.joystick_read(p));
}

// SDL scancode numbers (USB usage ids) against the DirectInput codes that
// travel in key streams and packets.
TEST(scan_code_from_sdl, the_fixed_table_gives_directinput_codes) {
    struct row {
        int sdl;
        uint8_t scan;
    };
    // Keys that have a twin on the keypad differ from it by 128: Up is 200 where keypad 8 is 72,
    // and keypad Enter is 156 where Return is 28. A number that is unknown or beyond the table
    // gives 0.
    const row rows[] = {
        {41, 1},     // Escape
        {4, 30},     // A
        {29, 44},    // Z
        {30, 2},     // 1
        {39, 11},    // 0
        {40, 28},    // Return
        {58, 59},    // F1
        {82, 200},   // Up
        {81, 208},   // Down
        {80, 203},   // Left
        {79, 205},   // Right
        {88, 156},   // keypad Enter
        {84, 181},   // keypad /
        {224, 29},   // Left Ctrl
        {228, 157},  // Right Ctrl
        {229, 54},   // Right Shift
        {76, 211},   // Delete
        {50, 43},    // the ISO key beside Enter
        {0, 0},      // unknown
        {500, 0},
    };
    for (const row& r : rows) EXPECT_EQ(host::scan_code_from_sdl(r.sdl), r.scan) << "sdl " << r.sdl;
}

TEST(scan_code_from_sdl, every_key_of_a_standard_pc_keyboard) {
    struct row {
        int sdl;
        uint8_t scan;
    };
    std::vector<row> rows;
    // Letters in SDL's alphabetical order against the board's rows.
    const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    // SDL counts letters from 4, so A is 4 and gives 30, B is 5 and gives 48, and Z is 29 and
    // gives 44.
    for (int i = 0; i < 26; ++i) rows.push_back({4 + i, letters[i]});
    for (int i = 0; i < 10; ++i) rows.push_back({30 + i, static_cast<uint8_t>(2 + i)});  // 1..9, 0
    // The run stops at F10, 67 to 68. F11 jumps to 87, so it stands with F12 among the others.
    for (int i = 0; i < 10; ++i) rows.push_back({58 + i, static_cast<uint8_t>(59 + i)});  // F1..F10
    // Keypad 1..9, 0.
    const uint8_t keypad[10] = {79, 80, 81, 75, 76, 77, 71, 72, 73, 82};
    // SDL puts keypad 0 after 9, so 89 is keypad 1 and gives 79, while 98 is keypad 0 and gives
    // 82.
    for (int i = 0; i < 10; ++i) rows.push_back({89 + i, keypad[i]});
    // The mapping cannot be reversed without a choice: 70 and 154 both give 183.
    const row others[] = {
        {40, 28},   {41, 1},    {42, 14},   {43, 15},   {44, 57},   {45, 12},   {46, 13},
        {47, 26},   {48, 27},   {49, 43},   {51, 39},   {52, 40},   {53, 41},   {54, 51},
        {55, 52},   {56, 53},   {57, 58},   {68, 87},   {69, 88},   {70, 183},  {71, 70},
        {72, 197},  {73, 210},  {74, 199},  {75, 201},  {76, 211},  {77, 207},  {78, 209},
        {79, 205},  {80, 203},  {81, 208},  {82, 200},  {83, 69},   {84, 181},  {85, 55},
        {86, 74},   {87, 78},   {88, 156},  {99, 83},   {100, 86},  {101, 221}, {154, 183},
        {224, 29},  {225, 42},  {226, 56},  {227, 219}, {228, 157}, {229, 54},  {230, 184},
        {231, 220},
    };
    rows.insert(rows.end(), std::begin(others), std::end(others));
    for (const row& r : rows) EXPECT_EQ(host::scan_code_from_sdl(r.sdl), r.scan) << "sdl " << r.sdl;
}
