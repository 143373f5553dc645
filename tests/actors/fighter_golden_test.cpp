// The two sample fighters, loaded from the sample set as the cast loads
// them, standing in the courtyard of the sample level with their swords,
// drawn by the software rasterizer through the room walk on the game's
// palette, alone and as play shows them (under the sky, with their shadows,
// their health bars and the compass); each frame is compared by hash and
// written as a BMP when it differs.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/fighter_overlays.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/token_file.h"
#include "behaviour/camera/camera.h"
#include "render/compass.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/overlay.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "tests/support/golden_frame.h"
#include "tests/support/level_fixture.h"
#include "tests/support/render_fixture.h"
#include "world/compass_model.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/water_surface.h"

namespace {

constexpr int32_t width = 320;
constexpr int32_t height = 240;

// The game's palette ramps: sixteen entries each, dark to bright.
constexpr int32_t ramp_size = 16;
uint8_t ramp_entry(int32_t ramp, int32_t step) { return static_cast<uint8_t>(ramp * ramp_size + step); }
constexpr int32_t stone = 1, slate = 2, water = 7;

std::unique_ptr<fighter> load_sample_fighter(const char* name, int32_t number) {
    const std::string path = std::string(name) + "\\" + name;
    token_file act(-1);
    act.open((path + ".act").c_str());
    char word[token_file::line_size]{};
    for (int i = 0; i < 4; ++i) act.next_token(word);
    auto f = std::make_unique<fighter>(0.0f, 0.0f, 0.0f, nullptr, number, -1);
    f->reset_state();
    f->load_body(act, path.c_str(), "", 0);
    f->read_stats((path + ".sta").c_str());
    act.close();
    f->rebuild_limb_table(1);
    return f;
}

class fighter_golden_frame : public test_support::sample_level_test {
protected:
    void SetUp() override {
        game_config_object.render_mode = 0;
        game_config_object.smooth_shading = 0;
        raster_depth_tested = 1;
        set_raster_light_level(1.0f);
        saved_camera_ = render_camera;
        render_camera = &camera_object;
        frame_ = std::make_unique<test_support::render_frame>(width, height);
        sample_level_test::SetUp();
        reset_polygonal_body_registry();
        // The fighters come from the sample set as the second root.
        const std::string sample_set = std::string(TALVANE_BINARY_DIR) + "/data/";
        std::strncpy(g_source_data_root.data(), sample_set.c_str(), g_source_data_root.size() - 1);
        set_source_data_root();
    }
    void TearDown() override {
        sky_object.release(0);
        render_camera = saved_camera_;
        static_cast<camera_view&>(camera_object) = camera_view{};
        frame_.reset();
        reset_polygonal_body_registry();
        sample_level_test::TearDown();
    }

    std::unique_ptr<test_support::render_frame> frame_;
    camera_view* saved_camera_ = nullptr;

    // The game's palette and its shade tables.
    void use_game_palette() {
        data_file_ref palette_file;
        palette_file.open("misc\\pal172.col", 0);
        ASSERT_EQ(palette_file.read(palette_.data(), palette_.size()), palette_.size());
        palette_file.release();
        palette_manager_object.base.entries = palette_;
        palette_manager_object.build_shade_tables();
    }

    // Flagstones, walls by their facing and the pool's water in the game's
    // colours, as the level's own textures would show them; the hero and the
    // orc on the flagstones, turned toward each other; the camera in the
    // courtyard looking at them.
    void stage_the_fight() {
        for (const auto& f : world.fixtures)
            for (polygon& p : f->polygons) {
                const vec3& n = p.normals->world_normal;
                p.colour = n.y > 0.5f    ? ramp_entry(stone, 6)
                           : n.y < -0.5f ? ramp_entry(slate, 5)
                                         : ramp_entry(stone, n.x > 0.5f || n.x < -0.5f ? 8 : 10);
            }
        for (auto& w : world.waters)
            for (polygon& p : w->polygons) p.colour = ramp_entry(water, 8);

        hero_ = load_sample_fighter("the_hero", 0);
        orc_ = load_sample_fighter("orc", 1);
        hero_->position_ = {-55.0f, 97.0f, 150.0f};
        hero_->angles = {228, 0, 0};
        orc_->position_ = {60.0f, 101.0f, 135.0f};
        orc_->angles = {30, 0, 0};
        for (fighter* f : {hero_.get(), orc_.get()}) {
            f->update_state();
            f->pose_limbs();
            f->update_limb_transforms();
            f->set_room(arena());
        }

        camera_object.position = {0.0f, 140.0f, 420.0f};
        camera_object.rotation.set(0, 0, 8);
        camera_object.current_room = room::resolve_room_of_point(arena(), camera_object.position);
        ASSERT_EQ(camera_object.current_room, arena());
    }

    // The rooms from the camera's, under the light scheme in force.
    void draw_the_rooms() {
        int32_t count = 0;
        light_scheme scheme;
        current_light_scheme = &scheme;
        arena()->draw(nullptr, nullptr, &count, nullptr);
        current_light_scheme = nullptr;
    }

    void leave_the_rooms() {
        for (fighter* f : {hero_.get(), orc_.get()}) f->set_room(nullptr);
    }

    std::vector<uint8_t> frame_pixels() const {
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < frame_->height; ++y)
            for (int32_t x = 0; x < frame_->width; ++x) pixels.push_back(frame_->pixel(x, y));
        return pixels;
    }

    std::array<uint8_t, 768> palette_{};
    std::unique_ptr<fighter> hero_;
    std::unique_ptr<fighter> orc_;
};

TEST_F(fighter_golden_frame, the_hero_and_the_orc_stand_in_the_courtyard_swords_in_hand) {
    use_game_palette();
    stage_the_fight();
    frame_->fill(ramp_entry(slate, 3));
    frame_->begin_frame();
    draw_the_rooms();
    leave_the_rooms();
    EXPECT_TRUE(test_support::matches_golden_frame("golden_fighters_in_the_courtyard", frame_pixels(), width, height,
                                                   palette_, 0xa455a38a4f38b414ull));
}


TEST_F(fighter_golden_frame, play_shows_their_shadows_health_bars_and_the_compass) {
    // As the game draws at 640 x 480.
    frame_.reset();
    frame_ = std::make_unique<test_support::render_frame>(640, 480);
    game_config_object.view_scale = 2.0f;
    use_game_palette();
    palette_manager_object.find_standard_colours();
    stage_the_fight();
    // Each stands on the flagstones below its feet.
    for (fighter* f : {hero_.get(), orc_.get()}) {
        polygon* floor = nullptr;
        f->floor_height_ =
            world.floor_height_and_polygon(f->position_.x, f->position_.y, f->position_.z, 1, floor, arena());
        f->standing_polygon = floor;
        ASSERT_NE(floor, nullptr);
        // What the fighter's load measures of its body.
        vec3 top{};
        f->bounds_max(top);
        f->full_height = top.y - f->floor_height_;
        f->leg_length = f->body_height = f->position_.y - f->floor_height_;
    }
    hero_->hero = 1;
    orc_->attributes->hit_points = 0.45f * orc_->attributes->max_hit_points;
    const int32_t every_meter = 1;
    actor_meter hero_meter(std::make_unique<fighter_meter_target>(*hero_, &every_meter), 0);
    actor_meter orc_meter(std::make_unique<fighter_meter_target>(*orc_, &every_meter), 1);
    std::unique_ptr<compass> needle = make_level_compass();
    needle->set_heading(camera_object.rotation);
    // Settled towards north over a couple of seconds.
    for (int32_t step = 0; step < 40; ++step) needle->update();

    sky_object.load("courtyard\\courtyard_sky.bmp");
    frame_->begin_frame();
    frame_buffer_object.draw_background();
    draw_the_rooms();
    // No light of the rooms falls on the hero: its limbs cast the faint
    // shadow from nearly above. The orc's blob lies under its feet.
    std::array<blob_shadow*, 3>& shadows = shadow_kinds();
    fighter_shadow_caster hero_caster(*hero_);
    fighter_shadow_caster orc_caster(*orc_);
    shadows[2]->render(hero_caster);
    shadows[0]->render(orc_caster);
    draw_overlays();
    hero_meter.draw_tread();
    needle->draw(camera_object);
    needle->update();
    leave_the_rooms();
    EXPECT_TRUE(test_support::matches_golden_frame("golden_fight_in_play", frame_pixels(), 640, 480, palette_,
                                                   0xbc8433d6d7096adaull));
}

}  // namespace
