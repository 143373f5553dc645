/*
 * Puts the eye at an actor's head and turns it the way the body faces. Each step picks the actor,
 * then the limb, then writes rotation, view matrix, position and body in that order. The limb is
 * remembered between steps, so the view goes on when the actor no longer has a head.
 */
#include "behaviour/camera/fpv_camera.h"

#include "actors/actor.h"
#include "actors/limb.h"
#include "behaviour/camera/camera_subjects.h"
#include "world/polygonal_body.h"

int32_t fpv_viewed_actor = 0;

void fpv_camera::forget_limb() {
    followed_limb = nullptr;
    followed_actor_ = nullptr;
}

void fpv_camera::think(environment_reference& env, camera& cam) {
    actor* a = fpv_viewed_actor == 0 ? camera_hero(env) : camera_actor_in_slot(env, fpv_viewed_actor);
    // An empty slot shows the hero.
    if (a == nullptr) a = camera_hero(env);
    if (a == nullptr) return;
    // Another actor's limb must not be kept, or the fallback below would go on showing it.
    if (a != followed_actor_) {
        followed_limb = nullptr;
        followed_actor_ = a;
    }
    limb* head = camera_limb(*a, "HEAD");
    if (head != nullptr) followed_limb = head;
    if (followed_limb == nullptr) followed_limb = camera_limb(*a, "WAIST");
    if (followed_limb == nullptr || followed_limb->body == nullptr) return;
    const polygonal_body& seen_from = *followed_limb->body;
    // The body faces +z, the view looks along -z: a half turn about y.
    so3 half_turn;
    half_turn.set(128, 0, 0);
    so3 orientation = seen_from.orientation.multiply(half_turn);
    orientation.transpose();
    const limb* waist = camera_limb(*a, "WAIST");
    // With the head in place only the position comes from it; the orientation is the waist's, so
    // head movements do not turn the view.
    if (head != nullptr && waist != nullptr && waist->body != nullptr) {
        so3 body = waist->body->orientation;
        body.transpose();
        so3 half;
        half.set_y_rotation(128);
        orientation = half.multiply(body);
    }
    cam.rotation = orientation;
    cam.update_view_matrix();
    cam.position = seen_from.position;
    cam.move_body();
    if (fpv_viewed_actor != remembered_viewed_ || cam.current_room == nullptr) {
        cam.set_room(a->room());
        remembered_viewed_ = fpv_viewed_actor;
    }
}
