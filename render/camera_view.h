#pragma once
// What the renderer reads of the viewing camera: its rotation, its position
// and its projection factor, in that order. The camera (behaviour) derives
// from this record and keeps it current; world-space drawing, the sky and
// the shadows read it through render_camera.
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"

struct camera_view {
    so3 rotation{};
    vec3 position{};
    // Negative: -200 in play, -160 in the Move Editor.
    float projection_factor = -200.0f;

    // rotation x (point - position).
    vec3 to_view(const vec3& point) const;
};

// The camera the frame is drawn for; a plain record until the camera exists.
extern camera_view* render_camera;

// The camera's render state: set, hidden-in-low-detail polygons show.
extern int32_t camera_show_hidden;
