// The polygon record: vertices, copies between bodies, texture coordinates
// from a placed tmap, lights and shade steps, point tests, replacement
// textures, planar quad lights, and the maths' view of the record.
#include "render/polygon.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/math/geometry.h"
#include "base/math/so3.h"
#include "base/mono_screen.h"
#include "host/mono.h"
#include "render/light_scheme.h"
#include "render/quad_lights.h"
#include "render/texture.h"

namespace {

// A body of its own vertices, lights and normals for polygons built in a test.
struct owner : polygon_owner {
    explicit owner(std::vector<vec3> positions, std::vector<float> lights = {}) {
        for (const vec3& p : positions) vertices.push_back({p, p});
        vertex_lights = lights;
        vertex_lights.resize(vertices.size(), 0.0f);
        normals.resize(4);
        number_vertices();
    }
    polygon face(std::initializer_list<int32_t> indices, int32_t normal_index = 0) {
        polygon p(static_cast<int32_t>(indices.size()));
        p.body = this;
        int32_t i = 0;
        for (int32_t v : indices) {
            if (i > 0) p.set_vertex(i, &vertices[static_cast<size_t>(v)], &vertex_lights[static_cast<size_t>(v)]);
            ++i;
        }
        const int32_t first = *indices.begin();
        p.set_vertex(0, &vertices[static_cast<size_t>(first)], &vertex_lights[static_cast<size_t>(first)]);
        p.compute_model_normal(normal_index, normals.data());
        p.compute_world_normal(normal_index, normals.data());
        p.compute_centroid();
        p.compute_world_centroid();
        return p;
    }
};

TEST(polygon, a_new_record_and_the_closing_slot) {
    std::vector<body_vertex> v(3);
    polygon p(3);
    EXPECT_EQ(p.flags, 0x48u);
    EXPECT_EQ(p.colour, 1);
    EXPECT_EQ(p.shade_step, 31);
    EXPECT_EQ(p.tag, 1);
    EXPECT_EQ(p.spare_float, -1000.0f);
    const float light = 0.75f;
    p.set_vertex(1, &v[1], nullptr);
    p.set_vertex(0, &v[0], &light);
    EXPECT_EQ(p.vertices[3], &v[0]);
    EXPECT_EQ(p.lights[3], 0.75f);
    EXPECT_EQ(p.lights[1], 0.0f);
    EXPECT_EQ(p.vertices[4], nullptr);
    // The index table of the pipeline is filled by the first record.
    EXPECT_EQ(vertex_index_table[767], 255);
    // No record holds more than six vertices.
    EXPECT_EQ(polygon(9).vertex_count, 6);
}

TEST(polygon, copy_points_at_the_same_places_of_the_new_body) {
    owner a({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}}, {0.1f, 0.2f, 0.3f, 0.4f});
    owner b({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}}, {0.5f, 0.6f, 0.7f, 0.8f});
    tmap base_a{}, base_b{}, other{};
    a.tmaps = {&other, &base_a};
    b.tmaps = {&other, &base_b};
    polygon source = a.face({1, 3, 2}, 2);
    source.tmap = &base_a;
    source.colour = 77;
    source.pass = 1;
    source.us[1] = 5.0f;
    polygon copy;
    copy.copy_from(source, b);
    EXPECT_EQ(copy.body, &b);
    EXPECT_EQ(copy.vertices[0], &b.vertices[1]);
    EXPECT_EQ(copy.vertices[3], &b.vertices[1]);
    EXPECT_EQ(copy.vertices[1], &b.vertices[3]);
    EXPECT_EQ(copy.lights[1], 0.8f);
    EXPECT_EQ(copy.normals, &b.normals[2]);
    EXPECT_EQ(copy.tmap, &base_b);
    EXPECT_EQ(copy.colour, 77);
    EXPECT_EQ(copy.pass, 1);
    EXPECT_EQ(copy.us[1], 5.0f);
    // A tmap the source body does not list leaves the field as it was.
    tmap stray{};
    source.tmap = &stray;
    polygon kept;
    kept.tmap = &other;
    kept.copy_from(source, b);
    EXPECT_EQ(kept.tmap, &other);
    // Relit: the body's lights again.
    b.vertex_lights[3] = 0.05f;
    copy.reload_lights();
    EXPECT_EQ(copy.lights[1], 0.05f);
}

TEST(polygon, shade_step_is_the_lowest_and_the_flag_tells_if_all_agree) {
    owner o({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    polygon p = o.face({0, 1, 2});
    p.lights = {0.5f, 0.51f, 0.52f, 0.5f};
    p.update_shade_step();
    EXPECT_EQ(p.shade_step, 16);
    EXPECT_NE(p.flags & polygon::flag_uniform_shade, 0u);
    p.lights = {0.5f, 0.25f, 0.5f, 0.5f};
    p.update_shade_step();
    EXPECT_EQ(p.shade_step, 8);
    EXPECT_EQ(p.flags & polygon::flag_uniform_shade, 0u);
}

TEST(polygon, light_at_interpolates_over_x_and_z_and_clamps) {
    owner o({{0, 5, 0}, {10, 5, 0}, {0, 5, 10}});
    polygon p = o.face({0, 1, 2});
    p.lights = {0.0f, 0.5f, 1.0f, 0.0f};
    EXPECT_FLOAT_EQ(p.light_at(5, 99, 0), 0.25f);
    EXPECT_FLOAT_EQ(p.light_at(0, 0, 5), 0.5f);
    EXPECT_EQ(p.light_at(-30, 0, 0), 0.0f);
    EXPECT_EQ(p.light_at(0, 0, 40), 1.0f);
}

TEST(polygon, points_inside_outside_and_clamped_onto_the_outline) {
    // The square 0..10 in the x-y plane, counter-clockwise about +z.
    owner o({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const polygon p = o.face({0, 1, 2, 3});
    EXPECT_TRUE(p.contains_point({5, 5, 3}));
    EXPECT_FALSE(p.contains_point({11, 5, 0}));
    vec3 inside{4, 6, 1};
    EXPECT_FALSE(p.clamp_point_inside(inside));
    EXPECT_EQ(inside, (vec3{4, 6, 1}));
    struct clamp_case {
        vec3 from;
        vec3 to;
    };
    const clamp_case cases[] = {
        {{5, -3, 0}, {5, 0, 0}},    // beyond one edge: onto it
        {{14, 5, 0}, {10, 5, 0}},
        {{-2, -3, 0}, {0, 0, 0}},   // beyond a corner: the corner
        {{13, 12, 0}, {10, 10, 0}},
    };
    for (const clamp_case& c : cases) {
        vec3 q = c.from;
        EXPECT_TRUE(p.clamp_point_inside(q)) << c.from;
        EXPECT_NEAR(q.x, c.to.x, 1e-5f) << c.from;
        EXPECT_NEAR(q.y, c.to.y, 1e-5f) << c.from;
    }
}

// set_tmap: a triangle placed on a tmap, its texture coordinates in texels.
struct uv_case {
    const char* name;
    int32_t axis;
    vec3 extent;
    vec3 origin;  // as stored: x negated
    int32_t size;
    std::array<vec3, 3> vertices;
    std::array<float, 3> us;
    std::array<float, 3> vs;
    bool repeat;
};

const uv_case uv_cases[] = {
    // u = -0.05 becomes 0 before the tile shift, so nothing shifts: the
    // second vertex stays at 2 world units (32 texels), not 6.
    {"small_negative_u_is_zero", 2, {4, 4, 0}, {0, 0, 0}, 64, {{{2.05f, 2, 0}, {0, 1, 0}, {1, 0, 0}}},
     {1, 32, 16}, {1, 16, 32}, false},
    // u from -3.5 to 10 on tiles of 4: shifted by +4; a u within a texel of
    // the width becomes width - 1; the texture repeats.
    {"shift_into_the_first_tile", 2, {4, 4, 0}, {0, 0, 0}, 64, {{{5.5f, 1, 0}, {-8, 1, 0}, {2, 0, 0}}},
     {8, 224, 63}, {16, 16, 32}, true},
    // The y-z plane: u from z, v from y turned down.
    {"axis_0", 0, {0, 8, 8}, {0, 0, 0}, 32, {{{0, 0, 0}, {0, 2, 2}, {0, -2, 1}}}, {16, 24, 20}, {16, 8, 24}, false},
    // The x-z plane about an origin whose x is stored negated.
    {"axis_1_with_origin", 1, {8, 0, 8}, {-10, 0, 3}, 16, {{{10, 0, 3}, {8, 0, 5}, {12, 0, 1}}}, {8, 12, 4},
     {8, 4, 12}, false},
};

class set_tmap_case : public ::testing::TestWithParam<uv_case> {};

TEST_P(set_tmap_case, gives_texture_coordinates_in_texels) {
    const uv_case& c = GetParam();
    owner o({c.vertices[0], c.vertices[1], c.vertices[2]});
    polygon p = o.face({0, 1, 2});
    tmap* map = create_empty_tmap(c.size, c.size, 1);
    map->texture->representative_colour = 9;
    map->extent = c.extent;
    map->origin = c.origin;
    map->axis = c.axis;
    p.set_tmap(map, so3{}, vec3{});
    EXPECT_EQ(p.kind, polygon::kind_textured);
    EXPECT_EQ(p.colour, 9);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(p.us[i], c.us[i]) << "u" << i;
        EXPECT_FLOAT_EQ(p.vs[i], c.vs[i]) << "v" << i;
    }
    EXPECT_EQ(p.us[3], p.us[0]);
    EXPECT_EQ((p.flags & polygon::flag_repeat) != 0, c.repeat);
    delete_tmap(map);
}

INSTANTIATE_TEST_SUITE_P(uv, set_tmap_case, ::testing::ValuesIn(uv_cases),
                         [](const ::testing::TestParamInfo<uv_case>& info) { return std::string(info.param.name); });

TEST(polygon, check_uv_refuses_coordinates_off_the_texture) {
    owner o({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    polygon p = o.face({0, 1, 2});
    tmap* map = create_empty_tmap(16, 16, 1);
    std::snprintf(map->texture->name.data(), map->texture->name.size(), "wall.bmp");
    p.tmap = map;
    p.kind = polygon::kind_textured;
    p.flags |= polygon::flag_repeat;
    p.us = {0.0f, 16.0f, -0.0f, 0.0f};
    p.vs = {0.0f, 4.0f, 16.0f, 0.0f};
    p.check_uv();
    EXPECT_EQ(p.flags & polygon::flag_repeat, 0u);
    EXPECT_EQ(p.kind, polygon::kind_textured);
    g_mono_off = 0;
    g_mono.clear();
    p.us[1] = 16.5f;
    p.check_uv();
    EXPECT_EQ(p.kind, polygon::kind_flat);
    EXPECT_EQ(p.colour, 252);
    std::string row;
    for (int32_t c = 0; c < 31; ++c) row += static_cast<char>(host::mono_cells()[static_cast<size_t>(c)] & 0xFF);
    EXPECT_EQ(row, "Bad uv-coords in tmap wall.bmp ");
    g_mono_off = 1;
    delete_tmap(map);
}

TEST(polygon, replace_texture_once_and_back) {
    owner o({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    polygon p = o.face({0, 1, 2});
    tmap* map = create_empty_tmap(16, 16, 1);
    p.tmap = map;
    const int32_t failures = texture_replacement_failures;
    p.replace_texture(true);
    p.replace_texture(true);
    EXPECT_NE(p.flags & polygon::flag_replacement_texture, 0u);
    // One attempt: the variant texture cannot load here, so the base stays.
    EXPECT_EQ(texture_replacement_failures, failures + 1);
    EXPECT_EQ(p.tmap, map);
    p.replace_texture(false);
    EXPECT_EQ(p.flags & polygon::flag_replacement_texture, 0u);
    EXPECT_EQ(p.tmap, map);
    // God mode leaves the flag alone.
    game_config_object.god_mode = 1;
    p.replace_texture(true);
    EXPECT_EQ(p.flags & polygon::flag_replacement_texture, 0u);
    game_config_object.god_mode = 0;
    delete_tmap(map);
}

TEST(polygon, light_from_the_scheme) {
    owner o({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    polygon p = o.face({0, 1, 2});
    EXPECT_EQ(o.normals[0].world_normal, (vec3{0, 1, 0}));
    p.light_from_scheme();
    EXPECT_EQ(p.shade_step, 7);
    p.tag = 0;
    p.normals->view_normal = {0, 1, 0};
    // Ambient 0.2 and the default direction's 0.577 from above: 0.777 x 8.
    p.light_from_scheme();
    EXPECT_EQ(p.shade_step, 6);
    light_scheme dim;
    dim.cap = 0.3f;
    current_light_scheme = &dim;
    p.light_from_scheme();
    EXPECT_EQ(p.shade_step, 2);
    current_light_scheme = nullptr;
}

TEST(polygon, hidden_and_translucent_in_low_detail) {
    polygon p;
    p.flags |= polygon::flag_low_detail_hidden | polygon::flag_translucent | 0x100000u;
    EXPECT_FALSE(p.is_hidden());
    EXPECT_TRUE(p.is_translucent());
    game_config_object.low_detail = 1;
    EXPECT_TRUE(p.is_hidden());
    EXPECT_FALSE(p.is_translucent());
    game_config_object.low_detail = 0;
    EXPECT_EQ(p.translucency_kind(), 1);
}

TEST(polygon, the_maths_see_the_record) {
    owner o({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 5}, {0, 0, -1}, {4, 0, -1}, {0, 4, -1}});
    const polygon top = o.face({0, 1, 2}, 0);
    const polygon neighbour = o.face({1, 3, 2}, 1);
    polygon below = o.face({4, 5, 6}, 2);
    EXPECT_TRUE(polygons_share_edge(top, top));
    EXPECT_TRUE(polygons_share_edge(top, neighbour));
    EXPECT_EQ(polygon_depth_order(top, below), 1);
    EXPECT_EQ(polygon_depth_order(below, top), -1);
    EXPECT_FLOAT_EQ(polygon_radius(top), vec3::length(vec3{4, 0, 0} - top.centroid));
    // Vertices of another body never count as shared.
    owner copy({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    EXPECT_FALSE(polygons_share_edge(top, copy.face({0, 1, 2})));
    // A segment through the top triangle; a marked hit in a list.
    EXPECT_TRUE(segment_crosses_polygon({1, 1, 3}, {1, 1, -3}, top));
    // A marked hit in a list of records sets flag 0x2 on the record hit.
    owner standing({{1, 1, 1}, {1, 1, -3}, {2, 2, -3}});
    const polygon cutting = standing.face({0, 1, 2});
    std::array<polygon, 2> list{top, below};
    list[0].flags = 0;
    list[1].flags = 0;
    vec3 at{};
    EXPECT_TRUE(polygon_hits_polygon_list(cutting, list.data(), 2, true, at, vec3{}));
    EXPECT_EQ(list[0].flags & polygon::flag_marked, polygon::flag_marked);
    EXPECT_FALSE(polygon_hits_polygon_list(cutting, list.data() + 1, 1, true, at, vec3{0, 0, 1}));
}

TEST(quad_lights, planar_lights_come_back_and_a_square_is_corrected) {
    owner o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    polygon p = o.face({0, 1, 2, 3});
    p.lights = {0.2f, 0.4f, 0.6f, 0.4f, 0.2f};
    p.planarise_quad_lights();
    EXPECT_NEAR(p.lights[0], 0.2f, 1e-6f);
    EXPECT_NEAR(p.lights[1], 0.4f, 1e-6f);
    EXPECT_NEAR(p.lights[2], 0.6f, 1e-6f);
    EXPECT_NEAR(p.lights[3], 0.4f, 1e-6f);
    // Lit 1, 1, 1, 0 on a square: 0.75, 1.25, 0.75, 0.25, then brought into 0..1.
    p.lights = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    p.planarise_quad_lights();
    EXPECT_NEAR(p.lights[0], 0.6f, 1e-6f);
    EXPECT_NEAR(p.lights[1], 1.0f, 1e-6f);
    EXPECT_NEAR(p.lights[2], 0.6f, 1e-6f);
    EXPECT_NEAR(p.lights[3], 0.2f, 1e-6f);
    EXPECT_EQ(p.lights[4], p.lights[0]);
    vec4 a{0, 0, 0, 1}, b{1, 0, 0, 1}, c{1, 1, 0, 1}, d{0, 1, 0, 0};
    planarise_quad_values(a, b, c, d);
    EXPECT_NEAR(a.w, 0.75f, 1e-6f);
    EXPECT_NEAR(b.w, 1.25f, 1e-6f);
    EXPECT_NEAR(d.w, 0.25f, 1e-6f);
    // A triangle keeps its lights; so does a quad whose first corners have no area.
    polygon t = o.face({0, 1, 2});
    t.lights = {1.0f, 0.0f, 0.5f, 1.0f};
    t.planarise_quad_lights();
    EXPECT_EQ(t.lights[1], 0.0f);
    vec4 e{0, 0, 0, 1}, f{1, 0, 0, 2}, g{2, 0, 0, 3}, h{0, 1, 0, 9};
    planarise_quad_values(e, f, g, h);
    EXPECT_EQ(h.w, 9.0f);
}

TEST(quad_lights, matrix_product_is_b_times_a) {
    mat4 a = mat4::identity();
    a.set_row(0, {1, 2, 0, 0});
    mat4 b = mat4::identity();
    b.set_row(1, {3, 1, 0, 0});
    const mat4 p = mat4::multiply(a, b);
    // (b a) row 1 = b's row 1 times a: (3, 6 + 1, 0, 0).
    EXPECT_EQ(p.get_row(1).x, 3.0f);
    EXPECT_EQ(p.get_row(1).y, 7.0f);
    EXPECT_EQ(p.get_row(0).y, 2.0f);
    EXPECT_EQ(mat4::transform(a, {1, 1, 0, 0}).y, 3.0f);
    EXPECT_EQ(a.get_column(7).x, 0.0f);
}

}  // namespace
