// The sky's panorama window (column from the heading, rows from the pitch
// and the view height) and the weather's particles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/errors.h"
#include "base/global.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/sky.h"
#include "render/weather.h"
#include "tests/support/data_fixture.h"
#include "tests/support/render_fixture.h"
#include "tools/writers/bmp_writer.h"

namespace {

using test_support::render_frame;

so3 with_elements(std::initializer_list<float> m) {
    so3 r{};
    std::copy(m.begin(), m.end(), r.m.begin());
    return r;
}

// A camera whose x axis points along (x, 0, z) in the world.
so3 heading_towards(float x, float z) { return with_elements({x, 0, -z, 0, 1, 0, z, 0, x}); }

// Every panorama pixel names its place: column 0 holds the row's low byte,
// column 1 its high byte, and every other column x holds x mod 256.
void install_numbered_panorama() {
    auto block = std::make_unique<uint8_t[]>(sky::panorama_width * sky::panorama_height);
    for (int32_t y = 0; y < sky::panorama_height; ++y)
        for (int32_t x = 0; x < sky::panorama_width; ++x) {
            uint8_t v = static_cast<uint8_t>(x);
            if (x == 0) v = static_cast<uint8_t>(y);
            if (x == 1) v = static_cast<uint8_t>(y >> 8);
            block[y * sky::panorama_width + x] = v;
        }
    sky_object.pixels = std::move(block);
}

class sky_test : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = *render_camera;
        *render_camera = camera_view{};
        game_config_object.view_scale = 1.0f;
    }
    void TearDown() override {
        sky_object.release(colour_black);
        *render_camera = saved_;
    }
    camera_view saved_{};
};

TEST_F(sky_test, the_heading_picks_the_column) {
    struct heading_case {
        float x, z;
        int32_t column;
    };
    // v exactly (1, 0, 0) gives 1280, which must draw as 0.
    const heading_case cases[] = {{1, 0, 1280}, {0, 1, 960}, {-1, 0, 640}, {0, -1, 320}};
    for (const heading_case& c : cases)
        EXPECT_EQ(sky_column_offset(heading_towards(c.x, c.z)), c.column) << c.x << "," << c.z;
    // Looking straight up the heading is lost; the front is kept, never NaN.
    EXPECT_EQ(sky_column_offset(with_elements({0, 1, 0, -1, 0, 0, 0, 0, 1})), 1280);
}

TEST_F(sky_test, the_pitch_shifts_the_rows_within_the_view_height) {
    struct pitch_case {
        float m5;
        int32_t cy, offset;
    };
    // N = -m5 x m0 x factor x scale, E = -m8 x m0 = -1; |E| is raised to |N| / cy.
    const pitch_case cases[] = {{-0.25f, 100, 50}, {-1.0f, 100, 100}, {-1.0f, 240, 200},
                                {1.0f, 100, -100}, {-4.0f, 240, 240}, {0.0f, 100, 0}};
    for (const pitch_case& c : cases) {
        const so3 r = with_elements({1, 0, 0, 0, 1, c.m5, 0, 0, 1});
        EXPECT_EQ(sky_row_offset(r, -200.0f, 1.0f, c.cy), c.offset) << c.m5 << " " << c.cy;
    }
    // A degenerate or broken camera leaves the window where it is.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(sky_row_offset(with_elements({0, 0, 0, 0, 0, 0, 0, 0, 0}), -200.0f, 1.0f, 100), 0);
    EXPECT_EQ(sky_row_offset(with_elements({nan, nan, nan, nan, nan, nan, nan, nan, nan}), -200.0f, 1.0f, 100), 0);
    EXPECT_EQ(sky_row_offset(so3{}, -200.0f, 1.0f, 0), 0);
}

TEST_F(sky_test, a_level_view_of_320_by_200_shows_one_panorama_row_per_row) {
    render_frame frame(320, 200);
    install_numbered_panorama();
    render_camera->rotation = heading_towards(1, 0);
    frame.fill(7);
    frame_buffer_object.draw_background();
    for (int32_t y = 0; y < 200; ++y) {
        ASSERT_EQ(frame.pixel(0, y) + 256 * frame.pixel(1, y), 100 + y) << y;
        // Offset 1280 copies every row from column 0 in one piece.
        ASSERT_EQ(frame.pixel(319, y), 319 % 256) << y;
    }
}

TEST_F(sky_test, a_turned_view_wraps_around_the_panorama) {
    render_frame frame(320, 200);
    install_numbered_panorama();
    // Column 1100: 180 columns to the end, then 140 from column 0.
    render_camera->rotation = heading_towards(std::cos(2.0f * 3.14159265f * 180.0f / 1280.0f),
                                              std::sin(2.0f * 3.14159265f * 180.0f / 1280.0f));
    const int32_t column = sky_column_offset(render_camera->rotation);
    ASSERT_GT(column + 320, 1280);
    frame_buffer_object.draw_background();
    const int32_t first = 1280 - column;
    for (int32_t x = 2; x < 320; ++x) {
        if (x == first || x == first + 1) continue;
        const int32_t expected = x < first ? (column + x) % 256 : (x - first) % 256;
        ASSERT_EQ(frame.pixel(x, 50), expected) << x;
    }
}

TEST_F(sky_test, a_640_by_480_view_steps_rows_slowly_and_stays_inside_the_panorama) {
    render_frame frame(640, 480);
    install_numbered_panorama();
    // Looking down as far as the window goes: it starts at the panorama's
    // middle row and its last view row still shows a row of the panorama.
    render_camera->rotation = with_elements({1, 0, 0, 0, 1, -4, 0, 0, 1});
    frame_buffer_object.draw_background();
    EXPECT_EQ(frame.pixel(0, 0) + 256 * frame.pixel(1, 0), 200);
    EXPECT_EQ(frame.pixel(0, 479) + 256 * frame.pixel(1, 479), 398);

    // Level: from row 100, one row more on about five rows of twelve.
    render_camera->rotation = heading_towards(1, 0);
    frame_buffer_object.draw_background();
    int32_t accumulator = 0, expected = 100;
    for (int32_t y = 0; y < 480; ++y) {
        ASSERT_EQ(frame.pixel(0, y) + 256 * frame.pixel(1, y), expected) << y;
        const int32_t before = accumulator / 256;
        accumulator += 25600 / 240;
        if (accumulator / 256 > before) ++expected;
    }
    EXPECT_EQ(frame.pixel(0, 11) + 256 * frame.pixel(1, 11), 104);
}

// Wherever the pitch puts the horizon in the view (cy - offset rows down), the
// panorama's middle row, the horizon of its picture, shows there: on every
// view height, not only on the 200-row view where a row is a row.
TEST_F(sky_test, the_panorama_horizon_stays_on_the_view_horizon) {
    struct view_case {
        int32_t width, height;
    };
    const view_case views[] = {{320, 200}, {640, 400}, {640, 480}};
    const float pitches[] = {-0.45f, -0.2f, 0.0f, 0.2f, 0.45f};
    for (const view_case& v : views) {
        render_frame frame(v.width, v.height);
        install_numbered_panorama();
        const int32_t cy = v.height / 2;
        // The play camera's factor: 400 on a view 640 wide.
        render_camera->projection_factor = -0.625f * static_cast<float>(v.width);
        for (const float m5 : pitches) {
            render_camera->rotation = with_elements({1, 0, 0, 0, 1, m5, 0, 0, 1});
            const int32_t offset = sky_row_offset(render_camera->rotation, render_camera->projection_factor,
                                                  focal_length(), cy);
            const int32_t horizon = cy - offset;
            ASSERT_GE(horizon, 0);
            ASSERT_LT(horizon, v.height);
            frame_buffer_object.draw_background();
            const int32_t shown = frame.pixel(0, horizon) + 256 * frame.pixel(1, horizon);
            EXPECT_NEAR(shown, 200, 2) << v.width << "x" << v.height << " m5 " << m5 << " offset " << offset;
        }
    }
}

TEST_F(sky_test, without_a_panorama_the_view_window_takes_the_colour) {
    render_frame frame(64, 40);
    frame.fill(3);
    sky_object.release(9);
    view_left = 4;
    view_right = 59;
    view_top = 2;
    view_bottom = 30;
    frame_buffer_object.draw_background();
    EXPECT_EQ(frame.pixel(4, 2), 9);
    EXPECT_EQ(frame.pixel(59, 30), 9);
    EXPECT_EQ(frame.changed_outside(4, 2, 59, 30, 3), 0);
}

class sky_file_test : public test_support::data_set_test {};

TEST_F(sky_file_test, a_picture_is_stretched_over_the_panorama_and_a_bad_one_keeps_the_sky) {
    // 4 x 2 picture: columns 1..4 on the top row, 5..8 below.
    writers::bmp_picture picture;
    picture.width = 4;
    picture.height = 2;
    picture.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> bytes = writers::bmp_bytes(picture);
    write_data("pano.bmp", std::string(bytes.begin(), bytes.end()));
    sky_object.load("pano.bmp");
    ASSERT_TRUE(sky_object.has_panorama());
    const uint8_t* p = sky_object.pixels.get();
    // Column x reads trunc(x / 1280 x 3), row y trunc(y / 400 x 1).
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[426], 1);
    EXPECT_EQ(p[427], 2);
    EXPECT_EQ(p[1279], 3);
    EXPECT_EQ(p[399 * 1280 + 1279], 3);
    EXPECT_THROW(sky_object.load("missing.bmp"), file_error);
    EXPECT_TRUE(sky_object.has_panorama());
    EXPECT_EQ(sky_object.pixels[427], 2);
    sky_object.release(colour_black);
}

class weather_test : public sky_test {
protected:
    void SetUp() override {
        sky_test::SetUp();
        saved_blue_ = colour_blue;
        colour_blue = test_support::test_colour(3, 31);
        seed_runtime_rand(1001001);
    }
    void TearDown() override {
        colour_blue = saved_blue_;
        weather_object.start(0, 0.0f, 0.0f);
        sky_test::TearDown();
    }
    int32_t saved_blue_ = 0;
};

TEST_F(weather_test, no_particles_draw_nothing) {
    render_frame frame(64, 40);
    frame.fill(3);
    weather_object.start(0, 1000.0f, 0.0f);
    weather_object.draw();
    EXPECT_EQ(frame.changed_outside(0, 0, -1, -1, 3), 0);
    weather_object.start(5000, 1000.0f, 0.0f);
    EXPECT_EQ(weather_object.count, weather::capacity);
}

TEST_F(weather_test, a_fallen_particle_comes_back_in_front_of_the_camera_in_a_shade_of_rows_1_to_8) {
    render_frame frame(160, 120);
    const auto& shade = palette_manager_object.shade_table;
    struct view_case {
        float x, z;
    };
    for (const view_case& v : {view_case{1, 0}, view_case{0, 1}, view_case{-0.6f, 0.8f}}) {
        render_camera->rotation = heading_towards(v.x, v.z);
        render_camera->position = {300, 500, -200};
        const auto& m = render_camera->rotation.m;
        const vec3 d{-m[6], -m[7], -m[8]};
        weather_object.start(100, 1000.0f, 0.0f);
        for (int32_t i = 0; i < weather_object.count; ++i) weather_object.particles[i] = {0, -1, 0, 0};
        weather_object.draw();
        for (int32_t i = 0; i < weather_object.count; ++i) {
            const weather_particle& p = weather_object.particles[i];
            const vec3 from_camera{p.x - 300, p.y - 500, p.z + 200};
            EXPECT_LE(std::fabs(p.x - 300 - 800 * d.x), 1000.0f);
            EXPECT_LE(std::fabs(p.z + 200 - 800 * d.z), 1000.0f);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, 1000.0f);
            const auto row = static_cast<int32_t>(7.0f - 0.0025f * vec3::dot(from_camera, d));
            EXPECT_GE(row, 1);
            EXPECT_LE(row, 8);
            EXPECT_EQ(p.colour, shade[row][colour_blue]) << i;
        }
    }
    // A particle above the bottom only moves.
    weather_object.particles[0] = {0, 500, 0, 5};
    weather_object.draw();
    EXPECT_FLOAT_EQ(weather_object.particles[0].x, 15.0f);
    EXPECT_FLOAT_EQ(weather_object.particles[0].y, 440.0f);
    EXPECT_FLOAT_EQ(weather_object.particles[0].z, 23.0f);
    EXPECT_EQ(weather_object.particles[0].colour, 5);
}

TEST_F(weather_test, a_camera_far_outside_the_weather_keeps_the_shade_inside_the_table) {
    const auto& shade = palette_manager_object.shade_table;
    weather_object.start(1, 1000.0f, 0.0f);
    weather_particle p{};
    // Looking straight up from far above: depth about -19000, row 54.
    camera_view up{};
    up.rotation = with_elements({1, 0, 0, 0, 0, 1, 0, -1, 0});
    up.position = {0, 20000, 0};
    weather_object.respawn(p, up);
    EXPECT_EQ(p.colour, shade[31][colour_blue]);
    // Looking straight down from far above: a negative row.
    camera_view down = up;
    down.rotation = with_elements({1, 0, 0, 0, 0, -1, 0, 1, 0});
    weather_object.respawn(p, down);
    EXPECT_EQ(p.colour, shade[0][colour_blue]);
}

}  // namespace
