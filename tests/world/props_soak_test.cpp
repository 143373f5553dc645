// Fighters driven at random over the sample level with its props in place
// and at work: the crate breaking beside them, the portcullis down and then
// rising, the plate tripped. No step may end a body in a wall or below a
// floor.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "behaviour/scripts/move_script.h"
#include "tests/actors/locomotion_probe.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/random_drives.h"
#include "tools/writers/ter_writer.h"
#include "world/breakable.h"
#include "world/collision_step.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/lock.h"
#include "world/trigger.h"

namespace {

namespace level = writers::sample_level;

class props_soak : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        use_as_the_game_reference();
        for (const auto& [name, room_name] : level::prop_rooms())
            world.find_or_add_room(room_name.c_str())->add_fixture_public(world.get_fixture(name.c_str(), 0));
        world.prepare_rooms();
        gate_ = world.get_fixture("gate.off", 0);
        gate_home_ = gate_->polygonal_body::position;
        crate_ = world.breakables[0].get();
    }
    // The crate stands again, the portcullis is down and shut.
    void set_the_props() {
        crate_->stop_burst();
        if (crate_->body->body_room == nullptr) arena()->add_fixture_public(crate_->body);
        crate_->make(crate_->body);
        gate_->polygonal_body::position = gate_home_;
        gate_->velocity = {};
        gate_->translate_frames = 0;
        gate_->active = 0;
        gate_->transform();
        gate_lock_ = lock::lock_with(gate_->id, -1, 0, 3.0f);
        gate_lock_.target = gate_home_ + vec3{0.0f, level::gate_lift, 0.0f};
    }
    static void stand(fighter& f, float x, float z) {
        f.position_ = {x, f.stand_height, z};
        f.teleport(x, f.stand_height, z);
        test_support::come_to_rest(f);
    }
    void step(fighter& f, int32_t s) {
        if (s == 300) crate_->shatter();
        if (s == 700) gate_lock_.open();
        world.update_fixtures();
        world.refresh_fixtures();
        for (auto& set : world.trigger_sets) set->update();
        f.pre_control();
        if (f.current_script != nullptr) f.current_script->tick();
        f.update();
        f.update_limb_transforms();
        actor* one[] = {&f};
        collision_step(one, 1);
    }

    fixture* gate_ = nullptr;
    vec3 gate_home_{};
    breakable* crate_ = nullptr;
    lock gate_lock_{};
};

TEST_F(props_soak, driven_fighters_keep_to_the_level_while_the_crate_breaks_and_the_gate_rises) {
    cast_placement p;
    p.flags.set_bit(cast_placement::at_start_position, 1);
    fighter* f = cast_.load("orc", 3, &reference_, p);
    f->stance_frames = 10;
    std::mt19937 random(20261228u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t run = 0; run < 100; ++run) {
        set_the_props();
        // Every other run starts in the hall between the plate and the
        // lift, the others in the courtyard around the crate, never in it or
        // in the pillar beside it.
        if (run % 2 == 0) {
            stand(*f, (unit(random) * 2.0f - 1.0f) * 90.0f, 720.0f + unit(random) * 280.0f);
        } else {
            float x = 0.0f, z = 0.0f;
            do {
                x = 300.0f + (unit(random) * 2.0f - 1.0f) * 250.0f;
                z = 240.0f + (unit(random) * 2.0f - 1.0f) * 250.0f;
            } while ((std::fabs(x - 300.0f) < 80.0f && std::fabs(z - 240.0f) < 80.0f) ||
                     (std::fabs(x - 240.0f) < 70.0f && std::fabs(z - 360.0f) < 70.0f));
            stand(*f, x, z);
        }
        f->attributes->hit_points = 1000.0f;
        f->attributes->alive = 1;
        int32_t s = 0;
        ASSERT_TRUE(test_support::drive_at_random(*f, random, 2000, [&] { step(*f, s++); }, [&](const vec3& before) {
            return locomotion_probe::step_stays_in_the_level(reference_, *f, before);
        })) << "run " << run;
        EXPECT_EQ(crate_->intact, 0) << "run " << run;
        EXPECT_EQ(gate_lock_.flags.test_bit(lock::flag_opened), 1) << "run " << run;
    }
}

}  // namespace
