// The fight in the sample level: n orcs of the sample set, loaded as the
// cast loads them, stand in pairs within sword's reach in the
// courtyard and swing their sword arms to seeded servo targets. One
// iteration is one game step of the fight: every fighter's update (physics,
// motion, state, pose, the step after placement) and its limbs to world
// space, then the loose objects, the blood and the collision step with its
// blade sweeps, hits, cuts, pushes and footing. The time is per step of all
// n fighters, in µs; the figure to hold is 8 fighters under 2 ms. The
// second run throws the sample set's stones across the melee as well, their
// weapons sampled and swept against the bodies. The third has the level's
// props at work: the first pair fights beside the crate, which stands again
// every 48 steps and breaks by a blow (or is broken) within them, so its
// pieces fly most of the time; the portcullis rises over 3 seconds every 96;
// every trigger set of the level is updated; the third pair's first orc
// hangs on a rope trap's rope and the last orc stands at the rim of the
// tentacle's pit, with the sample tentacle in it. Its figure to hold is 8
// fighters under 3 ms.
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
#include "actors/tentacle.h"
#include "base/global.h"
#include "bench/sample_data.h"
#include "bench/sample_scenes.h"
#include "render/sprite.h"
#include "tools/writers/hazard_models.h"
#include "tools/writers/ter_writer.h"
#include "world/blade_contact.h"
#include "world/breakable.h"
#include "world/collision_step.h"
#include "world/fixture.h"
#include "world/lock.h"
#include "world/rope.h"
#include "world/trigger.h"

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

// The level's props in their rooms and at work.
class props_at_work {
public:
    explicit props_at_work(envir& world)
        : world_(world), crate_(*world.breakables[0]), gate_(*world.get_fixture("gate.off", 0)) {
        for (const auto& [name, room_name] : level::prop_rooms())
            world.find_or_add_room(room_name.c_str())->add_fixture_public(world.get_fixture(name.c_str(), 0));
        world.prepare_rooms();
        gate_home_ = gate_.polygonal_body::position;
        seed_runtime_rand(1227u);
    }
    ~props_at_work() { crate_.stop_burst(); }
    vec3 crate_position() const { return crate_.body->polygonal_body::position; }
    // Before the fighters' step.
    void set(int64_t steps) {
        if (steps % 48 == 0) {
            crate_.stop_burst();
            if (crate_.body->body_room == nullptr) world_.find_or_add_room("arena")->add_fixture_public(crate_.body);
            crate_.make(crate_.body);
        }
        if (steps % 48 == 24 && crate_.intact != 0) crate_.shatter();
        if (steps % 96 == 0) {
            gate_.polygonal_body::position = gate_home_;
            gate_.transform();
            gate_lock_ = lock::lock_with(gate_.id, -1, 0, 3.0f);
            gate_lock_.target = gate_home_ + vec3{0.0f, level::gate_lift, 0.0f};
            gate_lock_.open();
        }
    }
    // After the fighters', before the collision step.
    void trip() {
        for (auto& set : world_.trigger_sets) set->update();
        intact_ = crate_.intact;
    }
    // After the collision step: whether a blade broke the crate.
    int32_t broken_by_a_blade() const { return intact_ != 0 && crate_.intact == 0 ? 1 : 0; }

private:
    envir& world_;
    breakable& crate_;
    fixture& gate_;
    vec3 gate_home_{};
    lock gate_lock_{};
    int32_t intact_ = 0;
};

void fight(benchmark::State& state, int32_t n, int32_t stones, bool with_props = false) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    bench_support::loaded_level l;
    cast fighters;
    l.reference.cast = &fighters;
    bench_support::load_sample_level(l);
    std::unique_ptr<props_at_work> props;
    if (with_props) props = std::make_unique<props_at_work>(l.world);
    std::mt19937 random(1227u);
    std::vector<fighter*> cast_order;
    std::vector<actor*> actors;
    for (int32_t i = 0; i < n; ++i) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = i % 4;
        fighter* f = fighters.load("orc", 3, &l.reference, p);
        // Pairs a step apart along z, the pairs 200 apart along x; with the
        // props the first pair beside the crate.
        const float z = (i % 2 == 0 ? -30.0f : 30.0f);
        const float x = -300.0f + 200.0f * static_cast<float>(i / 2 % 4) + 100.0f * static_cast<float>(i / 8);
        f->position_ = {x, 400.0f, z};
        if (props != nullptr && i < 2) f->position_ = props->crate_position() + vec3{-70.0f, 400.0f, z};
        f->snap_to_floor();
        f->team = i;
        f->stance_frames = 10;
        // Bench fighters keep their limbs, so that every step has the same work.
        f->attributes->value(IMMORTAL) = 1.0f;
        cast_order.push_back(f);
        actors.push_back(f);
    }
    // With the props the rope and the tentacle too.
    tentacle* pit = nullptr;
    the_rope_list().clear();
    if (props != nullptr && n > 4) {
        fighter& caught = *cast_order[4];
        auto trap = std::make_unique<rope>();
        trap->init(caught.position_.x, caught.position_.y + 220.0f, caught.position_.z, 150.0f, 1.0f, 1.0f,
                   writers::hazards::rope_model);
        caught.start_rope_swing(trap.get());
        the_rope_list().add(std::move(trap));
        fighter& near = *cast_order.back();
        near.position_ = {level::pit_high + 10.0f, 400.0f, level::tentacle_z};
        near.snap_to_floor();
        pit = fighters.add_tentacle(writers::hazards::tentacle_name, level::tentacle_x, level::pit_bottom,
                                    level::tentacle_z, &l.reference);
    }
    std::vector<std::unique_ptr<projectile>> thrown;
    for (int32_t k = 0; k < stones; ++k) thrown.push_back(std::make_unique<projectile>("projectiles\\rock.PRJ", -1));
    int64_t steps = 0;
    int64_t contacts = 0;
    int64_t blows = 0;
    int64_t crates_broken = 0;
    int64_t held = 0;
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
        if (props != nullptr) props->set(steps);
        l.world.update_fixtures();
        l.world.refresh_fixtures();
        if (pit != nullptr) {
            pit->update();
            pit->update_limb_transforms();
        }
        for (fighter* f : cast_order) {
            if (steps % 6 == 0) bench_support::swing_sword_arms(*f, random);
            f->attributes->hit_points = f->attributes->max_hit_points;
            f->update();
            f->update_limb_transforms();
        }
        free_weapon::update_all();
        projectile::update_all();
        missile_pack::update_all();
        g_blood_sprays.update_all();
        if (props != nullptr) props->trip();
        the_rope_list().update();
        collision_step(actors.data(), static_cast<int32_t>(actors.size()));
        if (props != nullptr) crates_broken += props->broken_by_a_blade();
        if (pit != nullptr && pit->held_actor != nullptr) ++held;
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
    // Crates a blade broke (not the bench) per time one stood.
    if (props != nullptr) state.counters["blade_breaks"] = static_cast<double>(crates_broken) / ((steps + 47) / 48);
    // The share of steps the tentacle held a fighter, to show it reaches.
    if (pit != nullptr) state.counters["tentacle_held"] = static_cast<double>(held) / static_cast<double>(steps);
    props.reset();
    the_rope_list().clear();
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
void BM_fight_step_with_props(benchmark::State& state) { fight(state, static_cast<int32_t>(state.range(0)), 0, true); }
BENCHMARK(BM_fight_step_with_stones)->Args({8, 4})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fight_step_with_props)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
