#pragma once
// A body that can be placed, turned and drawn: its model is transformed into
// world space when it moves and into the camera's view once per drawn frame,
// and its polygons are culled, clipped and handed to the renderer.
#include <cstdint>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "render/camera_view.h"
#include "render/polygon.h"
#include "render/vertex_bank.h"

// TODO: the rigid body it derives from (the .OFF model, the shared-model
// registry, scale, bindings records, relighting, fades, bounds) is not built
// yet; bodies are filled in code through the owner's arrays and `polygons`.
class polygonal_body : public polygon_owner {
public:
    polygonal_body();
    ~polygonal_body() override;

    void reset();
    void set_position(float x, float y, float z);
    // Every polygon's tag; 0 also makes them affine (flag 0x400) and pass 1.
    void set_polygon_tag(int32_t value);

    // World positions and normals from the orientation and position.
    virtual void update_world();
    // The view transform, then whether the polygons need the clipping path.
    virtual void prepare_view(const camera_view& camera);
    // A fresh view cache from the vertex bank; a bank too full for it stops
    // the program.
    void transform(const camera_view& camera);
    // Pass 0 draws every polygon; another pass only those whose pass is the
    // remainder of it by 2.
    void draw(const camera_view& camera, int32_t pass);

    so3 orientation{};
    vec3 position{};
    // Of the view z at the last transform; the minimum is the farthest.
    float minimum_depth = 0.0f;
    float maximum_depth = 0.0f;
    // Null or the vertex whose world position vertex i takes.
    std::vector<const body_vertex*> bindings;
    std::vector<polygon> polygons;
    int32_t needs_clipping = 0;
    screen_vertex* view_cache = nullptr;
};

// Projects every entry of the current vertex list not yet projected (q 0):
// f = the camera's projection factor x the focal length; screen x =
// (centre x + x f / z) x 16 and screen y = (centre y - y f / z) x 16 as
// integers; q = -1024 / z.
void project_vertex_list(const camera_view& camera, polygon& poly);
