/*
 * Tests keyboard_device from single key events up to typed characters, national layouts and
 * made-up input. Each event updates the key states, and a press also goes into a ring of typed
 * codes that is read separately and survives from frame to frame. process() opens a frame and
 * clears the changes and the event list of the last one. Translation to characters is static and
 * depends on the tables last chosen, so tests that switch the layout put the British one back. The
 * final test replays the random key generator against its own calculation.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <array>

#include <cstring>
#include <vector>

#include "base/global.h"
#include "game/game.h"

namespace {

// Windows language identifiers: the low ten bits name the language and the bits above them the
// sublanguage, so 0x0809 is language 9, sublanguage 2.
constexpr int32_t british = 0x0809, us = 0x0409, german = 0x0407, french = 0x040C, swedish = 0x041D;

key_event press(uint8_t scan) { return key_event{scan, 0}; }
key_event release(uint8_t scan) { return key_event{scan, 1}; }

struct keyboard_fixture : ::testing::Test {
    // The layout tables are shared by all devices, so they are set through the global keyboard
    // here and again in TearDown.
    keyboard_fixture() : kb(british) { g_keyboard.choose_tables(british); }
    void TearDown() override { g_keyboard.choose_tables(british); }
    keyboard_device kb;
};

}  // namespace

TEST_F(keyboard_fixture, a_key_pressed_and_released_in_one_frame) {
    kb.process();
    kb.handle_key(press(30));
    kb.handle_key(release(30));
    // 3 is pressed (1) plus released (2): a tap shorter than a frame is not lost, although the key
    // no longer reads as held.
    EXPECT_EQ(kb.control_state(30), 3);
    EXPECT_EQ(kb.held(30), 0);
    EXPECT_EQ(kb.next_char(), 30);
    EXPECT_FALSE(kb.has_char());
    kb.process();
    EXPECT_EQ(kb.control_state(30), 0);
}

TEST_F(keyboard_fixture, held_changed_and_double_tap_over_frames) {
    // Per frame: the events of that frame, then what the key reads.
    struct frame {
        std::vector<key_event> events;
        int held;
        int changed;
        bool tap;
    };
    // The press in frame 5 comes two frames after the count was last cleared for frame 2, hence a
    // tap. In the last frame the key goes up and down again, so it ends held with both change bits
    // set.
    const std::vector<frame> frames{
        {{}, 0, 0, false},           {{}, 0, 0, false},
        {{press(17)}, 1, 1, false},  // first press after a pause: counter 6
        {{}, 1, 0, false},           {{release(17)}, 0, 2, false},
        {{press(17)}, 1, 1, true},   // again within 6 updates
        {{release(17), press(17)}, 1, 3, true},
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        kb.process();
        for (key_event e : frames[f].events) kb.handle_key(e);
        EXPECT_EQ(kb.held(17), frames[f].held) << "frame " << f;
        EXPECT_EQ(kb.control_state(17), frames[f].changed) << "frame " << f;
        EXPECT_EQ(kb.is_double_tap(17), frames[f].tap) << "frame " << f;
        kb.update_counts();
    }
    EXPECT_EQ(kb.counter(17), 0);
}

TEST_F(keyboard_fixture, codes_outside_the_table_never_index_past_it) {
    kb.handle_key(press(0));
    kb.handle_key(press(44));
    // A negative code asks whether the key is up: 44 is down, so -44 gives 0, while the untouched
    // 45 gives 1 for -45.
    EXPECT_EQ(kb.held(-44), 0);
    EXPECT_EQ(kb.held(-45), 1);
    // The unset code 0xF0000000 reads as code 0 not held; code 0 is held here.
    EXPECT_EQ(kb.held(static_cast<int32_t>(0xF0000000u)), 0);
    kb.handle_key(release(0));
    EXPECT_EQ(kb.held(static_cast<int32_t>(0xF0000000u)), 1);
    EXPECT_EQ(kb.held(INT32_MIN), 1);
    // Codes from 256 up lie past the table and read as 0, including 0x10000000, the negated unset
    // code.
    for (int32_t code : {256, 300, 0x10000000, INT32_MAX}) {
        EXPECT_EQ(kb.held(code), 0) << code;
        EXPECT_EQ(kb.control_state(code), 0) << code;
        EXPECT_EQ(kb.is_down(code), 0) << code;
    }
    EXPECT_EQ(kb.control_state(-1), 0);
}

TEST_F(keyboard_fixture, the_console_key_blanks_every_key_but_presses_are_still_typed) {
    kb.process();
    kb.handle_key(press(console_key));
    kb.handle_key(press(30));
    EXPECT_EQ(kb.held(30), 0);
    EXPECT_EQ(kb.control_state(30), 0);
    EXPECT_EQ(kb.held(-30), 1);
    // The console key hides the other keys from held() and control_state() only; the stored state
    // is untouched, which is why key 30 reads as held again once the console key is let go.
    EXPECT_EQ(kb.is_down(30), 1);
    EXPECT_EQ(kb.next_char(), console_key);
    EXPECT_EQ(kb.next_char(), 30);
    kb.handle_key(release(console_key));
    EXPECT_EQ(kb.held(30), 1);
}

TEST_F(keyboard_fixture, a_full_ring_drops_new_presses_but_keeps_key_states) {
    // The ring holds 31 codes. They run 2 to 11 over and over, so the order they come out in can
    // be checked as well as their number.
    for (int i = 0; i < 31; ++i) kb.handle_key(press(static_cast<uint8_t>(2 + i % 10)));
    // A new frame does not empty the ring, so the next two presses find no room.
    kb.process();
    kb.handle_key(press(50));
    kb.handle_key(press(51));
    EXPECT_EQ(kb.held(50), 1);
    EXPECT_EQ(kb.control_state(51), 1);
    ASSERT_TRUE(kb.has_char());
    int taken = 0;
    while (kb.has_char()) {
        EXPECT_EQ(kb.next_char(), 2 + taken % 10);
        ++taken;
    }
    EXPECT_EQ(taken, 31);
    // An empty ring gives 0, so has_char() is what tells it apart from a press of code 0.
    EXPECT_EQ(kb.next_char(), 0);
    // With room again, presses are typed once more.
    kb.handle_key(press(52));
    EXPECT_EQ(kb.next_char(), 52);
}

TEST_F(keyboard_fixture, read_line_char_skips_modifiers_and_applies_them) {
    kb.handle_key(press(42));  // Left Shift
    kb.handle_key(press(3));   // 2
    kb.handle_key(press(4));   // 3
    kb.handle_key(release(42));
    kb.handle_key(press(29));  // Left Ctrl
    kb.handle_key(press(46));  // c
    kb.handle_key(release(29));
    kb.handle_key(press(58));  // Caps Lock: skipped
    kb.handle_key(press(54));  // Right Shift: no row
    kb.handle_key(press(59));  // F1: no row
    kb.handle_key(release(54));
    kb.handle_key(release(59));
    // The modifiers in effect are those held when the character is read.
    kb.latched[42] = 1;
    // The ring holds 42, 3, 4, 29, 46, 58, 54, 59. This read passes over 42 and returns the
    // shifted character of 3; the latched table is set by hand because Shift has already been
    // released.
    EXPECT_EQ(kb.read_line_char(), '"');
    EXPECT_EQ(kb.read_line_char(), 0xA3);  // pound sign
    kb.latched[42] = 0;
    kb.latched[157] = 1;
    // Either Ctrl key counts: 157 is latched, though 29 was the one typed. Code 29 itself is
    // skipped on the way to 46.
    EXPECT_EQ(kb.read_line_char(), 3);  // Ctrl+C
    kb.latched[157] = 0;
    // The two -1 results are 54 and 59, taken from the ring but without a character. Only the 0
    // after them means that nothing is left to read.
    EXPECT_EQ(kb.read_line_char(), -1);
    EXPECT_EQ(kb.read_line_char(), -1);
    EXPECT_EQ(kb.read_line_char(), 0);
}

struct translate_case {
    int32_t language;
    int32_t scan;
    bool shift;
    bool ctrl;
    int32_t expected;
};

class translate_table : public ::testing::TestWithParam<translate_case> {
protected:
    void TearDown() override { g_keyboard.choose_tables(british); }
};

TEST_P(translate_table, gives_the_layouts_character) {
    const translate_case& c = GetParam();
    // translate() takes no device, so choosing tables on the global keyboard decides its answer.
    g_keyboard.choose_tables(c.language);
    EXPECT_EQ(keyboard_device::translate(c.scan, c.shift, c.ctrl), c.expected);
}

// Ctrl with a letter gives the letter less 96: 'a' is 97 and gives 1, 'm' is 109 and gives 13.
// Where a layout has a third character on the key, Ctrl selects that instead, such as '@' on
// German key 16. A result of -1 marks a key without a row.
INSTANTIATE_TEST_SUITE_P(
    layouts, translate_table,
    ::testing::Values(translate_case{british, 41, true, false, 0xAC}, translate_case{british, 43, false, false, '#'},
                      translate_case{british, 30, false, true, 1}, translate_case{british, 50, false, true, 13},
                      translate_case{british, 200, true, true, 328}, translate_case{british, 209, false, false, 338},
                      translate_case{british, 156, false, false, 13}, translate_case{british, 211, false, false, '.'},
                      translate_case{british, 76, false, false, 0}, translate_case{british, 1, true, false, 27},
                      translate_case{british, 15, false, false, 9}, translate_case{british, 54, false, false, -1},
                      translate_case{british, 157, false, false, -1}, translate_case{us, 3, true, false, '@'},
                      translate_case{us, 43, false, false, '\\'}, translate_case{0x0C09, 43, false, false, '#'},
                      translate_case{german, 21, false, false, 'z'}, translate_case{german, 21, true, false, 'Z'},
                      translate_case{german, 12, false, false, 0xDF}, translate_case{german, 39, false, true, 150},
                      translate_case{german, 16, false, true, '@'}, translate_case{french, 16, false, false, 'a'},
                      translate_case{french, 3, false, false, 0xE9}, translate_case{french, 27, false, true, 0xA4},
                      translate_case{swedish, 26, true, false, 0xC5}, translate_case{0x040A, 39, false, false, 0xF1},
                      translate_case{0x0410, 13, false, false, 0xEC}, translate_case{0x0816, 13, true, false, 0xBB},
                      // Sublanguage 1 of any other language types like a US board.
                      translate_case{0x0411, 3, true, false, '@'}));

TEST(key_names, tables_end_with_the_end_row_and_rename_national_keys) {
    const key_name_table& gb = key_name_table_of(keyboard_layout::british);
    EXPECT_EQ(gb[98].scan, 211);
    EXPECT_STREQ(gb[98].name, "Delete");
    // Row 99 closes the table after 99 named keys; its name is null, so a loop must stop at scan
    // -1 before using the name.
    EXPECT_EQ(gb[99].scan, -1);
    EXPECT_EQ(gb[99].name, nullptr);
    auto name_of = [](const key_name_table& t, int32_t scan) -> const char* {
        for (const key_name_row& row : t)
            if (row.scan == scan) return row.name;
        return nullptr;
    };
    EXPECT_STREQ(name_of(gb, 208), "Down");
    EXPECT_STREQ(name_of(gb, 181), "Keypad /");
    const key_name_table& de = key_name_table_of(keyboard_layout::german);
    // Names are single-byte text, so the German letter is the one byte 0xDF. Keys 21 and 44 trade
    // letters on that layout, which makes 44 "Y".
    EXPECT_STREQ(name_of(de, 12), "\xDF");
    EXPECT_STREQ(name_of(de, 44), "Y");
    EXPECT_STREQ(name_of(key_name_table_of(keyboard_layout::french), 4), "\"");
    EXPECT_STREQ(name_of(key_name_table_of(keyboard_layout::united_states), 43), "\\");
    EXPECT_STREQ(name_of(key_name_table_of(keyboard_layout::nordic), 30), "A");
}

TEST(keyboard_device_release, let_go_of_held_keys_four_per_call) {
    keyboard_device kb(british);
    for (uint8_t scan : {2, 3, 4, 5, 6, 7}) kb.handle_key(press(scan));
    // Clears the events of the six presses, so the list holds nothing but releases afterwards.
    kb.process();
    kb.release_held_keys();
    EXPECT_EQ(kb.event_count, 4);
    EXPECT_EQ(kb.events[0].code, 2);
    EXPECT_EQ(kb.events[3].code, 5);
    EXPECT_EQ(kb.events[3].state, 1);
    // Keys are let go in rising order of code and the list takes four, so 6 and 7 stay held until
    // the next call.
    EXPECT_EQ(kb.held(6), 1);
    kb.process();
    kb.release_held_keys();
    EXPECT_EQ(kb.event_count, 2);
    EXPECT_EQ(kb.held(7), 0);
}

TEST(keyboard_device_monkey, at_most_one_made_up_key_per_game_frame_and_replayable) {
    auto run = [] {
        // Each run starts from the same seed with a new device and no keys down, which is what
        // makes the two logs comparable.
        seed_safe_random(1763, 1);
        keyboard_device kb(british);
        kb.monkey = 1;
        std::vector<int> log;
        for (int f = 0; f < 60; ++f) {
            g_frame_counter = f;
            kb.process();
            EXPECT_LE(kb.event_count, 1);
            for (int i = 0; i < kb.event_count; ++i) log.push_back(kb.events[i].code * 2 + kb.events[i].state);
            // The frame counter has not moved, so this call must neither press a key nor take a
            // draw that would shift the later ones.
            kb.process();  // the same game frame: nothing new
            EXPECT_EQ(kb.event_count, 0);
        }
        g_frame_counter = 0;
        return log;
    };
    const std::vector<int> first = run();
    // Without enough events, two empty logs would pass as equal.
    EXPECT_GT(first.size(), 10u);
    EXPECT_EQ(first, run());
    for (int entry : first) EXPECT_NE(entry / 2, 1) << "never Escape";

    // The draws themselves, from stream 1 in the order the rules take them,
    // worked out here with the stream's own formula: a change of stream or of
    // order would replay the same on every machine, and still be wrong.
    int32_t seed = 1763;
    auto draw = [&] {
        // The seed stays below 32761, so the product fits easily. From 1763 the first step gives
        // 230953 % 32761 = 1626 and a draw of 1625: odd, so a key is pressed. The next draw is
        // 16439, not a multiple of 3, so that key is 76.
        seed = seed * 131 % 32761;
        return (seed - 1) % 16834;
    };
    std::array<int, 256> down{};
    std::vector<int> expected;
    const int keys[11] = {75, 76, 77, 30, 31, 32, 16, 17, 18, 57, 58};
    for (int f = 0; f < 60; ++f) {
        int scan = -1;
        // An even draw lets a key go and an odd one presses a key.
        if (draw() % 2 == 0) {
            int count = 0;
            for (int d : down) count += d;
            // With no key down the frame has cost one draw and yields no event, so nothing is
            // added to the expected list.
            if (count == 0) continue;
            int pick = draw() % count;
            // Counts down over the held keys only, since pick is not touched for keys that are up.
            // With 30 and 76 down, a pick of 1 passes 30 and stops at 76.
            for (int i = 0; i < 256 && scan < 0; ++i)
                if (down[static_cast<size_t>(i)] != 0 && pick-- == 0) scan = i;
        } else {
            // A key that is already down is rejected and the whole choice is drawn again,
            // including which group to take it from. The extra draws are part of the sequence.
            do {
                if (draw() % 3 != 0) {
                    scan = 76;
                } else if (draw() % 2 == 0) {
                    // Codes 0 to 210, drawn again for 1, so Escape is not pressed.
                    do scan = draw() % 211;
                    while (scan == 1);
                } else {
                    scan = keys[draw() % 11];
                }
            } while (down[static_cast<size_t>(scan)] != 0);
        }
        // The state is read before it is flipped: 0 records a press as scan * 2, and 1 records a
        // release as one more.
        expected.push_back(scan * 2 + down[static_cast<size_t>(scan)]);
        down[static_cast<size_t>(scan)] ^= 1;
    }
    EXPECT_EQ(first, expected);
}
