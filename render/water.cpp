/*
 * Moves a water body's vertices on a shared sine table and draws its faces. The table must be
 * built before the first update, and start must run before update, since it hands out the phases
 * and sets the world x and z that update leaves alone. Drawing is separate and reads view vertices
 * the caller has already prepared.
 */
#include "render/water.h"

#include <algorithm>
#include <cmath>

#include "render/frame_buffer.h"
#include "render/polygon_pipeline.h"

std::array<float, 256> water_wave{};

namespace {
constexpr int32_t near_limit = -5;
constexpr int32_t far_limit = -9600;
}  // namespace

void build_water_wave_table() {
    // The step is 3.14 / 128, not pi / 128: the wave is meant to fit 256.
    for (size_t k = 0; k < water_wave.size(); ++k)
        water_wave[k] = 8.0f * std::sin(static_cast<float>(k) * 0.02453125f);
}

void water_waves::start(polygon_owner& body, const so3& orientation, const vec3& body_position) {
    const size_t n = body.vertices.size();
    phase.assign(n, 0);
    light.assign(n, 0.0f);
    // The phases run 47, 161, 143 and so on, which scatters neighbouring vertices over the wave;
    // the sequence repeats after 16 vertices.
    uint32_t p = 47;
    for (size_t k = 0; k < n; ++k) {
        phase[k] = static_cast<uint8_t>(p);
        p = (47u * p) % 256u;
        body_vertex& v = body.vertices[k];
        v.world = v.model + body_position;
    }
    for (polygon_normals& normal : body.normals) orientation.transform_vec(normal.model_normal, normal.world_normal);
}

void water_waves::update(polygon_owner& body, const vec3& body_position) {
    // Vertices added since start have no phase yet and are left where they are.
    const size_t n = std::min(body.vertices.size(), phase.size());
    if (body.vertex_lights.size() < n) body.vertex_lights.resize(n, 0.0f);
    if (light.size() < n) light.resize(n, 0.0f);
    for (size_t k = 0; k < n; ++k) {
        const float height = water_wave[phase[k]];
        body_vertex& v = body.vertices[k];
        v.world.y = v.model.y + height + body_position.y;
        // Maps heights of -8 to 8 onto light of 0 to 1: a vertex at rest height gets 0.5.
        const float l = (height + 8.0f) * 0.0625f;
        body.vertex_lights[k] = l;
        light[k] = l;
        // Wraps at the table's end, so 254 is followed by 1.
        phase[k] = static_cast<uint8_t>((phase[k] + 3) % 256);
    }
}

void draw_water_faces(polygon_owner& body, std::span<polygon> polygons, screen_vertex* view_cache,
                      bool needs_clipping, const camera_view& camera, vertex_list_projection project) {
    if (view_cache == nullptr || project == nullptr) return;
    for (polygon& p : polygons) {
        if (p.normals == nullptr) continue;
        p.normals->view_normal = camera.rotate(p.normals->world_normal);
        if (needs_clipping) {
            p.begin(body.vertices.data(), view_cache);
            p.cull(near_limit, far_limit);
            if ((p.flags & polygon::flag_crosses_near) != 0) p.clip_near(static_cast<float>(near_limit));
        } else {
            // Without clipping, only a face that passes the back-face test goes through begin.
            p.set_first_vertex(body.vertices.data(), view_cache);
            if (p.test_backface()) p.begin(body.vertices.data(), view_cache);
        }
        if ((p.flags & polygon::flag_drawn) == 0) continue;
        project(camera, p);
        p.clip_to_window(clip_window.ymin, clip_window.ymax, clip_window.xmin, clip_window.xmax);
        // The window cut can reject the face or leave fewer than three vertices, which enclose no
        // area to fill.
        if ((p.flags & polygon::flag_drawn) == 0 || current_vertex_list.count < 3) continue;
        p.light_from_scheme();
        p.draw();
    }
}
