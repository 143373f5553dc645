// Golden frames of the scenery: the sky panorama behind a turned and pitched
// view, and sprites with falling weather in front of it. A frame that
// differs is written as a BMP beside the test's output and named.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/global.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/sky.h"
#include "render/sprite.h"
#include "render/weather.h"
#include "tests/support/render_fixture.h"
#include "tests/support/test_sky.h"

namespace {

using test_support::render_frame;
using test_support::test_colour;

struct scene {
    const char* name;
    void (*draw)(render_frame&);
    uint64_t hash;
};

void scene_sky(render_frame&) {
    test_support::install_test_sky();
    // Turned 40 steps of 256 from +x and tipped up a little.
    render_camera->rotation.set(40, 0, 246);
    frame_buffer_object.draw_background();
}

void scene_sprites_and_weather(render_frame&) {
    test_support::install_test_sky();
    render_camera->rotation.set(0, 0, 0);
    render_camera->position = {0, 100, 0};
    frame_buffer_object.draw_background();

    // A tree of two shades with see-through corners, and a translucent glow.
    tmap* tree = test_support::make_texture(16, 32, [](int32_t k, int32_t x, int32_t y) -> uint8_t {
        const int32_t w = 16 >> k, h = 32 >> k;
        const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) - 0.5f;
        const float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
        if (fy > 0.75f) return std::fabs(fx) < 0.1f ? test_colour(7, 10) : 0;
        return std::fabs(fx) < 0.5f * fy / 0.75f ? test_colour(2, 8 + static_cast<int32_t>(fy * 20)) : 0;
    });
    tmap* glow = test_support::make_texture(8, 8, [](int32_t k, int32_t x, int32_t y) -> uint8_t {
        const int32_t s = 8 >> k;
        const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(s) / 2;
        const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(s) / 2;
        return dx * dx + dy * dy < static_cast<float>(s * s) / 4 ? test_colour(4, 31) : 0;
    });
    const vec3 still{};
    sprite near_tree(tree, 60, 120, 0, {-70, 80, -300}, &still, 0, -1);
    sprite far_tree(tree, 60, 120, 0, {90, 80, -700}, &still, 0, -1);
    // Cut by the right edge of the view.
    sprite edge_tree(tree, 60, 120, 0, {250, 80, -330}, &still, 0, -1);
    sprite light(glow, 50, 50, 0, {20, 110, -250}, &still, 1u << sprite::flag_translucent, -1);
    for (sprite* s : {&far_tree, &near_tree, &edge_tree, &light}) s->render(*render_camera);
    // The trees share one texture: the far one frees it.
    near_tree.map = edge_tree.map = nullptr;

    colour_blue = test_colour(0, 31);
    seed_runtime_rand(1001001);
    weather_object.start(100, 1000.0f, 0.0f);
    for (int32_t frame = 0; frame < 12; ++frame) weather_object.draw();
    weather_object.start(0, 0.0f, 0.0f);
}

const scene scenes[] = {
    {"sky", scene_sky, 0x62b7cde1c140691eull},
    {"sprites_and_weather", scene_sprites_and_weather, 0xa8bafb5574c7ca00ull},
};

class sky_golden_frame : public ::testing::TestWithParam<scene> {
protected:
    void SetUp() override {
        saved_camera_ = *render_camera;
        saved_blue_ = colour_blue;
        *render_camera = camera_view{};
    }
    void TearDown() override {
        sky_object.release(colour_black);
        *render_camera = saved_camera_;
        colour_blue = saved_blue_;
    }
    camera_view saved_camera_{};
    int32_t saved_blue_ = 0;
};

TEST_P(sky_golden_frame, matches_the_frame_checked_by_eye) {
    const scene& s = GetParam();
    render_frame frame(320, 200);
    frame.fill(0);
    frame.begin_frame();
    s.draw(frame);
    const uint64_t got = frame.hash();
    if (got != s.hash) {
        const std::string file = frame.write_bmp(std::string("golden_") + s.name + ".bmp");
        ADD_FAILURE() << s.name << ": frame hash 0x" << std::hex << got << " (written to " << file << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(scenes, sky_golden_frame, ::testing::ValuesIn(scenes),
                         [](const ::testing::TestParamInfo<scene>& info) { return std::string(info.param.name); });

}  // namespace
