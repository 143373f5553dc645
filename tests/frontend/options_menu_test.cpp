/*
 * Drives the settings rows of the options page with posted messages and typed keys, then compares
 * the registry, the row's display and the game's settings. A test opens g_options_page by hand and
 * usually runs frames until the message ring is empty, so that what the opening queued is
 * delivered first. After that, post() sends one message and runs frames until it is consumed, so
 * the checks that follow see its result. A setting that must be in force when the page opens has
 * to be stored before open(). The page and game_config_object are globals that outlive a test,
 * while the registry is new for each one.
 */
#include "frontend/options_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config/game_config.h"
#include "base/registry_key.h"
#include "frontend/control_layout.h"
#include "frontend/tavmenus.h"
#include "tests/frontend/options_fixture.h"
#include "ui/controls.h"
#include "ui/text_box.h"

namespace {

using test_support::stored_user_value;

class options_menu_test : public test_support::options_test {
protected:
    // Dereferences the page's menu unchecked, so it may be called only while the page is open.
    options_menu& menu() { return *g_options_page.menu; }
    // A row that is left out has no item and row_item gives null, so ask only about rows known to
    // be present.
    bool selectable(int32_t row) { return (menu().row_item(row)->flags & window::selectable) != 0; }
    // Only for rows that show a name: a slider row has null in value_boxes.
    std::string value_shown(int32_t row) { return menu().value_boxes[static_cast<size_t>(row)]->title; }
};

TEST_F(options_menu_test, each_setting_shows_its_value_as_a_name_or_a_slider) {
    // Both values go in before the page opens, because the rows take their first display from the
    // registry. Control is left unset and so shows its default, "Keyboard: Arcade".
    user_registry().set_string("Detail Level", "High");
    user_registry().set_string("Music Volume", "Music 3");
    open(g_options_page);
    for (int32_t r = 0; r < setting_row_count; ++r) {
        // The table's slider field decides the kind of row, and a row has either a slider or a
        // value box, never both.
        const bool slider_row = settings_table[static_cast<size_t>(r)].slider != 0;
        if (r == setting_rows::difficulty) {
            EXPECT_EQ(menu().row_item(r), nullptr) << "no game, no difficulty";
            continue;
        }
        ASSERT_NE(menu().row_item(r), nullptr) << r;
        EXPECT_EQ(menu().sliders[static_cast<size_t>(r)] != nullptr, slider_row) << r;
        EXPECT_EQ(menu().value_boxes[static_cast<size_t>(r)] != nullptr, !slider_row) << r;
    }
    EXPECT_EQ(value_shown(setting_rows::detail_level), "High");
    EXPECT_EQ(value_shown(setting_rows::control), "Keyboard: Arcade");
    // Slider positions count from 0 while the names count from 1, so "Music 3" is position 2.
    EXPECT_EQ(menu().sliders[setting_rows::music_volume]->value, 2);
    // The values light up with the page's "LIGHT_UP".
    frames_until([] { return g_page_messages.count == 0; });
    EXPECT_EQ(menu().value_boxes[setting_rows::control]->flags & window::hidden, 0u);
}

TEST_F(options_menu_test, video_mode_is_left_out_under_3d_hardware) {
    // Set before opening, since the rows are picked when the menu is built.
    game_config_object.hardware_3d = 1;
    open(g_options_page);
    EXPECT_EQ(menu().row_item(setting_rows::video_mode), nullptr);
    EXPECT_NE(menu().row_item(setting_rows::detail_level), nullptr);
    // The config object is shared with later tests, which expect the row to be there. The checks
    // above are EXPECTs, so a failure still reaches this line.
    game_config_object.hardware_3d = 0;
}

// The Control value decides which of the two QELM rows can be chosen, on
// opening and at once when another value is chosen from its list.
TEST_F(options_menu_test, the_control_value_rules_mouse_sensitivity_and_invert_y) {
    struct control_case {
        const char* value;
        bool mouse_sensitivity;
        bool invert_y;
    };
    // The order makes the rows change one at a time: the mouse turns both on, the joystick takes
    // mouse sensitivity away, and the keyboard then takes invert Y away too.
    const control_case cases[] = {{"Mouse: Q E L M", true, true},
                                  {"Joystick: Q E L M", false, true},
                                  {"Keyboard: Q E L M", false, false},
                                  {"Keyboard: Arcade", false, false},
                                  {"Gamepad: Arcade", false, false}};
    open(g_options_page);
    frames_until([] { return g_page_messages.count == 0; });
    EXPECT_FALSE(selectable(setting_rows::mouse_sensitivity));
    EXPECT_FALSE(selectable(setting_rows::invert_y));
    for (const control_case& c : cases) {
        // Posting a row's name opens its list. The value's name, posted while that list is open,
        // chooses from it and closes it, which sets open_list back to -1.
        post("Control");
        ASSERT_EQ(menu().open_list, setting_rows::control) << c.value;
        EXPECT_NE(menu().flags & window::enabled, window::enabled) << "the menu waits for the value";
        post(c.value);
        EXPECT_EQ(menu().open_list, -1) << c.value;
        EXPECT_EQ(stored_user_value("Control"), c.value);
        EXPECT_EQ(value_shown(setting_rows::control), c.value);
        EXPECT_EQ(selectable(setting_rows::mouse_sensitivity), c.mouse_sensitivity) << c.value;
        EXPECT_EQ(selectable(setting_rows::invert_y), c.invert_y) << c.value;
    }
    // Reopened, the page follows the stored value.
    test_support::close_page_by_hand(g_options_page);
    // TearDown closes whatever opened_ points at, so a page already closed by hand must not stay
    // there. The open() below sets it again.
    opened_ = nullptr;
    user_registry().set_string("Control", "Joystick: Q E L M");
    open(g_options_page);
    EXPECT_FALSE(selectable(setting_rows::mouse_sensitivity));
    EXPECT_TRUE(selectable(setting_rows::invert_y));
}

TEST_F(options_menu_test, a_list_value_is_applied_and_a_name_of_no_value_gives_the_first) {
    open(g_options_page);
    frames_until([] { return g_page_messages.count == 0; });
    // Detail Level also writes to the game's config, so its effect can be seen there: "High" gives
    // hero_shadow 2 and "None" gives low_detail 1.
    post("Detail Level");
    ASSERT_EQ(menu().open_list, setting_rows::detail_level);
    EXPECT_NE(menu().value_boxes[setting_rows::control]->flags & window::hidden, 0u) << "the values dim meanwhile";
    post("High");
    EXPECT_EQ(stored_user_value("Detail Level"), "High");
    EXPECT_EQ(game_config_object.hero_shadow, 2);
    EXPECT_EQ(menu().value_boxes[setting_rows::control]->flags & window::hidden, 0u);
    post("Detail Level");
    // The list is open at this point, so the unknown name counts as a choice from it and gives the
    // first value, "None".
    post("Enormous");
    EXPECT_EQ(stored_user_value("Detail Level"), "None");
    EXPECT_EQ(value_shown(setting_rows::detail_level), "None");
    EXPECT_EQ(game_config_object.low_detail, 1);
}

TEST_F(options_menu_test, sliders_step_and_set_their_setting_with_a_click) {
    open(g_options_page);
    frames_until([] { return g_page_messages.count == 0; });
    // "Sound 8" steps round to "Sound 1", and the click is heard at it.
    post("Sound Volume");
    EXPECT_EQ(stored_user_value("Sound Volume"), "Sound 1");
    EXPECT_EQ(menu().sliders[setting_rows::sound_volume]->value, 0);
    EXPECT_TRUE(requested("s_click0.wav"));
    // A slider moved by the mouse posts its row and position.
    menu_sound_requests().clear();
    // The message value holds the row times 256 plus the position counted from 0, so position 2 of
    // the gamma row is stored as "Gamma 3". The sound requests were emptied just before, so the
    // click checked below can only come from this message.
    post("munge_setting", 256 * setting_rows::gamma + 2);
    EXPECT_EQ(stored_user_value("Gamma"), "Gamma 3");
    EXPECT_TRUE(requested("s_click0.wav"));
    // The two-value rows step in place.
    post("Video Mode");
    // One post is enough because no list opens for this row. The first step leads from the default
    // to "High Resolution" and the second returns to "Normal Resolution".
    EXPECT_EQ(stored_user_value("Video Mode"), "High Resolution");
    EXPECT_EQ(value_shown(setting_rows::video_mode), "High Resolution");
    post("Video Mode");
    EXPECT_EQ(value_shown(setting_rows::video_mode), "Normal Resolution");
}

// Each Escape undoes only the innermost state, so the test builds the states up again between the
// keys and checks that the page itself is left only by the last one.
TEST_F(options_menu_test, escape_hides_the_layout_then_closes_a_list_then_goes_back) {
    open(g_options_page);
    frames_until([] { return g_page_messages.count == 0; });
    post("Control Layout");
    // The layout appears only after the menu's animation, so one delivered message is not enough.
    // The default limit of 400 frames at 17 ms allows 6.8 seconds of virtual time.
    ASSERT_TRUE(frames_until([] { return g_control_layout != nullptr; })) << "rolled up, the banner shut, shown";
    EXPECT_EQ(g_control_layout->keys_picture.flags & window::hidden, 0u);
    EXPECT_EQ(g_control_layout->keys_picture.image.width(), 24) << "mainmenu\\keys.bmp on the options page";
    EXPECT_EQ(g_options_page.typed_char(27), 1);
    frames_until([] { return g_page_messages.count == 0; });
    EXPECT_EQ(g_control_layout, nullptr);
    host::registry_value set;
    host::registry().query(host::registry_root::current_user, g_user_key_path, "Control Set", set);
    EXPECT_EQ(set.data.size(), 1000u) << "closing stores the bindings";

    // Once left_for_ is set, frames_until runs no more frames and a post would stay undelivered.
    // Stopping here keeps the later checks from failing for that reason.
    ASSERT_EQ(left_for_, nullptr);
    post("Detail Level");
    ASSERT_EQ(left_for_, nullptr);
    ASSERT_EQ(menu().open_list, setting_rows::detail_level);
    EXPECT_EQ(g_options_page.typed_char(27), 1);
    EXPECT_EQ(menu().open_list, -1);
    EXPECT_EQ(menu().flags & window::enabled, window::enabled);
    EXPECT_EQ(left_for_, nullptr);

    EXPECT_EQ(g_options_page.typed_char(27), 1);
    // The condition is never true, so this runs three frames, or fewer if the page leaves. The key
    // only asks to leave; left_for_ is filled in by the frame that reports it.
    frames_until([] { return false; }, 3);
    EXPECT_EQ(left_for_, &g_main_menu_page);
}

}  // namespace
