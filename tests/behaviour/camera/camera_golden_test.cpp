// Golden frames of the camera in the sample level: the fighting camera
// following the hero out of the hall through the gate (the frame in the
// gate) and framing the orc in the courtyard, and the first-person view
// from the hero's head. Drawn by the software rasterizer through the room
// walk on the game's palette; compared by hash, written as BMP on a
// mismatch.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "behaviour/camera/camera.h"
#include "behaviour/camera/plom_camera.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "tests/support/camera_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/render_fixture.h"
#include "tools/writers/ter_writer.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/water_surface.h"

namespace {

namespace level = writers::sample_level;

constexpr int32_t width = 320;
constexpr int32_t height = 240;

// The game's palette ramps: sixteen entries each, dark to bright.
constexpr int32_t ramp_size = 16;
uint8_t ramp_entry(int32_t ramp, int32_t step) { return static_cast<uint8_t>(ramp * ramp_size + step); }
constexpr int32_t stone = 1, slate = 2, water = 7;

class camera_golden_frame : public test_support::camera_level_test {
protected:
    void SetUp() override {
        game_config_object.render_mode = 0;
        game_config_object.smooth_shading = 0;
        raster_depth_tested = 1;
        set_raster_light_level(1.0f);
        saved_camera_ = render_camera;
        render_camera = &camera_object;
        frame_ = std::make_unique<test_support::render_frame>(width, height);
        camera_level_test::SetUp();
        reset_polygonal_body_registry();
        hero_ = &load("the_hero", 3);
        orc_ = &load("orc", 3);

        data_file_ref palette_file;
        palette_file.open("misc\\pal172.col", 0);
        ASSERT_EQ(palette_file.read(palette_.data(), palette_.size()), palette_.size());
        palette_file.release();
        palette_manager_object.base.entries = palette_;
        palette_manager_object.build_shade_tables();
        // Flagstones, walls by their facing and the pool's water in the
        // game's colours, as the level's own textures would show them.
        for (const auto& f : world.fixtures)
            for (polygon& p : f->polygons) {
                const vec3& n = p.normals->world_normal;
                p.colour = n.y > 0.5f    ? ramp_entry(stone, 6)
                           : n.y < -0.5f ? ramp_entry(slate, 5)
                                         : ramp_entry(stone, n.x > 0.5f || n.x < -0.5f ? 8 : 10);
            }
        for (auto& w : world.waters)
            for (polygon& p : w->polygons) p.colour = ramp_entry(water, 8);
    }
    void TearDown() override {
        render_camera = saved_camera_;
        frame_.reset();
        camera_level_test::TearDown();
        reset_polygonal_body_registry();
    }

    testing::AssertionResult matches(const std::string& name, uint64_t hash) {
        frame_->fill(ramp_entry(slate, 3));
        frame_->begin_frame();
        int32_t count = 0;
        light_scheme scheme;
        current_light_scheme = &scheme;
        camera_object.transform_lights();
        if (camera_object.current_room == nullptr) return testing::AssertionFailure() << "the camera is in no room";
        camera_object.current_room->draw(nullptr, nullptr, &count, nullptr);
        current_light_scheme = nullptr;
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) pixels.push_back(frame_->pixel(x, y));
        return test_support::matches_golden_frame(name, pixels, width, height, palette_, hash);
    }

    // The hero walks from the hall through the gate toward the orc, and the
    // fighting camera follows; stops when the walk reaches `until` (a share
    // of the way).
    void walk(float until) {
        const std::array<vec3, 3> legs{vec3{40.0f, 97.0f, 900.0f}, vec3{0.0f, 97.0f, level::court_half - 40.0f},
                                       vec3{-40.0f, 97.0f, 330.0f}};
        test_support::place_subject(*hero_, legs[0], 128.0f, {}, hall());
        test_support::place_subject(*orc_, {-90.0f, 101.0f, 130.0f}, 10.0f, {}, arena());
        camera_object.start_play(reference());
        float total = 0.0f;
        for (size_t i = 1; i < legs.size(); ++i) total += vec3::length(legs[i] - legs[i - 1]);
        float walked = 0.0f;
        for (size_t i = 1; i < legs.size() && walked < until * total; ++i) {
            vec3 at = hero_->position_;
            while (vec3::length(legs[i] - at) > 0.5f && walked < until * total) {
                const vec3 d = legs[i] - at;
                const float length = vec3::length(d);
                const vec3 move = d * (std::min(6.0f, length) / length);
                at = at + move;
                walked += vec3::length(move);
                float heading = std::atan2(d.x, d.z) * 128.0f / 3.14159265f;
                if (heading < 0.0f) heading += 256.0f;
                test_support::place_subject(*hero_, at, heading, move * 18.0f, hero_->room());
                camera_object.step(reference());
            }
        }
    }
    void stand(int32_t steps) {
        test_support::place_subject(*hero_, hero_->position_, hero_->travel_heading, {}, hero_->room());
        for (int32_t i = 0; i < steps; ++i) camera_object.step(reference());
    }

    std::unique_ptr<test_support::render_frame> frame_;
    camera_view* saved_camera_ = nullptr;
    std::array<uint8_t, 768> palette_{};
    fighter* hero_ = nullptr;
    fighter* orc_ = nullptr;
};

TEST_F(camera_golden_frame, the_fighting_camera_follows_the_hero_through_the_gate) {
    walk(0.48f);
    EXPECT_EQ(plom_camera::follow, static_cast<plom_camera*>(camera_object.intelligence_at(camera::plom_index))->state);
    EXPECT_TRUE(matches("golden_camera_in_the_gate", 0x1a3a7f673a76a067ull));
}

TEST_F(camera_golden_frame, the_fighting_camera_frames_the_hero_and_the_orc) {
    walk(1.0f);
    stand(40);
    auto* plom = static_cast<plom_camera*>(camera_object.intelligence_at(camera::plom_index));
    EXPECT_EQ(plom->state, plom_camera::combat);
    EXPECT_EQ(plom->main_enemy, orc_);
    EXPECT_TRUE(matches("golden_camera_frames_the_orc", 0xaade0d519b4245e8ull));
}

TEST_F(camera_golden_frame, the_first_person_view_from_the_heros_head) {
    walk(1.0f);
    ASSERT_EQ(camera_object.set_intelligence(camera::fpv_index, reference()), camera::fpv_index);
    stand(1);
    EXPECT_TRUE(matches("golden_camera_first_person", 0x71e330b5d0800cffull));
}

}  // namespace
