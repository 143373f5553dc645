// The fight of bench/fight_bench.cpp with the level's hazards in place: 8
// orcs of the sample set, the first caught on a rope over its place, the
// last beside the tentacle's pit, and the sample tentacle in the pit. One
// iteration is one game step: the fighters, the tentacle's move and its
// limbs to world space, the loose objects, the blood, the rope list and the
// collision step (with the blades against the tentacle, the rope cutting and
// the tentacle's grab). The time is per step, in µs; the figure to hold for
// the step with the level's props is under 3 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/missile_pack.h"
#include "actors/projectile.h"
#include "actors/tentacle.h"
#include "bench/sample_data.h"
#include "bench/sample_scenes.h"
#include "render/sprite.h"
#include "tools/writers/hazard_models.h"
#include "tools/writers/ter_writer.h"
#include "world/blade_contact.h"
#include "world/collision_step.h"
#include "world/rope.h"

namespace {

namespace level = writers::sample_level;

void BM_fight_step_with_hazards(benchmark::State& state) {
    if (!bench_support::use_sample_data(level::folder)) {
        state.SkipWithError("no sample data");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    bench_support::loaded_level l;
    cast fighters;
    l.reference.cast = &fighters;
    bench_support::load_sample_level(l);
    std::mt19937 random(1227u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::vector<fighter*> orcs = bench_support::stand_orc_pairs(fighters, l.reference, n);
    std::vector<actor*> actors(orcs.begin(), orcs.end());
    // The last one beside the pit.
    orcs.back()->position_ = {level::pit_high + 40.0f, 400.0f, level::pit_high + 40.0f};
    orcs.back()->snap_to_floor();
    tentacle* pit = fighters.add_tentacle(writers::hazards::tentacle_name, level::tentacle_x, level::pit_bottom,
                                          level::tentacle_z, &l.reference);
    the_rope_list().clear();
    {
        auto& first = *static_cast<fighter*>(actors.front());
        auto made = std::make_unique<rope>();
        made->init(first.position_.x, first.position_.y + 220.0f, first.position_.z, 150.0f, 1.0f, 1.0f,
                   writers::hazards::rope_model);
        first.start_rope_swing(made.get());
        the_rope_list().add(std::move(made));
    }
    int64_t held = 0;
    for (auto _ : state) {
        l.world.update_fixtures();
        l.world.refresh_fixtures();
        pit->update();
        pit->update_limb_transforms();
        for (actor* a : actors) {
            auto* f = static_cast<fighter*>(a);
            for (int32_t hand = 0; hand < 2; ++hand) {
                f->set_control_mode(hand);
                f->set_servo_a_target(f->servo_a_min() + unit(random) * (f->servo_a_max() - f->servo_a_min()));
            }
            f->attributes->hit_points = f->attributes->max_hit_points;
            f->update();
            f->update_limb_transforms();
        }
        free_weapon::update_all();
        projectile::update_all();
        missile_pack::update_all();
        g_blood_sprays.update_all();
        the_rope_list().update();
        collision_step(actors.data(), static_cast<int32_t>(actors.size()));
        held += pit->held_actor != nullptr ? 1 : 0;
    }
    // The share of steps the tentacle held a fighter, to show it reaches.
    state.counters["held"] = benchmark::Counter(static_cast<double>(held), benchmark::Counter::kAvgIterations);
    the_rope_list().clear();
    fighters.clear();
    free_weapon::delete_all();
    g_blood_sprays.clear();
    delete_all_sprites();
}
BENCHMARK(BM_fight_step_with_hazards)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
