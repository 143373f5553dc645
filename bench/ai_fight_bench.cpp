// AI against AI in the courtyard of the sample level. BM_ai_fights plays 200
// seeded fights of the hero against the orc, each to a death or the time
// limit, and prints the mean length, the wins of each side, the hits per
// fight and every fight that left a fighter in a wall or out of the world
// (those count as failures). BM_ai_step times one play step of 8 AI
// fighters fighting in two teams, in µs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/config/run_flags.h"
#include "base/global.h"
#include "behaviour/ai/ai_match.h"
#include "behaviour/brains/brain.h"
#include "bench/sample_data.h"
#include "host/registry_store.h"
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
constexpr int32_t fight_count = 200;
// Two minutes of play.
constexpr int32_t time_limit_steps = 18 * 120;

bool sample_data_present() {
    static const bool present = [] {
        if (bench_support::use_sample_data(level::folder)) return true;
        std::fprintf(stderr, "ai_fight_bench: no generated sample data beside the program\n");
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
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    l.reference.world = &l.world;
    l.reference.cast = &l.fighters;
    g_environment_reference = &l.reference;
    build_water_wave_table();
    delete_all_sprites();
    l.world.clear();
    open_terrain(l.world, (folder + level::terrain).c_str(), folder.c_str(), folder.c_str());
    for (const level::water_placement& w : level::waters())
        l.world.add_water((folder + w.model).c_str(), "", folder.c_str(), w.position.x, w.position.y, w.position.z);
    for (const auto& [fixture, room_name] : level::fixture_rooms())
        l.world.find_or_add_room(room_name.c_str())->add_fixture_public(l.world.get_fixture(fixture.c_str(), 0));
    l.world.prepare_rooms();
}

fighter* load_fighter(loaded_level& l, const char* name, int32_t start, int32_t team) {
    cast_placement p;
    p.flags.set_bit(cast_placement::at_start_position, 1);
    p.start_index = start;
    fighter* f = l.fighters.load(name, brain::ai_type, &l.reference, p);
    f->snap_to_floor();
    f->team = team;
    return f;
}

struct fight_result {
    int32_t steps = 0;
    // -1 a draw at the time limit, else the side that survived.
    int32_t winner = -1;
    int32_t hits = 0;
    int32_t misplaced_side = -1;
    int32_t misplacement = 0;
};

fight_result play_fight(loaded_level& l, uint32_t seed) {
    g_blood_sprays.clear();
    l.fighters.clear();
    g_frame_counter = 0;
    seed_runtime_rand(seed);
    fighter* side[2] = {load_fighter(l, "the_hero", 0, 0), load_fighter(l, "orc", 1, 1)};
    float hp[2] = {side[0]->hit_points(), side[1]->hit_points()};
    fight_result r;
    while (r.steps < time_limit_steps && living_fighters(l.fighters) == 2) {
        step_cast_fighters(l.fighters);
        ++r.steps;
        for (int32_t i = 0; i < 2; ++i) {
            const float now = side[i]->hit_points();
            if (now < hp[i]) ++r.hits;
            hp[i] = now;
            const int32_t m = fighter_misplacement(*side[i]);
            if (m != 0 && r.misplacement == 0) {
                r.misplacement = m;
                r.misplaced_side = i;
            }
        }
        if (r.misplacement != 0) break;
    }
    if (living_fighters(l.fighters) == 1) r.winner = side[0]->is_alive() != 0 ? 0 : 1;
    return r;
}

void BM_ai_fights(benchmark::State& state) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    loaded_level l;
    load(l);
    for (auto _ : state) {
        int64_t steps = 0, hits = 0;
        int32_t wins[2] = {0, 0}, draws = 0, failures = 0;
        for (int32_t i = 0; i < fight_count; ++i) {
            const uint32_t seed = 1001001u + 7919u * static_cast<uint32_t>(i);
            const fight_result r = play_fight(l, seed);
            steps += r.steps;
            hits += r.hits;
            if (r.misplacement != 0) {
                ++failures;
                std::printf("fight %d (seed %u): side %d %s after %d steps\n", i, seed, r.misplaced_side,
                            r.misplacement == 1 ? "out of the world" : "stuck in a wall", r.steps);
            } else if (r.winner < 0) {
                ++draws;
            } else {
                ++wins[r.winner];
            }
        }
        std::printf("%d fights: mean length %.1f steps (%.1f s), hero wins %d, orc wins %d, time limit %d, "
                    "hits per fight %.2f, failures %d\n",
                    fight_count, static_cast<double>(steps) / fight_count,
                    static_cast<double>(steps) / fight_count / 18.0, wins[0], wins[1], draws,
                    static_cast<double>(hits) / fight_count, failures);
        state.counters["failures"] = failures;
        state.counters["hero_wins"] = wins[0];
        state.counters["orc_wins"] = wins[1];
    }
    g_blood_sprays.clear();
    l.fighters.clear();
    delete_all_sprites();
}
BENCHMARK(BM_ai_fights)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ai_step(benchmark::State& state) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    loaded_level l;
    load(l);
    seed_runtime_rand(1227u);
    g_frame_counter = 0;
    for (int32_t i = 0; i < n; ++i) {
        fighter* f = load_fighter(l, i % 2 == 0 ? "the_hero" : "orc", i % 4, i % 2);
        // Spread along the court so that the pairs meet.
        f->teleport(-450.0f + 120.0f * static_cast<float>(i), f->position_.y, i % 2 == 0 ? -150.0f : 150.0f);
        f->snap_to_floor();
        // Nobody dies, so that every step fights.
        f->attributes->value(IMMORTAL) = 1.0f;
    }
    for (auto _ : state) step_cast_fighters(l.fighters);
    g_blood_sprays.clear();
    l.fighters.clear();
    delete_all_sprites();
}
BENCHMARK(BM_ai_step)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
