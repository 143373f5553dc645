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

    // rotation x (point - position), the same arithmetic as so3::transform.
    vec3 to_view(const vec3& point) const { return rotate(point - position); }
    vec3 rotate(const vec3& v) const {
        const auto& m = rotation.m;
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
};

// The camera the frame is drawn for; a plain record until the camera exists.
extern camera_view* render_camera;

// The camera's render state: set, hidden-in-low-detail polygons show.
extern int32_t camera_show_hidden;
