/*
 * Holds the renderer's camera pointer, which starts at a static default record.
 */
#include "render/camera_view.h"

namespace {
camera_view g_default_camera;
}

camera_view* render_camera = &g_default_camera;
int32_t camera_show_hidden = 0;
