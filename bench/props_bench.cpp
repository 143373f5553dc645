// The game step's world work with the sample level's props in place: n orcs
// of the sample set fight in pairs in the courtyard (the first pair beside
// the crate) and swing their sword arms to seeded servo targets; every step
// runs the fixtures with the breakables, every trigger set of the level, the
// loose objects and blood, and the collision step with its breakable and
// fixture-box sections. The crate stands again every 48 steps (and breaks
// by a blow, or is broken, within them: its pieces fly most of the time);
// the portcullis rises over 3 seconds every 96. The time is per step of all
// n fighters, in µs; the figure to hold is 8 fighters under 3 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/missile_pack.h"
#include "actors/projectile.h"
#include "base/global.h"
#include "bench/sample_data.h"
#include "bench/sample_scenes.h"
#include "render/sprite.h"
#include "tools/writers/ter_writer.h"
#include "world/breakable.h"
#include "world/collision_step.h"
#include "world/fixture.h"
#include "world/lock.h"
#include "world/trigger.h"

namespace {

namespace level = writers::sample_level;

bool sample_data_present() {
    static const bool present = [] {
        if (bench_support::use_sample_data(level::folder)) return true;
        std::fprintf(stderr, "props_bench: no generated sample data beside the program\n");
        return false;
    }();
    return present;
}

void BM_game_step_with_props(benchmark::State& state) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    bench_support::loaded_level l;
    cast fighters;
    l.reference.cast = &fighters;
    bench_support::load_sample_level(l);
    envir& world = l.world;
    for (const auto& [name, room_name] : level::prop_rooms())
        world.find_or_add_room(room_name.c_str())->add_fixture_public(world.get_fixture(name.c_str(), 0));
    world.prepare_rooms();
    breakable& crate = *world.breakables[0];
    fixture& gate = *world.get_fixture("gate.off", 0);
    const vec3 gate_home = gate.polygonal_body::position;
    const vec3 at = crate.body->polygonal_body::position;
    seed_runtime_rand(1227u);
    std::mt19937 random(1227u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<fighter*> cast_order;
    std::vector<actor*> actors;
    for (int32_t i = 0; i < n; ++i) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = i % 4;
        fighter* f = fighters.load("orc", 3, &l.reference, p);
        const float z = (i % 2 == 0 ? -30.0f : 30.0f);
        // The first pair either side of the crate, the others in the yard.
        const float x = i < 2 ? at.x - 70.0f : -300.0f + 200.0f * static_cast<float>(i / 2 % 4);
        f->position_ = {x, 400.0f, i < 2 ? at.z + z : z};
        f->snap_to_floor();
        f->team = i;
        f->stance_frames = 10;
        f->attributes->value(IMMORTAL) = 1.0f;
        cast_order.push_back(f);
        actors.push_back(f);
    }
    lock gate_lock{};
    int64_t steps = 0;
    int64_t breaks = 0;
    for (auto _ : state) {
        if (steps % 48 == 0) {
            crate.stop_burst();
            if (crate.body->body_room == nullptr) world.find_or_add_room("arena")->add_fixture_public(crate.body);
            crate.make(crate.body);
        }
        if (steps % 48 == 24 && crate.intact != 0) crate.shatter();
        if (steps % 96 == 0) {
            gate.polygonal_body::position = gate_home;
            gate.transform();
            gate_lock = lock::lock_with(gate.id, -1, 0, 3.0f);
            gate_lock.target = gate_home + vec3{0.0f, level::gate_lift, 0.0f};
            gate_lock.open();
        }
        world.update_fixtures();
        world.refresh_fixtures();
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
        for (auto& set : world.trigger_sets) set->update();
        free_weapon::update_all();
        projectile::update_all();
        missile_pack::update_all();
        g_blood_sprays.update_all();
        const int32_t intact = crate.intact;
        collision_step(actors.data(), static_cast<int32_t>(actors.size()));
        breaks += intact != 0 && crate.intact == 0 ? 1 : 0;
        ++steps;
    }
    // Crates broken by a blade (not by the bench) per 48 steps.
    state.counters["blade_breaks"] =
        static_cast<double>(breaks) / static_cast<double>(steps > 0 ? (steps + 47) / 48 : 1);
    crate.stop_burst();
    fighters.clear();
    free_weapon::delete_all();
    g_blood_sprays.clear();
    delete_all_sprites();
}
BENCHMARK(BM_game_step_with_props)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
