// The fighters' locomotion in the sample level: n orcs of the sample set,
// loaded as the cast loads them, spread over the courtyard and driven with
// seeded drives; one iteration is one step of every fighter's update
// (physics step, motion and water, state, pose, the step after placement
// with the world collision). The time is per step of all n fighters, in µs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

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

bool sample_data_present() {
    static const bool present = [] {
        if (bench_support::use_sample_data(level::folder)) return true;
        std::fprintf(stderr, "locomotion_bench: no generated sample data beside the program\n");
        return false;
    }();
    return present;
}

struct loaded_level {
    environment_reference reference{0, nullptr};
    envir world;
    cast fighters;
};

void load(loaded_level& l) {
    l.reference.world = &l.world;
    l.reference.cast = &l.fighters;
    g_environment_reference = &l.reference;
    build_water_wave_table();
    delete_all_sprites();
    l.world.clear();
    // The crate's pieces find their pictures in the level's folder, as in play.
    current_terrain_folder = folder;
    open_terrain(l.world, (folder + level::terrain).c_str(), folder.c_str(), folder.c_str());
    for (const level::water_placement& w : level::waters())
        l.world.add_water((folder + w.model).c_str(), "", folder.c_str(), w.position.x, w.position.y, w.position.z);
    for (const auto& [fixture, room_name] : level::fixture_rooms())
        l.world.find_or_add_room(room_name.c_str())->add_fixture_public(l.world.get_fixture(fixture.c_str(), 0));
    l.world.prepare_rooms();
}

void BM_step_fighters(benchmark::State& state) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    loaded_level l;
    load(l);
    std::mt19937 random(1227u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<fighter*> fighters;
    for (int32_t i = 0; i < n; ++i) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = i % 4;
        fighter* f = l.fighters.load("orc", 3, &l.reference, p);
        const float half = level::court_half - 100.0f;
        f->position_ = {unit(random) * half, 400.0f, unit(random) * half};
        f->snap_to_floor();
        f->stance_frames = 10;
        fighters.push_back(f);
    }
    int64_t steps = 0;
    for (auto _ : state) {
        l.world.update_fixtures();
        l.world.refresh_fixtures();
        for (fighter* f : fighters) {
            if (steps % 20 == 0) {
                f->forward_drive = (unit(random) + 0.5f) * f->run_speed();
                f->side_drive = unit(random) * f->side_speed();
                f->turn_drive = unit(random) * f->turn_rate();
            }
            f->update();
        }
        ++steps;
    }
    l.fighters.clear();
    delete_all_sprites();
}
BENCHMARK(BM_step_fighters)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
