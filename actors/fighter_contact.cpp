// A fighter's blade meeting something solid, and bodies pushed apart.
#include <algorithm>
#include <cmath>

#include "actors/arm_control.h"
#include "actors/blood_spray.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "world/polygonal_body.h"

namespace {

// The world, when a blade meets no limb.
const impact_material& rock() {
    // Built on the first call and kept, so the references handed out stay valid for the whole run.
    static const impact_material material("rock");
    return material;
}

constexpr int32_t spark_colour = 7;
constexpr int32_t spark_lifetime = 27;
constexpr int32_t spark_flags = 98;
// Upper bound on the spark count of one contact, however hard the blow.
constexpr int32_t spark_cap = 10;

}  // namespace

// A slot outside the table, an empty slot or a limb without a joint is skipped, so callers may
// pass a row number unchecked. The chain gets its own copy of the impulse.
void fighter::push_limb(int32_t slot, const vec3& impulse, const vec3& point) {
    if (slot < 0 || slot >= limb_slot_count) return;
    limb* l = limb_table[static_cast<size_t>(slot)];
    if (l == nullptr || l->joint == nullptr) return;
    vec3 dv = impulse;
    l->joint->push_chain(dv, point);
}

// Works from the relative velocity of the two surfaces at p. Anything missing counts as standing
// still: no other limb means the world, and no weapon means a motionless surface of rock.
void fighter::weapon_contact(limb* other_limb, float share, int32_t hand, const vec3& p, int32_t knocked) {
    const size_t block = hand == 0 ? 0u : 1u;
    vec3 vo{};
    if (other_limb != nullptr) other_limb->point_motion(vo, p);
    limb* w = nullptr;
    get_weapon(static_cast<int32_t>(block), w);
    vec3 vw{};
    // With knocked set, the blade's own motion is left out and only the other side's speed makes
    // the blow.
    if (w != nullptr && knocked == 0) w->point_motion(vw, p);
    const vec3 r = vo - vw;
    const float s = vec3::length(r);
    // An elastic bounce of the blade's share of the momentum.
    const vec3 j = s > 0.0f ? r / s * (s * share * 2.0f) : vec3{};
    const impact_material& own = w != nullptr ? w->material : rock();
    const impact_material& other = other_limb != nullptr ? other_limb->material : rock();
    const float e = vec3::length(j);
    // The spark formula divides by share squared, so a zero share must not get through.
    if (room() != nullptr && share != 0.0f) {
        // e is 2 * s * share, so the division takes share out again and leaves hardness * s * s *
        // 0.001. A hardness product of 1 at a relative speed of 50 gives 2.5, cut down to 2
        // sparks.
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
    // Both timers are set on each contact, even when the hand holds no weapon.
    hand_contact_delay[block] = 4;
    weapon_contact_timer = 4;
}

// Acts on velocities alone and leaves positions untouched. Nothing happens unless d is below reach
// and the two bodies share some height.
void fighter::push_apart(fighter& a, fighter& b, float d) {
    const float ra = a.body_radius, rb = b.body_radius;
    // The smaller radius is counted twice: radii of 20 and 30 give a reach of 70.
    const float reach = std::min(ra, rb) + ra + rb;
    if (!(reach > d) || !a.overlaps_vertically(b)) return;
    const float ma = a.get_mass(), mb = b.get_mass();
    // Each body takes the other's part of the mass, so the lighter one moves more: masses of 60
    // and 20 give a 0.25 of the change and b 0.75. Without any mass they split it evenly.
    const float sa = ma + mb > 0.0f ? mb / (ma + mb) : 0.5f;
    const float sb = 1.0f - sa;
    vec3 u{};
    b.horizontal_offset_to(u, a);
    const float l = vec3::length(u);
    // Two bodies on one spot part along x.
    u = l > 0.0f ? u / l : vec3{1.0f, 0.0f, 0.0f};
    // The speed along u at which the gap closes, or zero when the bodies already part. ca and cb
    // are the same number, as both the difference and the direction change sign.
    const float ca = std::max(0.0f, vec3::dot(b.velocity - a.velocity, u));
    const float cb = std::max(0.0f, vec3::dot(a.velocity - b.velocity, u * -1.0f));
    // Grows from 0 at the edge of reach to 200 at distance zero. Since sa and sb add up to 1, the
    // changes together cancel the closing speed and leave the bodies parting at k.
    const float k = (reach - d) / reach * 200.0f;
    a.velocity.x += u.x * (ca + k) * sa;
    a.velocity.z += u.z * (ca + k) * sa;
    b.velocity.x -= u.x * (cb + k) * sb;
    b.velocity.z -= u.z * (cb + k) * sb;
}

// --- Hit reaction -------------------------------------------------------------

namespace {

// Kicks a servo's velocity toward a: a velocity already at or beyond a in
// a's direction stays. -0.0 counts as positive.
void push_toward(float& v, float a) {
    // Multiplying by s turns both directions into one comparison. With a at 5, a velocity of -3
    // becomes 2, one of 2 would become 7 and is held to 5, and one of 6 stays. A zero kick changes
    // nothing.
    const float s = std::signbit(a) && a != 0.0f ? -1.0f : 1.0f;
    if (v * s < a * s) {
        v = v + a;
        if (v * s > a * s) v = a;
    }
}

// The row that reacts to a blow on that row, or -1 for none.
int32_t reacting_row(const fighter& f, int32_t row) {
    // The row is used as an index without a check, so it must lie inside the table. The rows
    // returned as a fallback may still be empty, which hit_reaction tests for itself.
    const auto present = [&](int32_t r) { return f.limb_table[static_cast<size_t>(r)] != nullptr; };
    if (row == limb_row::torso || row == limb_row::abdomen || row == limb_row::right_shoulder ||
        row == limb_row::left_shoulder || (row >= limb_row::right_bicep && row <= limb_row::left_hand))
        return present(limb_row::abdomen) ? limb_row::abdomen : limb_row::torso;
    if (row == limb_row::waist) return present(limb_row::abdomen) ? limb_row::abdomen : limb_row::torso;
    // A blow to a leg is answered at the waist, as a sway.
    if (row >= limb_row::right_thigh && row <= limb_row::left_foot) return limb_row::waist;
    if (row == limb_row::neck || row == limb_row::head)
        return present(limb_row::head) ? limb_row::head : limb_row::torso;
    return -1;
}

}  // namespace

// Turns a blow into servo kicks. Only the direction of the impulse counts; the strength comes from
// the damage as a part of the full hit points.
void fighter::hit_reaction(const vec3& point, const vec3& impulse, int32_t slot, float damage) {
    if (slot < 0 || slot >= limb_slot_count || limb_table[static_cast<size_t>(slot)] == nullptr) return;
    const int32_t row = reacting_row(*this, slot);
    if (row < 0) return;
    const limb* reacting = limb_table[static_cast<size_t>(row)];
    if (reacting == nullptr || reacting->body == nullptr) return;
    const float most = attributes->max_hit_points;
    // A body without hit points to lose gets the plain push.
    const float share = most > 0.0f ? damage / most * 100.0f : 0.0f;
    // Grows with the square of the percentage lost: 5 percent gives 45. Above 100 it jumps to 150,
    // so 10 percent, at 120, already gets the full kick.
    float f = share * share + 20.0f;
    if (f > 100.0f) f = 150.0f;
    const so3& R = reacting->body->orientation;
    const vec3& o = reacting->body->position;
    vec3 F{}, r{};
    // The servos turn in the body's own frame, so both the impulse and the arm to the struck point
    // are brought into it.
    R.transform_inverse(impulse.x, impulse.y, impulse.z, F);
    const float lf = vec3::length(F);
    F = lf > 0.0f ? F * (f / lf) : vec3{};
    const vec3 d = point - o;
    R.transform_inverse(d.x, d.y, d.z, r);
    const float lr = vec3::length(r);
    r = lr > 0.0f ? r / lr : vec3{};
    // 12.8 / 6.28: the push in 256ths of a turn.
    constexpr float turn_scale = 2.0382166f;
    // The y and x parts of the cross product of r and F. As r has unit length, the distance of the
    // hit from the body's centre does not matter, only its direction.
    float yaw = (r.z * F.x - r.x * F.z) * turn_scale;
    float pitch = (r.y * F.z - r.z * F.y) * turn_scale;
    if (row == limb_row::waist) {
        // One twenty-second of the height: a full_height of 66 limits each sway to 3.
        const float limit = full_height * 0.045454547f;
        const float a = std::clamp(F.x * 0.125f, -limit, limit);
        const float b = std::clamp(F.z * 0.125f, -limit, limit);
        push_toward(side_sway_servo().velocity, a);
        push_toward(forward_sway_servo().velocity, b);
    } else if (row == limb_row::head) {
        push_toward(head_turn_servo().velocity, yaw);
        push_toward(head_tilt_servo().velocity, pitch);
        // The head takes the whole turn, and a quarter of it goes on to the trunk below.
        yaw *= 0.25f;
        pitch *= 0.25f;
    }
    push_toward(root_turn_joint.servo.velocity, yaw);
    push_toward(hunch_servo().velocity, pitch);
}

// --- Body impulses --------------------------------------------------------------

void fighter::apply_body_impulse(const vec3& j, const vec3& p, int32_t no_radial) {
    // The lever is level, measured from the vertical axis through position_. The impulse splits
    // into a part along it, which only pushes, and the rest, which may also turn the body. A
    // nonzero no_radial drops the first part.
    vec3 r{p.x - position_.x, 0.0f, p.z - position_.z};
    const float lever = vec3::length(r);
    r = lever > 0.0f ? r / lever : vec3{};
    const vec3 jr = r * vec3::dot(j, r);
    if (no_radial == 0) add_impulse(jr.x, jr.y, jr.z);
    const vec3 jt = j - jr;
    const float T = vec3::length(jt);
    const vec3 t = T > 0.0f ? jt / T : vec3{};
    float L = T;
    // Within 0.1 of the axis the blow only moves the body.
    if (lever > 0.1f && limb_tree != nullptr) {
        const float I = limb_tree->inertia_about_axis(position_, {0.0f, 1.0f, 0.0f});
        vec3 centre{};
        float M = 0.0f;
        limb_tree->center_of_mass(centre, M);
        if (M > 0.0f) {
            const float q = I / (M * lever * lever);
            L = T * q / (1.0f + q);
        }
    }
    add_impulse(t.x * L, t.y * L, t.z * L);
    if (lever > 0.1f) {
        vec3 c{};
        vec3::cross(c, r, t);
        // The side of the axis on which the blow lands gives the direction of the turn. Without a
        // limb tree or mass, L equals T and the turn gets nothing.
        const float s = c.y > 0.0f ? 1.0f : -1.0f;
        turn_velocity += (T - L) / lever * s * attributes->value(ROT_RADIUS);
    }
}
