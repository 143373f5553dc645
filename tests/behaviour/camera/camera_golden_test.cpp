// Golden frames of the camera in the sample level: the fighting camera
// following the hero out of the hall through the gate (the frame in the
// gate) and framing the orc in the courtyard, and the first-person view
// from the hero's head. Drawn by the software rasterizer through the room
// walk on the game's palette; compared by hash, written as BMP on a
// mismatch.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "game/game.h"
#include "render/polygon.h"
#include "render/frame_buffer.h"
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

    // The frame the camera sees through the room walk, over a background of
    // the colour; empty when the camera is in no room.
    std::vector<uint8_t> view(uint8_t background) {
        frame_->fill(background);
        frame_->begin_frame();
        int32_t count = 0;
        light_scheme scheme;
        current_light_scheme = &scheme;
        camera_object.transform_lights();
        std::vector<uint8_t> pixels;
        if (camera_object.current_room == nullptr) return pixels;
        camera_object.current_room->draw(nullptr, nullptr, &count, nullptr);
        current_light_scheme = nullptr;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) pixels.push_back(frame_->pixel(x, y));
        return pixels;
    }
    testing::AssertionResult matches(const std::string& name, uint64_t hash) {
        const std::vector<uint8_t> pixels = view(ramp_entry(slate, 3));
        if (pixels.empty()) return testing::AssertionFailure() << "the camera is in no room";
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
    EXPECT_TRUE(matches("golden_camera_in_the_gate", 0x1bb6616fc958e261ull));
}

TEST_F(camera_golden_frame, the_fighting_camera_frames_the_hero_and_the_orc) {
    walk(1.0f);
    stand(40);
    auto* plom = static_cast<plom_camera*>(camera_object.intelligence_at(camera::plom_index));
    EXPECT_EQ(plom->state, plom_camera::combat);
    EXPECT_EQ(plom->main_enemy, orc_);
    EXPECT_TRUE(matches("golden_camera_frames_the_orc", 0xfc2c481df73364caull));
}

TEST_F(camera_golden_frame, the_first_person_view_from_the_heros_head) {
    walk(1.0f);
    ASSERT_EQ(camera_object.set_intelligence(camera::fpv_index, reference()), camera::fpv_index);
    stand(1);
    EXPECT_TRUE(matches("golden_camera_first_person", 0xc888eb9ef0fdfcabull));
}

// Where the camera's screen puts a world point: (x, y) in pixels.
std::array<float, 2> on_screen(const vec3& p) {
    const vec3 v = camera_object.to_view(p);
    const float f = camera_object.projection_factor * focal_length();
    return {static_cast<float>(view_centre.cx) + v.x * f / v.z, static_cast<float>(view_centre.cy) - v.y * f / v.z};
}

// Looking toward the gate from where the hall's fighters start, everything
// above the opening is the hall's own front wall and lintel: nothing of the
// background (the sky in play) shows there. The sky may show only through
// the opening, over the far wall of the courtyard.
TEST_F(camera_golden_frame, from_the_halls_start_positions_no_sky_shows_above_the_gate) {
    const struct {
        int32_t start;
        vec3 eye;
        uint64_t hash;
    } cases[] = {{2, {0.0f, 150.0f, 900.0f}, 0x49a757e3cd265ab2ull}, {3, {-180.0f, 150.0f, 1140.0f}, 0xf1faa8df7fb42aa5ull}};
    camera_object.make_current(camera::user_index);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        vec3 start{};
        world.get_start_position(start, c.start);
        ASSERT_EQ(start.x, c.eye.x);
        ASSERT_EQ(start.z, c.eye.z);
        camera_object.position = c.eye;
        camera_object.set_room(hall());
        camera_object.look_at(0.0f, 150.0f, level::gate_z);
        const std::vector<uint8_t> a = view(ramp_entry(slate, 3)), b = view(ramp_entry(water, 12));
        ASSERT_EQ(a.size(), b.size());
        // Above the opening's top edge, across the lintel's width.
        const float top = std::min(on_screen({-level::gate_half_width, level::gate_height, level::gate_z})[1],
                                   on_screen({level::gate_half_width, level::gate_height, level::gate_z})[1]);
        const float left = on_screen({-level::gate_half_width, level::gate_height, level::hall_near_z + 20.0f})[0];
        const float right = on_screen({level::gate_half_width, level::gate_height, level::hall_near_z + 20.0f})[0];
        ASSERT_GT(top, 10.0f);
        int32_t background = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = std::max(0, static_cast<int32_t>(left)); x < std::min(width, static_cast<int32_t>(right) + 1); ++x) {
                const size_t k = static_cast<size_t>(y * width + x);
                if (a[k] != b[k] && static_cast<float>(y) < top - 1.0f) ++background;
            }
        EXPECT_EQ(background, 0) << "pixels of the background above the gate";
        EXPECT_TRUE(matches("golden_camera_gate_from_start_" + std::to_string(c.start), c.hash));
    }
}

// World faces between two points.
int32_t faces_between(const envir& world, const vec3& a, const vec3& b) {
    int32_t n = 0;
    for (const auto& f : world.fixtures)
        for (const polygon& p : f->polygons) {
            if (p.is_hidden() || p.normals == nullptr) continue;
            int32_t crossed = 0;
            vec3 hit{};
            if (segment_convex_polygon(a, b, p, crossed, hit)) ++n;
        }
    return n;
}

// The three views a player met: the win view after a kill with the hero
// facing a wall (it ended inside the hero's head), a fight at the pool's rim
// with the camera behind the hero over the basin and one with the hero down
// in the water and the camera beyond the rim (the rim hid the legs), and
// a foe far across the courtyard with the hero's back to the wall (the frame
// was that wall close up). The camera stands clear of the hero's body and
// sees both fighters' heads and the hero's feet.
TEST_F(camera_golden_frame, after_a_kill_by_a_wall_at_the_rim_and_with_a_far_foe_the_fighters_stay_in_view) {
    const struct {
        const char* name;
        vec3 hero, orc;
        bool kill;
        plom_camera::state_kind state;
        uint64_t hash;
    } cases[] = {
        {"golden_camera_win_facing_a_wall", {200.0f, 97.0f, level::court_half - 35.0f}, {-200.0f, 101.0f, 100.0f}, true,
         plom_camera::win, 0xb0b1f4e55a154679ull},
        {"golden_camera_at_the_pool_rim", {-150.0f, 97.0f, 30.0f}, {-150.0f, 101.0f, 170.0f}, false, plom_camera::combat,
         0x3f86ddad479f2ca2ull},
        {"golden_camera_in_the_pool", {-150.0f, 37.0f, -265.0f}, {-150.0f, 101.0f, 60.0f}, false, plom_camera::combat,
         0x5130ee52ce3ea314ull},
        {"golden_camera_far_foe", {100.0f, 97.0f, -level::court_half + 45.0f}, {-100.0f, 101.0f, level::court_half - 80.0f},
         false, plom_camera::follow, 0xd243068846c28472ull},
    };
    environment_reference* level_reference = g_environment_reference;
    game_object = new game;
    g_environment_reference = level_reference;
    camera_object.reset_attributes();
    auto* plom = static_cast<plom_camera*>(camera_object.intelligence_at(camera::plom_index));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vec3 d = c.orc - c.hero;
        float heading = std::atan2(d.x, d.z) * 128.0f / 3.14159265f;
        if (heading < 0.0f) heading += 256.0f;
        // The winner turns to the wall.
        if (c.kill) heading = 0.0f;
        orc_->attributes->alive = 1;
        test_support::place_subject(*hero_, c.hero, heading, {}, arena());
        test_support::place_subject(*orc_, c.orc, heading + 128.0f, {}, arena());
        camera_object.start_play(reference());
        if (c.kill) orc_->attributes->alive = 0;
        // The win view comes after its delay and lasts until its reset; the
        // frame is taken in it. Clear of the body all the way.
        float nearest = 1.0e9f;
        int32_t won_at = -1;
        for (int32_t i = 0; i < 400 && (won_at < 0 ? i < (c.kill ? 400 : 60) : i < won_at + 30); ++i) {
            test_support::place_subject(*hero_, hero_->position_, hero_->travel_heading, {}, hero_->room());
            camera_object.step(reference());
            if (won_at < 0 && plom->state == plom_camera::win) won_at = i;
            if (i >= 10) nearest = std::min(nearest, vec3::length_xz(camera_object.position - c.hero));
        }
        EXPECT_EQ(plom->state, c.state);
        EXPECT_GT(nearest, hero_->body_radius);
        const vec3 eye = camera_object.position;
        vec3 head{};
        hero_->head_position(head);
        EXPECT_EQ(faces_between(world, eye, head), 0) << eye;
        EXPECT_EQ(faces_between(world, eye, c.hero - vec3{0.0f, 80.0f, 0.0f}), 0) << "the hero's feet from " << eye;
        if (!c.kill) {
            EXPECT_EQ(faces_between(world, eye, c.orc + vec3{0.0f, 60.0f, 0.0f}), 0) << eye;
        }
        EXPECT_TRUE(matches(c.name, c.hash));
    }
    orc_->attributes->alive = 1;
    delete game_object;
    game_object = nullptr;
}

}  // namespace
