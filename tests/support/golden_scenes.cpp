// The golden scenes of the renderer: small scenes drawn headless through the
// whole pipeline, each with the hash of its 8-bit frame as checked by eye.
// The software frames' test and the 3D library's comparison draw the same.
#include "tests/support/golden_scenes.h"

#include <cmath>
#include <memory>

#include "base/config/game_config.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/polygon_pipeline.h"
#include "render/rasterizer.h"
#include "render/shadow.h"

namespace test_support {

namespace {

// The 64 x 64 texture of most scenes: a checker of two hues with a border,
// its reduced levels in other hues so a wrong level shows.
tmap* scene_texture() {
    static tmap* map = nullptr;
    if (map == nullptr) {
        map = make_texture(64, 64, [](int32_t k, int32_t x, int32_t y) {
            const int32_t size = 64 >> k;
            if (x == 0 || y == 0 || x == size - 1 || y == size - 1) return test_colour(0, 31);
            const int32_t c = 8 >> k;
            const bool even = ((x / std::max(c, 1)) + (y / std::max(c, 1))) % 2 == 0;
            return test_colour(even ? 1 + k : 5, even ? 28 : 18);
        });
        // Far enough that every scene keeps level 0.
        map->level_scale = 0.125f;
    }
    return map;
}

// A quad from four corners counter-clockwise seen from the front, with the
// texture across it once.
polygon& quad(body_builder& b, const vec3& tl, const vec3& bl, const vec3& br, const vec3& tr, int32_t kind,
              int32_t colour, tmap* map = nullptr, float size = 64.0f) {
    polygon& p = b.face({b.vertex(tl), b.vertex(bl), b.vertex(br), b.vertex(tr)}, kind, colour);
    if (map != nullptr) {
        p.tmap = map;
        body_builder::set_uv(p, {{0.5f, 0.5f}, {0.5f, size - 1.0f}, {size - 1.0f, size - 1.0f}, {size - 1.0f, 0.5f}});
    }
    return p;
}

void draw(body_builder& b) {
    auto body = b.build();
    test_support::draw_body(*body);
}

// A facing quad of 200 x 150 units at depth z.
void facing_quad(body_builder& b, float z, int32_t kind, int32_t colour, tmap* map) {
    quad(b, {-100, 75, z}, {-100, -75, z}, {100, -75, z}, {100, 75, z}, kind, colour, map);
}

// A textured rectangle leaning back and turned aside, so that its depth
// changes along the rows as well as down them.
std::unique_ptr<polygonal_body> leaning_quad() {
    body_builder b;
    quad(b, {-110, 80, 0}, {-110, -80, 0}, {110, -80, 0}, {110, 80, 0}, polygon::kind_textured, 0, scene_texture());
    auto body = b.build();
    body->orientation.set(28, 0, 218);
    body->set_position(0, -10, -380);
    body->update_world();
    return body;
}

void scene_flat(render_frame&) {
    body_builder b;
    facing_quad(b, -400, polygon::kind_flat, test_colour(2, 31), nullptr);
    draw(b);
}

void scene_smooth(render_frame&) {
    game_config_object.smooth_shading = 1;
    body_builder b;
    polygon& p = b.face({b.vertex({-100, 75, -400}, 1.0f), b.vertex({-100, -75, -400}, 0.2f),
                         b.vertex({100, -75, -400}, 0.6f), b.vertex({100, 75, -400}, 0.9f)},
                        polygon::kind_textured, 0);
    p.tmap = scene_texture();
    body_builder::set_uv(p, {{0.5f, 0.5f}, {0.5f, 63.0f}, {63.0f, 63.0f}, {63.0f, 0.5f}});
    auto body = b.build();
    // As a body does after relighting: one plane of light over the quad.
    for (polygon& q : body->polygons) {
        q.planarise_quad_lights();
        q.update_shade_step();
    }
    test_support::draw_body(*body);
}

void scene_affine(render_frame&) {
    auto body = leaning_quad();
    body->set_polygon_tag(0);
    test_support::draw_body(*body);
}

void scene_perspective_8(render_frame&) {
    // Without the depth compare the perspective fill keeps its step of 8.
    raster_depth_tested = 0;
    test_support::draw_body(*leaning_quad());
}

void scene_perspective_16(render_frame&) { test_support::draw_body(*leaning_quad()); }

void scene_translucent(render_frame&) {
    static tmap* glass = make_texture(16, 16, [](int32_t, int32_t x, int32_t) {
        return test_colour(x < 8 ? 3 : 4, 30);
    });
    body_builder back;
    facing_quad(back, -500, polygon::kind_textured, 0, scene_texture());
    draw(back);
    body_builder front;
    polygon& p = quad(front, {-40, 100, -350}, {-40, -20, -350}, {120, -20, -350}, {120, 100, -350},
                      polygon::kind_textured, 0, glass, 16.0f);
    p.flags |= polygon::flag_translucent;
    draw(front);
}

void scene_shadow(render_frame&) {
    // The blob: 1 in the middle rising to 16 inside radius 14, 31 (no shadow) outside.
    static tmap* blob = make_texture(32, 32, [](int32_t, int32_t x, int32_t y) {
        const float d = std::hypot(static_cast<float>(x) - 16.0f, static_cast<float>(y) - 16.0f);
        if (d >= 14.0f) return uint8_t{31};
        auto v = static_cast<uint8_t>(d / 14.0f * 16.0f + 1.0f);
        return v == 2 || v == 3 ? uint8_t{1} : v;
    });
    static blob_shadow shadow;
    shadow.width = 32;
    shadow.height = 32;
    shadow.texture_count = 1;
    shadow.tmaps[0] = blob;
    current_shadow = &shadow;
    body_builder floor;
    quad(floor, {-150, -60, -700}, {-150, -60, -250}, {150, -60, -250}, {150, -60, -700}, polygon::kind_textured,
         0, scene_texture());
    draw(floor);
    body_builder on_floor;
    polygon& p = on_floor.face({on_floor.vertex({-70, -60, -560}), on_floor.vertex({-70, -60, -330}),
                                on_floor.vertex({90, -60, -330}), on_floor.vertex({90, -60, -560})},
                               polygon::kind_shadow, 0);
    body_builder::set_uv(p, {{0.5f, 0.5f}, {0.5f, 31.0f}, {31.0f, 31.0f}, {31.0f, 0.5f}});
    draw(on_floor);
    current_shadow = nullptr;
}

// A cube of 120 units turned to show three faces, each face its own texture hue.
void cube() {
    static std::array<tmap*, 6> faces{};
    for (int32_t f = 0; f < 6; ++f)
        if (faces[static_cast<size_t>(f)] == nullptr)
            faces[static_cast<size_t>(f)] = make_checker(16, 4, test_colour(f + 1, 30), test_colour(f + 1, 14));
    body_builder b;
    const float s = 60.0f;
    std::array<int32_t, 8> c{};
    for (int32_t i = 0; i < 8; ++i)
        c[static_cast<size_t>(i)] = b.vertex({(i & 1) != 0 ? s : -s, (i & 2) != 0 ? s : -s, (i & 4) != 0 ? s : -s});
    // Each face counter-clockwise seen from outside.
    const std::array<std::array<int32_t, 4>, 6> sides{{
        {4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7}, {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4},
    }};
    for (size_t f = 0; f < 6; ++f) {
        const auto& q = sides[f];
        polygon& p = b.face({c[static_cast<size_t>(q[0])], c[static_cast<size_t>(q[1])], c[static_cast<size_t>(q[2])],
                             c[static_cast<size_t>(q[3])]},
                            polygon::kind_textured, test_colour(static_cast<int32_t>(f) + 1, 31));
        p.tmap = faces[f];
        body_builder::set_uv(p, {{0.5f, 0.5f}, {0.5f, 15.0f}, {15.0f, 15.0f}, {15.0f, 0.5f}});
    }
    auto body = b.build();
    body->orientation.set(36, 0, 26);
    body->set_position(0, 0, -420);
    body->update_world();
    test_support::draw_body(*body);
}

void cube_in_mode(int32_t mode) {
    game_config_object.render_mode = mode;
    cube();
    game_config_object.render_mode = 0;
}

void scene_cube_mode_0(render_frame&) { cube_in_mode(0); }
void scene_cube_mode_1(render_frame&) { cube_in_mode(1); }
void scene_cube_mode_2(render_frame&) { cube_in_mode(2); }
void scene_cube_mode_3(render_frame&) { cube_in_mode(3); }

void scene_near_plane(render_frame&) {
    // A floor under the eye running from behind it into the distance.
    body_builder b;
    quad(b, {-60, -20, -600}, {-60, -20, 80}, {60, -20, 80}, {60, -20, -600}, polygon::kind_textured, 0,
         scene_texture());
    draw(b);
}

// The window inset from the frame; a textured quad across one of its edges.
void across_edge(int32_t edge) {
    view_left = 12;
    view_right = 147;
    view_top = 10;
    view_bottom = 109;
    const std::array<vec3, 4> offsets{{{-150, 0, 0}, {150, 0, 0}, {0, 110, 0}, {0, -110, 0}}};
    const vec3 o = offsets[static_cast<size_t>(edge)];
    body_builder b;
    quad(b, vec3{-70, 55, -400} + o, vec3{-70, -55, -400} + o, vec3{70, -55, -440} + o, vec3{70, 55, -440} + o,
         polygon::kind_textured, 0, scene_texture());
    draw(b);
}

void scene_left_edge(render_frame&) { across_edge(0); }
void scene_right_edge(render_frame&) { across_edge(1); }
void scene_top_edge(render_frame&) { across_edge(2); }
void scene_bottom_edge(render_frame&) { across_edge(3); }

}  // namespace

const std::vector<golden_scene>& golden_scenes() {
    static const std::vector<golden_scene> scenes = {
        {"flat", scene_flat, 0xfe6b0be402b33c46ull},
        {"smooth", scene_smooth, 0xf439e340f73d15efull},
        {"affine", scene_affine, 0xdcc3efb5104b4c18ull},
        {"perspective_8", scene_perspective_8, 0xdfebe0bbb8fd3a10ull},
        {"perspective_16", scene_perspective_16, 0xb852e26cb9a108c0ull},
        {"translucent", scene_translucent, 0x8640667346c0d9a1ull},
        {"shadow", scene_shadow, 0xe8bd75cd98b8d4e8ull},
        {"cube_mode_0", scene_cube_mode_0, 0x2fb5331f2887ad55ull},
        {"cube_mode_1", scene_cube_mode_1, 0x5091d703dd08b2fbull},
        {"cube_mode_2", scene_cube_mode_2, 0xda5ca014377a760dull},
        {"cube_mode_3", scene_cube_mode_3, 0x7f96d6ef9117ca83ull},
        {"near_plane", scene_near_plane, 0xa7c58ecd12af5490ull},
        {"left_edge", scene_left_edge, 0x225be9a30f97d975ull},
        {"right_edge", scene_right_edge, 0xbee6a9649b0f69a8ull},
        {"top_edge", scene_top_edge, 0x946ee3288a91b9cull},
        {"bottom_edge", scene_bottom_edge, 0xc490235e9344a48aull},
    };
    return scenes;
}

void reset_golden_scene_state() {
    game_config_object.render_mode = 0;
    game_config_object.smooth_shading = 0;
    game_config_object.view_detail = 4;
    game_config_object.video_mode = 0;
    raster_depth_tested = 1;
    raster_uniform_light = 0;
    raster_shade_override = nullptr;
    set_raster_light_level(1.0f);
    *render_camera = camera_view{};
}

void end_golden_scene() {
    game_config_object.smooth_shading = 0;
    raster_depth_tested = 1;
}

}  // namespace test_support
