// The seeded locomotion soak of the sample level (a hundred runs of 2000
// steps of random drives) with the hazards in place: the tentacle in its pit
// grabs and flings the fighter when it comes near, rope traps catch it now
// and then and it lets go, the rope list is emptied after every run and the
// tentacle is made again every ten. A free fighter never ends a step in a
// wall or below a floor, and no fighter is ever held by a rope or a
// tentacle that was deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/tentacle.h"
#include "base/global.h"
#include "behaviour/scripts/move_script.h"
#include "tests/actors/locomotion_probe.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/random_drives.h"
#include "tools/writers/hazard_models.h"
#include "tools/writers/ter_writer.h"
#include "world/actor_hits.h"
#include "world/rope.h"

namespace {

namespace level = writers::sample_level;

class hazard_soak_test : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        use_as_the_game_reference();
        seed_runtime_rand(20261227u);
        the_rope_list().clear();
    }
    void TearDown() override {
        the_rope_list().clear();
        courtyard_cast_test::TearDown();
    }
    tentacle* add_tentacle() {
        return cast_.add_tentacle(writers::hazards::tentacle_name, level::tentacle_x, level::pit_bottom,
                                  level::tentacle_z, &reference_);
    }
    // The holds the fighter has are live ones: its rope is in the list and
    // its holder is the cast's tentacle, holding it.
    testing::AssertionResult holds_are_live(const fighter& f) const {
        if (f.rope != nullptr) {
            const auto& slots = the_rope_list().slots;
            if (std::none_of(slots.begin(), slots.end(), [&](const auto& r) { return r.get() == f.rope; }))
                return testing::AssertionFailure() << "on a rope that was deleted";
            if (f.rope->captive != &f) return testing::AssertionFailure() << "on a rope that does not hold it";
        }
        if (f.holder != nullptr) {
            const auto& t = cast_.tentacles;
            if (std::none_of(t.begin(), t.end(), [&](const auto& s) { return s.get() == f.holder; }))
                return testing::AssertionFailure() << "held by a tentacle that was deleted";
        }
        if ((f.rope != nullptr || f.holder != nullptr) && f.on_rope == 0)
            return testing::AssertionFailure() << "a hold without the hanging flag";
        return testing::AssertionSuccess();
    }
};

TEST_F(hazard_soak_test, fighters_driven_among_the_rope_traps_and_the_tentacle_stay_in_the_level_and_held_by_live_holds) {
    cast_placement p;
    p.flags.set_bit(cast_placement::at_start_position, 1);
    fighter* f = cast_.load("orc", 3, &reference_, p);
    f->stance_frames = 10;
    tentacle* pit = add_tentacle();
    std::mt19937 random(20261227u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float half = level::court_half - 100.0f;
    int32_t caught = 0, grabbed = 0;
    for (int32_t run = 0; run < 100; ++run) {
        // Every other run starts at the pit's rim.
        const bool by_the_pit = run % 2 == 1;
        const float x = by_the_pit ? level::pit_high + 30.0f : (unit(random) * 2.0f - 1.0f) * half;
        const float z = by_the_pit ? level::pit_high + 30.0f : (unit(random) * 2.0f - 1.0f) * half;
        f->drop_holds();
        f->position_ = {x, 400.0f, z};
        f->snap_to_floor();
        f->body_height = f->height_target = f->stand_height;
        f->velocity = {};
        f->airborne = 0;
        f->leg_stance = 1;
        f->attributes->alive = 1;
        int32_t hanging_since = -1;
        int32_t s = 0;
        const auto step = [&] {
            world.update_fixtures();
            world.refresh_fixtures();
            pit->update();
            pit->update_limb_transforms();
            f->attributes->hit_points = 1000.0f;
            f->pre_control();
            if (f->current_script != nullptr) f->current_script->tick();
            f->update();
            f->update_limb_transforms();
            the_rope_list().update();
            burn_held_actor(*f);
            pit->grab_test();
            if (f->holder != nullptr) ++grabbed;
            // A rope trap springs every 400 steps on a fighter away from the
            // walls; it lets go after two seconds.
            if (f->on_rope == 0 && s % 400 == 200 && std::max(std::fabs(f->position_.x), std::fabs(f->position_.z)) < 350.0f) {
                auto trap = std::make_unique<rope>();
                trap->init(f->position_.x, f->position_.y + 330.0f, f->position_.z, 150.0f, 1.0f, 1.0f,
                           writers::hazards::rope_model);
                f->start_rope_swing(trap.get());
                the_rope_list().add(std::move(trap));
                hanging_since = s;
                ++caught;
            }
            if (f->rope != nullptr && s - hanging_since == 36)
                f->release_rope(f->position_.x, f->position_.y, f->position_.z, 0.0f, 0.0f, 0.0f);
            ++s;
        };
        bool free_before = true;
        ASSERT_TRUE(test_support::drive_at_random(*f, random, 2000, step, [&](const vec3& before) {
            if (testing::AssertionResult live = holds_are_live(*f); !live) return live;
            // What holds a fighter moves it, and keeps it off nothing: a free
            // fighter is judged from its second free step on.
            const bool free_now = f->on_rope == 0;
            const bool judged = free_now && free_before;
            free_before = free_now;
            return judged ? locomotion_probe::step_stays_in_the_level(reference_, *f, before)
                          : testing::AssertionSuccess();
        })) << "run " << run;
        the_rope_list().clear();
        ASSERT_TRUE(holds_are_live(*f)) << "run " << run << " after the ropes went";
        if (run % 10 == 9) {
            cast_.clear_tentacles();
            ASSERT_TRUE(holds_are_live(*f)) << "run " << run << " after the tentacle went";
            pit = add_tentacle();
        }
    }
    EXPECT_GT(caught, 50) << "rope traps caught the fighter";
    EXPECT_GT(grabbed, 0) << "the tentacle held the fighter";
}

}  // namespace
