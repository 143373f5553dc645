#include "world/polygonal_body.h"

#include <algorithm>

#include "base/global.h"
#include "render/frame_buffer.h"
#include "render/polygon_pipeline.h"

namespace {
constexpr int32_t near_limit = -5;
constexpr size_t polygon_prefetch_distance = 8;
// Polygons ahead whose view vertices are fetched.
constexpr size_t view_prefetch_distance = 4;
// Polygons ahead whose first screen rows are fetched.
constexpr size_t row_prefetch_distance = 2;
constexpr int32_t far_limit = -9600;
}  // namespace

polygonal_body::polygonal_body() { reset(); }

polygonal_body::~polygonal_body() = default;

void polygonal_body::reset() {
    orientation.set_identity();
    position = {};
    minimum_depth = 0.0f;
    maximum_depth = 0.0f;
    std::fill(bindings.begin(), bindings.end(), nullptr);
}

void polygonal_body::set_position(float x, float y, float z) { position = {x, y, z}; }

void polygonal_body::set_polygon_tag(int32_t value) {
    for (polygon& p : polygons) {
        p.tag = value;
        if (value == 0) {
            p.flags |= polygon::flag_affine;
            p.pass = 1;
        }
    }
}

void polygonal_body::update_world() {
    bindings.resize(vertices.size(), nullptr);
    transform_vertices(vertices.data(), static_cast<int32_t>(vertices.size()), orientation.m.data(), position,
                       bindings.data());
    for (size_t i = 0; i < polygons.size(); ++i) {
        polygon& p = polygons[i];
        if (p.normals == nullptr) continue;
        if ((p.flags & polygon::flag_bound) != 0) {
            p.compute_world_normal(static_cast<int32_t>(p.normals - normals.data()), normals.data());
        } else {
            orientation.transform_vec(p.normals->model_normal, p.normals->world_normal);
        }
    }
}

void polygonal_body::transform(const camera_view& camera) {
    const auto n = static_cast<int32_t>(vertices.size());
    view_cache = vertex_bank_object.take(n);
    // The bodies never work without their view vertices.
    if (view_cache == nullptr) fatal_error("Overflow in (p) vertex_bank");
    minimum_depth = 9999.0f;
    maximum_depth = -9999.0f;
    for (int32_t i = 0; i < n; ++i) {
        const vec3 v = camera.to_view(vertices[static_cast<size_t>(i)].world);
        screen_vertex& s = view_cache[i];
        s.x = v.x;
        s.y = v.y;
        s.z = v.z;
        s.q = 0.0f;
        minimum_depth = std::min(minimum_depth, v.z);
        maximum_depth = std::max(maximum_depth, v.z);
    }
}

void polygonal_body::prepare_view(const camera_view& camera) {
    transform(camera);
    needs_clipping = minimum_depth < static_cast<float>(far_limit) || maximum_depth > static_cast<float>(near_limit) ? 1 : 0;
}

void polygonal_body::draw(const camera_view& camera, int32_t pass) {
    if (view_cache == nullptr) return;
    const size_t count = polygons.size();
    for (size_t i = 0; i < count; ++i) {
        polygon& p = polygons[i];
        if (i + polygon_prefetch_distance < count) {
            // The records of a large body do not stay in the cache from one
            // frame to the next: the next ones are fetched while this draws.
            const auto* ahead = reinterpret_cast<const char*>(&polygons[i + polygon_prefetch_distance]);
            for (size_t line = 0; line < sizeof(polygon); line += 64) __builtin_prefetch(ahead + line);
        }
        if (i + view_prefetch_distance < count)
            prefetch_polygon_view(polygons[i + view_prefetch_distance], vertices.data(), view_cache);
        if (i + row_prefetch_distance < count)
            prefetch_polygon_rows(polygons[i + row_prefetch_distance], vertices.data(), view_cache, camera);
        if (pass != 0 && p.pass != pass % 2) continue;
        if (p.normals == nullptr) continue;
        p.normals->view_normal = camera.rotate(p.normals->world_normal);
        if (needs_clipping != 0) {
            p.begin(vertices.data(), view_cache);
            p.cull(near_limit, far_limit);
            if ((p.flags & polygon::flag_crosses_near) != 0) p.clip_near(static_cast<float>(near_limit));
        } else {
            p.set_first_vertex(vertices.data(), view_cache);
            if (p.test_backface()) p.begin(vertices.data(), view_cache);
        }
        if ((p.flags & polygon::flag_drawn) == 0) continue;
        project_vertex_list(camera, p);
        p.clip_to_window(clip_window.ymin, clip_window.ymax, clip_window.xmin, clip_window.xmax);
        if ((p.flags & polygon::flag_drawn) != 0) p.draw();
    }
}

void project_vertex_list(const camera_view& camera, polygon& poly) {
    (void)poly;
    vertex_list& list = current_vertex_list;
    const float f = camera.projection_factor * focal_length();
    const auto cx = static_cast<float>(view_centre.cx);
    const auto cy = static_cast<float>(view_centre.cy);
    for (int32_t i = 0; i <= list.count; ++i) {
        screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
        if (v.q != 0.0f) continue;
        const float inv = 1.0f / v.z;
        v.sx = screen_coordinate((cx + v.x * f * inv) * 16.0f);
        v.sy = screen_coordinate((cy - v.y * f * inv) * 16.0f);
        v.q = inv * -1024.0f;
    }
}
