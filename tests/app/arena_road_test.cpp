// The real program from the main menu to the arena and back, headless, by
// one key stream: the logos skipped, Arena, a new user typed in the name
// dialog, the arena page with the hero and an orc (a new set-up's own pair),
// Enter Arena, the fight's page, its in-game menu's Quit, the battle
// statistics and the arena page again. A run on a key stream runs on frame time, so every run of the same
// stream reaches the same page at the same poll: each screenshot comes from
// a run of its own whose stream takes the capture key at that page, and the
// run is then ended as a closed window is (SIGTERM). The screenshots are
// kept in "arena_road/" of the build folder, for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/golden_frame.h"
#include "tests/support/key_road.h"
#include "tests/support/program_run.h"
#include "tests/support/x_display.h"

namespace fs = std::filesystem;

namespace {

using test_support::add_tap;
using test_support::bmp_contents;
using test_support::key_record;
using test_support::program_folder;
using test_support::run_result;

using test_support::run_to_capture;
using test_support::tap_writer;

constexpr uint8_t k_escape = test_support::key_escape;
constexpr uint8_t k_enter = test_support::key_enter;
constexpr uint8_t k_space = test_support::key_space;
constexpr uint8_t k_down = test_support::key_down;
constexpr uint8_t k_up = test_support::key_up;
constexpr uint8_t k_sysrq = test_support::key_sysrq;
constexpr uint8_t k_tab = test_support::key_tab;

// One stop of the road and the page backgrounds listed when it is reached
// (every picture reader adds to the one list of the run).
struct stop {
    const char* label;
    std::vector<std::string> backgrounds;
    bool fight_built;
    uint64_t golden = 0;  // the capture's hash, where it is a golden frame
};

const std::string k_menu = "mainmenu\\copyright.bmp";
const std::string k_users = "mainmenu\\questbak.bmp";
const std::string k_arena = "mainmenu\\meleebak.bmp";
const std::string k_loading = "mainmenu\\loadingm.bmp";

const std::vector<stop> k_stops = {
    {"main_menu", {k_menu}, false},
    {"name_dialog", {k_menu, k_users}, false},
    {"arena_page", {k_menu, k_users, k_arena}, false},
    // The fight's page keeps the loading page's background.
    {"fight_page", {k_menu, k_users, k_arena, k_loading}, true},
    // The statistics page and the arena page share their background.
    // Golden: the menu's shade tables are back after the fight (a level's
    // tables left in place garble every shaded panel).
    {"statistics_page", {k_menu, k_users, k_arena, k_loading, k_arena}, true,
     0x11b194fb2ea19075},
    {"arena_page_again", {k_menu, k_users, k_arena, k_loading, k_arena}, true},
};

// The road's keys, with the capture key at stop `shot` (0 to 5).
std::vector<key_record> road_keys(size_t shot) {
    tap_writer key;
    size_t reached = 0;
    auto arrive = [&] {
        if (reached++ == shot) key(k_sysrq, 20);
    };
    key(k_escape, 60);  // the logos, for the main menu
    arrive();
    for (int i = 0; i < 3; ++i) key(k_down, 10);  // Tutorial, Quest, Arena
    key(k_enter, 120);                           // no player yet: the name dialog
    arrive();
    for (uint8_t scan : {30, 49, 49, 57, 38, 18, 18}) key(scan, 4);  // "ann lee"
    key(k_enter, 180);
    arrive();
    key(k_down, 10);  // Enter Arena
    key(k_enter, 180);
    arrive();
    // The way out of a fight: Escape opens the in-game menu (the settings,
    // Control Layout, Continue and Quit: a melee saves nothing; as on every
    // menu the first Up lights the last item), and quitting a melee shows
    // its statistics.
    key(k_escape, 120);
    key(k_up, 10);  // Quit
    key(k_enter, 120);
    arrive();
    key(k_space, 180);
    arrive();
    return key.keys;
}

// The page backgrounds among the pictures a run opened, in order, each
// listed again only after another.
std::vector<std::string> backgrounds_opened(const program_folder& folder) {
    std::vector<std::string> seen;
    for (const std::string& line : folder.lines("bitmaps.txt")) {
        if (line != k_menu && line != k_users && line != k_arena && line != k_loading) continue;
        if (seen.empty() || seen.back() != line) seen.push_back(line);
    }
    return seen;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class arena_road_run : public testing::TestWithParam<size_t> {};

TEST_P(arena_road_run, the_key_stream_reaches_the_page_and_its_screenshot_is_kept) {
    const size_t shot = GetParam();
    const stop& at = k_stops[shot];
    program_folder folder("road");
    run_result r;
    ASSERT_TRUE(run_to_capture(folder, road_keys(shot), r)) << folder.read("stderr.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
    EXPECT_EQ(backgrounds_opened(folder), at.backgrounds) << at.label;
    const std::vector<std::string> listed = folder.lines("bitmaps.txt");
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "courtyard\\palette.iff") != listed.end(), at.fight_built)
        << "the courtyard's palette opens when the loading page builds the fight";
    if (shot >= 2) {
        EXPECT_TRUE(folder.exists("saves/Ann Lee")) << "the new player's saves folder";
    }

    bmp_contents picture;
    ASSERT_TRUE(test_support::read_bmp_contents(folder.read("CAPTURE0.BMP"), picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    if (std::string(at.label).rfind("arena_page", 0) == 0) {
        // Above the menus the wall of the page's own background shows: no
        // hidden window (the chat line) lies over it.
        bmp_contents wall;
        ASSERT_TRUE(test_support::read_bmp_contents(
            read_file(program_folder::data_folder() / "mainmenu" / "meleebak.bmp"), wall));
        ASSERT_EQ(wall.rows.size(), picture.rows.size());
        for (size_t y = 0; y < 20; ++y)
            EXPECT_EQ(picture.rows[y].substr(120, 230), wall.rows[y].substr(120, 230)) << "row " << y;
    }
    if (at.golden != 0) {
        std::vector<uint8_t> pixels;
        for (const std::string& row : picture.rows) pixels.insert(pixels.end(), row.begin(), row.end());
        std::array<uint8_t, 768> palette{};
        for (size_t i = 0; i < 256; ++i)
            for (size_t c = 0; c < 3; ++c)
                palette[3 * i + c] = static_cast<uint8_t>(static_cast<uint8_t>(picture.colour_table[4 * i + 2 - c]) >> 2);
        EXPECT_TRUE(test_support::matches_golden_frame(std::string("arena_road_") + at.label, pixels, picture.width,
                                                       picture.height, palette, at.golden));
    }
    const fs::path kept = fs::path(TALVANE_BINARY_DIR) / "arena_road";
    fs::create_directories(kept);
    fs::copy_file(folder.path() / "CAPTURE0.BMP", kept / (std::to_string(shot) + "_" + at.label + ".bmp"),
                  fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(stops, arena_road_run, testing::Range<size_t>(0, 6),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::to_string(info.param) + "_" + k_stops[info.param].label;
                         });

// The ring by key in the real program: its sounds (the swoosh as a portrait
// lights, the click of the choice) are all in the sample set, so the pick
// ends nothing. Six Tabs take the focus from the menu to the player's own head.
TEST(arena_road, a_fighter_is_picked_on_the_ring_by_key) {
    tap_writer key;
    key.to_the_menu_item_as_a_new_user(3);
    for (int i = 0; i < 6; ++i) key(k_tab, 10);
    key(k_enter, 120);  // the ring, the first character lit
    key(k_down, 10);
    key(k_enter, 120);  // the second: the chieftain
    key(k_sysrq, 20);
    program_folder folder("ring");
    run_result r;
    ASSERT_TRUE(run_to_capture(folder, key.keys, r)) << folder.read("stderr.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
    EXPECT_EQ(backgrounds_opened(folder), (std::vector<std::string>{k_menu, k_users, k_arena}));
    const std::vector<std::string> listed = folder.lines("bitmaps.txt");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "mainmenu\\orc_000.bmp"), listed.end())
        << "the chieftain's head shows in the player's row";
    const fs::path kept = fs::path(TALVANE_BINARY_DIR) / "arena_road";
    fs::create_directories(kept);
    fs::copy_file(folder.path() / "CAPTURE0.BMP", kept / "ring_pick.bmp", fs::copy_options::overwrite_existing);
}

// The arena page's own keys off the road: the terrain's thumbnail page (a
// thumbnail for every terrain of the list, the second one chosen) and
// Escape, which asks whether to quit the arena.
struct arena_detour {
    const char* label;
    std::vector<uint8_t> keys;  // after the arena page is reached
    std::vector<std::string> pictures;  // each opened on the way
};

void PrintTo(const arena_detour& d, std::ostream* out) { *out << d.label; }

class arena_detour_run : public testing::TestWithParam<arena_detour> {};

TEST_P(arena_detour_run, the_arena_page_answers_its_keys) {
    tap_writer key;
    key.to_the_menu_item_as_a_new_user(3);
    for (uint8_t scan : GetParam().keys) key(scan, scan == k_enter || scan == k_escape ? 150 : 10);
    key(k_sysrq, 20);
    program_folder folder(std::string("detour_") + GetParam().label);
    run_result r;
    ASSERT_TRUE(run_to_capture(folder, key.keys, r)) << folder.read("stderr.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
    const std::vector<std::string> listed = folder.lines("bitmaps.txt");
    for (const std::string& p : GetParam().pictures)
        EXPECT_NE(std::find(listed.begin(), listed.end(), p), listed.end()) << p;
    const fs::path kept = fs::path(TALVANE_BINARY_DIR) / "arena_road";
    fs::create_directories(kept);
    fs::copy_file(folder.path() / "CAPTURE0.BMP", kept / (std::string("detour_") + GetParam().label + ".bmp"),
                  fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(
    keys, arena_detour_run,
    testing::Values(
        // Down lights Enter Arena, then the terrain; on the thumbnail page
        // Tab moves from the first thumbnail to the second.
        arena_detour{"terrain", {k_down, k_down, k_enter, k_tab, k_enter},
                     {"mainmenu\\arenath0.bmp", "mainmenu\\arenath1.bmp"}},
        arena_detour{"quit_question", {k_escape}, {"options\\dialog1.bmp"}}),
    [](const testing::TestParamInfo<arena_detour>& info) { return std::string(info.param.label); });

// The tournament's ring by key: its light starts on the hero, so Enter
// picks him and the road goes on to the difficulty (a stand-in page on the
// list background for now).
TEST(arena_road, the_tournament_ring_picks_the_hero_at_enter) {
    tap_writer key;
    key.to_the_menu_item_as_a_new_user(4);  // Tutorial, Quest, Arena, Tournament
    key(k_enter, 150);
    key(k_sysrq, 20);
    program_folder folder("tourney_ring");
    run_result r;
    ASSERT_TRUE(run_to_capture(folder, key.keys, r)) << folder.read("stderr.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
    EXPECT_EQ(backgrounds_opened(folder), (std::vector<std::string>{k_menu, k_users, k_arena, k_users}))
        << "the ring's page, then the difficulty's";
    const fs::path kept = fs::path(TALVANE_BINARY_DIR) / "arena_road";
    fs::create_directories(kept);
    fs::copy_file(folder.path() / "CAPTURE0.BMP", kept / "tourney_after_ring.bmp", fs::copy_options::overwrite_existing);
}

// The road into the fight under a real X server, through SDL's X11 driver,
// with the software renderer and with OpenGL chosen.
class arena_road_x11 : public testing::TestWithParam<const char*> {};

TEST_P(arena_road_x11, the_key_stream_reaches_the_fight) {
    test_support::x_display x;
    if (!x.usable()) GTEST_SKIP() << "no X server (Xvfb) for the road: " << x.problem();
    constexpr size_t fight = 3;
    program_folder folder("road_x11");
    run_result r;
    ASSERT_TRUE(run_to_capture(folder, road_keys(fight), r,
                               "SDL_VIDEODRIVER=x11 DISPLAY=" + x.name() + " ASAN_OPTIONS=detect_leaks=0", GetParam()))
        << folder.read("stderr.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
    EXPECT_EQ(backgrounds_opened(folder), k_stops[fight].backgrounds);
    const std::vector<std::string> listed = folder.lines("bitmaps.txt");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "courtyard\\palette.iff"), listed.end()) << "the fight was built";
    // Under OpenGL the 8-bit capture holds none of the 3D frame: only the
    // software run's is kept to look at.
    if (std::string(GetParam()) != "none") return;
    bmp_contents picture;
    ASSERT_TRUE(test_support::read_bmp_contents(folder.read("CAPTURE0.BMP"), picture));
    EXPECT_EQ(picture.width, 640);
    const fs::path kept = fs::path(TALVANE_BINARY_DIR) / "arena_road";
    fs::create_directories(kept);
    fs::copy_file(folder.path() / "CAPTURE0.BMP", kept / "x11_fight_page.bmp", fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(renderers, arena_road_x11, testing::Values("none", "OpenGL"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "none" ? std::string("software") : std::string("opengl");
                         });

}  // namespace
