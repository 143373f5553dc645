// The golden scenes drawn twice, by the software rasterizer and through the
// 3D library on OpenGL (Mesa's llvmpipe, no display), and the two frames
// compared. The hardware path hands whole-pixel vertices to the library,
// samples texels at pixel centres and lights by modulating instead of
// through the shade tables, so the frames agree within a tolerance rather
// than by hash: a pixel differs when one of its channels is more than
// `channel_tolerance` apart, and a scene fails when more than
// `share_tolerance` of its pixels differ. Three scenes show what only the
// software renderer does (affine texture mapping, translucency through the
// palette's mixing tables, a shadow texture of light steps): for them only
// the pixels covered are compared. A failure names the first differing
// pixels and writes both frames as BMPs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/registry_key.h"
#include "host/render3d.h"
#include "render/palette_manager.h"
#include "render/bitmap.h"
#include "render/bitmap_3d_target.h"
#include "render/render_library.h"
#include "base/rect.h"
#include "tests/support/golden_frame.h"
#include "tests/support/golden_scenes.h"
#include "tests/support/offscreen_gl.h"

namespace {

using test_support::golden_frame_height;
using test_support::golden_frame_width;
using test_support::golden_scene;
using test_support::render_frame;
using test_support::test_colour;

const bool g_offscreen = test_support::use_offscreen_gl();

constexpr int32_t channel_tolerance = 40;
constexpr double share_tolerance = 0.05;

bool coverage_only(const std::string& scene) {
    return scene == "affine" || scene == "translucent" || scene == "shadow";
}

using rgb_frame = std::vector<uint32_t>;  // 0x00RRGGBB, top row first

rgb_frame software_colours(const render_frame& frame) {
    const uint8_t* palette = palette_manager_object.base.data();
    rgb_frame out(static_cast<size_t>(frame.width * frame.height));
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            const uint8_t* c = palette + 3 * frame.pixel(x, y);
            out[static_cast<size_t>(y * frame.width + x)] =
                (uint32_t{c[0]} * 4u << 16) | (uint32_t{c[1]} * 4u << 8) | (uint32_t{c[2]} * 4u);
        }
    return out;
}

// The top-left corner of the 640 x 480 screen the library read, bottom row first.
rgb_frame library_colours(const std::vector<uint8_t>& screen) {
    rgb_frame out(static_cast<size_t>(golden_frame_width * golden_frame_height));
    for (int32_t y = 0; y < golden_frame_height; ++y)
        for (int32_t x = 0; x < golden_frame_width; ++x) {
            const uint8_t* p = &screen[static_cast<size_t>((479 - y) * 1920 + 3 * x)];
            out[static_cast<size_t>(y * golden_frame_width + x)] =
                (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
        }
    return out;
}

int32_t channel_difference(uint32_t a, uint32_t b) {
    int32_t d = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8)
        d = std::max(d, std::abs(static_cast<int32_t>((a >> shift) & 255u) - static_cast<int32_t>((b >> shift) & 255u)));
    return d;
}

std::string write_bmp24(const std::string& name, const rgb_frame& frame) {
    return test_support::write_bmp24(name, frame, golden_frame_width, golden_frame_height);
}

class golden_frame_gl : public ::testing::TestWithParam<golden_scene> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(g_offscreen);
        host::use_real_render_libraries();
        user_registry().set_string("RL_DLL_NAME", "OpenGL");
        ASSERT_EQ(choose_render_library(), 1);
        ASSERT_EQ(open_render_device(), 1) << "no GL context on llvmpipe";
    }
    static void TearDownTestSuite() { close_render_device(); }
    void SetUp() override {
        ASSERT_EQ(render_3d_on, 1);
        test_support::reset_golden_scene_state();
    }
    void TearDown() override { test_support::end_golden_scene(); }
};

TEST_P(golden_frame_gl, matches_the_software_frame_within_the_tolerance) {
    const golden_scene& s = GetParam();
    const uint8_t background = test_colour(3, 6);

    rgb_frame software;
    {
        render_3d_on = 0;
        render_frame frame(golden_frame_width, golden_frame_height);
        frame.fill(background);
        frame.begin_frame();
        s.draw(frame);
        software = software_colours(frame);
        render_3d_on = 1;
    }
    test_support::end_golden_scene();
    test_support::reset_golden_scene_state();

    std::vector<uint8_t> screen(render_screen_bytes);
    {
        render_frame frame(golden_frame_width, golden_frame_height);
        frame.begin_frame();
        upload_render_palette(palette_manager_object.base.data());
        fill_rect_3d(0, 0, golden_frame_width, golden_frame_height, render_palette[background], 0, 1.0f);
        s.draw(frame);
        read_screen_3d(screen.data());
        flush_render_device();
    }
    const rgb_frame hardware = library_colours(screen);

    const bool covered_only = coverage_only(s.name);
    const uint32_t back = software[0];
    int32_t differing = 0;
    std::ostringstream first;
    for (int32_t y = 0; y < golden_frame_height; ++y)
        for (int32_t x = 0; x < golden_frame_width; ++x) {
            const size_t i = static_cast<size_t>(y * golden_frame_width + x);
            if (covered_only ? (software[i] == back) == (hardware[i] == back)
                             : channel_difference(software[i], hardware[i]) <= channel_tolerance)
                continue;
            if (++differing <= 12)
                first << " (" << x << ", " << y << ") software " << std::hex << software[i] << " GL " << hardware[i]
                      << std::dec;
        }
    const double share = static_cast<double>(differing) / (golden_frame_width * golden_frame_height);
    RecordProperty("differing_pixels", differing);
    if (share > share_tolerance) {
        const std::string a = write_bmp24(std::string("golden_gl_") + s.name + "_software.bmp", software);
        const std::string b = write_bmp24(std::string("golden_gl_") + s.name + "_gl.bmp", hardware);
        ADD_FAILURE() << s.name << ": " << differing << " pixels (" << 100.0 * share << "%) differ"
                      << (covered_only ? " in coverage" : " in colour") << "; first:" << first.str() << " (frames written to " << a << " and " << b
                      << ")";
    }
    std::printf("%s: %d differing pixels (%.2f%%)\n", s.name, differing, 100.0 * share);
}

INSTANTIATE_TEST_SUITE_P(scenes, golden_frame_gl, ::testing::ValuesIn(test_support::golden_scenes()),
                         [](const ::testing::TestParamInfo<golden_scene>& info) {
                             return std::string(info.param.name);
                         });

// The pictures drawn over play through the library as the page framework
// draws its windows there: a recoloured glyph leaves its own transparent
// pixels out (whatever the global key colour is), and a remapped rectangle
// darkens what lies under it.
TEST_F(golden_frame_gl, pictures_over_play_key_their_own_transparent_pixels_and_darken_panels) {
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < 256; ++i)
        for (size_t c = 0; c < 3; ++c) palette[3 * i + c] = static_cast<uint8_t>(i / 4);
    palette[3 * 40 + 1] = 63;  // the glyph's own transparent index: green
    upload_render_palette(palette.data());
    const int32_t saved_key = g_key_colour;
    g_key_colour = 200;  // the level's key: another index
    fill_rect_3d(0, 0, 640, 480, render_palette[220], 0, 1.0f);
    bitmap_3d_target target(640, 480);
    rect panel{};
    target.remap_rect(panel.set(100, 100, 200, 200), palette_manager_object.shade_table[8].data());
    bitmap_imp glyph(8, 8, 40, 1);
    std::fill(glyph.pixels, glyph.pixels + 64, uint8_t{40});
    for (int32_t y = 2; y < 6; ++y)
        for (int32_t x = 2; x < 6; ++x) glyph.pixels[static_cast<size_t>(y) * glyph.stride + static_cast<size_t>(x)] = 250;
    glyph.transparent = 40;
    glyph.recolour_index = 250;
    target.blit_recoloured(glyph, 300, 300, 0, 0, 8, 8, 252);
    std::vector<uint8_t> screen(render_screen_bytes);
    read_screen_3d(screen.data());
    flush_render_device();
    g_key_colour = saved_key;
    const auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = &screen[static_cast<size_t>((479 - y) * 1920 + 3 * x)];
        return std::array<int32_t, 3>{p[2], p[1], p[0]};
    };
    const std::array<int32_t, 3> back = at(10, 10);
    EXPECT_NEAR(at(150, 150)[0], back[0] / 2, 8) << "the panel darkens the frame under it";
    EXPECT_EQ(at(300, 300), back) << "the glyph's transparent pixels are left out";
    EXPECT_NE(at(303, 303), back) << "its ink is drawn";
}

}  // namespace
