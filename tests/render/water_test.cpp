// Water: the wave table, the vertex phases and the per-frame bob and light,
// and the faces' draw through the pipeline.
#include <gtest/gtest.h>

#include <cmath>

#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/water.h"
#include "tests/support/render_fixture.h"

namespace {

using test_support::body_builder;
using test_support::render_frame;
using test_support::test_colour;

class water_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_water_wave_table(); }
    void SetUp() override {
        saved_ = *render_camera;
        *render_camera = camera_view{};
    }
    void TearDown() override { *render_camera = saved_; }
    camera_view saved_{};
};

// A flat square of 2 x 2 quads, facing up, at height 0.
std::unique_ptr<polygonal_body> pool(float half) {
    body_builder b;
    int32_t v[3][3];
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) v[i][j] = b.vertex({-half + half * j, 0, -half + half * i});
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
            b.face({v[i][j], v[i + 1][j], v[i + 1][j + 1], v[i][j + 1]}, polygon::kind_flat, test_colour(3, 20));
    return b.build();
}

TEST_F(water_test, the_wave_is_eight_times_a_sine_of_step_3_14_over_128) {
    EXPECT_FLOAT_EQ(water_wave[0], 0.0f);
    EXPECT_FLOAT_EQ(water_wave[64], 8.0f * std::sin(64 * 0.02453125f));
    // 3.14, not pi: half way round is just above zero.
    EXPECT_GT(water_wave[128], 0.0f);
    EXPECT_NEAR(water_wave[128], 8.0f * std::sin(3.14f), 1e-5f);
    EXPECT_LT(water_wave[192], -7.99f);
}

TEST_F(water_test, vertices_bob_from_phases_of_powers_of_47) {
    auto body = pool(100);
    body->set_position(10, 50, -20);
    water_waves w;
    w.start(*body, body->orientation, body->position);
    ASSERT_EQ(w.phase.size(), 9u);
    // 47, 47^2 mod 256 = 161, 161 x 47 mod 256 = 143.
    EXPECT_EQ(w.phase[0], 47);
    EXPECT_EQ(w.phase[1], 161);
    EXPECT_EQ(w.phase[2], 143);
    EXPECT_FLOAT_EQ(body->vertices[4].world.x, 10.0f);
    EXPECT_FLOAT_EQ(body->vertices[4].world.z, -20.0f);

    // Phase 253 moves to 0 (253 + 3 wraps); the light follows the height.
    w.phase[3] = 253;
    w.phase[4] = 64;
    w.update(*body, body->position);
    EXPECT_EQ(w.phase[3], 0);
    EXPECT_EQ(w.phase[4], 67);
    EXPECT_EQ(w.phase[0], 50);
    EXPECT_FLOAT_EQ(body->vertices[3].world.y, water_wave[253] + 50.0f);
    EXPECT_FLOAT_EQ(body->vertices[4].world.y, water_wave[64] + 50.0f);
    EXPECT_FLOAT_EQ(w.light[4], (water_wave[64] + 8.0f) * 0.0625f);
    EXPECT_FLOAT_EQ(body->vertex_lights[4], w.light[4]);
    w.update(*body, body->position);
    EXPECT_EQ(w.phase[3], 3);
    EXPECT_FLOAT_EQ(body->vertices[3].world.y, 50.0f);
}

TEST_F(water_test, the_surface_draws_inside_the_window_near_or_far) {
    render_frame frame(160, 120);
    // Seen from above and in front: the whole pool, no clipping needed.
    render_camera->rotation.set(0, 0, 32);
    render_camera->position = {0, 300, 300};
    for (const bool near : {false, true}) {
        frame.fill(0);
        frame.begin_frame();
        auto body = pool(near ? 2000.0f : 100.0f);
        water_waves w;
        w.start(*body, body->orientation, body->position);
        w.update(*body, body->position);
        body->prepare_view(*render_camera);
        EXPECT_EQ(body->needs_clipping != 0, near);
        draw_water_faces(*body, body->polygons, body->view_cache, body->needs_clipping != 0, *render_camera,
                         project_vertex_list);
        EXPECT_GT(frame.changed_outside(0, 0, -1, -1, 0), 100) << near;
    }
}

}  // namespace
