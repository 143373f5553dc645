// Fighters on the training ground: a leap up onto the ledge, the ledge guard
// at the terrace's edge, a slide down the steep slope, swimming and drowning
// in the deep pool, a ride on the turning platform and a stand in the lava;
// and driven fighters that never leave the yard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "actors/attributes.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/fighter_locomotion.h"
#include "tests/actors/locomotion_probe.h"
#include "base/math/intersection.h"
#include "behaviour/scripts/move_script.h"
#include "render/polygon.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "tests/support/level_fixture.h"
#include "tests/support/random_drives.h"
#include "tools/writers/training_ground.h"
#include "world/actor_hits.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/rigid_body.h"

namespace {

namespace ground = writers::training_ground;

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The courtyard's view (its frame, palette and fighters' data), over the
// training ground in place of the courtyard.
class training_ground_test : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        ASSERT_TRUE(ground::write(data_));
        test_support::level_files files{ground::folder, ground::terrain, {}, ground::fixture_rooms()};
        for (const auto& w : ground::waters()) files.waters.emplace_back(w.model, w.position);
        test_support::load_level(world, data_, files);
    }
    // A fighter made at (x, z), standing on the floor there before its first
    // step: the gait plants its feet where the body is at that step.
    fighter* load(const char* name, float x, float z) {
        cast_placement p;
        p.position = {x, solid_floor({x, 1000.0f, z}) + 120.0f, z};
        fighter* f = cast_.load(name, 3, &reference_, p);
        f->stance_frames = 10;
        f->attributes->hit_points = 1000.0f;
        // The test drives the body: no brain thinks for it.
        f->brain_in_charge = nullptr;
        stand(*f, x, z);
        return f;
    }
    // Stands the fighter at (x, z) on the highest floor there, at rest.
    static void stand(fighter& f, float x, float z) {
        f.position_ = {x, 1000.0f, z};
        f.snap_to_floor();
        test_support::come_to_rest(f);
    }
    // One step of the actor update with the fixtures moved first and the
    // move script's frame advanced, as the game step runs it.
    void step(fighter& f, int32_t steps = 1) {
        for (int32_t s = 0; s < steps; ++s) {
            world.update_fixtures();
            world.refresh_fixtures();
            f.pre_control();
            if (f.current_script != nullptr) f.current_script->tick();
            f.update();
        }
    }
    float solid_floor(const vec3& at) { return locomotion_probe::solid_floor(reference_, at); }
    // One step of the body's motion alone, the fixtures moved first: the
    // speeds, the motion, the state and the push out of the world, without
    // the pose (the legs do not step).
    void move(fighter& f, int32_t steps = 1) {
        for (int32_t s = 0; s < steps; ++s) {
            world.update_fixtures();
            world.refresh_fixtures();
            f.physics_step();
            f.integrate_motion(0);
            f.update_state();
            f.push_out_of_world();
            f.takeoff_offset = {};
            if (f.attributes->landed != 0) {
                f.airborne = 0;
                f.attributes->landed = 0;
            }
            f.out_of_world_guard();
            f.update_room();
        }
    }
    // Where the fighter's feet are: its position less its standing height.
    static float feet(const fighter& f) { return f.position_.y - f.body_height; }

};

TEST_F(training_ground_test, the_yard_has_its_pieces_where_the_writer_put_them) {
    ASSERT_NE(world.get_room(ground::room_name, 0), nullptr);
    struct probe {
        const char* what;
        float x, z, floor;
    };
    const float slope_mid = ground::slope_rise * 0.5f;
    const probe probes[] = {
        {"the yard", 0.0f, 0.0f, 0.0f},
        {"the ledge", 300.0f, 500.0f, ground::ledge_top},
        {"the terrace", 500.0f, 500.0f, ground::terrace_top},
        {"the pool's bottom", -500.0f, 400.0f, ground::pool_bottom},
        {"half way up the slope", -500.0f, (ground::slope_foot_z + ground::slope_top_z) * 0.5f, slope_mid},
        {"the turning platform", ground::turntable_x, ground::turntable_z, ground::turntable_top},
        {"the lava", 100.0f, -500.0f, ground::lava_level},
    };
    for (const probe& p : probes) EXPECT_NEAR(solid_floor({p.x, 1000.0f, p.z}), p.floor, 0.01f) << p.what;
    float water = 0.0f;
    ASSERT_NE(reference_.river_surface_height(-500.0f, 0.0f, 400.0f, world.get_room(ground::room_name, 0), water), 0);
    EXPECT_FLOAT_EQ(water, ground::water_level);
}

TEST_F(training_ground_test, a_leap_from_the_yard_lands_on_the_ledge) {
    fighter* f = load("orc", 150.0f, 500.0f);
    
    ASSERT_NEAR(feet(*f), 0.0f, 0.01f);
    f->leap({150.0f, 450.0f, 0.0f});
    bool flew = false;
    for (int32_t s = 0; s < 60; ++s) {
        move(*f);
        flew = flew || f->airborne != 0;
    }
    EXPECT_TRUE(flew);
    EXPECT_EQ(f->airborne, 0) << "down again";
    EXPECT_GT(f->position_.x, ground::ledge_x0);
    EXPECT_LT(f->position_.x, ground::terrace_x0);
    EXPECT_NEAR(f->floor_height_, ground::ledge_top, 0.5f) << "standing on the ledge";
}

TEST_F(training_ground_test, the_ledge_guard_holds_a_coasting_walker_at_the_terrace_edge_but_not_a_driven_one) {
    for (const bool driven : {false, true}) {
        fighter* f = load("orc", 500.0f, 470.0f);
        ASSERT_LT(f->full_height, ground::terrace_top) << "the drop is deeper than the fighter is tall";
        ASSERT_NEAR(f->floor_height_, ground::terrace_top, 0.5f);
        // Facing -z, toward the terrace's front edge at z = 400, moving at a
        // walk.
        f->travel_heading = 128.0f;
        f->orientation_.set_y_rotation(-128);
        f->facing_dir = {0.0f, 0.0f, -1.0f};
        f->forward_velocity = f->base_speed();
        f->velocity = {0.0f, 0.0f, -f->base_speed()};
        bool held = false;
        for (int32_t s = 0; s < 40; ++s) {
            if (driven) f->forward_drive = f->base_speed();
            move(*f);
            held = held || f->ledge_hold != 0;
        }
        EXPECT_EQ(held, !driven) << "the guard held the walker";
        if (driven) {
            EXPECT_LT(f->position_.z, ground::terrace_z0) << "walked off the edge";
            EXPECT_NEAR(solid_floor(f->position_), 0.0f, 0.5f);
        } else {
            EXPECT_GT(f->position_.z, ground::terrace_z0) << "held back from the edge";
            EXPECT_NEAR(solid_floor(f->position_), ground::terrace_top, 0.5f);
        }
        cast_.clear();
    }
}

// Near the top of the 60-degree slope a fighter left standing slides down
// it, never a step up: with the motion alone (its feet stay where they were,
// the slide and the speeds' braking meet at one step's slide a step) and in
// the whole step, where the slope's face also pushes the body off it.
TEST_F(training_ground_test, a_fighter_standing_on_the_steep_slope_slides_downhill) {
    struct stepping {
        const char* what;
        bool whole_step;
        float at_least;  // down the slope after 60 steps (+z)
    };
    for (const stepping& c : {stepping{"the motion alone", false, 40.0f}, stepping{"the whole step", true, 100.0f}}) {
        fighter* f = load("orc", -500.0f, ground::slope_top_z + 30.0f);
        const vec3 start = f->position_;
        for (int32_t s = 0; s < 60; ++s) {
            const vec3 before = f->position_;
            if (c.whole_step)
                step(*f);
            else
                move(*f);
            ASSERT_TRUE(finite(f->position_)) << c.what << " step " << s;
            EXPECT_GE(f->position_.z, before.z - 0.5f) << c.what << " step " << s << ": a step uphill";
            EXPECT_EQ(f->ledge_hold, 0) << c.what << " step " << s << ": the slope held as a ledge";
        }
        EXPECT_GT(f->position_.z, start.z + c.at_least) << c.what << ": downhill is +z";
        EXPECT_LT(f->position_.y, start.y - 60.0f) << c.what;
        cast_.clear();
    }
}

TEST_F(training_ground_test, in_the_deep_pool_a_swimmer_floats_and_a_non_swimmer_drowns) {
    struct swimmer {
        const char* name;
        bool drowns;
    };
    for (const swimmer& c : {swimmer{"the_hero", false}, swimmer{"orc", true}}) {
        // Standing on the pool's bottom, under water (the floor below a
        // point from high above is the water's surface).
        fighter* f = load(c.name, -500.0f, 300.0f);
        f->place_at(-500.0f, ground::pool_bottom + f->stand_height, 300.0f);
        f->floor_height_ = ground::pool_bottom;
        ASSERT_EQ(f->attributes->value(CAN_SWIM) == 0.0f, c.drowns) << c.name;
        float highest = f->position_.y;
        int32_t drowning_steps = 0;
        for (int32_t s = 0; s < 120; ++s) {
            const float before = f->attributes->hit_points;
            step(*f);
            highest = std::max(highest, f->position_.y);
            if (before - f->attributes->hit_points == 21.0f) ++drowning_steps;
        }
        EXPECT_LT(f->position_.x, ground::pool_x1) << c.name << ": in the pool";
        EXPECT_EQ(f->swimming, 1) << c.name;
        // Buoyed up off the bottom (a body left there stands 240 below the
        // surface) to about its swimming depth.
        EXPECT_GT(highest, ground::water_level - f->attributes->value(SWIM_DEPTH) - 20.0f)
            << c.name << ": buoyed up off the bottom";
        EXPECT_EQ(f->drowning, c.drowns ? 1 : 0) << c.name;
        if (c.drowns)
            EXPECT_GT(drowning_steps, 10) << c.name;
        else
            EXPECT_EQ(f->attributes->hit_points, 1000.0f) << c.name;
        cast_.clear();
    }
}

// Snapped to the floor over the deep pool (the reset-elevation key), a
// fighter stands on the water's surface: the floor below it from high up.
// Its legs find no floor within reach there (the pool's bottom is far
// below), so it drops in and swims, body and position together, whether
// the snap came before its first step or after it had stood in the yard.
TEST_F(training_ground_test, a_fighter_snapped_onto_the_deep_pool_drops_in_and_swims) {
    struct snap {
        const char* name;
        bool stood_first;
    };
    for (const snap& c : {snap{"the_hero", false}, snap{"orc", false}, snap{"the_hero", true}, snap{"orc", true}}) {
        const std::string what = std::string(c.name) + (c.stood_first ? " after standing in the yard" : " at once");
        fighter* f = load(c.name, c.stood_first ? -200.0f : -500.0f, 400.0f);
        if (c.stood_first) {
            step(*f, 10);
            f->position_ = {-500.0f, 1000.0f, 400.0f};
            f->snap_to_floor();
        }
        ASSERT_NEAR(f->position_.y - f->stand_height, ground::water_level, 0.5f) << what << ": on the surface";
        float lowest = f->position_.y;
        bool swam = false;
        for (int32_t s = 0; s < 60; ++s) {
            const vec3 before = locomotion_probe::body_point(*f);
            step(*f);
            const vec3 body = locomotion_probe::body_point(*f);
            ASSERT_TRUE(locomotion_probe::step_stays_in_the_level(reference_, *f, before)) << what << " step " << s;
            ASSERT_LT(vec3::length(body - f->position_), f->full_height) << what << " step " << s << ": body left behind";
            EXPECT_GT(body.y, ground::pool_bottom) << what << " step " << s;
            EXPECT_LT(body.x, ground::pool_x1) << what << " step " << s << ": out of the pool";
            lowest = std::min(lowest, f->position_.y);
            swam = swam || f->swimming != 0;
        }
        EXPECT_TRUE(swam) << what;
        EXPECT_EQ(f->in_water, 1) << what;
        EXPECT_LT(lowest, ground::water_level) << what << ": went under the surface";
        EXPECT_LT(f->position_.y, ground::water_level) << what << ": in the water at the end, not on it";
        EXPECT_GT(f->position_.y, ground::water_level - f->attributes->value(SWIM_DEPTH) - f->full_height) << what
            << ": buoyed up, not sunk to the bottom";
        cast_.clear();
    }
}

TEST_F(training_ground_test, the_turning_platform_carries_a_standing_fighter_round_its_axis) {
    fixture* table = world.get_fixture("turntable.off", 0);
    ASSERT_NE(table, nullptr);
    const vec3 axis{ground::turntable_x, 0.0f, ground::turntable_z};
    constexpr float radius = 60.0f;
    fighter* f = load("orc", axis.x + radius, axis.z);
    ASSERT_NEAR(f->floor_height_, ground::turntable_top, 0.5f);
    move(*f, 3);
    // A quarter turn about the platform's axis over two seconds.
    table->start_rotate_about_axis(axis, {0.0f, 1.0f, 0.0f}, 3.14159265f / 2.0f, 2.0f);
    table->active = 1;
    for (int32_t s = 0; s < 36; ++s) {
        move(*f);
        const float dx = f->position_.x - axis.x, dz = f->position_.z - axis.z;
        ASSERT_NEAR(std::sqrt(dx * dx + dz * dz), radius, 2.0f) << s;
    }
    move(*f, 4);
    const float dx = f->position_.x - axis.x, dz = f->position_.z - axis.z;
    EXPECT_NEAR(dx, 0.0f, 3.0f) << "a quarter of the way round";
    EXPECT_NEAR(std::fabs(dz), radius, 3.0f);
    EXPECT_NEAR(f->floor_height_, ground::turntable_top, 0.5f) << "still on the platform";
}

TEST_F(training_ground_test, a_fighter_standing_in_the_lava_pit_stands_on_lava_and_heats_up) {
    fighter* f = load("orc", 100.0f, -500.0f);
    
    step(*f, 3);
    ASSERT_NE(f->ground_polygon, nullptr);
    ASSERT_NE(f->ground_polygon_2, nullptr);
    EXPECT_NE(f->ground_polygon->flags & body_flags::lava, 0u);
    EXPECT_NE(f->ground_polygon_2->flags & body_flags::lava, 0u);
    const float heat = f->body_heat;
    lava_contact(*f, f->ground_polygon, f->ground_polygon_2);
    EXPECT_GT(f->body_heat, heat);
    // The yard's flagstones are no lava.
    cast_.clear();
    f = load("orc", -100.0f, -100.0f);
    step(*f, 3);
    ASSERT_NE(f->ground_polygon, nullptr);
    EXPECT_EQ(f->ground_polygon->flags & body_flags::lava, 0u);
}

// A leap comes down in a few bounces, whatever the launch, and the fighter
// gets up onto its legs where it landed.
TEST_F(training_ground_test, a_leap_lands_within_a_few_bounces_and_the_fighter_gets_up) {
    struct launch {
        const char* what;
        vec3 v;
    };
    const launch launches[] = {
        {"a plain fall", {0.0f, 0.0f, 0.0f}},
        {"straight up", {0.0f, 400.0f, 0.0f}},
        {"a long low leap", {300.0f, 100.0f, 0.0f}},
        {"a high leap", {150.0f, 450.0f, 0.0f}},
        {"a leap backwards", {-200.0f, 300.0f, 0.0f}},
    };
    for (const launch& l : launches) {
        fighter* f = load("orc", -100.0f, 100.0f);
        step(*f, 3);
        f->leap(l.v);
        int32_t s = 0, first_impact = -1;
        for (; s < 200 && f->airborne != 0; ++s) {
            step(*f);
            if (first_impact < 0 && f->bounce_count > 0) first_impact = s;
        }
        ASSERT_EQ(f->airborne, 0) << l.what << ": still in the air after " << s << " steps";
        EXPECT_LE(s - first_impact, 15) << l.what << ": bounced from step " << first_impact << " to " << s;
        step(*f, 40);
        EXPECT_EQ(f->current_script->is_active(), 0) << l.what << ": still getting up";
        EXPECT_EQ(f->leg_stance, 1) << l.what;
        EXPECT_EQ(f->airborne, 0) << l.what;
        EXPECT_NEAR(feet(*f), 0.0f, 2.0f) << l.what << ": stands on the yard";
        const vec3 stood = f->position_;
        step(*f, 20);
        EXPECT_LT(vec3::length(f->position_ - stood), 5.0f) << l.what << ": stands still once up";
        cast_.clear();
    }
}

TEST_F(training_ground_test, driven_fighters_never_end_a_step_in_a_wall_or_below_a_floor) {
    std::mt19937 random(20261228u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float half = ground::yard_half - 60.0f;
    for (int32_t run = 0; run < 100; ++run) {
        cast_.clear();
        const float x = (unit(random) * 2.0f - 1.0f) * half, z = (unit(random) * 2.0f - 1.0f) * half;
        fighter* f = load("orc", x, z);
        ASSERT_TRUE(test_support::drive_at_random(*f, random, 2000, [&] { step(*f); }, [&](const vec3& before) {
            return locomotion_probe::step_stays_in_the_level(reference_, *f, before);
        })) << "run " << run;
    }
}

TEST_F(training_ground_test, the_golden_strip_shows_a_leap_up_onto_the_ledge) {
    colour_the_level();
    // The lava glows in the fire ramp.
    for (const auto& fx : world.fixtures)
        for (polygon& p : fx->polygons)
            if ((p.flags & body_flags::lava) != 0) p.colour = 15 * 16 + 11;
    fighter* f = load("orc", 120.0f, 500.0f);
    constexpr int32_t panels = 4, panel_width = 160, panel_height = 120;
    std::vector<uint8_t> strip(static_cast<size_t>(panel_width * panels * panel_height));
    constexpr std::array<int32_t, panels> at_step{1, 6, 12, 50};
    int32_t steps = 0;
    for (int32_t k = 0; k < panels; ++k) {
        for (; steps < at_step[static_cast<size_t>(k)]; ++steps) {
            if (steps == 1) f->leap({150.0f, 450.0f, 0.0f});
            step(*f);
        }
        f->update_limb_transforms();
        // From the yard, looking north at the ledge with the terrace's wall
        // behind it: the orc stands, leaps, tumbles in flight and comes down
        // crouched on the ledge.
        const std::vector<uint8_t> panel = draw({220.0f, 170.0f, 170.0f}, {128, 0, 10}, {f}, panel_width, panel_height);
        ASSERT_EQ(panel.size(), static_cast<size_t>(panel_width * panel_height));
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                strip[static_cast<size_t>(y * panel_width * panels + k * panel_width + x)] =
                    panel[static_cast<size_t>(y * panel_width + x)];
    }
    EXPECT_NEAR(f->floor_height_, ground::ledge_top, 0.5f) << "on the ledge at the end";
    EXPECT_TRUE(test_support::matches_golden_frame("golden_leap_onto_the_ledge", strip, panel_width * panels,
                                                   panel_height, palette, 0x87cfbe4e610b91acull));
}

}  // namespace

namespace {

// Every sample fighter is given every attribute: one left at the unset
// marker 7777 reads as a flag that is set, or as a length of 7777 (the sole
// point of the stance set that far forward pushed a standing body along at
// a walk). And a fighter left to stand, with nothing driving it, stays where
// it stands.
TEST_F(training_ground_test, a_sample_fighter_has_every_attribute_and_stands_still_when_nothing_drives_it) {
    const char* names[] = {"the_hero", "orc", "orc_chief"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const float x = -300.0f + 200.0f * static_cast<float>(i);
        fighter* f = load(names[i], x, 0.0f);
        ASSERT_NE(f, nullptr) << names[i];
        for (int32_t a = 0; a < 199; ++a)
            EXPECT_NE(f->attributes->value(a), 7777.0f) << names[i] << " leaves " << attribute_table::name(a) << " unset";
        const vec3 start = f->position_;
        step(*f, 90);
        EXPECT_LT(vec3::length_xz(f->position_ - start), 5.0f) << names[i] << " creeps while it stands";
    }
}

}  // namespace
