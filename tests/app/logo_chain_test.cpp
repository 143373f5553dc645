// The real program through its start-up logo chain to the main menu,
// headless: the whole chain (once), a capture of a shown logo, generated key
// streams that skip the logos and quit on the menu, and a recorded key stream
// played back. A run with a key stream runs on frame time (60 frames to the
// second), so a tick below is a frame as much as a poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/x_display.h"

namespace {

using test_support::add_tap;
using test_support::bmp_contents;
using test_support::key_record;
using test_support::program_folder;
using test_support::run_result;

constexpr uint8_t k_escape = 1;
constexpr uint8_t k_enter = 28;
constexpr uint8_t k_space = 57;
constexpr uint8_t k_sysrq = 183;  // writes the capture ring

// What "diagfiles" lists in "bitmaps.txt": each logo as its slide opens.
const std::vector<std::string> k_logos = {"mainmenu\\qvlogo.bmp", "mainmenu\\quillogo.bmp", "mainmenu\\qelmlogo.bmp",
                                          "mainmenu\\biglogo.bmp"};

// The pictures a run opened after the ones of the first page open: the arrow
// and the menu font.
const std::vector<std::string> k_menu_pictures = {"mainmenu\\arrow.bmp", "mainmenu\\alphabe0.bmp",
                                                  "mainmenu\\alphabe1.bmp", "mainmenu\\alphabe2.bmp",
                                                  "mainmenu\\alphabe3.bmp"};

// The main menu's background: the chain has ended in the menu.
const std::string k_main_menu_picture = "mainmenu\\copyright.bmp";

// The logos listed before the main menu opened; a failure when it never did.
std::vector<std::string> logos_opened(const program_folder& folder) {
    const std::vector<std::string>& menu = k_menu_pictures;
    std::vector<std::string> lines = folder.lines("bitmaps.txt");
    if (lines.size() < menu.size() || !std::equal(menu.begin(), menu.end(), lines.begin())) {
        ADD_FAILURE() << "the first page open did not load the arrow and the menu font first";
        return lines;
    }
    const auto first = lines.begin() + static_cast<ptrdiff_t>(menu.size());
    const auto at_menu = std::find(first, lines.end(), k_main_menu_picture);
    EXPECT_NE(at_menu, lines.end()) << "the chain did not lead to the main menu";
    return std::vector<std::string>(first, at_menu);
}

// On the main menu Escape moves the focus to Quit and Enter takes it.
void add_menu_quit(std::vector<key_record>& keys, int32_t tick) {
    add_tap(keys, tick, k_escape);
    add_tap(keys, tick + 10, k_enter);
}

// Waits (up to a minute, polling the files) until `done` holds.
template <class condition>
bool wait_for(condition done) {
    for (int waited = 0; waited < 60000; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

void expect_clean_end(const run_result& r) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("WinMain exiting.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
}

bmp_contents logo_picture(const std::string& file) {
    bmp_contents logo;
    std::ifstream in(program_folder::data_folder() / "mainmenu" / file, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(test_support::read_bmp_contents(data, logo)) << file;
    return logo;
}

// Milliseconds since the system started, as the kernel reports them.
uint32_t uptime_ms() {
    std::ifstream in("/proc/uptime");
    double seconds = 0.0;
    in >> seconds;
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * 1000.0));
}

// The one run of the whole chain. It records its keys: there are none, and
// the stream holds only the start-up seed, taken from the system's clock, so
// that no two runs seed alike. Once the main menu shows, the end is asked
// for as a window's close (SIGTERM), which goes through the shut-down.
TEST(logo_chain_run, shows_the_four_logos_for_their_seconds_then_the_menu_and_ends_through_the_shut_down) {
    program_folder folder("chain");
    const uint32_t before = uptime_ms();
    folder.start("-window -norand -debug -diagfiles -krecorded.key", "");
    const bool menu_shown = wait_for([&] {
        const std::vector<std::string> lines = folder.lines("bitmaps.txt");
        return std::find(lines.begin(), lines.end(), k_main_menu_picture) != lines.end();
    });
    const int pid = std::atoi(folder.read("pid.txt").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    run_result r;
    const bool ended = wait_for([&] { return folder.finished(r); });
    if (!ended) ::kill(pid, SIGKILL);
    const uint32_t after = uptime_ms();
    ASSERT_TRUE(menu_shown) << folder.read("bitmaps.txt");
    ASSERT_TRUE(ended);
    expect_clean_end(r);
    EXPECT_EQ(logos_opened(folder), k_logos);
    // 2 + 2 + 2 + 4 seconds of logos, after the mode's one-second settle.
    EXPECT_GE(r.elapsed_ms, 10000);
    int32_t seed = 0;
    std::vector<key_record> records;
    ASSERT_TRUE(test_support::parse_key_stream(folder.read("recorded.key"), seed, records));
    EXPECT_TRUE(records.empty());
    if (before > 0) {
        // /proc/uptime counts hundredths of a second.
        EXPECT_LE(static_cast<uint32_t>(static_cast<uint32_t>(seed) - (before - 20)), after + 20 - (before - 20))
            << "seed " << seed << ", uptime " << before << " to " << after << " ms";
    }
}

TEST(logo_chain_run, the_capture_key_writes_the_logo_on_the_screen_as_a_bmp) {
    program_folder folder("capture");
    std::vector<key_record> keys;
    // Tick 60 falls a second into the first logo, which shows at full
    // brightness from its fade-in's end (0.5 s) to its fade-out (1.5 s);
    // Escape then leaves the chain and the menu quits.
    add_tap(keys, 60, k_sysrq);
    add_tap(keys, 70, k_escape);
    add_menu_quit(keys, 90);
    folder.write("capture.key", test_support::key_stream_bytes(1, keys));
    const run_result r = folder.run("-window -norand -debug -cap1 -!capture.key");
    expect_clean_end(r);
    ASSERT_TRUE(folder.exists("CAPTURE0.BMP"));
    EXPECT_FALSE(folder.exists("CAPTURE1.BMP"));  // a ring of one frame
    bmp_contents shot;
    ASSERT_TRUE(test_support::read_bmp_contents(folder.read("CAPTURE0.BMP"), shot));
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
    const bmp_contents logo = logo_picture("qvlogo.bmp");
    EXPECT_TRUE(shot.rows == logo.rows) << "the capture is not the publisher logo";
    // Its colours are those shown: the logo's, dimmed by the fade at most.
    int brightest = 0;
    for (size_t i = 0; i < 1024; ++i) {
        if (i % 4 == 3) continue;
        const auto shown = static_cast<uint8_t>(shot.colour_table[i]);
        EXPECT_LE(shown, static_cast<uint8_t>(logo.colour_table[i])) << i;
        brightest = std::max<int>(brightest, shown);
    }
    EXPECT_GT(brightest, 0);
}

struct skip_case {
    const char* label;
    const char* options;
    std::vector<std::pair<int32_t, uint8_t>> taps;  // tick, scan code
    size_t logos_shown;
    int64_t min_ms;
    int32_t quit_tick;  // when the main menu is asked to quit
};

void PrintTo(const skip_case& c, std::ostream* out) { *out << c.label; }

class logo_skip_run : public testing::TestWithParam<skip_case> {};

TEST_P(logo_skip_run, keys_of_a_played_back_stream_skip_the_logos_and_the_run_ends_sooner) {
    const skip_case& c = GetParam();
    program_folder folder("skip");
    std::vector<key_record> keys;
    for (const auto& [tick, scan] : c.taps) add_tap(keys, tick, scan);
    add_menu_quit(keys, c.quit_tick);
    folder.write("skip.key", test_support::key_stream_bytes(1763, keys));
    const run_result r = folder.run(std::string(c.options) + " -norand -debug -diagfiles -!skip.key");
    expect_clean_end(r);
    EXPECT_EQ(logos_opened(folder),
              std::vector<std::string>(k_logos.begin(), k_logos.begin() + static_cast<ptrdiff_t>(c.logos_shown)));
    EXPECT_GE(r.elapsed_ms, c.min_ms);
}

// Each slide's open polls the keyboard once more, so keys stay ten polls
// apart. A run that leaves the chain early shows fewer logos; one that waits
// out the title logo (240 frames) reaches the menu before the quit at 400.
INSTANTIATE_TEST_SUITE_P(
    cases, logo_skip_run,
    testing::Values(skip_case{"escape_leaves_the_chain_from_the_first_logo", "-window", {{10, k_escape}}, 1, 0, 30},
                    skip_case{"space_skips_each_logo_and_escape_the_last",
                              "-window",
                              {{10, k_space}, {20, k_space}, {30, k_space}, {40, k_escape}},
                              4,
                              0,
                              60},
                    skip_case{"the_same_full_screen",
                              "",
                              {{10, k_space}, {20, k_space}, {30, k_space}, {40, k_escape}},
                              4,
                              0,
                              60},
                    // The capture key writes the captures and is no key to the logo.
                    skip_case{"the_capture_key_does_not_skip_a_logo",
                              "-window -cap1",
                              {{10, k_sysrq}, {20, k_space}, {30, k_escape}},
                              2,
                              0,
                              50},
                    skip_case{"the_title_logo_reached_by_keys_runs_its_four_seconds",
                              "-window",
                              {{10, k_space}, {20, k_space}, {30, k_space}},
                              4,
                              4000,
                              400}),
    [](const testing::TestParamInfo<skip_case>& info) { return std::string(info.param.label); });

// Keys are recorded only from a real keyboard, so the recording runs on a
// private X server (SDL's X11 driver) with keys sent through the X test
// extension as the program reaches each logo; the play-back runs headless as
// usual.
TEST(logo_chain_record, keys_recorded_with_k_play_back_to_the_same_pages_at_the_same_frames) {
    test_support::x_display x;
    if (!x.usable()) GTEST_SKIP() << "no X server for the recording: " << x.problem();

    program_folder recording("record-keys");
    // The X libraries keep some memory to the end, which is not the program's.
    recording.start("-window -norand -debug -diagfiles -cap1 -krecorded.key",
                    "SDL_VIDEODRIVER=x11 DISPLAY=" + x.name() + " ASAN_OPTIONS=detect_leaks=0");
    // Keys reach the program once it says that its keyboard is acquired (the
    // window has the focus). Each goes to the logo that has just opened and
    // listed itself, so the program's own progress paces the keys, and every
    // key comes long before its logo's time is up. Print is SysRq: it writes
    // the capture and is no key to the logo, so space goes on once the
    // capture is written.
    const std::string err = (recording.path() / "stderr.txt").string();
    const std::string listed = (recording.path() / "bitmaps.txt").string();
    const std::string capture = (recording.path() / "CAPTURE0.BMP").string();
    // The first page's open lists the arrow and the menu font before its logo.
    auto logo = [](size_t k) { return std::to_string(k_menu_pictures.size() + k); };
    const bool sent = x.press_keys({{err, "=Keyboard acquired.", ""},
                                    {listed, logo(1), "space"},
                                    {listed, logo(2), "space"},
                                    {listed, logo(3), "Print"},
                                    {capture, "=BM", "space"},
                                    {listed, logo(4), "Escape"},
                                    // The menu's background, then its logo, sword
                                    // and panel: Escape puts the focus on Quit,
                                    // Enter quits.
                                    {listed, logo(5), "Escape"},
                                    {listed, logo(5), "Return"}});
    run_result first;
    for (int waited = 0; !recording.finished(first) && waited < 60000; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(sent) << "the keys could not be sent; the program listed:\n" << recording.read("bitmaps.txt");
    ASSERT_TRUE(recording.finished(first)) << "the run did not end; it listed:\n"
                                           << recording.read("bitmaps.txt") << "and wrote:\n"
                                           << recording.read("stderr.txt");
    expect_clean_end(first);
    const std::vector<std::string> pages = recording.lines("bitmaps.txt");
    EXPECT_EQ(logos_opened(recording), k_logos);

    int32_t seed = 0;
    std::vector<key_record> records;
    ASSERT_TRUE(test_support::parse_key_stream(recording.read("recorded.key"), seed, records));
    std::vector<uint8_t> pressed;
    int32_t last_tick = -1;
    for (const key_record& k : records) {
        EXPECT_GE(k.tick, last_tick);
        last_tick = k.tick;
        if (k.released == 0) pressed.push_back(k.scan);
    }
    EXPECT_EQ(pressed, (std::vector<uint8_t>{k_space, k_space, k_sysrq, k_space, k_escape, k_escape, k_enter}));

    program_folder playing("play-keys");
    playing.write("recorded.key", recording.read("recorded.key"));
    const run_result second = playing.run("-window -norand -debug -diagfiles -cap1 -!recorded.key");
    expect_clean_end(second);
    EXPECT_EQ(playing.lines("bitmaps.txt"), pages);
    // The capture was taken in the same poll of both runs: the same logo was
    // on the screen (its fade, paced by the clock, may differ).
    bmp_contents recorded_shot;
    bmp_contents played_shot;
    ASSERT_TRUE(test_support::read_bmp_contents(recording.read("CAPTURE0.BMP"), recorded_shot));
    ASSERT_TRUE(test_support::read_bmp_contents(playing.read("CAPTURE0.BMP"), played_shot));
    EXPECT_TRUE(played_shot.rows == recorded_shot.rows);
    EXPECT_TRUE(played_shot.rows == logo_picture("qelmlogo.bmp").rows) << "not the control-scheme logo";
}

}  // namespace

namespace {

// A key pressed as soon as the window shows (while the program still starts
// and its first logo opens) is the player's: one Escape leaves the chain
// from the first logo.
TEST(logo_chain_record, a_key_pressed_as_the_window_appears_is_not_lost) {
    test_support::x_display x;
    if (!x.usable()) GTEST_SKIP() << "no X server: " << x.problem();
    program_folder folder("first-key");
    folder.start("-window -norand -debug -diagfiles", "SDL_VIDEODRIVER=x11 DISPLAY=" + x.name() + " ASAN_OPTIONS=detect_leaks=0");
    const std::string listed = (folder.path() / "bitmaps.txt").string();
    // The first logo, then the menu's background: Escape moves to Quit,
    // Enter quits.
    const std::string at_menu = std::to_string(k_menu_pictures.size() + 2);
    const bool sent = x.press_keys({{listed, "@window", "Escape"}, {listed, at_menu, "Escape"}, {listed, at_menu, "Return"}});
    run_result r;
    for (int waited = 0; !folder.finished(r) && waited < 60000; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(sent) << "the keys could not be sent; the program listed:\n" << folder.read("bitmaps.txt");
    ASSERT_TRUE(folder.finished(r)) << folder.read("bitmaps.txt") << folder.read("stderr.txt");
    expect_clean_end(r);
    EXPECT_EQ(logos_opened(folder), std::vector<std::string>(k_logos.begin(), k_logos.begin() + 1));
}

}  // namespace
