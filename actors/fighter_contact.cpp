// A fighter's blade meeting something solid, and bodies pushed apart.
#include <algorithm>
#include <cmath>

#include "actors/arm_control.h"
#include "actors/blood_spray.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "world/polygonal_body.h"

namespace {

// The world, when a blade meets no limb.
const impact_material& rock() {
    static const impact_material material("rock");
    return material;
}

constexpr int32_t spark_colour = 7;
constexpr int32_t spark_lifetime = 27;
constexpr int32_t spark_flags = 98;
constexpr int32_t spark_cap = 10;

}  // namespace

void fighter::push_limb(int32_t slot, const vec3& impulse, const vec3& point) {
    if (slot < 0 || slot >= limb_slot_count) return;
    limb* l = limb_table[static_cast<size_t>(slot)];
    if (l == nullptr || l->joint == nullptr) return;
    vec3 dv = impulse;
    l->joint->push_chain(dv, point);
}

void fighter::weapon_contact(limb* other_limb, float share, int32_t hand, const vec3& p, int32_t knocked) {
    const size_t block = hand == 0 ? 0u : 1u;
    vec3 vo{};
    if (other_limb != nullptr) other_limb->point_motion(vo, p);
    limb* w = nullptr;
    get_weapon(static_cast<int32_t>(block), w);
    vec3 vw{};
    if (w != nullptr && knocked == 0) w->point_motion(vw, p);
    const vec3 r = vo - vw;
    const float s = vec3::length(r);
    // An elastic bounce of the blade's share of the momentum.
    const vec3 j = s > 0.0f ? r / s * (s * share * 2.0f) : vec3{};
    const impact_material& own = w != nullptr ? w->material : rock();
    const impact_material& other = other_limb != nullptr ? other_limb->material : rock();
    const float e = vec3::length(j);
    if (room() != nullptr && share != 0.0f) {
        const double sparks = static_cast<double>(impact_material::hardness_product(own, other)) * e * e /
                              (static_cast<double>(share) * share) * 0.00025;
        const auto count = static_cast<int32_t>(std::clamp(sparks, 0.0, static_cast<double>(spark_cap)));
        if (count > 0)
            g_blood_sprays.spawn(room(), p, j * 2.0f, count, spark_colour, spark_lifetime, -2147483648.0f, 3,
                                 spark_flags);
    }
    own.play_impact_sound(other, p, e);
    // TODO: the hero's force-feedback jolt comes with force feedback.
    if (w != nullptr) push_limb(arm_controls[block].limb_rows[3], j, p);
    hand_contact_delay[block] = 4;
    weapon_contact_timer = 4;
}

void fighter::push_apart(fighter& a, fighter& b, float d) {
    const float ra = a.body_radius, rb = b.body_radius;
    const float reach = std::min(ra, rb) + ra + rb;
    if (!(reach > d) || !a.overlaps_vertically(b)) return;
    const float ma = a.get_mass(), mb = b.get_mass();
    const float sa = ma + mb > 0.0f ? mb / (ma + mb) : 0.5f;
    const float sb = 1.0f - sa;
    vec3 u{};
    b.horizontal_offset_to(u, a);
    const float l = vec3::length(u);
    // Two bodies on one spot part along x.
    u = l > 0.0f ? u / l : vec3{1.0f, 0.0f, 0.0f};
    const float ca = std::max(0.0f, vec3::dot(b.velocity - a.velocity, u));
    const float cb = std::max(0.0f, vec3::dot(a.velocity - b.velocity, u * -1.0f));
    const float k = (reach - d) / reach * 200.0f;
    a.velocity.x += u.x * (ca + k) * sa;
    a.velocity.z += u.z * (ca + k) * sa;
    b.velocity.x -= u.x * (cb + k) * sb;
    b.velocity.z -= u.z * (cb + k) * sb;
}
