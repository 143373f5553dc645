// A golden frame of loaded textures: a 64 x 64 picture read from its .bmp
// with its .bm2 to .bm4 levels (each level in a hue of its own), drawn
// through the polygon pipeline near enough for level 0 and far enough for a
// reduced level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "render/camera_view.h"
#include "render/polygon.h"
#include "render/rasterizer.h"
#include "render/texture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/render_fixture.h"
#include "tools/writers/bmp_writer.h"

namespace {

using test_support::body_builder;
using test_support::render_frame;
using test_support::test_colour;

constexpr int32_t frame_width = 160;
constexpr int32_t frame_height = 120;
constexpr uint64_t expected_hash = 0xc6116338a36a4e6cull;

// Level k: a border and a checker of squares 8 >> k across, in hue 1 + k.
uint8_t level_texel(int32_t k, int32_t x, int32_t y) {
    const int32_t size = 64 >> k;
    if (x == 0 || y == 0 || x == size - 1 || y == size - 1) return test_colour(0, 31);
    const int32_t c = std::max(8 >> k, 1);
    const bool even = ((x / c) + (y / c)) % 2 == 0;
    return test_colour(1 + k, even ? 29 : 17);
}

class texture_frame_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        saved_config_ = game_config_object;
        game_config_object.physical_memory = 64u << 20;
        game_config_object.low_memory = 0;
        game_config_object.antialias_mips = 0;
        game_config_object.render_mode = 0;
        game_config_object.smooth_shading = 0;
        game_config_object.view_detail = 4;
        game_config_object.video_mode = 0;
        raster_depth_tested = 1;
        raster_uniform_light = 0;
        raster_shade_override = nullptr;
        set_raster_light_level(1.0f);
        *render_camera = camera_view{};
        for (int32_t k = 0; k < 4; ++k) {
            writers::bmp_picture p;
            p.width = p.height = 64 >> k;
            for (int32_t y = 0; y < p.height; ++y)
                for (int32_t x = 0; x < p.width; ++x) p.pixels.push_back(level_texel(k, x, y));
            const bytes b = writers::bmp_bytes(p);
            write_data(k == 0 ? "walls/checks.bmp" : "walls/checks.bm" + std::to_string(k + 1), std::string(b.begin(), b.end()));
        }
    }
    void TearDown() override {
        while (tmap_list.count() > 0) delete_tmap(tmap_list[tmap_list.count() - 1]);
        free_all_textures();
        game_config_object = saved_config_;
        data_set_test::TearDown();
    }
    using bytes = std::vector<uint8_t>;
    game_config saved_config_;
};

// A quad facing the eye, w x h units at depth z, centred on (x, y), with the
// texture across it once.
void facing_quad(tmap* map, float x, float y, float z, float w, float h) {
    body_builder b;
    polygon& p = b.face({b.vertex({x - w / 2, y + h / 2, z}), b.vertex({x - w / 2, y - h / 2, z}),
                         b.vertex({x + w / 2, y - h / 2, z}), b.vertex({x + w / 2, y + h / 2, z})},
                        polygon::kind_textured, 0);
    p.tmap = map;
    body_builder::set_uv(p, {{0.5f, 0.5f}, {0.5f, 63.0f}, {63.0f, 63.0f}, {63.0f, 0.5f}});
    auto body = b.build();
    test_support::draw_body(*body);
}

// Pixels of hue h (any brightness) inside the columns x0..x1.
int32_t pixels_of_hue(const render_frame& frame, int32_t hue, int32_t x0, int32_t x1) {
    int32_t n = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const uint8_t c = frame.pixel(x, y);
            if (c != 0 && c % 8 == hue) ++n;
        }
    return n;
}

TEST_F(texture_frame_test, a_loaded_texture_draws_at_level_0_near_and_a_reduced_level_far) {
    tmap* map = create_tmap("walls\\checks.bmp", "misc\\pal172.col", {128, 128, 128}, {0, 0, 0}, 2, 1, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->texture->width, 64);
    render_frame frame(frame_width, frame_height);
    frame.fill(test_colour(7, 6));
    frame.begin_frame();
    facing_quad(map, -50, 0, -260, 60, 60);
    facing_quad(map, 60, 0, -1400, 300, 300);
    // The near quad shows level 0's hue only, the far one a reduced level's.
    EXPECT_GT(pixels_of_hue(frame, 1, 0, 79), 500);
    EXPECT_EQ(pixels_of_hue(frame, 1, 80, 159), 0);
    EXPECT_GT(pixels_of_hue(frame, 2, 80, 159) + pixels_of_hue(frame, 3, 80, 159) + pixels_of_hue(frame, 4, 80, 159), 500);
    const uint64_t got = frame.hash();
    if (got != expected_hash) {
        const std::string file = frame.write_bmp("golden_loaded_texture.bmp");
        ADD_FAILURE() << "loaded_texture: frame hash 0x" << std::hex << got << " (written to " << file << ")";
    }
}

}  // namespace
