// Light schemes: reading from a terrain file's tokens with the limit of 16
// point sources, the defaults, the flicker generator, and the capsule cloud.
#include "render/light_scheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/math/intersection.h"
#include "base/token_file.h"
#include "render/polygon.h"
#include "host/clock.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "tests/support/data_fixture.h"
#include "tests/support/render_fixture.h"

namespace {

class light_scheme_file : public test_support::data_set_test {
protected:
    void read(light_scheme& scheme, const std::string& numbers) {
        write_data("t.ter", "ter 1\n" + numbers + "\n");
        token_file file(1);
        file.open("t.ter");
        scheme.read(file);
    }
    static std::string points(int32_t n) {
        std::string s = std::to_string(n) + "\n";
        for (int32_t i = 0; i < n; ++i) s += std::to_string(i) + " 2 3 50\n";
        return s;
    }
};

TEST_F(light_scheme_file, reads_the_numbers_and_makes_directions_unit) {
    light_scheme s;
    read(s, "0.3 0.9\n2\n1 2 3 100\n-4 5 6 200\n2\n0 0 2 0.5\n3 0 4 0.25");
    EXPECT_EQ(s.ambient, 0.3f);
    EXPECT_EQ(s.cap, 0.9f);
    ASSERT_EQ(s.point_source_count, 2);
    EXPECT_EQ(s.point_sources[1].read, (vec3{-4, 5, 6}));
    EXPECT_EQ(s.point_sources[1].world, (vec3{-4, 5, 6}));
    EXPECT_EQ(s.point_sources[1].view, (vec3{-4, 5, 6}));
    EXPECT_EQ(s.point_ranges[1], 200.0f);
    ASSERT_EQ(s.directional_source_count, 2);
    EXPECT_EQ(s.directional_sources[0].world, (vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(s.directional_sources[1].view.x, 0.6f);
    EXPECT_EQ(s.directional_intensities[1], 0.25f);
    // Never read: the room light stays at its default.
    EXPECT_EQ(s.flat_shade_row, 5);
}

TEST_F(light_scheme_file, a_direction_of_no_length_lights_nothing) {
    light_scheme s;
    read(s, "0.3 1\n0\n1\n0 0 0 0.5");
    ASSERT_EQ(s.directional_source_count, 1);
    EXPECT_EQ(s.directional_sources[0].view, (vec3{0, 0, 0}));
    current_light_scheme = &s;
    polygon_normals n;
    n.view_normal = {0, 0, 1};
    polygon p;
    p.tag = 0;
    p.normals = &n;
    p.light_from_scheme();
    current_light_scheme = nullptr;
    // The ambient alone: 0.3 x 8.
    EXPECT_EQ(p.shade_step, 2);
}

TEST_F(light_scheme_file, sixteen_point_sources_read) {
    light_scheme s;
    read(s, "0.2 1\n" + points(16) + "0");
    EXPECT_EQ(s.point_source_count, 16);
    EXPECT_EQ(s.point_sources[15].world.x, 15.0f);
}

using light_scheme_file_death = light_scheme_file;

TEST_F(light_scheme_file_death, seventeen_point_sources_stop_the_program) {
    EXPECT_EXIT(
        {
            host::use_virtual_clock(0);
            light_scheme s;
            read(s, "0.2 1\n" + points(17) + "0");
        },
        ::testing::ExitedWithCode(255), "Too many point sources in light_scheme::read\\(\\)");
    EXPECT_EXIT(
        {
            host::use_virtual_clock(0);
            light_scheme s;
            read(s, "0.2 1 0 9 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1");
        },
        ::testing::ExitedWithCode(255), "Too many directional sources in light_scheme::read\\(\\)");
}

TEST(light_scheme, defaults) {
    light_scheme s;
    s.ambient = 0.9f;
    s.reset();
    EXPECT_EQ(s.ambient, 0.2f);
    EXPECT_EQ(s.cap, 1.0f);
    EXPECT_EQ(s.point_source_count, 1);
    EXPECT_EQ(s.point_sources[0].world, (vec3{-3969, 920, 138}));
    EXPECT_EQ(s.point_ranges[0], 1.0f);
    EXPECT_EQ(s.directional_sources[0].view, (vec3{0.5773502f, -0.5773502f, -0.5773502f}));
    EXPECT_EQ(s.flat_shade_row, 5);
    EXPECT_EQ(&light_scheme_in_force(), &default_light_scheme);
}

TEST(light_flicker, generator_and_table_order) {
    reset_light_random();
    EXPECT_EQ(light_random(), 131071u);
    EXPECT_EQ(light_random(), (131071ull * 0x1FFFFull % (1ull << 32)) % 0x7FFFFull);
    reset_light_random();
    // Filling the table takes the generator's first 257 values in order.
    std::array<float, 257> table{};
    for (float& f : table) f = static_cast<float>(light_random()) * 1.907356e-6f;
    reset_light_random();
    EXPECT_EQ(light_flicker(), table[1]);
    for (int32_t i = 2; i < 257; ++i) light_flicker();
    EXPECT_EQ(light_flicker(), table[0]);
    EXPECT_EQ(light_flicker(), table[1]);
    for (float f : table) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    reset_light_random();
}

TEST(debug_shape, a_capsule_of_one_point_stays_within_a_unit_of_it) {
    test_support::render_frame frame(160, 120);
    frame.fill(0);
    frame.begin_frame();
    *render_camera = camera_view{};
    const vec3 a{0, 0, -400};
    draw_debug_shape(capsule{a, a, 0.0f}, 7);
    // Radius 0: every ring point and cap point is on the axis from a to a +
    // (0, 1, 0), which projects to a short vertical run at the centre.
    int32_t drawn = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x)
            if (frame.pixel(x, y) == 7) {
                ++drawn;
                EXPECT_EQ(x, 80);
                EXPECT_LE(std::abs(y - 60), 1);
            }
    EXPECT_GT(drawn, 0);
    // A real capsule covers a ring of points around its axis.
    frame.fill(0);
    frame.begin_frame();
    draw_debug_shape(capsule{{-20, 0, -400}, {20, 0, -400}, 10.0f}, 9);
    int32_t ring = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x) ring += frame.pixel(x, y) == 9 ? 1 : 0;
    EXPECT_GT(ring, 100);
}

}  // namespace
