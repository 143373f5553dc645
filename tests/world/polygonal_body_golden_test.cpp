// The sample crate and pillar loaded from the sample set, placed in a room
// lit by a chain of light spheres and drawn through the software pipeline;
// the frame is compared by hash and written as a BMP when it differs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/rasterizer.h"
#include "render/texture.h"
#include "tests/support/render_fixture.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

using test_support::render_frame;
using test_support::test_colour;

// Textures made here rather than the sample set's, so the frame shows the
// geometry and the light whatever pictures the set holds: a checker of one
// hue projected along the axis nearest each face's normal, one repeat every
// 64 units as the sample models place theirs.
std::array<tmap*, 3> paint(polygonal_body& body, int32_t hue, int32_t cell) {
    std::array<tmap*, 3> maps{};
    for (int32_t axis = 0; axis < 3; ++axis) {
        tmap* map = test_support::make_checker(64, cell, test_colour(hue, 31), test_colour(hue, 22));
        map->extent = {64, 64, 64};
        map->axis = axis;
        maps[static_cast<size_t>(axis)] = map;
    }
    const so3 identity{};
    for (polygon& p : body.polygons) {
        const vec3& n = p.normals->model_normal;
        const float x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
        const int32_t axis = x >= y && x >= z ? 0 : (y >= z ? 1 : 2);
        p.set_tmap(maps[static_cast<size_t>(axis)], identity, {});
        // As a level's fixture whose types leave flag B clear: the
        // rasterizer then shades the texels by the vertex lights.
        p.flags &= ~polygon::flag_affine;
    }
    return maps;
}

TEST(body_golden_frame, crate_and_pillar_placed_and_lit) {
    set_data_root_only((std::string(TALVANE_BINARY_DIR) + "/data/").c_str());
    take_pack_roots();
    game_config_object.render_mode = 0;
    game_config_object.smooth_shading = 1;
    game_config_object.view_detail = 4;
    raster_depth_tested = 1;
    raster_uniform_light = 0;
    raster_shade_override = nullptr;
    set_raster_light_level(1.0f);

    render_frame frame(160, 120);
    frame.fill(test_colour(3, 6));
    frame.begin_frame();

    // The models' own textures load from the terrain's folder under "models".
    polygonal_body crate("models\\crate.off", "", "models\\arena1\\", 0, {}, 0);
    polygonal_body pillar("models\\pillar_plain.off", "", "models\\arena1\\", 0, {}, 0);
    const auto crate_maps = paint(crate, 1, 8);
    const auto pillar_maps = paint(pillar, 6, 16);
    crate.orientation.set(24, 0, 0);
    crate.set_position(-70, 0, -40);
    pillar.set_position(60, 0, -140);
    crate.update_world();
    pillar.update_world();

    room r;
    r.fixtures = {&crate, &pillar};
    r.always_depth_compared = 1;
    r.light_level = 31;
    r.light_spheres = std::make_unique<light_sphere_list>();
    // A lamp to the front left at head height, run out along a beam.
    r.light_spheres->add_chain({-160, 140, 80}, 20, {-20, 140, 60}, 30);
    // And a lantern beside the pillar.
    r.light_spheres->add_ellipsoid({150, 220, -60}, 40, 25, 30);
    crate.room = &r;
    pillar.room = &r;
    crate.compute_lighting(1);
    pillar.compute_lighting(1);

    camera_view camera{};
    camera.rotation.set(0, 0, 8);
    camera.position = {0, 230, 760};
    *render_camera = camera;
    light_scheme scheme;
    current_light_scheme = &scheme;
    r.draw(nullptr, nullptr, nullptr, nullptr);
    current_light_scheme = nullptr;
    *render_camera = camera_view{};
    game_config_object.smooth_shading = 0;
    for (const auto& maps : {crate_maps, pillar_maps})
        for (tmap* map : maps) delete_tmap(map);

    constexpr uint64_t expected = 0x61f725cfd4961fcaull;
    const uint64_t got = frame.hash();
    if (got != expected) {
        const std::string file = frame.write_bmp("golden_bodies_crate_and_pillar.bmp");
        ADD_FAILURE() << "frame hash 0x" << std::hex << got << " (written to " << file << ")";
    }
}

}  // namespace
