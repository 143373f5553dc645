// The two sample fighters, loaded from the sample set as the cast loads
// them, standing in the courtyard of the sample level with their swords,
// drawn by the software rasterizer through the room walk on the game's
// palette, alone and as play shows them (under the sky, with their shadows,
// their health bars and the compass); each frame is compared by hash and
// written as a BMP when it differs.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "actors/fighter.h"
#include "actors/fighter_overlays.h"
#include "behaviour/camera/camera.h"
#include "render/actor_meter.h"
#include "render/compass.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "world/compass_model.h"

namespace {

using fighter_golden_frame = test_support::courtyard_view_test;

TEST_F(fighter_golden_frame, the_hero_and_the_orc_stand_in_the_courtyard_swords_in_hand) {
    colour_the_level();
    auto hero = test_support::load_sample_fighter("the_hero", 0);
    auto orc = test_support::load_sample_fighter("orc", 1);
    // Standing on the flagstones, turned toward each other.
    hero->position_ = {-55.0f, 97.0f, 150.0f};
    hero->angles = {228, 0, 0};
    orc->position_ = {60.0f, 101.0f, 135.0f};
    orc->angles = {30, 0, 0};
    for (fighter* f : {hero.get(), orc.get()}) {
        // Turned as their headings would turn them; no physics step runs.
        f->orientation_.set(f->angles[0], f->angles[1], f->angles[2]);
        f->pose_limbs();
        f->update_limb_transforms();
    }
    const std::vector<uint8_t> pixels = draw({0.0f, 140.0f, 420.0f}, {0, 0, 8}, {hero.get(), orc.get()});
    EXPECT_TRUE(test_support::matches_golden_frame("golden_fighters_in_the_courtyard", pixels, width, height, palette,
                                                   0x392385ee0e4b7cafull));
}


TEST_F(fighter_golden_frame, play_shows_their_shadows_health_bars_and_the_compass) {
    colour_the_level();
    palette_manager_object.find_standard_colours();
    auto hero = test_support::load_sample_fighter("the_hero", 0);
    auto orc = test_support::load_sample_fighter("orc", 1);
    hero->position_ = {-55.0f, 97.0f, 150.0f};
    hero->angles = {228, 0, 0};
    orc->position_ = {60.0f, 101.0f, 135.0f};
    orc->angles = {30, 0, 0};
    for (fighter* f : {hero.get(), orc.get()}) {
        f->update_state();
        f->pose_limbs();
        f->update_limb_transforms();
        // On the flagstones below its feet, with what the fighter's load
        // measures of its body.
        polygon* floor = nullptr;
        f->floor_height_ =
            world.floor_height_and_polygon(f->position_.x, f->position_.y, f->position_.z, 1, floor, arena());
        f->standing_polygon = floor;
        ASSERT_NE(floor, nullptr);
        vec3 top{};
        f->bounds_max(top);
        f->full_height = top.y - f->floor_height_;
        f->leg_length = f->body_height = f->position_.y - f->floor_height_;
        f->body_radius = 0.5f * f->leg_length;
    }
    hero->hero = 1;
    orc->attributes->hit_points = 0.45f * orc->attributes->max_hit_points;
    const int32_t every_meter = 1;
    actor_meter hero_meter(std::make_unique<fighter_meter_target>(*hero, &every_meter), 0);
    actor_meter orc_meter(std::make_unique<fighter_meter_target>(*orc, &every_meter), 1);
    std::unique_ptr<compass> needle = make_level_compass();
    camera_object.rotation.set(0, 0, 8);
    needle->set_heading(camera_object.rotation);
    // Settled towards north over a couple of seconds.
    for (int32_t step = 0; step < 40; ++step) needle->update();
    sky_object.load("courtyard\\courtyard_sky.bmp");

    test_support::frame_layers layers;
    layers.under = [] { frame_buffer_object.draw_background(); };
    layers.over = [&] {
        // No light of the rooms falls on the hero: its limbs cast the faint
        // shadow from nearly above. The orc's blob lies under its feet.
        std::array<blob_shadow*, 3>& shadows = shadow_kinds();
        fighter_shadow_caster hero_caster(*hero);
        fighter_shadow_caster orc_caster(*orc);
        shadows[2]->render(hero_caster);
        shadows[0]->render(orc_caster);
        draw_overlays();
        hero_meter.draw_tread();
        needle->draw(camera_object);
        needle->update();
    };
    const std::vector<uint8_t> pixels =
        draw({0.0f, 140.0f, 420.0f}, {0, 0, 8}, {hero.get(), orc.get()}, 640, 480, layers);
    sky_object.release(0);
    EXPECT_TRUE(test_support::matches_golden_frame("golden_fight_in_play", pixels, 640, 480, palette,
                                                   0x9e7beab2ead649a9ull));
}

}  // namespace
