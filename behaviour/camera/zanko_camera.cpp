/*
 * Eases the camera's position and its point of view toward two scripted targets, each with its own
 * latency factor and top speed. enter sets both targets from the current view, and think resolves
 * them again before every move.
 */
#include "behaviour/camera/zanko_camera.h"

#include "behaviour/camera/camera_geometry.h"

zanko_camera* zanko_camera_object = nullptr;

void zanko_camera::enter(environment_reference&, camera& cam) {
    vec3 ahead{};
    cam.rotation.transform_inverse(0.0f, 0.0f, -60.0f, ahead);
    // Entering replaces any position and focus set earlier.
    focus_parameter = script_position(cam.position + ahead, -1);
    focus_point_ = cam.position + ahead;
    position_parameter = script_position(cam.position, -1);
    flag = 0;
}

vec3& zanko_camera::focus_point(vec3& out) { return out = camera_object.position; }

void zanko_camera::set_focus_now(const script_position& focus) {
    focus_parameter = focus;
    // Moving the eased point as well leaves no distance to cover, so the view jumps instead of
    // gliding as with set_focus.
    focus_point_ = focus.resolve();
}

void zanko_camera::think(environment_reference&, camera& cam) {
    using camera_geometry::capped;
    using camera_geometry::frames_per_second;
    resolve_position();
    cam.position = cam.position + capped((target - cam.position) * cam.attribute(MOVE_LATENCY_FACTOR),
                                         cam.attribute(MAX_MOVE_SPEED) / frames_per_second);
    cam.move_body();
    const vec3 f = focus_parameter.resolve();
    focus_point_ = focus_point_ + capped((f - focus_point_) * cam.attribute(FOCUS_LATENCY_FACTOR),
                                         cam.attribute(MAX_FOCUS_SPEED) / frames_per_second);
    cam.look_at(focus_point_);
}
