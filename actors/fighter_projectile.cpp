// A fighter's projectile: given by a script, launched from the hand.
#include <cmath>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/projectile.h"
#include "world/polygonal_body.h"

void fighter::set_projectile(::projectile* p) {
    projectile = p;
    // A new projectile must not inherit the target point found for the last one, so the next aim
    // looks it up again.
    target_cached = 0;
}

::projectile* fighter::own_projectile() {
    // A pointer the global list no longer holds is dropped here before use, so callers go through
    // this method rather than read the field.
    if (projectile != nullptr && !g_projectiles.holds(projectile)) set_projectile(nullptr);
    return projectile;
}

bool fighter::projectile_ready() {
    const ::projectile* p = own_projectile();
    return p != nullptr && p->active != 0 && p->launched == 0;
}

vec3 fighter::aim_projectile() {
    ::projectile* p = own_projectile();
    vec3 at{};
    if (p != nullptr) p->get_position(at);
    const auto take_target = [&] {
        if (target_cached == 0 && target != nullptr) {
            target->position(target_point);
            target_cached = 1;
        }
        return target_cached != 0;
    };
    vec3 v{};
    if (p == nullptr || p->type == projectile_file::thrown_object) {
        // A thrown object takes the hand's movement over the last step as its velocity; with no
        // hand body it starts at zero.
        const int32_t row = arm_controls[0].limb_rows[3];
        const limb* hand = row >= 0 && row < limb_slot_count ? limb_table[static_cast<size_t>(row)] : nullptr;
        if (hand != nullptr && hand->body != nullptr) v = hand->body->position - hand->previous_position;
        if (p != nullptr && take_target()) {
            vec3 d = target_point - at;
            d.normalize();
            const float along = vec3::dot(v, d);
            if (along > 0.0f) {
                vec3 e = v - d * along;
                const float accuracy = attributes->value(THROWING_ACCURACY);
                const float sideways = vec3::length(e);
                // Only a sideways part up to the accuracy is taken out. With sideways 5 and
                // accuracy 2, e is cut to length 2 and v keeps 3 of its sideways drift.
                if (sideways > accuracy && sideways > 0.0f) e = e * (accuracy / sideways);
                v = v - e;
            }
        }
    } else if (take_target()) {
        v = target_point - at;
        v.normalize();
    } else {
        orientation_.transform_vec(vec3{0.0f, 0.0f, 1.0f}, v);
    }
    v = v * g_rate_per_second;
    // A null p fails this test too. Returning here leaves target_cached set, so later calls aim at
    // the same stored point until a launch.
    if (!projectile_ready()) return {};
    p->launch(v);
    last_launch = {v.x, v.y, v.z, at.x, at.y, at.z};
    // The next throw takes its target anew.
    target_cached = 0;
    return v;
}
