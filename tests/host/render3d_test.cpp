// The OpenGL 3D library on Mesa's llvmpipe with no display (SDL's offscreen
// driver over EGL): the list, refused names, and what lands on the screen.
#include "host/render3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/offscreen_gl.h"

namespace {

// Before SDL starts: a GL context without a display.
const bool g_offscreen = test_support::use_offscreen_gl();

constexpr uint32_t key = 0xFF00FF00u;
constexpr uint32_t red = 0xFFFF0000u;
constexpr uint32_t blue = 0xFF0000FFu;

std::array<uint32_t, 256> test_palette() {
    std::array<uint32_t, 256> p{};
    p.fill(0xFF808080u);
    p[0] = key;
    p[1] = red;
    p[2] = blue;
    return p;
}

class gl_library_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_offscreen);
        host::use_real_render_libraries();
        library_ = host::init_render_library("OpenGL");
        ASSERT_NE(library_, nullptr);
        ASSERT_NE(library_->open_device(), 0) << "no GL context on llvmpipe";
        library_->blend_mode(1);
        library_->texture_mode(2);
        library_->color_key(1, key);
        library_->initial_state(1);
        palette_ = test_palette();
        library_->set_palette(palette_.data());
    }
    void TearDown() override {
        if (library_) library_->close_device();
    }

    // The screen as 0x00RRGGBB, top row first.
    std::vector<uint32_t> screen() {
        std::vector<uint8_t> raw(640 * 480 * 3);
        library_->read_screen(raw.data(), 0, 0, 640, 480, 1920, 2, 0);
        std::vector<uint32_t> out(640 * 480);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                const uint8_t* p = &raw[static_cast<size_t>((479 - y) * 1920 + 3 * x)];
                out[static_cast<size_t>(y * 640 + x)] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
        return out;
    }
    static uint32_t at(const std::vector<uint32_t>& s, int32_t x, int32_t y) {
        return s[static_cast<size_t>(y * 640 + x)];
    }

    // A screen rectangle at depth z, texture across it once.
    void quad(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
        const float rhw = 1.0f / z;
        const std::array<host::render_vertex, 4> v{{{x0, y0, z, rhw, 0, 0, colour},
                                                    {x0, y1, z, rhw, 0, 1, colour},
                                                    {x1, y1, z, rhw, 1, 1, colour},
                                                    {x1, y0, z, rhw, 1, 0, colour}}};
        library_->draw_vertices(v.data(), 4);
    }

    std::unique_ptr<host::render_library> library_;
    std::array<uint32_t, 256> palette_{};
};

TEST(gl_library_list, offers_opengl_and_only_names_it_listed) {
    host::use_real_render_libraries();
    std::vector<std::pair<std::string, std::string>> listed;
    EXPECT_EQ(host::enum_render_libraries([&](const char* name, const char* description) {
                  listed.emplace_back(name, description);
                  return 1;
              }),
              1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].first, "OpenGL");
    for (const char* name : {"", "opengl", "libGL.so.1", "/usr/lib/x86_64-linux-gnu/libGL.so.1", "../OpenGL"})
        EXPECT_EQ(host::init_render_library(name), nullptr) << name;
    EXPECT_EQ(host::init_render_library(nullptr), nullptr);
}

TEST_F(gl_library_test, textures_show_their_palette_colours_and_the_key_shows_through) {
    // Left half index 0 (the key), right half 1 (red), 4 x 4.
    const std::array<uint8_t, 16> texels{0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    const uint32_t handle = library_->create_texture(texels.data(), 4, 4, 4, 0, 0, 0);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(library_->texture_pixels(handle), texels.data());
    // Under the texture, a blue square farther away.
    library_->select_texture(0);
    quad(0, 0, 80, 80, 800.0f, blue);
    library_->select_texture(handle);
    quad(10, 10, 50, 50, 400.0f, 0xFFFFFFFFu);
    std::vector<uint32_t> s = screen();
    EXPECT_EQ(at(s, 45, 30), 0xFF0000u);
    EXPECT_EQ(at(s, 15, 30), 0x0000FFu) << "keyed texels let the square show";
    EXPECT_EQ(at(s, 70, 70), 0x0000FFu);
    EXPECT_EQ(at(s, 100, 100), 0u);

    // Half grey shade halves the texel's colour; a new upload shows new texels.
    const std::array<uint8_t, 16> blues{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    library_->upload_texture(handle, blues.data());
    EXPECT_EQ(library_->texture_pixels(handle), blues.data());
    quad(10, 10, 50, 50, 300.0f, 0xFF808080u);
    s = screen();
    EXPECT_EQ(at(s, 15, 30), 0x000080u);

    // Nearer first, then farther: the nearer stays.
    library_->select_texture(0);
    quad(200, 200, 260, 260, 100.0f, red);
    quad(200, 200, 260, 260, 900.0f, blue);
    EXPECT_EQ(at(screen(), 230, 230), 0xFF0000u);
}

TEST_F(gl_library_test, pictures_land_one_to_one_and_reading_starts_at_the_bottom_row) {
    // Two rows: 1 2 0 / 2 1 1; the key pixel leaves the frame's black.
    const std::array<uint8_t, 8> pixels{1, 2, 0, 9, 2, 1, 1, 9};
    library_->draw_bitmap(pixels.data(), 100, 200, 3, 2, 4, 0, palette_.data());
    const std::vector<uint32_t> s = screen();
    EXPECT_EQ(at(s, 100, 200), 0xFF0000u);
    EXPECT_EQ(at(s, 101, 200), 0x0000FFu);
    EXPECT_EQ(at(s, 102, 200), 0u);
    EXPECT_EQ(at(s, 100, 201), 0x0000FFu);
    EXPECT_EQ(at(s, 102, 201), 0xFF0000u);
    EXPECT_EQ(at(s, 103, 200), 0u);
    EXPECT_EQ(at(s, 100, 202), 0u);

    // Rows that run upwards (a negative pitch), stretched twice.
    library_->color_key(0, key);
    library_->draw_bitmap_scaled(pixels.data() + 4, 300, 300, 6, 4, 3, 2, -4, 0, palette_.data());
    const std::vector<uint32_t> t = screen();
    EXPECT_EQ(at(t, 300, 300), 0x0000FFu);
    EXPECT_EQ(at(t, 301, 301), 0x0000FFu);
    EXPECT_EQ(at(t, 302, 300), 0xFF0000u);
    EXPECT_EQ(at(t, 300, 302), 0xFF0000u);
    EXPECT_EQ(at(t, 305, 303), 0x00FF00u) << "key off: index 0 shows its colour";

    // Shown: the frame stays on the screen (a window uncovered shows it
    // again) until the next one begins, which starts black.
    library_->flush(1);
    EXPECT_EQ(at(screen(), 100, 200), 0xFF0000u);
    library_->draw_bitmap(pixels.data(), 400, 400, 3, 2, 4, 0, palette_.data());
    EXPECT_EQ(at(screen(), 100, 200), 0u);
    EXPECT_EQ(at(screen(), 400, 400), 0xFF0000u);
}

TEST_F(gl_library_test, refuses_bad_sizes_and_unknown_handles) {
    std::vector<uint8_t> texels(2048 * 2, 1);
    const struct {
        int32_t w, h, pitch;
    } bad[] = {{0, 4, 4}, {4, 0, 4}, {-4, 4, 4}, {4, 4, 3}, {host::render_texture_max_size + 1, 1, 2048}, {1, 2048, 1}};
    for (const auto& b : bad)
        EXPECT_EQ(library_->create_texture(texels.data(), b.w, b.h, b.pitch, 0, 0, 0), 0u) << b.w << "x" << b.h;
    EXPECT_EQ(library_->create_texture(nullptr, 4, 4, 4, 0, 0, 0), 0u);
    // Unknown handles change nothing and do not crash.
    library_->upload_texture(77, texels.data());
    library_->select_texture(77);
    library_->release_texture(77);
    EXPECT_EQ(library_->texture_pixels(77), nullptr);
    // Vertices with no usable depth or position, empty and missing lists.
    const host::render_vertex odd[3] = {{0, 0, 0, 0, 0, 0, red}, {1e30f, 5, 1, -1, 0, 0, red}, {5, 5, 1, 1, 0, 0, red}};
    library_->draw_vertices(odd, 3);
    library_->draw_vertices(odd, 0);
    library_->draw_vertices(nullptr, 3);
    std::vector<uint8_t> small(10);
    library_->read_screen(small.data(), 0, 0, 640, 480, 3, 2, 0);
    EXPECT_EQ(small, std::vector<uint8_t>(10));
}

}  // namespace
