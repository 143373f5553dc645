// The sample level's props in seeded offline play through the game step:
// the hero walks onto the hall's pressure plate, whose event raises the
// gate, swings the hall's door open and breaks the crate beside the orc. Two runs with the same seed and
// keys step the same world: the fighters and the props alike, step by step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/global.h"
#include "events/event.h"
#include "game/game.h"
#include "platform/keyboard.h"
#include "tests/support/memory_devices.h"
#include "tests/support/play_state.h"
#include "tests/support/sample_play.h"
#include "tools/writers/ter_writer.h"
#include "world/breakable.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/lock.h"
#include "world/trigger.h"

namespace {

namespace level = writers::sample_level;

// What the plate's event does here, until the level's own door events can
// say it: open the game's locks.
class open_locks_event : public registered_event<open_locks_event> {
public:
    using registered_event::registered_event;
    open_locks_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}
    void run() override {
        for (int32_t i = 0; game_object != nullptr && i < game_object->locks.count(); ++i)
            game_object->locks[i].open();
        finish(false);
    }
};
const open_locks_event open_locks_prototype("test_open_locks");

// FNV-1a over the props' state: the gate's place, the crate's state and
// every piece of its set.
uint64_t props_digest(const game& g) {
    uint64_t h = 1469598103934665603ull;
    const auto add = [&h](const void* data, size_t n) {
        const auto* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const auto& f : g.environment.fixtures) add(&f->polygonal_body::position, sizeof(vec3));
    for (const auto& b : g.environment.breakables) {
        add(&b->intact, sizeof b->intact);
        add(&b->bursting, sizeof b->bursting);
        for (const vec3& v : b->velocities) add(&v, sizeof v);
        const shard_set& s = shard_sets::at(b->set);
        for (int32_t k = 0; k < s.shard_count; ++k)
            add(&s.models[static_cast<size_t>(k)]->polygonal_body::position, sizeof(vec3));
    }
    return h;
}

struct run_result {
    std::vector<uint64_t> fighters, props;
    int32_t gate_opened = 0;
    int32_t door_opened = 0;
    float door_turn = 0.0f;
    int32_t crate_intact = 1;
};

class props_play : public test_support::sample_play_test {
protected:
    run_result run(int32_t steps, uint32_t seed) {
        test_support::memory_devices devices;
        test_support::reset_play_counters();
        reset_safe_random();
        seed_runtime_rand(seed);
        g_keyboard.poll();
        test_support::build_arena_match(1, 0);
        game_object->start_play();
        game& g = *game_object;
        // The fixtures and props as the level's script places them, and the
        // plate bound to its event.
        envir& world = g.environment;
        for (const auto& rooms : {level::fixture_rooms(), level::prop_rooms()})
            for (const auto& [name, room_name] : rooms)
                world.find_or_add_room(room_name.c_str())->add_fixture_public(world.get_fixture(name.c_str(), 0));
        world.prepare_rooms();
        fixture* gate = world.get_fixture("gate.off", 0);
        lock gate_lock = lock::lock_with(gate->id, -1, 0, 3.0f);
        gate_lock.target = gate->polygonal_body::position + vec3{0.0f, level::gate_lift, 0.0f};
        g.locks.add(gate_lock);
        // The hall's door, hinged at its left edge, swings a quarter open.
        fixture* door = world.get_fixture("door.off", 0);
        lock door_lock = lock::lock_with(door->id, -1, 1u << lock::flag_swings, 2.0f);
        door_lock.pivot_offset = {-50.0f, 0.0f, 0.0f};
        door_lock.axis = {0.0f, 1.0f, 0.0f};
        door_lock.angle = 1.5707964f;
        door_lock.measure();
        g.locks.add(door_lock);
        trigger* found[4]{};
        trigger_list plates{4, 0, found};
        world.get_trigger("gate_plate", plates);
        found[0]->set_event(intern_event_name("gate_plate"));
        // The hero in the hall facing the gate, the orc by the crate.
        fighter& hero = *g.cast.actors[0];
        hero.travel_heading = 128.0f;
        hero.teleport(0.0f, hero.position_.y, 880.0f);
        g.cast.actors[1]->teleport(220.0f, g.cast.actors[1]->position_.y, 240.0f);
        run_result r;
        // Forward from the start: over the plate and on to the gate.
        const std::vector<test_support::key_stroke> keys{{2, 17, true}};
        r.fighters = test_support::play_steps(devices, keys, steps, [&r](game& played) {
            r.props.push_back(props_digest(played));
        });
        r.gate_opened = g.locks[0].flags.test_bit(lock::flag_opened);
        r.door_opened = g.locks[1].flags.test_bit(lock::flag_opened);
        r.door_turn = world.get_fixture("door.off", 0)->polygonal_body::orientation.m[0];
        r.crate_intact = world.breakables[0]->intact;
        return r;
    }
};

TEST_F(props_play, seeded_play_with_the_props_steps_the_same_world_twice) {
    write_data("scenes/arena.scn", "scn 3\n0\ncourtyard\n-\n0\n1\n2\n");
    write_data("scenes/arena.evt", "gate_plate { test_open_locks(); destroy_breakable($crate.off); }\n");
    constexpr int32_t steps = 120;
    const run_result first = run(steps, 4242u);
    ASSERT_EQ(first.fighters.size(), static_cast<size_t>(steps));
    EXPECT_EQ(first.gate_opened, 1) << "the hero stepped on the plate";
    EXPECT_EQ(first.door_opened, 1);
    EXPECT_NEAR(first.door_turn, 0.0f, 1e-3f) << "the door stands a quarter turned";
    EXPECT_EQ(first.crate_intact, 0);
    const run_result second = run(steps, 4242u);
    ASSERT_EQ(second.fighters.size(), first.fighters.size());
    for (size_t i = 0; i < first.fighters.size(); ++i) {
        ASSERT_EQ(first.fighters[i], second.fighters[i]) << "fighters, step " << i + 1;
        ASSERT_EQ(first.props[i], second.props[i]) << "props, step " << i + 1;
    }
    EXPECT_NE(first.props.front(), first.props.back()) << "the props moved";
}

}  // namespace
