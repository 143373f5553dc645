// The real program through the option screens by one key stream each, as
// the arena road goes to the fight: the options page, the Control setting's
// list of values, the control layout and a key rebound on it, the custom
// moves, the credits, the difficulty of a tournament, the in-game options
// menu and its control layout, the network connections and the serial
// cable's panels. Every stop is a run of its own whose stream takes the
// capture key there; the screenshots are kept in "options_road/" of the build
// folder, for a person to look at. The settings a run stores are read back
// from its settings file, and a second run in the same folder starts with
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/key_road.h"
#include "tests/support/program_run.h"
#include "tests/support/x_display.h"

namespace fs = std::filesystem;

namespace {

using test_support::bmp_contents;
using test_support::key_down;
using test_support::key_enter;
using test_support::key_escape;
using test_support::key_page_down;
using test_support::key_sysrq;
using test_support::key_up;
using test_support::program_folder;
using test_support::run_result;
using test_support::run_to_capture;
using test_support::tap_writer;

constexpr uint8_t key_g = 34;

// The main menu's Options (Tutorial, Quest, Arena, Tournament, Options).
void to_the_options(tap_writer& key) { key.to_the_menu_item(5, 150); }

// On the options page without a game, the items the Down key lights in
// turn: Sound Volume, Music Volume, Control, Video Mode, Detail Level,
// Gamma, the two lag rows, Control Layout, Re-enable 3D Detection (the
// runs' renderer choice is stored), Custom Moves, Credits, Back (the mouse
// and QELM rows cannot be chosen with the keyboard's scheme).
void to_option_item(tap_writer& key, int item, int32_t wait = 150) {
    for (int i = 0; i < item; ++i) key(key_down, 10);
    key(key_enter, wait);
}

// In the control layout: a page down, then the second row shown is the
// high swing of the Arcade rows; Enter waits for its key and G takes it.
void rebind_the_high_swing(tap_writer& key) {
    to_option_item(key, 9, 200);
    key(key_page_down, 20);
    key(key_down, 10);
    key(key_down, 10);
    key(key_enter, 30);
    key(key_g, 60);
}

// From the arena page's menu (Enter Arena, the terrain, Multiplay).
void to_the_connections(tap_writer& key) {
    key.to_the_menu_item_as_a_new_user(3);
    for (int i = 0; i < 3; ++i) key(key_down, 10);
    key(key_enter, 150);
}

struct stop {
    const char* label;
    std::function<void(tap_writer&)> keys;
    std::vector<std::string> pictures;  // each opened on the way
};

const std::vector<stop>& stops() {
    static const std::vector<stop> all = {
        {"options_page", [](tap_writer& k) { to_the_options(k); },
         {"mainmenu\\questbak.bmp", "options\\barcapl1.bmp", "options\\axeleft.bmp"}},
        {"control_values",
         [](tap_writer& k) {
             to_the_options(k);
             to_option_item(k, 3);
         },
         {"mainmenu\\questbak.bmp"}},
        {"control_layout",
         [](tap_writer& k) {
             to_the_options(k);
             to_option_item(k, 9, 200);
         },
         {"mainmenu\\keys.bmp", "options\\scrlup21.bmp"}},
        {"key_rebound",
         [](tap_writer& k) {
             to_the_options(k);
             rebind_the_high_swing(k);
         },
         {"mainmenu\\keys.bmp"}},
        {"custom_moves",
         [](tap_writer& k) {
             to_the_options(k);
             to_option_item(k, 11);
         },
         {"mainmenu\\meleebak.bmp", "mainmenu\\sucklt0.bmp", "mainmenu\\thinscro.bmp", "mainmenu\\check.bmp"}},
        {"credits",
         [](tap_writer& k) {
             to_the_options(k);
             to_option_item(k, 12, 420);
         },
         {"mainmenu\\credits.bmp"}},
        {"difficulty",
         [](tap_writer& k) {
             k.to_the_menu_item_as_a_new_user(4);
             k(key_enter, 200);
         },
         {"mainmenu\\ring05.bmp"}},
        {"ingame_options",
         [](tap_writer& k) {
             k.to_the_menu_item_as_a_new_user(3);
             k(key_down, 10);
             k(key_enter, 180);
             k(key_escape, 150);
         },
         {"options\\courtyard\\swordbg0.bmp", "options\\courtyard\\barcapl1.bmp"}},
        {"ingame_control_layout",
         [](tap_writer& k) {
             k.to_the_menu_item_as_a_new_user(3);
             k(key_down, 10);
             k(key_enter, 180);
             k(key_escape, 150);
             // Quit, Continue, then Control Layout from the foot of the menu.
             for (int i = 0; i < 3; ++i) k(key_up, 10);
             k(key_enter, 200);
         },
         {"options\\courtyard\\keys.bmp", "options\\courtyard\\scrlup21.bmp"}},
        {"connections", [](tap_writer& k) { to_the_connections(k); }, {"mainmenu\\meleebak.bmp"}},
        {"serial_panels",
         [](tap_writer& k) {
             to_the_connections(k);
             // TCP/IP, IPX, Modem, Serial Cable.
             for (int i = 0; i < 4; ++i) k(key_down, 10);
             k(key_enter, 150);
         },
         {"mainmenu\\check.bmp"}},
    };
    return all;
}

void keep_screenshot(const program_folder& folder, const std::string& name) {
    const fs::path kept = fs::path(TALVANE_BINARY_DIR) / "options_road";
    fs::create_directories(kept);
    fs::copy_file(folder.path() / "CAPTURE0.BMP", kept / (name + ".bmp"), fs::copy_options::overwrite_existing);
}

bool listed(const program_folder& folder, const std::string& picture) {
    const std::vector<std::string> lines = folder.lines("bitmaps.txt");
    return std::find(lines.begin(), lines.end(), picture) != lines.end();
}

void expect_clean(const run_result& r) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
}

class options_road_run : public testing::TestWithParam<size_t> {};

TEST_P(options_road_run, the_key_stream_reaches_the_screen_and_its_screenshot_is_kept) {
    const stop& at = stops()[GetParam()];
    tap_writer key;
    at.keys(key);
    key(key_sysrq, 20);
    program_folder folder(std::string("options_") + at.label);
    run_result r;
    ASSERT_TRUE(run_to_capture(folder, key.keys, r)) << folder.read("stderr.txt");
    expect_clean(r);
    for (const std::string& p : at.pictures) EXPECT_TRUE(listed(folder, p)) << at.label << ": " << p;
    bmp_contents picture;
    ASSERT_TRUE(test_support::read_bmp_contents(folder.read("CAPTURE0.BMP"), picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    keep_screenshot(folder, std::to_string(GetParam()) + "_" + at.label);
}

INSTANTIATE_TEST_SUITE_P(stops, options_road_run, testing::Range<size_t>(0, stops().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::to_string(info.param) + "_" + stops()[info.param].label;
                         });

// A value of the settings file as the program wrote it, or "" when absent.
std::string setting(const program_folder& folder, const std::string& name) {
    const std::string file = folder.read("config/talvane/registry.txt");
    const std::string key = "\"" + name + "\"=\"";
    const size_t at = file.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    return file.substr(from, file.find('"', from) - from);
}

// The Sound Volume row steps at Enter: from the default "Sound 8" round to
// "Sound 1" in the first run, and on to "Sound 2" in a second run that
// starts with what the first stored.
TEST(options_road, a_setting_changed_on_the_page_survives_a_restart) {
    program_folder folder("options_restart");
    for (const char* expected : {"Sound 1", "Sound 2"}) {
        tap_writer key;
        to_the_options(key);
        to_option_item(key, 1, 60);
        key(key_escape, 150);  // back to the main menu, the settings stored
        key(key_sysrq, 20);
        run_result r;
        ASSERT_TRUE(run_to_capture(folder, key.keys, r)) << folder.read("stderr.txt");
        expect_clean(r);
        EXPECT_EQ(setting(folder, "Sound Volume"), expected);
    }
}

// A settings file that was damaged: the program says so once and plays on
// with the defaults of what it could not read.
TEST(options_road, a_broken_settings_file_is_told_and_the_defaults_are_used) {
    program_folder folder("options_broken");
    // Three damaged lines, and the run's own setting that follows them in no
    // section is the fourth.
    folder.write("config/talvane/registry.txt",
                 folder.read("config/talvane/registry.txt") + "\"Sound Volume\"=\"Sou\n\xff\xfe garbage\x01\n[broken\n");
    tap_writer key;
    to_the_options(key);
    key(key_sysrq, 20);
    run_result r;
    ASSERT_TRUE(run_to_capture(folder, key.keys, r)) << folder.read("stderr.txt");
    expect_clean(r);
    EXPECT_NE(r.err.find("could not read 4 lines of its settings"), std::string::npos) << r.err;
    EXPECT_EQ(setting(folder, "Sound Volume"), "Sound 8") << "the default again";
    EXPECT_TRUE(listed(folder, "mainmenu\\questbak.bmp")) << "the options page opened";
}

// The rebinding under a real X server, through SDL's X11 driver: the key
// bound on the control layout is stored when the layout closes.
TEST(options_road, a_key_rebound_under_x11_is_stored_for_the_fights) {
    test_support::x_display x;
    if (!x.usable()) GTEST_SKIP() << "no X server (Xvfb) for the road: " << x.problem();
    tap_writer key;
    to_the_options(key);
    rebind_the_high_swing(key);
    key(key_escape, 200);  // the layout closes and stores the sets
    key(key_sysrq, 20);
    program_folder folder("options_x11");
    run_result r;
    ASSERT_TRUE(run_to_capture(folder, key.keys, r, "SDL_VIDEODRIVER=x11 DISPLAY=" + x.name() +
                                                          " ASAN_OPTIONS=detect_leaks=0"))
        << folder.read("stderr.txt");
    expect_clean(r);
    const std::string file = folder.read("config/talvane/registry.txt");
    const size_t at = file.find("\"Control Set\"=hex:");
    ASSERT_NE(at, std::string::npos) << file;
    // Control 27, the high swing, 20 bytes from 540 (each byte "xx,"):
    // count 1, the keyboard, scan code 34 (G).
    const std::string record = file.substr(at + 18 + 27 * 20 * 3, 35);
    EXPECT_EQ(record, "01,00,00,00,00,00,00,00,22,00,00,00") << file.substr(at, 200);
    keep_screenshot(folder, "x11_options_page_after_rebinding");
}

}  // namespace
