#include "render/camera_view.h"

namespace {
camera_view g_default_camera;
}

camera_view* render_camera = &g_default_camera;
int32_t camera_show_hidden = 0;

vec3 camera_view::to_view(const vec3& point) const {
    vec3 out{};
    rotation.transform_vec(point - position, out);
    return out;
}
