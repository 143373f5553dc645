// The game page's frame of the courtyard fight drawn by the software
// renderer and through the 3D library on OpenGL (Mesa's llvmpipe, no
// display), compared as the 3D library's golden scenes are: within a
// tolerance, since the hardware path samples and lights differently. Both
// frames are written beside the test's output to be looked at.
#include "game/game_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/registry_key.h"
#include "behaviour/camera/camera.h"
#include "frontend/melee_setup.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "game/game_render.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "game/save_file.h"
#include "render/color_lookup.h"
#include "host/clock.h"
#include "host/render3d.h"
#include "host/video.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/camera_view.h"
#include "render/compass.h"
#include "render/frame_buffer.h"
#include "render/palette.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "render/shadow.h"
#include "tests/game/play_fixture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/memory_devices.h"
#include "tests/support/offscreen_gl.h"
#include "ui/window.h"

namespace {

const bool g_offscreen = test_support::use_offscreen_gl();

using namespace play_support;

int32_t channel_difference(uint32_t a, uint32_t b) {
    int32_t d = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8)
        d = std::max(d, std::abs(static_cast<int32_t>((a >> shift) & 255u) - static_cast<int32_t>((b >> shift) & 255u)));
    return d;
}

// The game's frame drawn by the software renderer, in colour.
rgb_frame software_frame() {
    rgb_frame out(640 * 480);
    uint8_t* top = g_screen.pixel_buffer->lock();
    bitmap_imp view(top, 640, 480, g_screen.pixel_buffer->pitch);
    g_draw_target = &view;
    game_object->render_frame();
    const uint8_t* pal = palette_manager_object.shown.data();
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint8_t* c = pal + 3 * top[static_cast<ptrdiff_t>(g_screen.pixel_buffer->pitch) * y + x];
            out[static_cast<size_t>(y * 640 + x)] =
                (uint32_t{c[0]} * 4u << 16) | (uint32_t{c[1]} * 4u << 8) | (uint32_t{c[2]} * 4u);
        }
    g_draw_target = nullptr;
    g_screen.pixel_buffer->unlock();
    return out;
}

// The game's frame drawn through the 3D library and read back (bottom row
// first, blue, green, red).
void render_3d(std::vector<uint8_t>& screen) {
    upload_render_palette(palette_manager_object.shown.data());
    fill_rect_3d(0, 0, 640, 480, render_palette[0], 0, 1.0f);
    game_object->render_frame();
    read_screen_3d(screen.data());
}

rgb_frame frame_of(const std::vector<uint8_t>& screen) {
    rgb_frame out(640 * 480);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint8_t* p = &screen[static_cast<size_t>((479 - y) * 1920 + 3 * x)];
            out[static_cast<size_t>(y * 640 + x)] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
        }
    return out;
}

int32_t brightness(uint32_t c) { return static_cast<int32_t>((c >> 16 & 255u) + (c >> 8 & 255u) + (c & 255u)); }

// A shadow kind that casts nothing, put in a kind's place for the frame
// without shadows.
class no_shadow : public blob_shadow {
public:
    void render(shadow_caster&) override {}
};

class game_page_gl : public game_page_test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(g_offscreen);
        host::use_real_render_libraries();
        user_registry().set_string("RL_DLL_NAME", "OpenGL");
        ASSERT_EQ(choose_render_library(), 1);
        ASSERT_EQ(open_render_device(), 1) << "no GL context on llvmpipe";
    }
    static void TearDownTestSuite() { close_render_device(); }
};

TEST_F(game_page_gl, the_frame_of_play_through_the_3d_library_matches_the_software_frame) {
    game_config_object.hero_shadow = 0;
    game_config_object.others_shadow = 0;
    game_config_object.overlays_key = 1;
    game_config_object.compass_key = 1;
    render_3d_on = 0;
    frames_until([] { return g_frame_counter >= 30; });
    if (game_object->level_compass != nullptr) game_object->level_compass->set_heading(render_camera->rotation);

    // The same moment twice: the counters and the depth buffer as they were.
    const int32_t renders = g_render_counter;
    const rgb_frame software = software_frame();
    g_render_counter = renders;
    render_3d_on = 1;
    std::vector<uint8_t> screen(render_screen_bytes);
    render_3d(screen);
    // The save's picture of the same frame, in the menu's colours.
    g_menu_palette = palette_manager_object.shown;
    g_menu_color_lookup = color_lookup{};
    g_menu_color_lookup.build(g_menu_palette);
    save_file::take_thumbnail_3d();
    const save_file::thumbnail picture = save_file::g_thumbnail;
    save_file::g_thumbnail.clear();
    flush_render_device();
    render_3d_on = 0;
    const rgb_frame hardware = frame_of(screen);
    write_bmp24("game_page_software_rgb.bmp", software);
    write_bmp24("game_page_opengl.bmp", hardware);
    int32_t differing = 0;
    for (size_t i = 0; i < software.size(); ++i)
        if (channel_difference(software[i], hardware[i]) > 40) ++differing;
    const double share = static_cast<double>(differing) / (640.0 * 480.0);
    std::printf("game page: %d differing pixels (%.2f%%)\n", differing, 100.0 * share);
    EXPECT_LT(share, 0.25) << "frames written to game_page_software_rgb.bmp and game_page_opengl.bmp";

    // Picture pixel (j, k) is frame pixel (4j, 4k + 40) matched in the menu palette.
    ASSERT_EQ(picture.width, 160);
    int32_t far_off = 0;
    for (int32_t k = 0; k < 100; ++k)
        for (int32_t j = 0; j < 160; ++j) {
            const uint8_t* c = g_menu_palette.data() + 3 * picture.pixels[static_cast<size_t>(k * 160 + j)];
            const uint32_t matched = (uint32_t{c[0]} * 4u << 16) | (uint32_t{c[1]} * 4u << 8) | (uint32_t{c[2]} * 4u);
            if (channel_difference(matched, hardware[static_cast<size_t>((40 + 4 * k) * 640 + 4 * j)]) > 24) ++far_off;
        }
    EXPECT_LT(far_off, 160) << "the picture shows the frame it was read from";
}

// Each kind of shadow darkens the same ground through the 3D library as in
// software: the pixels a kind darkens in each frame are found against the
// same frame drawn without it.
TEST_F(game_page_gl, the_3d_library_draws_the_shadows_the_software_frame_draws) {
    game_config_object.overlays_key = 0;
    game_config_object.compass_key = 0;
    render_3d_on = 0;
    // The level opens with the camera flying in from afar; the shadows are
    // looked at from behind the hero, once the fighting camera has it.
    frames_until([] { return g_frame_counter >= 30 && camera_object.intelligence_index() == camera::plom_index; });
    const int32_t renders = g_render_counter;
    std::array<blob_shadow*, 3>& kinds = shadow_kinds();
    no_shadow none;
    std::vector<uint8_t> screen(render_screen_bytes);
    for (int32_t kind = 0; kind < 3; ++kind) {
        game_config_object.hero_shadow = kind;
        game_config_object.others_shadow = kind;
        blob_shadow* const shadow = kinds[static_cast<size_t>(kind)];
        const auto frame = [&](bool hardware, bool with_shadow) {
            g_render_counter = renders;
            kinds[static_cast<size_t>(kind)] = with_shadow ? shadow : &none;
            // The program draws with one renderer: the shadows follow the one
            // in use, as a player's choice of library makes them.
            game_config_object.hardware_3d = hardware ? 1 : 0;
            render_3d_on = hardware ? 1 : 0;
            rgb_frame out;
            if (hardware) {
                render_3d(screen);
                out = frame_of(screen);
            } else {
                out = software_frame();
            }
            kinds[static_cast<size_t>(kind)] = shadow;
            game_config_object.hardware_3d = 0;
            render_3d_on = 0;
            return out;
        };
        const rgb_frame soft = frame(false, true);
        const rgb_frame soft_bare = frame(false, false);
        const rgb_frame hard = frame(true, true);
        const rgb_frame hard_bare = frame(true, false);
        flush_render_device();
        const std::string name = "game_page_shadow_" + std::to_string(kind);
        write_bmp24(name + "_software.bmp", soft);
        write_bmp24(name + "_opengl.bmp", hard);
        int32_t soft_dark = 0, hard_dark = 0, both = 0, lighter = 0;
        for (size_t i = 0; i < soft.size(); ++i) {
            const bool s = brightness(soft[i]) < brightness(soft_bare[i]);
            const bool h = brightness(hard[i]) + 12 < brightness(hard_bare[i]);
            soft_dark += s;
            hard_dark += h;
            both += s && h;
            lighter += brightness(hard[i]) > brightness(hard_bare[i]) + 12;
        }
        std::printf("shadow kind %d: %d pixels darkened in software, %d through the 3D library, %d in both\n", kind,
                    soft_dark, hard_dark, both);
        EXPECT_GT(soft_dark, 100) << "kind " << kind;
        EXPECT_GT(hard_dark, 100) << "kind " << kind << ": frames in " << name << "_*.bmp";
        // The room lights need to fall more steeply to cast through the 3D
        // library, so that kind casts fewer shadows there.
        if (kind < 2) {
            EXPECT_GT(hard_dark, soft_dark / 3) << "kind " << kind << ": frames in " << name << "_*.bmp";
        }
        EXPECT_GT(both, std::min(soft_dark, hard_dark) / 2) << "kind " << kind << ": the same ground";
        EXPECT_EQ(lighter, 0) << "kind " << kind << ": a shadow only darkens";
    }
}

}  // namespace
