// Script threads: a full thread table (128 threads, all the table holds at
// once) of mixed events (flags set, toggled and tested, branches, waits,
// nops, delays, threads that start threads) stepped for 1000 steps; the time
// is per step. Each thread starts a fresh copy of itself every few steps, so
// that over the run many more than a thousand threads come and go.
#include <benchmark/benchmark.h>

#include <string>

#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "game/game.h"
#include "bench/sample_data.h"
#include "bench/sample_scenes.h"

namespace {

const char* const mixed_script = R"(
gate {
    set_flag(1, 1);
    if (test_flag(2, 1)) { toggle_flag(3); } else { set_flag(4, 0); }
    wait(test_flag(1, 1));
    nop();
    delay(0.25);
    toggle_flag(2);
    begin_thread(gate);
}
bell {
    delay(0.1);
    if (not(test_flag(3, 1))) { set_flag(5, 1); toggle_flag(6); }
    nop();
    nop();
    begin_thread(bell);
}
watch {
    dravo() { toggle_flag(7); delay(0.05); set_flag(8, 0); }
    wait(test_flag(8, 0));
    delay(0.3);
    begin_thread(watch);
}
)";

void script_threads(benchmark::State& state) {
    game_object = new game;
    parse_event_script(mixed_script, "bench.evt");
    const int32_t names[] = {intern_event_name("gate"), intern_event_name("bell"), intern_event_name("watch")};
    // A watcher's first step starts a thread of its own, and a thread that
    // starts its next copy is in the table with it for a moment: so many are
    // started that the table is as full as it gets without overflowing.
    const auto room = static_cast<int32_t>(state.range(0)) - 2;
    int32_t watchers = 0;
    for (int32_t i = 0; event_threads.count + watchers < room; ++i) {
        const int32_t kind = i % 5 < 2 ? 0 : i % 5 < 4 ? 1 : 2;
        if (kind == 2) ++watchers;
        launch_event(names[kind], nullptr);
    }
    run_event_threads();
    int64_t threads = 0;
    for (auto _ : state) {
        run_event_threads();
        threads += event_threads.count;
    }
    state.counters["threads_per_step"] =
        benchmark::Counter(static_cast<double>(threads) / static_cast<double>(state.iterations()));
    state.counters["thread_steps"] = benchmark::Counter(static_cast<double>(threads), benchmark::Counter::kIsRate);
    delete game_object;
    game_object = nullptr;
}

BENCHMARK(script_threads)->Arg(event_thread_capacity)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The sample hall's fixtures driven by a full thread table of fixture,
// motion, breakable and animation-free world statements: doors slid to and
// fro, the lift turned and bobbed, the lever faced about, the crate's state
// tested. The time is per step of the threads and the fixtures' motion.
const char* const fixture_script = R"(
mover {
    fixture_translate($door.off, <-60,0,690>, 0.5);
    fixture_translate($door.off, <-180,0,690>, 0.5);
    begin_thread(mover);
}
turner {
    fixture_rotate($lift.off, 0, 0.3, 0, 0.2);
    fixture_point_at($lever.off, <0,0,0>, 1);
    set_fixture_visibility($pillar_a.off, 1);
    begin_thread(turner);
}
watcher {
    if (box_broken($crate.off)) { nop(); } else { set_flag(2, 1); }
    fixture_bob($lift.off, 4, 20, 0);
    delay(0.1);
    begin_thread(watcher);
}
)";

void fixture_threads(benchmark::State& state) {
    if (!bench_support::use_sample_data("courtyard")) {
        state.SkipWithError("no sample data beside the build");
        return;
    }
    game_object = new game;
    envir& world = game_object->environment;
    bench_support::load_sample_level(game_object->reference, world);
    parse_event_script(fixture_script, "bench.evt");
    const int32_t names[] = {intern_event_name("mover"), intern_event_name("turner"), intern_event_name("watcher")};
    // A thread that starts its next copy is in the table with it for a moment.
    for (int32_t i = 0; event_threads.count < static_cast<int32_t>(state.range(0)) - 4; ++i)
        launch_event(names[i % 3], nullptr);
    run_event_threads();
    int64_t threads = 0;
    for (auto _ : state) {
        run_event_threads();
        world.update_fixtures();
        world.refresh_fixtures();
        threads += event_threads.count;
    }
    state.counters["threads_per_step"] =
        benchmark::Counter(static_cast<double>(threads) / static_cast<double>(state.iterations()));
    delete game_object;
    game_object = nullptr;
}

BENCHMARK(fixture_threads)->Arg(event_thread_capacity)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
