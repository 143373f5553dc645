// AI against AI in the courtyard of the sample level. BM_ai_fights plays 200
// seeded fights of the hero against the orc (even fights) and the orc chief
// (odd ones), each to a death or the time limit, and prints the mean length,
// the wins of each side, the hits per fight and every fight that left a fighter in a wall or out of the world
// (those count as failures); beside them the highest a body rose over its
// floor, the strikes thrown, the mean
// distance between the two when a strike starts, how far the sword tip
// moves against the body during a strike, and the clashes. BM_ai_step times one play step of 8 AI
// fighters fighting in two teams, in µs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/config/run_flags.h"
#include "base/global.h"
#include "behaviour/ai/ai_match.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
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
    int32_t strikes = 0;
    int32_t clashes = 0;
    // Summed over the strikes.
    double strike_distance = 0.0;
    double tip_travel = 0.0;
    // The highest either body's position rose over the floor under it.
    float highest = 0.0f;
};

// The sword tip of the first arm block, in the fighter's own frame.
vec3 local_tip(const fighter& f) {
    const weapon* w = f.arm_controls[0].current_weapon;
    if (w == nullptr) return {};
    so3 inverse = f.orientation_;
    inverse.transpose();
    vec3 out{};
    inverse.transform_vec(w->tip_world - f.position_, out);
    return out;
}

// What one side's strikes did, watched step by step.
struct strike_watch {
    int32_t last_stamp = 0;
    bool striking = false;
    int32_t frame = 0;
    vec3 start_tip{};
    float travel = 0.0f;

    void step(const fighter& f, const ai_brain& b, fight_result& r) {
        if (b.clash_stamp != last_stamp) {
            last_stamp = b.clash_stamp;
            ++r.clashes;
        }
        const move_script* s = f.current_script;
        const bool now = b.state == combat_state::wait_for_attack_script && s != nullptr && s->is_active() != 0;
        // A script that starts again in the step the last one ended runs
        // from its first frame once more.
        if (now && (!striking || s->frame < frame)) {
            if (striking) r.tip_travel += travel;
            ++r.strikes;
            r.strike_distance += b.distance;
            start_tip = local_tip(f);
            travel = 0.0f;
        } else if (now) {
            travel = std::max(travel, vec3::length(local_tip(f) - start_tip));
        } else if (striking) {
            r.tip_travel += travel;
        }
        striking = now;
        frame = now ? s->frame : 0;
    }
};

fight_result play_fight(loaded_level& l, uint32_t seed, const char* opponent) {
    g_blood_sprays.clear();
    l.fighters.clear();
    g_frame_counter = 0;
    seed_runtime_rand(seed);
    fighter* side[2] = {load_fighter(l, "the_hero", 0, 0), load_fighter(l, opponent, 1, 1)};
    float hp[2] = {side[0]->hit_points(), side[1]->hit_points()};
    fight_result r;
    std::array<strike_watch, 2> watch{};
    while (r.steps < time_limit_steps && living_fighters(l.fighters) == 2) {
        step_cast_fighters(l.fighters);
        ++r.steps;
        for (int32_t i = 0; i < 2; ++i) {
            const float now = side[i]->hit_points();
            if (now < hp[i]) ++r.hits;
            hp[i] = now;
            if (const auto* b = dynamic_cast<const ai_brain*>(side[i]->brain)) watch[static_cast<size_t>(i)].step(*side[i], *b, r);
            if (side[i]->floor_height() != no_floor)
                r.highest = std::max(r.highest, side[i]->position_.y - side[i]->floor_height());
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
        int64_t steps = 0, hits = 0, strikes = 0, clashes = 0;
        double strike_distance = 0.0, tip_travel = 0.0;
        float highest = 0.0f;
        int32_t highest_fight = -1;
        int32_t wins[2] = {0, 0}, draws = 0, failures = 0;
        // Per opponent (orc, chief): hero wins, opponent wins.
        int32_t by_opponent[2][2] = {{0, 0}, {0, 0}};
        for (int32_t i = 0; i < fight_count; ++i) {
            const uint32_t seed = 1001001u + 7919u * static_cast<uint32_t>(i);
            const int32_t chief = i % 2;
            const fight_result r = play_fight(l, seed, chief != 0 ? "orc_chief" : "orc");
            if (r.misplacement == 0 && r.winner >= 0) ++by_opponent[chief][r.winner];
            steps += r.steps;
            hits += r.hits;
            strikes += r.strikes;
            clashes += r.clashes;
            strike_distance += r.strike_distance;
            tip_travel += r.tip_travel;
            if (r.highest > highest) {
                highest = r.highest;
                highest_fight = i;
            }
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
        std::printf("%d fights: mean length %.1f steps (%.1f s), hero wins %d, orcs win %d, time limit %d, "
                    "hits per fight %.2f, failures %d\n",
                    fight_count, static_cast<double>(steps) / fight_count,
                    static_cast<double>(steps) / fight_count / 18.0, wins[0], wins[1], draws,
                    static_cast<double>(hits) / fight_count, failures);
        std::printf("against the orc: hero %d, orc %d; against the chief: hero %d, chief %d\n", by_opponent[0][0],
                    by_opponent[0][1], by_opponent[1][0], by_opponent[1][1]);
        const double per_strike = strikes > 0 ? 1.0 / static_cast<double>(strikes) : 0.0;
        std::printf("strikes per fight %.1f, distance at a strike's start %.1f, sword tip travel in a strike %.1f, "
                    "clashes per fight %.2f\n",
                    static_cast<double>(strikes) / fight_count, strike_distance * per_strike, tip_travel * per_strike,
                    static_cast<double>(clashes) / fight_count);
        std::printf("highest a body rose over its floor %.1f (fight %d)\n", static_cast<double>(highest), highest_fight);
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
