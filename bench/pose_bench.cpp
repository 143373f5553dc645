// The pose update of n orcs of the sample set walking, running and turning
// in the sample level's courtyard: the legs over the floor under each foot,
// the upper body, the arm solver and the arm joints. The fighters are first
// stepped into their drives; one iteration is then the pose update of every
// one of them (its speeds kept, so the gait goes on). The time per fighter
// is printed as the counter pose_us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "bench/sample_data.h"
#include "game/game.h"
#include "render/sprite.h"
#include "render/water.h"
#include "tools/writers/ter_writer.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/terrain_file.h"

namespace {

namespace level = writers::sample_level;
const std::string folder = std::string(level::folder) + "\\";

void BM_pose_update(benchmark::State& state) {
    if (!bench_support::use_sample_data(level::folder)) {
        state.SkipWithError("no generated sample data beside the program");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    environment_reference reference{0, nullptr};
    envir world;
    cast fighters;
    reference.world = &world;
    reference.cast = &fighters;
    g_environment_reference = &reference;
    build_water_wave_table();
    delete_all_sprites();
    // The crate's pieces find their pictures in the level's folder, as in play.
    current_terrain_folder = folder;
    open_terrain(world, (folder + level::terrain).c_str(), folder.c_str(), folder.c_str());
    world.prepare_rooms();
    std::mt19937 random(1227u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<fighter*> posed;
    for (int32_t i = 0; i < n; ++i) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = i % 4;
        fighter* f = fighters.load("orc", 3, &reference, p);
        const float half = level::court_half - 150.0f;
        f->position_ = {unit(random) * half, 400.0f, unit(random) * half};
        f->snap_to_floor();
        f->stance_frames = 10;
        f->forward_drive = (unit(random) + 1.0f) * 0.5f * f->run_speed();
        f->turn_drive = unit(random) * 0.5f * f->turn_rate();
        for (int32_t step = 0; step < 30; ++step) f->update();
        posed.push_back(f);
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (fighter* f : posed) f->update_pose();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    state.counters["fighters"] = static_cast<double>(n);
    state.counters["pose_us"] = spent.count() / (static_cast<double>(state.iterations()) * n);
    fighters.clear();
    delete_all_sprites();
}
BENCHMARK(BM_pose_update)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
