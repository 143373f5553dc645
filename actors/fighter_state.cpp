// The fighter's state update: the per-step state machines and the status.
#include "actors/fighter.h"

void fighter::update_nose_narrowing(int32_t) {
    // TODO: the nose-narrowing servo of the arm block (a fast negative yaw
    // swing draws the shoulder toward the midline) once the block holds it.
}

void fighter::update_state() {
    if (is_paralyzed() == 0) {
        // TODO: the per-step state machines of items, sheaths, luggage,
        // throws, pick-ups, flailing, swimming strokes, holds and the stance
        // hunch, once they exist.
        for (int32_t block = 0; block < 2; ++block) {
            arm_control& c = arm_controls[static_cast<size_t>(block)];
            if (c.mode == 0) {
                update_nose_narrowing(block);
                c.servo_d.update();
            } else if (c.mode == 2) {
                c.servo_d.update();
            }
        }
        body_servo_a.update();
        body_servo_b.update();
    }
    check_legs_and_falls();
    if (attributes->hit_points <= 0.0f && is_alive() != 0) {
        leap(vec3{});
        perish();
    }
}
