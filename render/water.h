#pragma once
// Water: a body whose vertices bob on one sine wave every frame, each at its
// own phase, and whose faces are drawn flat-lit from the light scheme. The
// wave and the faces' draw live here; the world's water surface
// (world/water_surface.h, a polygonal body read from the level's model)
// keeps a water_waves beside its body and calls these.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "render/camera_view.h"
#include "render/polygon.h"

// Entry k: 8 sin(k x 3.14 / 128); built once when the game object is made.
extern std::array<float, 256> water_wave;
void build_water_wave_table();

struct water_waves {
    // After the body is built and placed: vertex k takes phase 47^(k+1) mod
    // 256, its world position is its model position moved by the body's
    // position, and each face's normal is turned by the orientation.
    void start(polygon_owner& body, const so3& orientation, const vec3& body_position);
    // One frame: every vertex's height and light from its phase, which then
    // moves on by 3.
    void update(polygon_owner& body, const vec3& body_position);

    std::vector<uint8_t> phase;
    // 0 at the trough, 1 at the crest.
    std::vector<float> light;
};

// The faces of a water body whose vertices are in `view_cache` (the body's
// view transform): culled and cut at the near plane when `needs_clipping`,
// else only the back-face test; projected, cut to the clip window, lit flat
// from the light scheme in force and drawn. `project` is the world's
// projection of the current vertex list (project_vertex_list).
using vertex_list_projection = void (*)(const camera_view& camera, polygon& poly);
void draw_water_faces(polygon_owner& body, std::span<polygon> polygons, screen_vertex* view_cache,
                      bool needs_clipping, const camera_view& camera, vertex_list_projection project);
