/*
 * Lets the compass drive a polygonal body: place poses it and prepares it for the camera,
 * draw_turned then transforms it by a rotation and draws it as an overlay, and both do nothing
 * without a body.
 */
#include "world/compass_model.h"

compass_model::compass_model(std::unique_ptr<polygonal_body> model) : body(std::move(model)) {}

void compass_model::place(const vec3& position, const so3& orientation, const camera_view& camera) {
    if (body == nullptr) return;
    body->orientation = orientation;
    // Orientation and position go in before update_world, which works from the stored pose.
    body->set_position(position.x, position.y, position.z);
    body->update_world();
    body->prepare_view(camera);
}

void compass_model::draw_turned(const so3& rotation, const camera_view& camera) {
    if (body == nullptr) return;
    body->transform_with_camera(rotation, camera);
    body->draw_overlay(camera);
}

std::unique_ptr<compass> make_level_compass() {
    return std::make_unique<compass>(std::make_unique<compass_model>(
        get_polygonal_body(compass::model_name, "", compass::model_folder, 0, vec3{}, 0)));
}
