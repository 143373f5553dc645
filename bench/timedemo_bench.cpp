// The timedemo: a recorded two-minute fight in the sample level (the hero
// on a key stream against the orc; argument 8 adds six more orcs) played
// back headless as fast as the machine steps it. Prints steps per second of
// play and how many times faster than real time (18 steps a second) that is.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "base/global.h"
#include "bench/sample_data.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "host/input.h"
#include "platform/key_stream.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "tests/support/endless_match.h"

namespace {

constexpr int32_t fight_steps = 2 * 60 * 18;

struct key_stroke {
    int32_t step;
    uint8_t scan;
    bool down;
};

// Every 120 steps: walk, turn, jump, then four attacks (default Arcade keys).
std::vector<key_stroke> fight_script() {
    constexpr uint8_t key_w = 17, key_d = 32, key_space = 57, pad_4 = 75, pad_5 = 76;
    std::vector<key_stroke> s;
    for (int32_t base = 0; base < fight_steps; base += 120) {
        for (const key_stroke k : {key_stroke{2, key_w, true}, {14, key_d, true}, {20, key_d, false},
                                   {40, key_w, false}, {44, key_space, true}, {47, key_space, false}})
            s.push_back({base + k.step, k.scan, k.down});
        for (int32_t i = 0; i < 4; ++i) {
            s.push_back({base + 60 + 12 * i, i % 2 == 0 ? pad_4 : pad_5, true});
            s.push_back({base + 64 + 12 * i, i % 2 == 0 ? pad_4 : pad_5, false});
        }
    }
    return s;
}

bool point_at_sample_data() {
    static const bool found = [] {
        const bool there = bench_support::use_sample_data("scenes");
        g_packs_on = 0;
        return there;
    }();
    return found;
}

void set_up_match() {
    test_support::set_up_endless_match();
}

void start_fight(int32_t fighters) {
    reset_key_stream_state();
    reset_network_game_state();
    g_frame_counter = 0;
    g_frames_sent = 0;
    seed_runtime_rand(1);
    key_stream_exchange_seed(1);
    g_keyboard.poll();
    delete game_object;
    game_object = new game;
    game_object->load_level("scenes\\level1.scn", 0, nullptr);
    for (int32_t k = 2; k < fighters; ++k) {
        actor_placement p;
        p.flags.set_bit(actor_placement::at_start_position, 1);
        p.start_index = k % 4;
        game_object->add_actor("orc", game::ai_mode, &p);
    }
    game_object->start_play();
}

// Steps play; with an input service the strokes of each step reach it first.
int32_t play(host::memory_input* input, const std::vector<key_stroke>& strokes) {
    stop_request stop;
    char name[260]{};
    std::size_t next = 0;
    int32_t steps = 0;
    for (; steps < fight_steps; ++steps) {
        while (input != nullptr && next < strokes.size() && strokes[next].step == steps) {
            input->push_key(strokes[next].scan, strokes[next].down);
            ++next;
        }
        if (run_game_frame(game_object, stop, name) != 0) break;
    }
    return steps;
}

bool open_stream(const std::filesystem::path& path, bool playback) {
    g_key_stream = std::fopen(path.c_str(), playback ? "rb" : "wb");
    g_key_stream_playback = playback ? 1 : 0;
    return g_key_stream != nullptr;
}

void close_stream() {
    if (g_key_stream != nullptr) std::fclose(g_key_stream);
    g_key_stream = nullptr;
    g_key_stream_playback = 0;
}

void BM_timedemo(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample data");
        return;
    }
    const auto fighters = static_cast<int32_t>(state.range(0));
    const std::filesystem::path stream =
        std::filesystem::temp_directory_path() / ("talvane_timedemo_" + std::to_string(::getpid()) + ".keys");
    host::memory_input& input = host::use_memory_input();
    g_keyboard.acquire();
    g_mouse.create();
    set_up_match();
    // The recording: the fight played once with the keys typed, the
    // keyboard writing them to the stream.
    if (!open_stream(stream, false)) {
        state.SkipWithError("no stream file");
        return;
    }
    start_fight(fighters);
    play(&input, fight_script());
    close_stream();

    int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open_stream(stream, true);
        start_fight(fighters);
        state.ResumeTiming();
        steps += play(nullptr, {});
        state.PauseTiming();
        close_stream();
        state.ResumeTiming();
    }
    state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(steps) / 18.0, benchmark::Counter::kIsRate);
    delete game_object;
    game_object = nullptr;
    g_keyboard.release();
    g_mouse.present() = 0;
    host::use_sdl_input();
    game_config_object.real_time = 1;
    std::filesystem::remove(stream);
}

}  // namespace

BENCHMARK(BM_timedemo)->Arg(2)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond);
