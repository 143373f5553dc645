/*
 * Feeds key events and virtual time to the screen that rebinds controls and checks the bindings,
 * the rows and what is stored. A NEW_KEY message starts a capture for one control; each later call
 * to capture is one frame that sees the keyboard and the clock, until the inputs or the 300 ms
 * limit settle the binding. The screen is built on first use from the "Control" setting, so a test
 * writes that setting before it touches the screen. Deleting the screen stores its sets, which
 * later loads then read.
 */
#include "frontend/control_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/registry_key.h"
#include "frontend/control_sets.h"
#include "frontend/options_menu.h"
#include "game/game_step.h"
#include "host/clock.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "tests/behaviour/brains/player_rig.h"
#include "tests/frontend/options_fixture.h"
#include "ui/arrow_cursor.h"

namespace {

constexpr uint8_t escape = 1, key_a = 30, key_d = 32, key_w = 17, left_shift = 42;
constexpr int32_t jump = 7, spin_left = 3, weapon_up_right = 12;

// The screen over the options page, with the keyboard fed by hand: a key
// goes down or up, then one frame of the screen sees it.
class control_layout_test : public test_support::options_test {
protected:
    void SetUp() override {
        options_test::SetUp();
        open(g_options_page);
    }
    // The screen is deleted before the base class takes down the options page it was built over. A
    // test that has already deleted it leaves null, which delete accepts.
    void TearDown() override {
        delete screen_;
        screen_ = nullptr;
        g_cheat_controls = 0;
        g_joystick.current = flag_set();
        g_joystick.previous = flag_set();
        options_test::TearDown();
    }
    // Building on demand lets a test choose the scheme first, and lets it get a new screen by
    // deleting the old one and setting the pointer to null.
    control_layout_screen& screen() {
        if (screen_ == nullptr) screen_ = new control_layout_screen(&g_options_page);
        return *screen_;
    }
    // Time passes before the key changes, so after_ms is the gap since the previous event. The
    // event's second field is 0 for a press and 1 for a release, the reverse of the down argument.
    void key(uint8_t scan, bool down, uint32_t after_ms = 20) {
        host::advance_virtual_clock(after_ms);
        g_keyboard.handle_key(key_event{scan, static_cast<uint8_t>(down ? 0 : 1)});
        screen().capture();
    }
    // A frame with no new key event, which is how a capture finds that its time has run out.
    void wait(uint32_t ms) {
        host::advance_virtual_clock(ms);
        screen().capture();
    }
    // Values below control_count mean the keyboard row of a control; adding control_count means
    // its device row.
    void choose(int32_t value) { screen().handle_message(name_string("NEW_KEY", value)); }
    const key_binding& keyboard(int32_t control) { return screen().keyboard_set.bindings[static_cast<size_t>(control)]; }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < screen().entry_count; ++i) out.push_back(screen().entries[i].text);
        return out;
    }
    bool listed(const std::string& text) {
        for (const std::string& t : texts())
            if (t == text) return true;
        return false;
    }
    control_layout_screen* screen_ = nullptr;
};

key_binding one(int32_t scan) { return key_binding(input_code{0, scan}); }
key_binding two(int32_t a, int32_t b) { return key_binding(input_code{0, a}, input_code{0, b}); }

TEST_F(control_layout_test, a_second_input_within_300_ms_makes_a_double_tap_or_a_chord) {
    struct press {
        uint8_t scan;
        bool down;
        uint32_t after_ms;
    };
    struct capture_case {
        const char* what;
        std::vector<press> keys;
        uint32_t then_ms;
        key_binding bound;
    };
    // A second key joins only while the first is held: Shift and W 250 ms apart make a chord, but
    // D after W is let go doesn't. In the last case W returns 320 ms after its release and 370 ms
    // after its first press, past the limit by either count, so it stays a single key.
    const capture_case cases[] = {
        {"press, release, press", {{key_w, true, 50}, {key_w, false, 50}, {key_w, true, 50}}, 0, two(key_w, key_w)},
        {"a second key while the first is held", {{left_shift, true, 50}, {key_w, true, 250}}, 0, two(left_shift, key_w)},
        {"another key after the first is let go", {{key_w, true, 50}, {key_w, false, 50}, {key_d, true, 50}}, 400,
         one(key_w)},
        {"the same key again after 300 ms", {{key_w, true, 50}, {key_w, false, 50}, {key_w, true, 320}}, 0, one(key_w)},
    };
    for (const capture_case& c : cases) {
        choose(jump);
        EXPECT_EQ(screen().capture_state, control_layout_screen::first_input_state) << c.what;
        EXPECT_EQ(g_game_keyboard, 1) << "the keyboard is the screen's";
        for (const press& p : c.keys) key(p.scan, p.down, p.after_ms);
        // Only the third case needs this: its last key comes 100 ms after the first press, so the
        // capture is still open and ends by time alone.
        if (c.then_ms != 0) wait(c.then_ms);
        EXPECT_EQ(screen().capture_state, control_layout_screen::idle_state) << c.what;
        EXPECT_EQ(keyboard(jump), c.bound) << c.what;
        EXPECT_EQ(g_game_keyboard, 0) << c.what;
        // Keys still down at the end of a case are released without a frame, so the next capture
        // doesn't start with them held.
        for (const press& p : c.keys) g_keyboard.handle_key(key_event{p.scan, 1});
    }
    EXPECT_EQ(g_arrow_cursor.visible, 1);
}

TEST_F(control_layout_test, escape_leaves_the_control_unbound_and_its_row_empty) {
    choose(jump);
    // The press alone ends the capture; neither a release nor the 300 ms wait is needed.
    key(escape, true);
    EXPECT_EQ(screen().capture_state, control_layout_screen::idle_state);
    EXPECT_EQ(keyboard(jump).kind, 0);
    EXPECT_TRUE(listed("    Jump<TAB=120>"));
    EXPECT_FALSE(g_keyboard.has_char()) << "the Escape typed is not the page's";
}

// The extra key of a 102-key keyboard has no name in the layout's table.
TEST_F(control_layout_test, a_key_without_a_name_is_bound_and_shown_by_its_number) {
    constexpr uint8_t unnamed = 86;
    choose(jump);
    key(unnamed, true);
    // The release comes 400 ms after the press, so the frame that sees it is past the limit and
    // settles on a single key.
    key(unnamed, false, 400);
    EXPECT_EQ(screen().capture_state, control_layout_screen::idle_state);
    EXPECT_EQ(keyboard(jump), one(unnamed));
    EXPECT_TRUE(listed("    Jump<TAB=120>Key 86"));
}

TEST_F(control_layout_test, a_key_another_control_uses_alone_is_kept_and_named) {
    // A is already the key of spin left. The new binding is accepted all the same; the clash only
    // brings a sound and a note.
    choose(weapon_up_right);
    key(key_a, true);
    key(key_a, false, 400);
    EXPECT_EQ(keyboard(weapon_up_right), one(key_a));
    EXPECT_EQ(keyboard(spin_left), one(key_a)) << "both keep it";
    EXPECT_TRUE(requested("s_error.wav"));
    ASSERT_NE(screen().conflict_note, nullptr);
    EXPECT_EQ(screen().conflict_note->flags & window::hidden, 0u);
    EXPECT_EQ(screen().conflict_note->title, "A is also bound to Spin left");
    // As a double tap it clashes with nothing, and the note goes.
    menu_sound_requests().clear();
    choose(weapon_up_right);
    key(key_a, true);
    key(key_a, false);
    // The default gaps put the second press 40 ms after the first, well within the limit for a
    // double tap.
    key(key_a, true);
    EXPECT_EQ(keyboard(weapon_up_right), two(key_a, key_a));
    EXPECT_FALSE(requested("s_error.wav"));
    EXPECT_NE(screen().conflict_note->flags & window::hidden, 0u);
}

TEST_F(control_layout_test, the_rows_follow_the_control_scheme) {
    struct scheme_case {
        const char* value;
        bool arcade_group;
        bool qelm_group;
        const char* weapon_up;
    };
    const scheme_case cases[] = {
        {"Keyboard: Arcade", true, false, nullptr},
        {"Keyboard: Q E L M", false, true, "    Weapon up<TAB=120>Keypad 8"},
        {"Joystick: Q E L M", false, true, "    Weapon up<TAB=120>Stick"},
        {"Mouse: Q E L M", false, true, "    Weapon up<TAB=120>Mouse"},
        {"Gamepad: Arcade", true, false, nullptr},
    };
    for (const scheme_case& c : cases) {
        user_registry().set_string("Control", c.value);
        // The old screen keeps the rows of its own scheme. The first call to listed below builds
        // the new one from the value just written.
        delete screen_;
        screen_ = nullptr;
        EXPECT_EQ(listed("  ARCADE CONTROLS"), c.arcade_group) << c.value;
        EXPECT_EQ(listed("  QELM CONTROLS"), c.qelm_group) << c.value;
        EXPECT_FALSE(listed("  CHEAT CONTROLS")) << c.value;
        EXPECT_EQ(screen().scheme_box->title, c.value);
        if (c.weapon_up != nullptr) {
            bool found = false;
            for (uint32_t i = 0; i < screen().entry_count; ++i)
                if (screen().entries[i].text == c.weapon_up) {
                    found = true;
                    // The steered rows take no new key.
                    EXPECT_EQ(screen().entries[i].enabled, std::string(c.value) == "Keyboard: Q E L M" ? 1 : 0)
                        << c.value;
                }
            EXPECT_TRUE(found) << c.value;
        }
    }
    g_cheat_controls = 1;
    // A changed cheat switch shows only when the rows are built again.
    screen().rebuild();
    EXPECT_TRUE(listed("  CHEAT CONTROLS"));
    EXPECT_EQ(texts()[0], "    Restore Defaults");
    EXPECT_EQ(texts()[1], "    Done");
}

// On a joystick scheme a key pressed for the device row goes to the
// keyboard row; the device's binding stays as it was.
TEST_F(control_layout_test, a_key_for_the_device_row_rebinds_the_keyboard_row) {
    // Written before the first call to screen, which then opens with a joystick set beside the
    // keyboard set.
    user_registry().set_string("Control", "Joystick: Arcade");
    // A copy, so that the set can be compared with it after the capture.
    const key_binding stick = screen().device_set->bindings[jump];
    ASSERT_NE(stick.kind, 0) << "the joystick's jump";
    choose(jump + control_count);
    key(key_d, true);
    key(key_d, false, 400);
    EXPECT_EQ(keyboard(jump), one(key_d));
    EXPECT_EQ(screen().device_set->bindings[jump], stick);
}

TEST_F(control_layout_test, closing_stores_both_sets_and_restore_defaults_does_not) {
    user_registry().set_string("Control", "Gamepad: Arcade");
    choose(jump);
    key(key_w, true);
    key(key_w, false, 400);
    // Restoring changes only the set held by the screen. The key captured again after it is not
    // stored either, which the failed query for "Control Set" shows.
    screen().handle_message(name_string("restore_defaults", 0));
    EXPECT_EQ(keyboard(jump), one(57)) << "Space again";
    choose(jump);
    key(key_w, true);
    key(key_w, false, 400);
    host::registry_value before;
    EXPECT_NE(host::registry().query(host::registry_root::current_user, g_user_key_path, "Control Set", before),
              host::registry_ok);
    delete screen_;
    screen_ = nullptr;
    // A newly made set loads from the registry, so this reads back what the closing screen wrote.
    // The gamepad set is stored beside it under its own number, 5.
    EXPECT_EQ(control_set().bindings[jump], one(key_w));
    host::registry_value pad;
    ASSERT_EQ(host::registry().query(host::registry_root::current_user, g_user_key_path, "Control Set 5", pad),
              host::registry_ok);
    EXPECT_EQ(pad.data.size(), 1000u);
}

// Rebound on the screen and stored as it closes, the high swing is struck
// with the new key by the next fighter the player drives.
TEST_F(control_layout_test, a_rebound_strike_drives_the_next_fighter) {
    constexpr int32_t high_swing = 27;
    constexpr uint8_t key_g = 34;
    choose(high_swing);
    key(key_g, true);
    key(key_g, false, 400);
    // The screen must be gone before the rig is made, since closing it is what stores the new key
    // the fighter is to use.
    delete screen_;
    screen_ = nullptr;
    player_rig::rig r;
    r.give_arcade_moves(30);
    r.brain->set_sword_mode(control_scheme::keyboard_arcade, 0);
    // Press and release arrive in the same step, and the strike must still start.
    r.step({key_event{key_g, 0}, key_event{key_g, 1}});
    ASSERT_NE(r.f.current_script, nullptr);
    EXPECT_EQ(r.f.current_script, &r.f.move_scripts[2]);
}

}  // namespace
