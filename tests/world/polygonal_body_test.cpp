// What the renderer needs of the world: a body's passes, its choice of the
// clipping path, the projection, a bank too full for a body, and the
// rasterizer switches a room sets while it draws.
#include "world/polygonal_body.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "host/clock.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/polygon_pipeline.h"
#include "render/rasterizer.h"
#include "tests/support/render_fixture.h"
#include "world/room.h"

namespace {

using test_support::body_builder;
using test_support::render_frame;
using test_support::test_colour;

class body_test : public ::testing::Test {
protected:
    void SetUp() override {
        frame.fill(0);
        frame.begin_frame();
        *render_camera = camera_view{};
        raster_depth_tested = 1;
    }
    // A textured quad of one colour from x0 to x1 at depth z.
    static polygon& quad(body_builder& b, float x0, float x1, float z, uint8_t colour) {
        polygon& p = b.face({b.vertex({x0, 40, z}), b.vertex({x0, -40, z}), b.vertex({x1, -40, z}), b.vertex({x1, 40, z})},
                            polygon::kind_textured, colour);
        // One texture per colour for the whole program (kept reachable).
        static std::array<tmap*, 256> textures{};
        tmap*& map = textures[colour];
        if (map == nullptr) map = test_support::make_checker(8, 8, colour, colour);
        p.tmap = map;
        body_builder::set_uv(p, {{0.5f, 0.5f}, {0.5f, 7}, {7, 7}, {7, 0.5f}});
        return p;
    }
    std::set<uint8_t> colours() const {
        std::set<uint8_t> seen;
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x)
                if (frame.pixel(x, y) != 0) seen.insert(frame.pixel(x, y));
        return seen;
    }
    render_frame frame{80, 60};
};

TEST_F(body_test, passes_choose_polygons_by_their_pass_modulo_2) {
    const uint8_t a = test_colour(1, 30), b = test_colour(2, 30), c = test_colour(3, 30);
    struct pass_case {
        int32_t pass;
        std::set<uint8_t> shown;
    };
    const pass_case cases[] = {{0, {a, b, c}}, {1, {b}}, {2, {a, c}}, {3, {b}}};
    for (const pass_case& pc : cases) {
        frame.fill(0);
        frame.begin_frame();
        body_builder builder;
        quad(builder, -70, -30, -400, a);
        quad(builder, -20, 20, -400, b).pass = 1;
        quad(builder, 30, 70, -400, c);
        auto body = builder.build();
        body->prepare_view(*render_camera);
        body->draw(*render_camera, pc.pass);
        EXPECT_EQ(colours(), pc.shown) << pc.pass;
    }
}

TEST_F(body_test, only_a_body_reaching_the_near_plane_takes_the_clipping_path) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    auto body = b.build();
    body->prepare_view(*render_camera);
    EXPECT_EQ(body->needs_clipping, 0);
    // One edge brought to z = -3: the whole body goes through the near clip.
    body_builder slanted;
    polygon& p = slanted.face({slanted.vertex({-20, 40, -3}), slanted.vertex({-20, -40, -400}),
                               slanted.vertex({20, -40, -400}), slanted.vertex({20, 40, -3})},
                              polygon::kind_flat, test_colour(1, 30));
    (void)p;
    auto near_body = slanted.build();
    near_body->prepare_view(*render_camera);
    EXPECT_EQ(near_body->needs_clipping, 1);
    near_body->draw(*render_camera, 0);
    EXPECT_NE(near_body->polygons[0].flags & polygon::flag_crosses_near, 0u);
    EXPECT_FALSE(colours().empty());
}

TEST_F(body_test, tag_0_makes_the_polygons_affine_and_of_pass_1) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    auto body = b.build();
    body->set_polygon_tag(0);
    EXPECT_EQ(body->polygons[0].tag, 0);
    EXPECT_EQ(body->polygons[0].pass, 1);
    EXPECT_NE(body->polygons[0].flags & polygon::flag_affine, 0u);
}

TEST_F(body_test, projection_in_sixteenths_of_a_pixel) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    auto body = b.build();
    body->prepare_view(*render_camera);
    polygon& p = body->polygons[0];
    p.begin(body->vertices.data(), body->view_cache);
    current_vertex_list.vertices[1]->q = 9.0f;  // already projected: left alone
    project_vertex_list(*render_camera, p);
    const screen_vertex& v = *current_vertex_list.vertices[0];
    // f = -200 x 1; (40 + -20 x -200 / -400) x 16 and (30 - 40 x -200 / -400) x 16.
    EXPECT_EQ(v.sx, 480);
    EXPECT_EQ(v.sy, 160);
    EXPECT_EQ(v.q, 1.0f / -400.0f * -1024.0f);
    EXPECT_EQ(current_vertex_list.vertices[1]->q, 9.0f);
}

using body_death_test = body_test;

TEST_F(body_death_test, a_bank_too_full_for_a_body_stops_the_program) {
    EXPECT_EXIT(
        {
            host::use_virtual_clock(0);
            body_builder b;
            quad(b, -20, 20, -400, test_colour(1, 30));
            auto body = b.build();
            vertex_bank_object.take(vertex_bank_object.screen_capacity - 2);
            body->prepare_view(*render_camera);
        },
        ::testing::ExitedWithCode(255), "Overflow in \\(p\\) vertex_bank");
}

TEST_F(body_test, a_room_draws_its_first_layer_without_the_depth_compare) {
    const uint8_t near_colour = test_colour(1, 30), far_colour = test_colour(2, 30);
    for (int32_t always : {0, 1}) {
        frame.fill(0);
        frame.begin_frame();
        body_builder n;
        quad(n, -20, 20, -300, near_colour);
        body_builder f;
        quad(f, -20, 20, -600, far_colour);
        auto near_body = n.build();
        auto far_body = f.build();
        room r;
        r.add_fixture(near_body.get());
        r.add_fixture(far_body.get());
        // Both in the first layer, drawn in list order.
        for (size_t i = 0; i < 2; ++i) r.set_polygon_layer(i, 0, 0);
        r.layer_count = 1;
        r.layers_stale = 0;
        r.always_depth_compared = always;
        r.light_level = 9;
        light_scheme scheme;
        current_light_scheme = &scheme;
        set_raster_light_level(0.25f);
        view_left = 5;
        r.draw(nullptr, nullptr, nullptr, nullptr);
        // Drawn after the near one, the far fixture shows unless depth-compared.
        EXPECT_EQ(frame.pixel(40, 30), always != 0 ? near_colour : far_colour) << always;
        EXPECT_EQ(raster_depth_tested, 1);
        EXPECT_EQ(raster_uniform_light, 0);
        EXPECT_EQ(raster_light_level, 1.0f);
        EXPECT_EQ(view_left, 5);
        EXPECT_EQ(scheme.flat_shade_row, 9);
        current_light_scheme = nullptr;
        view_left = 0;
    }
}

}  // namespace
