// The fight in the sample level: n orcs of the sample set, loaded as the
// cast loads them, stand in pairs within sword's reach in the
// courtyard and swing their sword arms to seeded servo targets. One
// iteration is one game step of the fight: every fighter's update (physics,
// motion, state, pose, the step after placement) and its limbs to world
// space, then the loose objects, the blood and the collision step with its
// blade sweeps, hits, cuts, pushes and footing. The time is per step of all
// n fighters, in µs; the figure to hold is 8 fighters under 2 ms. The
// second run throws the sample set's stones across the melee as well, their
// weapons sampled and swept against the bodies.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/missile_pack.h"
#include "actors/projectile.h"
#include "bench/sample_data.h"
#include "bench/sample_scenes.h"
#include "render/sprite.h"
#include "tools/writers/ter_writer.h"
#include "world/blade_contact.h"
#include "world/collision_step.h"

namespace {

namespace level = writers::sample_level;

bool sample_data_present() {
    static const bool present = [] {
        if (bench_support::use_sample_data(level::folder)) return true;
        std::fprintf(stderr, "fight_bench: no generated sample data beside the program\n");
        return false;
    }();
    return present;
}

void fight(benchmark::State& state, int32_t n, int32_t stones) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    bench_support::loaded_level l;
    cast fighters;
    l.reference.cast = &fighters;
    bench_support::load_sample_level(l);
    std::mt19937 random(1227u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::vector<fighter*> cast_order = bench_support::stand_orc_pairs(fighters, l.reference, n);
    std::vector<actor*> actors(cast_order.begin(), cast_order.end());
    std::vector<std::unique_ptr<projectile>> thrown;
    for (int32_t k = 0; k < stones; ++k) thrown.push_back(std::make_unique<projectile>("projectiles\\rock.PRJ", -1));
    int64_t steps = 0;
    int64_t contacts = 0;
    int64_t blows = 0;
    for (auto _ : state) {
        // Every 24 steps each stone is thrown again by one fighter of a pair
        // at a fighter of the next pair.
        if (steps % 24 == 0)
            for (int32_t k = 0; k < stones; ++k) {
                fighter& from = *cast_order[static_cast<size_t>((2 * k) % n)];
                const fighter& at = *cast_order[static_cast<size_t>((2 * k + 3) % n)];
                projectile& p = *thrown[static_cast<size_t>(k)];
                blows += p.struck + p.blade_struck;
                p.activate(from.room());
                p.set_placement(from.position_ + vec3{0.0f, 60.0f, 0.0f}, so3{});
                p.launch(at.position_ - from.position_);
            }
        l.world.update_fixtures();
        l.world.refresh_fixtures();
        for (fighter* f : cast_order) {
            if (steps % 6 == 0)
                for (int32_t hand = 0; hand < 2; ++hand) {
                    f->set_control_mode(hand);
                    f->set_servo_a_target(f->servo_a_min() + unit(random) * (f->servo_a_max() - f->servo_a_min()));
                    f->set_servo_b_target(f->servo_b_min() + unit(random) * (f->servo_b_max() - f->servo_b_min()));
                    f->set_servo_c_target(f->servo_c_min() + unit(random) * (f->servo_c_max() - f->servo_c_min()));
                }
            f->attributes->hit_points = f->attributes->max_hit_points;
            f->update();
            f->update_limb_transforms();
        }
        free_weapon::update_all();
        projectile::update_all();
        missile_pack::update_all();
        g_blood_sprays.update_all();
        collision_step(actors.data(), static_cast<int32_t>(actors.size()));
        for (const blade_contact& r : g_blade_contacts.contacts) contacts += r.valid;
        ++steps;
    }
    // Blade contacts a step, to show the swings do meet.
    state.counters["contacts"] = benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kAvgIterations);
    // The stones' flights that struck a body (segment or weapon), per throw.
    if (stones > 0) {
        for (const auto& p : thrown) blows += p->struck + p->blade_struck;
        const int64_t throws = stones * ((steps + 23) / 24);
        state.counters["stone_hits"] = static_cast<double>(blows) / static_cast<double>(throws > 0 ? throws : 1);
    }
    thrown.clear();
    fighters.clear();
    free_weapon::delete_all();
    g_blood_sprays.clear();
    delete_all_sprites();
}
void BM_fight_step(benchmark::State& state) { fight(state, static_cast<int32_t>(state.range(0)), 0); }
void BM_fight_step_with_stones(benchmark::State& state) {
    fight(state, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
}
BENCHMARK(BM_fight_step)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fight_step_with_stones)->Args({8, 4})->Unit(benchmark::kMicrosecond);

}  // namespace
