// Runs the real program headless and reads what it wrote on stderr.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/process.h"
#include "tests/support/data_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/x_display.h"

namespace fs = std::filesystem;

namespace {

struct outcome {
    int exit_code = -1;
    std::string err;
};

class talvane_run : public testing::Test {
protected:
    void SetUp() override {
        scratch = folder.path();
        // Escape on the first logo leaves the chain for the main menu (the
        // whole chain runs in the logo chain's own test), where Escape moves
        // the focus to Quit and Enter quits.
        std::vector<test_support::key_record> keys;
        test_support::add_tap(keys, 10, 1);
        test_support::add_tap(keys, 30, 1);
        test_support::add_tap(keys, 40, 28);
        std::ofstream(scratch / "escape.key", std::ios::binary) << test_support::key_stream_bytes(1763, keys);
    }

    // Its own lock folder and settings folder, so runs never meet each other
    // or a copy the developer has open. The environment comes after the
    // dummy drivers and may take them back.
    outcome run(const std::string& options, const std::string& environment = "") {
        fs::path err_file = scratch / "stderr.txt";
        std::string command = "cd '" + scratch.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR='" +
                              scratch.string() + "' XDG_CONFIG_HOME='" + scratch.string() + "' " + environment +
                              " '" TALVANE_BINARY_DIR "/talvane' " + options + " </dev/null >/dev/null 2>'" +
                              err_file.string() + "'";
        int status = std::system(command.c_str());
        outcome out;
        // The shell's status: the exit code sits in the second byte.
        if (status != -1 && (status & 0x7f) == 0) out.exit_code = (status >> 8) & 0xff;
        std::ifstream in(err_file);
        std::stringstream text;
        text << in.rdbuf();
        out.err = text.str();
        return out;
    }

    test_support::temp_folder folder;
    fs::path scratch;
};

// A player's run says nothing on stderr; the debugger output shows there
// only when asked for, by "-debug" or "-mono".
TEST_F(talvane_run, starts_and_ends_headless_full_screen_and_windowed) {
    // The program works in its own folder: the stream is named by its full path.
    const std::string escape = " -!" + (scratch / "escape.key").string();
    for (const std::string options : {"", "-window", "-WINDOW  norand", "-window -debug", "-mono"}) {
        outcome out = run(options + escape);
        EXPECT_EQ(out.exit_code, 0) << options << "\n" << out.err;
        if (options.find("debug") == std::string::npos && options.find("mono") == std::string::npos) {
            EXPECT_EQ(out.err, "") << options;
            continue;
        }
        size_t called = out.err.find("WinMain called.\n");
        size_t exiting = out.err.find("WinMain exiting.\n");
        ASSERT_NE(called, std::string::npos) << out.err;
        ASSERT_NE(exiting, std::string::npos) << out.err;
        EXPECT_LT(called, exiting);
        EXPECT_EQ(out.err.find("Exception"), std::string::npos) << out.err;
        EXPECT_EQ(out.err.find("KELFORCE"), std::string::npos) << out.err;
        EXPECT_NE(out.err.find("\nNo force-feedback joystick or wheel was found: force feedback is off.\n"),
                  std::string::npos)
            << out.err;
    }
}

TEST_F(talvane_run, a_second_copy_says_so_and_ends_with_0_at_once) {
    setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    ASSERT_TRUE(host::acquire_single_instance());  // this process is the first copy
    outcome out = run("");
    host::release_single_instance();
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.err, "Talvane is already running.\n");
}

// A key stream that cannot be written is named at once, with the reason.
TEST_F(talvane_run, an_unwritable_key_stream_is_named_with_why) {
    const std::string file = (scratch / "no_folder" / "keys.key").string();
    const outcome out = run("-window -k" + file);
    EXPECT_EQ(out.exit_code, 255) << out.err;
    EXPECT_EQ(out.err.rfind("Talvane cannot write the key stream file \"" + file + "\": No such file or directory.\n", 0),
              0u)
        << out.err;
    EXPECT_NE(out.err.find("Unable to open key stream\n"), std::string::npos) << out.err;
}

// An audio driver that cannot be opened is said once; the run goes on.
TEST_F(talvane_run, without_an_audio_device_it_says_so_once_and_plays_on) {
    const std::string escape = " -!" + (scratch / "escape.key").string();
    const outcome out = run("-window" + escape, "SDL_AUDIODRIVER=no_such_driver");
    EXPECT_EQ(out.exit_code, 0) << out.err;
    const std::string told = "Talvane cannot open the audio device, so it plays without sound";
    const size_t at = out.err.find(told);
    ASSERT_NE(at, std::string::npos) << out.err;
    EXPECT_EQ(out.err.find(told, at + 1), std::string::npos) << out.err;
}

// No video driver asked for and no display to show on: SDL would fall back
// to a driver that shows nothing, and the run would go unseen.
TEST_F(talvane_run, without_a_display_it_says_so_and_fails) {
    const outcome out = run("-window", "SDL_VIDEODRIVER= DISPLAY= WAYLAND_DISPLAY=");
    EXPECT_EQ(out.exit_code, 1) << out.err;
    EXPECT_NE(out.err.find("Talvane found no display for its window"), std::string::npos) << out.err;
    EXPECT_EQ(out.err.find("WinMain exiting.\n"), std::string::npos) << out.err;
}

TEST_F(talvane_run, a_missing_data_folder_is_named_with_where_it_was_looked_for) {
    const std::string missing = (scratch / "no_data").string();
    // Packs off (-f): the loose file is named; packs on: its pack.
    for (const std::string packs : {"-f ", ""}) {
        const outcome out = run("-window " + packs + "-o" + missing);
        EXPECT_EQ(out.exit_code, 1) << out.err;
        // The first file start-up misses, named, then where it was looked
        // for, in the box (which, headless, is written to stderr).
        const std::string where = "Looked in " + missing + "/ (no second root is set).";
        const size_t told = out.err.find("Exception: Couldn't open ");
        ASSERT_NE(told, std::string::npos) << out.err;
        const std::string text = out.err.substr(told);
        if (packs.empty()) {
            EXPECT_NE(text.find("\nThe pack "), std::string::npos) << text;
            EXPECT_NE(text.find(".atd was not found. " + where + "\n"), std::string::npos) << text;
            EXPECT_NE(text.find("start the game with the option -f.\n"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("\n" + where + "\n"), std::string::npos) << text;
            EXPECT_EQ(text.find(".atd"), std::string::npos) << text;
        }
    }
}

// The error box waits for its button; an end asked for meanwhile must still
// end the program. The box needs a display: a private X server.
TEST(talvane_error_box, does_not_hold_off_sigterm) {
    test_support::x_display x;
    if (!x.usable()) GTEST_SKIP() << "no X server for the box: " << x.problem();
    test_support::program_folder folder("box");
    folder.start("-window -debug -o" + (folder.path() / "no_data").string(),
                 "SDL_VIDEODRIVER=x11 DISPLAY=" + x.name() + " ASAN_OPTIONS=detect_leaks=0");
    // The text reaches stderr just before the box opens.
    test_support::run_result result;
    bool told = false;
    for (int waited = 0; !told && waited < 60000; waited += 20) {
        told = folder.read("stderr.txt").find("Looked in") != std::string::npos;
        if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(told) << folder.read("stderr.txt");
    const int pid = std::atoi(folder.read("pid.txt").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    bool ended = false;
    for (int waited = 0; !ended && waited < 60000; waited += 20) {
        ended = folder.finished(result);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "the box kept the program from ending";
}

}  // namespace
