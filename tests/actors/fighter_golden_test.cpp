// The two sample fighters, loaded from the sample set as the cast loads
// them, standing in the courtyard of the sample level with their swords,
// drawn by the software rasterizer through the room walk on the game's
// palette; the frame is compared by hash and written as a BMP when it
// differs.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/token_file.h"
#include "behaviour/camera/camera.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "tests/support/golden_frame.h"
#include "tests/support/level_fixture.h"
#include "tests/support/render_fixture.h"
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
        render_camera = saved_camera_;
        static_cast<camera_view&>(camera_object) = camera_view{};
        frame_.reset();
        reset_polygonal_body_registry();
        sample_level_test::TearDown();
    }

    std::unique_ptr<test_support::render_frame> frame_;
    camera_view* saved_camera_ = nullptr;
};

TEST_F(fighter_golden_frame, the_hero_and_the_orc_stand_in_the_courtyard_swords_in_hand) {
    // The game's palette and its shade tables.
    data_file_ref palette_file;
    palette_file.open("misc\\pal172.col", 0);
    std::array<uint8_t, 768> palette{};
    ASSERT_EQ(palette_file.read(palette.data(), palette.size()), palette.size());
    palette_file.release();
    palette_manager_object.base.entries = palette;
    palette_manager_object.build_shade_tables();

    // Flagstones, walls by their facing and the pool's water in the game's
    // colours, as the level's own textures would show them.
    for (const auto& f : world.fixtures)
        for (polygon& p : f->polygons) {
            const vec3& n = p.normals->world_normal;
            p.colour = n.y > 0.5f ? ramp_entry(stone, 6) : n.y < -0.5f ? ramp_entry(slate, 5)
                                                                        : ramp_entry(stone, n.x > 0.5f || n.x < -0.5f ? 8 : 10);
        }
    for (auto& w : world.waters)
        for (polygon& p : w->polygons) p.colour = ramp_entry(water, 8);

    auto hero = load_sample_fighter("the_hero", 0);
    auto orc = load_sample_fighter("orc", 1);
    // Standing on the flagstones, turned toward each other.
    hero->position_ = {-55.0f, 97.0f, 150.0f};
    hero->angles = {228, 0, 0};
    orc->position_ = {60.0f, 101.0f, 135.0f};
    orc->angles = {30, 0, 0};
    room* court = arena();
    for (fighter* f : {hero.get(), orc.get()}) {
        f->update_state();
        f->pose_limbs();
        f->update_limb_transforms();
        f->set_room(court);
    }

    camera_object.position = {0.0f, 140.0f, 420.0f};
    camera_object.rotation.set(0, 0, 8);
    camera_object.current_room = room::resolve_room_of_point(court, camera_object.position);
    ASSERT_EQ(camera_object.current_room, court);
    frame_->fill(ramp_entry(slate, 3));
    frame_->begin_frame();
    int32_t count = 0;
    light_scheme scheme;
    current_light_scheme = &scheme;
    court->draw(nullptr, nullptr, &count, nullptr);
    current_light_scheme = nullptr;
    for (fighter* f : {hero.get(), orc.get()}) f->set_room(nullptr);

    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) pixels.push_back(frame_->pixel(x, y));
    EXPECT_TRUE(test_support::matches_golden_frame("golden_fighters_in_the_courtyard", pixels, width, height, palette,
                                                   0xa455a38a4f38b414ull));
}

}  // namespace
