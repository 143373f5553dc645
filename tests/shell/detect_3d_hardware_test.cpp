// The real program choosing its 3D library at start-up, with SDL's offscreen
// driver (a GL context through EGL on Mesa's llvmpipe, no display): the
// stored choice of the OpenGL library runs the logo chain through it; a
// stored name the list does not offer runs in software and is cleared; with
// nothing stored the choice dialog comes (headless, it answers with the
// software line). On a private X server (1280x720, GL through Mesa) the
// dialog is answered by mouse and by keyboard as a player would, and its
// screenshot is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/x_display.h"

namespace {

using test_support::program_folder;
using test_support::run_result;

constexpr uint8_t k_escape = 1;
constexpr uint8_t k_enter = 28;

const char* const k_user_key = "[HKEY_CURRENT_USER\\Software\\Quillfen\\Talvane\\1.0]\n";

void store_choice(const program_folder& folder, const std::string& name) {
    std::filesystem::create_directories(folder.path() / "config" / "talvane");
    folder.write("config/talvane/registry.txt", std::string(k_user_key) + "\"RL_DLL_NAME\"=\"" + name + "\"\n");
}

std::string stored_choice(const program_folder& folder) {
    const std::string text = folder.read("config/talvane/registry.txt");
    const std::string key = "\"RL_DLL_NAME\"=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "(missing)";
    const size_t end = text.find('"', at + key.size());
    return text.substr(at + key.size(), end - at - key.size());
}

run_result run_leaving_at_once(const program_folder& folder) {
    std::vector<test_support::key_record> keys;
    // Escape leaves the logos for the main menu, where Escape moves the
    // focus to Quit and Enter quits.
    test_support::add_tap(keys, 10, k_escape);
    test_support::add_tap(keys, 30, k_escape);
    test_support::add_tap(keys, 40, k_enter);
    folder.write("leave.key", test_support::key_stream_bytes(1, keys));
    return folder.run("-window norand -debug -!leave.key", "SDL_VIDEODRIVER=offscreen");
}

TEST(detect_3d_hardware_run, stored_opengl_runs_the_logos_through_the_library) {
    program_folder folder("gl_stored");
    store_choice(folder, "OpenGL");
    const run_result r = run_leaving_at_once(folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("3D device: OpenGL"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("OpenGL: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WinMain exiting.\n"), std::string::npos) << r.err;
    EXPECT_EQ(stored_choice(folder), "OpenGL");
}

TEST(detect_3d_hardware_run, a_name_not_offered_is_never_loaded_and_is_cleared) {
    program_folder folder("gl_refused");
    store_choice(folder, "/tmp/not-a-library.so");
    const run_result r = run_leaving_at_once(folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("3D device:"), std::string::npos) << r.err;
    EXPECT_EQ(stored_choice(folder), "");
}

TEST(detect_3d_hardware_run, nothing_stored_shows_the_choice_dialog) {
    program_folder folder("gl_dialog");
    std::filesystem::remove(folder.path() / "config" / "talvane" / "registry.txt");
    const run_result r = run_leaving_at_once(folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Talvane - 3D Hardware Detection: Talvane has detected support for 3D hardware."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("  OpenGL\n  Do Not Use 3D Hardware -- Use Software Rendering Only\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("3D device:"), std::string::npos) << r.err;
    // Not ticked: nothing stored, the dialog comes again next time.
    EXPECT_EQ(stored_choice(folder), "");
}

constexpr int k_screen_w = 1280;
constexpr int k_screen_h = 720;

// What the program says of its dialog on the debugger output.
struct dialog_place {
    int x = 0, y = 0, w = 0, h = 0;
    int list_x = 0, list_y = 0, row = 0;
    int ok_x = 0, ok_y = 0, cancel_x = 0, cancel_y = 0, box_x = 0, box_y = 0;
};

bool parse_place(const std::string& err, dialog_place& p) {
    const size_t at = err.find("Choice dialog shown at ");
    if (at == std::string::npos) return false;
    return std::sscanf(err.c_str() + at,
                       "Choice dialog shown at %d,%d size %dx%d; list %d,%d rows of %d; OK %d,%d; Cancel %d,%d; box "
                       "%d,%d.",
                       &p.x, &p.y, &p.w, &p.h, &p.list_x, &p.list_y, &p.row, &p.ok_x, &p.ok_y, &p.cancel_x,
                       &p.cancel_y, &p.box_x, &p.box_y) == 13;
}

// Polls a condition on the program's progress, never a fixed delay; false
// after a minute.
template <class Condition>
bool wait_for(Condition done) {
    for (int waited = 0; waited < 60000; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The screenshot as a PPM beside the run's output, for a person to look at.
void keep_screenshot(const program_folder& folder, const std::vector<uint32_t>& pixels, int w, int h) {
    std::ofstream out(folder.path() / "dialog.ppm", std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (uint32_t p : pixels) out << static_cast<char>(p >> 16) << static_cast<char>(p >> 8) << static_cast<char>(p);
}

struct answer_case {
    const char* label;
    // xdotool commands, in turn; "{row N}", "{ok}", "{cancel}" and "{box}"
    // stand for the points the dialog reported.
    std::vector<std::string> steps;
    int exit_code;
    const char* stored;
    bool opengl_used;
};

void PrintTo(const answer_case& c, std::ostream* out) { *out << c.label; }

std::string with_points(std::string step, const dialog_place& p) {
    const auto put = [&step](const std::string& name, int x, int y) {
        const size_t at = step.find(name);
        if (at != std::string::npos) step.replace(at, name.size(), std::to_string(x) + " " + std::to_string(y));
    };
    put("{row 0}", p.list_x + 30, p.list_y + p.row / 2);
    put("{row 1}", p.list_x + 30, p.list_y + p.row + p.row / 2);
    put("{ok}", p.ok_x, p.ok_y);
    put("{cancel}", p.cancel_x, p.cancel_y);
    put("{box}", p.box_x, p.box_y);
    return step;
}

class render_choice_dialog_run : public testing::TestWithParam<answer_case> {};

TEST_P(render_choice_dialog_run, answers_are_stored_and_cancel_ends_the_program) {
    const answer_case& c = GetParam();
    test_support::x_display x(k_screen_w, k_screen_h);
    if (!x.usable()) GTEST_SKIP() << "no X server: " << x.problem();

    program_folder folder("choice");
    std::filesystem::remove(folder.path() / "config" / "talvane" / "registry.txt");
    // Nothing stored: the dialog comes. The X libraries keep some memory to
    // the end, which is not the program's.
    folder.start("-debug -diagfiles norand", "SDL_VIDEODRIVER=x11 DISPLAY=" + x.name() + " ASAN_OPTIONS=detect_leaks=0");
    dialog_place place;
    run_result result;
    const bool shown = wait_for([&] { return parse_place(folder.read("stderr.txt"), place) || folder.finished(result); });
    ASSERT_TRUE(shown && parse_place(folder.read("stderr.txt"), place))
        << "no dialog; the program wrote:\n" << folder.read("stderr.txt");

    // One small dialog in the middle of the screen, and nothing else drawn.
    EXPECT_LE(place.w, 640);
    EXPECT_LE(place.h, 400);
    EXPECT_NEAR(place.x, (k_screen_w - place.w) / 2, 1);
    EXPECT_NEAR(place.y, (k_screen_h - place.h) / 2, 1);
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    // The dialog reaches the screen a moment after it says so.
    const bool seen = wait_for([&] {
        shot = x.screenshot(w, h);
        return w == k_screen_w && h == k_screen_h &&
               shot[static_cast<size_t>(place.y + place.h / 2) * k_screen_w + place.x + place.w / 2] != 0;
    });
    ASSERT_TRUE(seen) << "no screenshot of the dialog could be taken";
    keep_screenshot(folder, shot, w, h);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            if (shot[static_cast<size_t>(yy) * w + xx] != 0) {
                x0 = std::min(x0, xx);
                y0 = std::min(y0, yy);
                x1 = std::max(x1, xx);
                y1 = std::max(y1, yy);
            }
    EXPECT_EQ(x0, place.x) << "see " << (folder.path() / "dialog.ppm").string();
    EXPECT_EQ(y0, place.y);
    EXPECT_EQ(x1, place.x + place.w - 1);
    EXPECT_EQ(y1, place.y + place.h - 1);

    // Without a window manager the keys go to the window under the pointer.
    ASSERT_TRUE(x.xdotool("mousemove " + std::to_string(k_screen_w / 2) + " " + std::to_string(k_screen_h / 2)))
        << "xdotool is missing (scripts/setup.sh installs it)";
    for (const std::string& step : c.steps) ASSERT_TRUE(x.xdotool(with_points(step, place))) << step;
    if (c.exit_code == 0) {
        // The logos come; Escape on the first leaves them for the main menu,
        // where Escape moves the focus to Quit and Enter quits.
        ASSERT_TRUE(wait_for([&] {
            return folder.read("stderr.txt").find("Keyboard acquired.") != std::string::npos || folder.finished(result);
        }));
        x.xdotool("key Escape");
        ASSERT_TRUE(wait_for([&] {
            return folder.read("bitmaps.txt").find("mainmenu\\copyright.bmp") != std::string::npos ||
                   folder.finished(result);
        }));
        x.xdotool("key Escape");
        x.xdotool("key Return");
    }
    const bool ended = wait_for([&] { return folder.finished(result); });
    ASSERT_TRUE(ended) << folder.read("stderr.txt");
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(stored_choice(folder), c.stored);
    EXPECT_EQ(result.err.find("3D device: OpenGL") != std::string::npos, c.opengl_used) << result.err;
    const bool cancelled = result.err.find("Talvane ends: you cancelled the choice of the 3D renderer.\n") !=
                           std::string::npos;
    EXPECT_EQ(cancelled, c.exit_code != 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    cases, render_choice_dialog_run,
    testing::Values(
        answer_case{"software_ticked_by_mouse", {"mousemove {row 1} click 1", "mousemove {box} click 1", "mousemove {ok} click 1"},
                    0, "none", false},
        answer_case{"opengl_ticked_by_keyboard", {"key Home", "key Tab Tab Tab", "key space", "key Return"}, 0, "OpenGL",
                    true},
        answer_case{"opengl_not_ticked_by_double_click", {"mousemove {row 0} click --repeat 2 1"}, 0, "", true},
        answer_case{"cancel_by_mouse", {"mousemove {cancel} click 1"}, 1, "", false},
        answer_case{"escape_cancels", {"key Escape"}, 1, "", false}),
    [](const testing::TestParamInfo<answer_case>& info) { return std::string(info.param.label); });

}  // namespace
