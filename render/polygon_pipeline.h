#pragma once
// The one polygon being culled, clipped and filled (the current vertex list)
// and the pipeline's free functions. The steps themselves are operations of
// the polygon record, called in this order: begin (or set_first_vertex and
// test_backface), cull, clip_near, projection by the caller, clip_to_window,
// draw.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "render/camera_view.h"
#include "render/polygon.h"
#include "render/vertex_bank.h"

// A polygon's 6 vertices, the closing copy and what the near plane and the
// four window lines can add to a convex polygon.
inline constexpr int32_t vertex_list_capacity = 19;

struct vertex_list {
    // n; entry n is a copy of entry 0, so edge i runs from entry i to i + 1.
    int32_t count = 0;
    std::array<screen_vertex*, vertex_list_capacity> vertices{};
    std::array<float, vertex_list_capacity> lights{};
    // In texels of the full-size texture (the mip choice scales them).
    std::array<float, vertex_list_capacity> us{};
    std::array<float, vertex_list_capacity> vs{};
    float min_z = 0.0f;
    float max_z = 0.0f;
    ::polygon* polygon = nullptr;
    // Set when a clip of a non-convex or degenerate polygon would need more
    // entries than the list has; the clip then drops the polygon.
    int32_t overflow = 0;
};

extern vertex_list current_vertex_list;

// world = rotation x model + offset for each vertex (rotation row-major),
// or the bound vertex's world position where bindings[i] is set.
void transform_vertices(body_vertex* run, int32_t count, const float* rotation, const vec3& offset,
                        const body_vertex* const* bindings);
// The projection of the current vertex list: f = the camera's projection
// factor x the focal length, about the view centre.
struct view_projection {
    float f = 0.0f;
    float cx = 0.0f;
    float cy = 0.0f;
};
view_projection projection_of(const camera_view& camera);

// Fetches the first rows of depth and pixels that polygon p of a body will
// cover, from its view vertices (not yet projected) and the projection.
// Drawing is bound by those fetches when polygons are small and fall all
// over the screen: called a couple of polygons ahead, the rows arrive while
// the polygons between are drawn. Draws nothing and changes no state.
// body_vertices and view hold vertex_count entries; a slot outside them
// stops the fetch.
void prefetch_polygon_rows(const polygon& p, const body_vertex* body_vertices, size_t vertex_count,
                           const screen_vertex* view, const view_projection& projection);
// The view vertices of polygon p, fetched a little further ahead than its
// rows (the rows need them).
void prefetch_polygon_view(const polygon& p, const body_vertex* body_vertices, size_t vertex_count,
                           const screen_vertex* view);
// Over entries 0 to n - 1, in 1/16 pixel.
void compute_screen_bounds(int32_t& min_sx, int32_t& max_sx, int32_t& min_sy, int32_t& max_sy);

// Float to int32 truncated toward zero, saturating, NaN to 0: screen
// positions of degenerate vertices stay ordinary integers that the window
// clip can refuse.
inline int32_t screen_coordinate(float v) {
    // Far beyond any window, still exact enough to clip against it.
    constexpr float limit = 1073741824.0f;
    // The usual case first: one compare, false for NaN.
    if (std::fabs(v) < limit) return static_cast<int32_t>(v);
    if (!(v == v)) return 0;
    if (v >= limit) return static_cast<int32_t>(limit);
    if (v <= -limit) return -static_cast<int32_t>(limit);
    return static_cast<int32_t>(v);
}

// Screen x = (cx + x f / z) x 16 and screen y = (cy - y f / z) x 16 as
// integers; q = -1024 / z.
inline void project_screen_vertex(screen_vertex& v, const view_projection& pr) {
    const float inv = 1.0f / v.z;
    v.sx = screen_coordinate((pr.cx + v.x * pr.f * inv) * 16.0f);
    v.sy = screen_coordinate((pr.cy - v.y * pr.f * inv) * 16.0f);
    v.q = inv * -1024.0f;
}

// What set_first_vertex, test_backface, begin, project_vertex_list and
// clip_to_window leave for polygon p of a body that needs no near clip (the
// list, the flags and the view vertices), in one pass over the vertices
// when the polygon lies inside the window. p.normals->view_normal must be
// current.
void begin_unclipped(polygon& p, const body_vertex* body_vertices, screen_vertex* view, const view_projection& pr,
                     int32_t top, int32_t bottom, int32_t left, int32_t right);
