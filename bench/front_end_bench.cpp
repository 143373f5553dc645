// The front end as a player meets it, on the real program run headless in a
// folder of its own:
// - start_up_to_main_menu: from the command to the main menu's background
//   opening, the logos skipped by the first key of a key stream, so the
//   figure is the program's own work and not the logos' time;
// - idle_main_menu: the share of one core the main menu takes while nobody
//   touches it (no key stream, so still frames wait for events), read from
//   the process's own CPU clock over a few seconds;
// - idle_option_screens: the same for each option screen, reached by a key
//   stream. A run on a stream never waits for events: it runs every frame,
//   60 a second, so the figure is the most such a screen can take idle.
// Progress is seen through the "diagfiles" picture list, polled every few
// milliseconds; the poll's step is the figure's resolution.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/support/key_road.h"
#include "tests/support/program_run.h"

namespace {

using clock_type = std::chrono::steady_clock;
using test_support::program_folder;
using test_support::run_result;

const std::string k_menu_background = "mainmenu\\copyright.bmp";

bool main_menu_shown(const program_folder& folder) {
    return folder.read("bitmaps.txt").find(k_menu_background) != std::string::npos;
}

// Waits (polling every 2 ms) until the condition holds or a minute passes.
template <class condition>
bool wait_for(condition done) {
    const auto until = clock_type::now() + std::chrono::minutes(1);
    while (clock_type::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

int pid_of(const program_folder& folder) {
    int pid = 0;
    wait_for([&] { return (pid = std::atoi(folder.read("pid.txt").c_str())) > 0; });
    return pid;
}

// User and system time of a process, in seconds (fields 14 and 15).
double cpu_seconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t after_name = all.rfind(')');
    if (after_name == std::string::npos) return -1.0;
    std::istringstream fields(all.substr(after_name + 2));
    std::vector<std::string> f;
    for (std::string s; fields >> s;) f.push_back(s);
    // f[0] is field 3 (the state): utime is field 14, stime 15.
    if (f.size() < 13) return -1.0;
    return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void end_run(const program_folder& folder, int pid) {
    run_result r;
    if (pid > 0 && !folder.finished(r)) ::kill(pid, SIGTERM);
    if (!wait_for([&] { return folder.finished(r); }) && pid > 0) ::kill(pid, SIGKILL);
}

// After settle_seconds, the share of one core the run takes over five
// seconds, as the iteration's time and the counter "core_percent"; the run
// is ended. False (the benchmark skipped) when its clock cannot be read.
bool measure_idle(benchmark::State& state, const program_folder& folder, int pid, int settle_seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(settle_seconds));
    const double cpu_before = cpu_seconds(pid);
    const auto wall_before = clock_type::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpu_after = cpu_seconds(pid);
    const double wall = std::chrono::duration<double>(clock_type::now() - wall_before).count();
    end_run(folder, pid);
    if (cpu_before < 0.0 || cpu_after < 0.0) {
        state.SkipWithError("the program's CPU clock could not be read");
        return false;
    }
    state.SetIterationTime(wall);
    state.counters["core_percent"] = 100.0 * (cpu_after - cpu_before) / wall;
    return true;
}

void start_up_to_main_menu(benchmark::State& state) {
    for (auto _ : state) {
        program_folder folder("start_up_bench");
        std::vector<test_support::key_record> keys;
        test_support::add_tap(keys, 1, 1);  // Escape: past the logos
        folder.write("skip.key", test_support::key_stream_bytes(1, keys));
        const auto started = clock_type::now();
        folder.start("-window norand -diagfiles -!skip.key", "");
        const bool shown = wait_for([&] { return main_menu_shown(folder); });
        const auto reached = clock_type::now();
        const int pid = pid_of(folder);
        end_run(folder, pid);
        if (!shown) {
            state.SkipWithError("the main menu never opened");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(reached - started).count());
    }
}
BENCHMARK(start_up_to_main_menu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void idle_main_menu(benchmark::State& state) {
    for (auto _ : state) {
        program_folder folder("idle_bench");
        folder.start("-window norand -diagfiles", "");
        const int pid = pid_of(folder);
        const bool shown = wait_for([&] { return main_menu_shown(folder); });
        if (!shown || pid <= 0) {
            end_run(folder, pid);
            state.SkipWithError("the main menu never opened");
            return;
        }
        // Let the menu slide in and settle first.
        if (!measure_idle(state, folder, pid, 2)) return;
    }
}
BENCHMARK(idle_main_menu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The option screens, by the keys of their road: each screen with the
// picture that shows it has opened.
struct option_screen {
    const char* label;
    int options_item;        // the item of the options page, 0: the page itself
    const char* picture;
};
constexpr option_screen k_option_screens[] = {
    {"options_page", 0, "mainmenu\\questbak.bmp"},
    {"control_layout", 9, "mainmenu\\keys.bmp"},
    {"custom_moves", 11, "mainmenu\\thinscro.bmp"},
    {"credits", 12, "mainmenu\\credits.bmp"},
};

void idle_option_screens(benchmark::State& state) {
    const option_screen& screen = k_option_screens[state.range(0)];
    state.SetLabel(screen.label);
    for (auto _ : state) {
        program_folder folder(std::string("idle_") + screen.label);
        test_support::tap_writer key;
        key.to_the_menu_item(5, 150);
        for (int i = 0; i < screen.options_item; ++i) key(test_support::key_down, 10);
        if (screen.options_item > 0) key(test_support::key_enter, 150);
        folder.write("road.key", test_support::key_stream_bytes(1, key.keys));
        folder.start("-window norand -diagfiles -!road.key", "");
        const int pid = pid_of(folder);
        const bool shown =
            wait_for([&] { return folder.read("bitmaps.txt").find(screen.picture) != std::string::npos; });
        if (!shown || pid <= 0) {
            end_run(folder, pid);
            state.SkipWithError("the screen never opened");
            return;
        }
        // The menus slide in and the sword settles first.
        if (!measure_idle(state, folder, pid, 3)) return;
    }
}
BENCHMARK(idle_option_screens)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
