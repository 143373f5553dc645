// What the shadows and the meters read of a fighter: the span of its feet,
// its treading bar, and the limbs' shadow cast into a texture.
#include "actors/fighter_overlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "render/camera_view.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "tests/support/render_fixture.h"
#include "world/floor.h"
#include "world/polygonal_body.h"

namespace {

// Checks what the overlays read from a fighter, using a box-built one that is loaded afresh for
// each case. The feet span and shadow cases call stand first, because both work from limbs that
// have been posed and placed. The meter cases write plain fields and read them back through a
// fighter_meter_target or an actor_meter, which look at the live fighter, so later changes show
// without rebuilding them. The polygonal body registry is shared state and is reset on both sides
// of a case.
class fighter_overlays_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        reset_polygonal_body_registry();
        // The fighter's data has to be written before the load, which finds it by the same name;
        // data_ is touched only after the base SetUp has run.
        test_support::write_box_fighter(data_, "box");
        box_ = test_support::load_box_fighter("box");
        box_->position_ = {20.0f, 100.0f, -30.0f};
    }
    void TearDown() override {
        // Destroyed by hand because a fixture's members outlive TearDown: left alone, the fighter
        // would still exist while the registry and the data set go away beneath it.
        box_.reset();
        reset_polygonal_body_registry();
        data_set_test::TearDown();
    }
    // The order matters: the angles go in first, then the state, the pose and last the limb
    // transforms, so that the limbs end up placed for the new heading.
    void stand(int32_t heading) {
        box_->angles = {heading, 0, 0};
        box_->update_state();
        box_->pose_limbs();
        box_->update_limb_transforms();
    }

    std::unique_ptr<fighter> box_;
};

TEST_F(fighter_overlays_test, the_feet_span_is_measured_in_the_fighters_own_frame) {
    // A span measured along the world's axes would change with the heading; one in the body's
    // frame gives the same pair for all three.
    for (int32_t heading : {0, 64, 100}) {
        stand(heading);
        float across = 0.0f;
        float along = 0.0f;
        box_->feet_span(across, along);
        // The boxes' centres are 16 apart across the body, level along it.
        EXPECT_NEAR(across, 16.0f, 1e-3f) << "heading " << heading;
        EXPECT_NEAR(along, 0.0f, 1e-3f) << "heading " << heading;
    }
    // With this row of the limb table empty there is no span to measure. The outputs start at 1 so
    // that the zeros must have been written by the call.
    box_->limb_table[6] = nullptr;
    float across = 1.0f;
    float along = 1.0f;
    box_->feet_span(across, along);
    EXPECT_EQ(across, 0.0f);
    EXPECT_EQ(along, 0.0f);
}

struct tread_case {
    int32_t in_water, drowning, counter;
    float fraction;
};

TEST_F(fighter_overlays_test, the_tread_bar_shows_the_steps_of_treading_left) {
    box_->attributes->value(TREAD_WATER_TIME) = 10.0f;
    const fighter_meter_target target(*box_);
    // With a treading time of 10, a counter of 5 in the water fills 5 / 10 = 0.5 of the bar, and
    // 20 is capped at 1. A counter of 0 means a full bar, not an empty one, unless the fighter is
    // drowning, which empties it whatever the counter says. Out of the water the bar is full.
    for (const tread_case& c : {tread_case{0, 0, 5, 1.0f}, tread_case{1, 1, 5, 0.0f}, tread_case{1, 1, 0, 0.0f},
                                tread_case{1, 0, 0, 1.0f}, tread_case{1, 0, 5, 0.5f}, tread_case{1, 0, 20, 1.0f}}) {
        box_->in_water = c.in_water;
        box_->drowning = c.drowning;
        box_->tread_water_counter = c.counter;
        EXPECT_FLOAT_EQ(box_->tread_meter_fraction(), c.fraction)
            << c.in_water << " " << c.drowning << " " << c.counter;
        EXPECT_EQ(target.tread_fraction(), box_->tread_meter_fraction());
        // Being in the water plays no part here: the first case is out of it and still counts as
        // treading because its counter is 5. Only the case with neither a counter nor drowning
        // gives 0.
        EXPECT_EQ(target.treading(), c.counter > 0 || c.drowning != 0 ? 1 : 0);
    }
}

TEST_F(fighter_overlays_test, a_meter_reads_the_fighters_health_height_and_the_games_setting) {
    box_->attributes->hit_points = 30.0f;
    box_->full_height = 180.0f;
    box_->hero = 1;
    int32_t every = 0;
    // The setting is handed over by address, so raising it to 1 further down shows through the
    // same target. Without an address the answer is 0.
    const fighter_meter_target target(*box_, &every);
    float current = 0.0f;
    float maximum = 0.0f;
    target.health(current, maximum);
    EXPECT_EQ(current, 30.0f);
    EXPECT_EQ(maximum, 120.0f);
    EXPECT_EQ(target.height(), 180.0f);
    EXPECT_EQ(target.is_hero(), 1);
    EXPECT_EQ(target.every_meter_shown(), 0);
    every = 1;
    EXPECT_EQ(target.every_meter_shown(), 1);
    EXPECT_EQ(target.get_actor(), box_.get());
    EXPECT_EQ(fighter_meter_target(*box_).every_meter_shown(), 0);
    // Built on its own it is its own cast; a cast it is not in leaves it out.
    EXPECT_EQ(target.in_cast(), 1);
    cast level_cast;
    environment_reference env(2, nullptr);
    env.cast = &level_cast;
    box_->environment = &env;
    EXPECT_EQ(target.in_cast(), 0);
    EXPECT_EQ(target.is_hero(), 0) << "the cast names its hero";
    // The fighter outlives the local cast and environment, so the pointer must be cleared before
    // they go out of scope.
    box_->environment = nullptr;
    // An AI brain drives it only with an objective.
    EXPECT_EQ(target.follows_objective(), 0);
}

TEST_F(fighter_overlays_test, the_casts_meter_reads_the_fighter_it_is_made_for) {
    box_->hero = 1;
    box_->full_height = 200.0f;
    actor_meter meter(box_.get(), 2);
    EXPECT_EQ(meter.get_actor(), box_.get());
    // An assertion that stops the case, as the next line goes through the pointer.
    ASSERT_NE(meter.target, nullptr);
    EXPECT_EQ(meter.target->height(), 200.0f);
    EXPECT_EQ(meter.area.x0, 5);
    EXPECT_EQ(meter.area.y0, 155);
    // Anything else shows no bars.
    actor other;
    actor_meter none(&other, 0);
    EXPECT_EQ(none.get_actor(), &other);
    EXPECT_EQ(none.target, nullptr);
    // Both draws must cope with a null target; no render frame is set up in this case.
    none.draw();
    none.draw_tread();
}

TEST_F(fighter_overlays_test, the_limbs_cast_the_bodys_outline_seen_from_the_light) {
    test_support::render_frame frame(64, 48);
    stand(0);
    box_->body_radius = 45.0f;
    box_->floor_height_ = 4.0f;
    fighter_shadow_caster caster(*box_);
    EXPECT_EQ(caster.shadow_size(), 45.0f);
    EXPECT_EQ(caster.ground_height(), 4.0f);
    EXPECT_EQ(caster.floor_normal(), nullptr);
    actor_shadow shadow;
    // Light falling straight down makes the outline the view from above, so the quad's x and z can
    // be compared directly with the fighter's position.
    shadow.light_direction = {0.0f, -1.0f, 0.0f};
    shadow.update(caster);
    // The box's frame from above is 52 wide (the arms); the quad adds a unit
    // round it.
    EXPECT_NEAR(shadow.vertices[0].world.x, 20.0f - 27.0f, 1e-3f);
    EXPECT_NEAR(shadow.vertices[2].world.x, 20.0f + 27.0f, 1e-3f);
    const vec3 o = shadow.vertices[0].world;
    const vec3 far_corner = shadow.vertices[2].world;
    const uint8_t* texels = shadow.current_pixels();
    // Maps a ground point to its texel: corner 0 falls on index 0 and corner 2 on 127, in rows of
    // 128. For x = 20 that is 27 * 127 / 54 = 63.5, cut to column 63.
    const auto at = [&](float x, float z) {
        const auto u = static_cast<int32_t>((x - o.x) * 127.0f / (far_corner.x - o.x));
        const auto v = static_cast<int32_t>((z - o.z) * 127.0f / (far_corner.z - o.z));
        return texels[v * 128 + u];
    };
    // Under the torso the ground is in shadow, beside the head and past the
    // arms it is not.
    EXPECT_NE(at(20.0f, -30.0f), 31);
    EXPECT_NE(at(20.0f + 22.0f, -30.0f), 31) << "the right arm";
    // 31 is the value of a texel left unshadowed. Both points lie half a unit inside opposite
    // corners, beyond the arms' 26 but still on the texture; this relies on corner 0 having the
    // smaller x and z.
    EXPECT_EQ(at(20.0f + 26.5f, o.z + 0.5f), 31);
    EXPECT_EQ(at(20.0f - 26.5f, far_corner.z - 0.5f), 31);
    const auto dark = std::count_if(texels, texels + 128 * 128, [](uint8_t t) { return t != 31; });
    EXPECT_GT(dark, 128 * 128 / 8);
}

}  // namespace
