/*
 * Places the camera at the hero's head and turns it with the movement keys. After enter, think
 * works in two phases: until the hero is slow and on the ground it re-takes the heading and focal
 * distance each step, and from then on it turns and zooms relative to those two. steer changes
 * only the turning rates and the zoom calls only a level; think applies them to the camera. leave
 * shows the hero again and restores the saved focal distance.
 */
#include "behaviour/camera/scout_camera.h"

#include <algorithm>

#include "actors/actor.h"
#include "actors/limb.h"
#include "behaviour/camera/camera_geometry.h"
#include "behaviour/camera/camera_subjects.h"
#include "world/polygonal_body.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float unheard_of = -10000.0f;

// A rate held: one step toward the limit in the direction given, a rate
// turning the other way stopping first.
void accelerate(float& rate, float step) {
    if (step < 0.0f) {
        if (!(rate > -pi)) return;
        if (rate > 0.0f) rate = 0.0f;
        rate = std::max(rate + step, -pi);
    } else {
        if (!(rate < pi)) return;
        if (rate < 0.0f) rate = 0.0f;
        rate = std::min(rate + step, pi);
    }
}

// Radians to whole 256ths of a turn.
int32_t turn_units(float radians) { return static_cast<int32_t>(radians * 256.0f / (2.0f * pi)); }

}  // namespace

void scout_camera::enter(environment_reference& env, camera& cam) {
    settled = 0;
    yaw = pitch = yaw_rate = pitch_rate = 0.0f;
    zoom_level = 0;
    zoom = 1.0f;
    if (actor* hero = camera_hero(env)) camera_set_hidden(*hero, 1);
    // From this far-off start the first think sees a large move and takes the head's position as
    // it is.
    remembered_eye = {unheard_of, unheard_of, unheard_of};
    // Left before its first think, the scout still gives back a focal
    // distance that was in use.
    saved_focal_distance = cam.focal_distance();
}

void scout_camera::leave(environment_reference& env, camera& cam) {
    if (actor* hero = camera_hero(env)) camera_set_hidden(*hero, 0);
    cam.projection_factor = saved_focal_distance;
}

void scout_camera::zoom_in() { zoom_level = std::min(zoom_level + 1, 2); }

void scout_camera::zoom_out() { zoom_level = std::max(zoom_level - 1, 0); }

void scout_camera::steer(int32_t code) {
    // At zoom 1 this is pi/6, so about six held steps bring a rate from rest to the limit; at zoom
    // 4 it is pi/24 and the rate builds four times slower.
    const float a = 3.0f * pi / (18.0f * zoom);
    switch (code) {
        case 0: accelerate(pitch_rate, -a); break;
        case 4: accelerate(pitch_rate, a); break;
        case 2: accelerate(yaw_rate, a); break;
        case 6: accelerate(yaw_rate, -a); break;
        case 9: yaw_rate = 0.0f; break;
        case 10: pitch_rate = 0.0f; break;
        default: break;
    }
}

void scout_camera::think(environment_reference& env, camera& cam) {
    actor* hero = camera_hero(env);
    if (hero == nullptr) return;
    const limb* head = camera_limb(*hero, "HEAD");
    if (head == nullptr || head->body == nullptr) return;
    vec3 p = head->body->position;
    // Head movement smaller than the limit leaves the camera where it was, so slight swaying does
    // not shake the view. Height is judged apart from the horizontal distance.
    if (std::fabs(p.y - remembered_eye.y) < cam.attribute(SCOUTCAM_MIN_YD))
        p.y = remembered_eye.y;
    else
        remembered_eye.y = p.y;
    const float dx = p.x - remembered_eye.x, dz = p.z - remembered_eye.z;
    const float xz = cam.attribute(SCOUTCAM_MIN_XZD);
    if (dx * dx + dz * dz < xz * xz) {
        p.x = remembered_eye.x;
        p.z = remembered_eye.z;
    } else {
        remembered_eye.x = p.x;
        remembered_eye.z = p.z;
    }
    cam.position = p;
    cam.move_body();
    vec3 v{};
    if (settled == 0) {
        base_rotation = camera_heading_rotation(*hero);
        base_rotation.transform(0.0f, 0.0f, 60.0f, v);
        cam.look_at(p + v);
        // Taken before any zoom is applied, since the zoom below multiplies this value each step.
        saved_focal_distance = cam.focal_distance();
        vec3 velocity{};
        hero->get_velocity(velocity);
        if (vec3::length_squared(velocity) < rest_speed_squared && camera_is_airborne(*hero) == 0) settled = 1;
        return;
    }
    const float wanted = zoom_levels[static_cast<size_t>(zoom_level)];
    // Each step scales by 10/9 or 8/9 and stops at the wanted level: going from 1 to 2 takes seven
    // steps, going back six.
    if (zoom < wanted)
        zoom = std::min(zoom * (1.0f + 2.0f / 18.0f), wanted);
    else if (zoom > wanted)
        zoom = std::max(zoom * (1.0f - 2.0f / 18.0f), wanted);
    yaw = std::clamp(yaw + yaw_rate / camera_geometry::frames_per_second, -pi / 2.0f, pi / 2.0f);
    pitch = std::clamp(pitch + pitch_rate / camera_geometry::frames_per_second, -pi / 4.0f, pi / 4.0f);
    cam.projection_factor = saved_focal_distance * zoom;
    so3 about_x, about_y;
    about_x.set_x_rotation(turn_units(pitch));
    about_y.set_y_rotation(turn_units(yaw));
    vec3 a{}, b{};
    // Pitch is applied first, then yaw, then the heading, so yaw turns about the hero's upright
    // axis whatever the pitch.
    about_x.transform(0.0f, 0.0f, 60.0f, a);
    about_y.transform_vec(a, b);
    base_rotation.transform_vec(b, v);
    cam.look_at(p + v);
}
