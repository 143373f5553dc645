#include "render/compass.h"

#include <algorithm>
#include <cmath>

#include "render/camera_view.h"

namespace {

const float pi = static_cast<float>(std::acos(-1.0));
// Where the compass stands in the camera's space: right of and below the
// view axis, in front of the camera.
constexpr vec3 camera_offset{43.0f, -32.0f, -75.0f};
// Steps of play a second: the spring's time step.
constexpr float steps_per_second = 18.0f;

}  // namespace

compass::compass(std::unique_ptr<compass_body> model) : body(std::move(model)) {}

void compass::set_heading(const so3& orientation) {
    vec3 forward{};
    orientation.transform_inverse(0.0f, 0.0f, -200.0f, forward);
    forward.y = 0.0f;
    if (vec3::length(forward) <= 0.05f) {
        needle_angle = north;
    } else {
        forward.normalize();
        // Rounding may put a unit component a hair beyond 1.
        const float z = std::clamp(forward.z, -1.0f, 1.0f);
        needle_angle = forward.x > 0.0f ? std::acos(z) + pi : std::acos(-z);
    }
    needle_speed = 0.0f;
    needle_accel = 0.0f;
    rest_angle = north;
}

void compass::update() {
    const float t = rest_angle;
    float a = needle_angle;
    // Into the turn around the rest angle, so that the needle swings the
    // short way; an angle no turn brings there starts at rest.
    if (!std::isfinite(a)) a = t;
    const float turn = 2.0f * pi;
    // Far off, a turn is lost in the rounding: the remainder brings it near.
    if (std::fabs(a - t) > 64.0f * turn) a = t + std::remainder(a - t, turn);
    while (a < t - pi) a += turn;
    while (a > t + pi) a -= turn;
    const float s = std::sin(t - a);
    needle_accel = std::sqrt(std::fabs(s)) * 200.0f * s;
    needle_speed += needle_accel / steps_per_second;
    needle_speed -= needle_speed * 9.0f / steps_per_second;
    a += needle_speed / steps_per_second;
    needle_angle = a;
}

void compass::draw(const camera_view& camera) {
    if (body == nullptr) return;
    vec3 at{};
    camera.rotation.transform_inverse(camera_offset.x, camera_offset.y, camera_offset.z, at);
    at = at + camera.position;
    so3 card;
    card.set_radians(needle_angle, 0.0f, 0.0f);
    body->place(at, card, camera);
    // Tipped towards the viewer so that its face shows.
    so3 tip;
    tip.set_radians(0.0f, 0.15f, 0.25f);
    body->draw_turned(tip, camera);
}
