// What a tentacle does every frame: it picks what to reach for, steers each
// segment with its two joint servos, grabs a fighter with its clutch,
// carries it and flings it away, and weakens under hits and recovers.
// Its chances come from the runtime generator, as its looks do.
#include <cmath>

#include "actors/fighter.h"
#include "actors/tentacle.h"
#include "base/global.h"
#include "base/math/angles.h"
#include "game/ingame_keys.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

constexpr vec3 up{0.0f, 1.0f, 0.0f};
// Share of stiffness regained at each call of recover(): from a strength of 0, full strength takes
// about 500 calls.
constexpr float recovery_share = 0.002f;

vec3 position_of(const limb& l) { return l.body != nullptr ? l.body->position : vec3{}; }

// A limb without a body counts as unturned, and position_of() puts it at the origin, so callers
// need no test of their own.
const so3& orientation_of(const limb& l) {
    static const so3 identity = [] {
        so3 r{};
        r.set_identity();
        return r;
    }();
    return l.body != nullptr ? l.body->orientation : identity;
}

vec3 to_local(const limb& l, const vec3& v) {
    vec3 out{};
    orientation_of(l).transform_inverse(v.x, v.y, v.z, out);
    return out;
}

vec3 cross(const vec3& a, const vec3& b) {
    vec3 out{};
    return vec3::cross(out, a, b);
}

float component(const vec3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float& component(vec3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

// The bend comes from the steer's x and y, the lift from its z against the length of that x-y
// part. Only the direction matters, so steer need not be normalized.
void tentacle_segment::aim_servos() {
    const float b = angle_signed(angle_of(steer.y, -steer.x));
    const float l = angle_signed(angle_of(std::sqrt(steer.x * steer.x + steer.y * steer.y), steer.z));
    bend.servo.set_target(b);
    lift.servo.set_target(l);
}

void tentacle::update() {
    // Out of sight (its room not reached by the last two room walks) the
    // tentacle holds still.
    if (room_ == nullptr || room_->frame_stamp + 1 >= ::frame_stamp) {
        // The order matters: control() sets the servo targets, update_servos() moves the positions
        // toward them, and pose_segments() writes those positions into the limbs' local
        // orientations before pose_limbs() runs. While the tentacles are frozen the targets still
        // change, but the positions hold.
        control();
        if (g_tentacles_frozen == 0) update_servos();
        pose_segments();
        pose_limbs();
    }
    // Outside the test, so a limp tentacle regains its strength out of sight too.
    recover();
}

void tentacle::control_step() { control(); }

void tentacle::update_servos() {
    for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
        (*it)->bend.servo.update();
        (*it)->lift.servo.update();
    }
}

void tentacle::pose_segments() {
    // The reset comes first because only limbs with a segment are turned below. A servo position
    // of 40 becomes 40 x 0.02453125 = 0.98 radians, about 56 degrees.
    reset_limb_orientations(limb_tree.get());
    for (const auto& s : segments_)
        if (s->limb != nullptr)
            s->limb->local_orientation.set_radians(0.0f, s->bend.servo.position * servo_radians,
                                                   s->lift.servo.position * servo_radians);
}

void tentacle::control() {
    if (runtime_rand() % 30 == 0) {
        // Drawn one by one to fix their order: z takes the first draw and x the last. An r3 of 650
        // gives x = 650 % 400 - 200 = 50; y is drawn to lie at least 100 above the root.
        const int32_t r1 = runtime_rand(), r2 = runtime_rand(), r3 = runtime_rand();
        wander_offset = {static_cast<float>(r3 % 400 - 200), static_cast<float>(r2 % 200 + 100),
                         static_cast<float>(r1 % 400 - 200)};
    }
    fighter* quarry = held_actor;
    if (quarry == nullptr && environment != nullptr) quarry = dynamic_cast<fighter*>(environment->nearest_enemy(this));
    // With nothing to reach for, the servos keep the targets they had.
    if (quarry == nullptr || segments_.empty()) return;

    const vec3 wander = position_ + wander_offset;
    vec3 aim = quarry->position_;
    const float dy = std::fabs(quarry->position_.y - position_.y);
    // Out of reach means beyond 0.8 of the chain, with height counting half. For a length of 200
    // the bound is 160: a quarry 140 away and 50 higher scores 140 + 25 = 165, so the tentacle
    // wanders instead, as it does during a cooldown.
    if (0.8f * total_length < actor::horizontal_distance_to(*this, *quarry) + 0.5f * dy || grab_cooldown > 0)
        aim = wander;
    // While it holds someone the tip follows the wander point, which carries the victim about; aim
    // still serves the clutch segments below.
    const vec3 tip_aim = held_actor != nullptr ? wander : aim;
    tentacle_segment& tip = *segments_.back();
    tip.target = tip_aim;
    tip.target_spread = 2;

    vec3 sweep{};
    if (can_grab != 0 && held_actor == nullptr && first_segment->limb != nullptr) {
        // The cross product with up is horizontal and at right angles to the line from the root to
        // the aim, so a free tentacle reaches 10 units to one side of its point.
        sweep = cross(up, tip_aim - position_of(*first_segment->limb));
        sweep = sweep.normalize() * 10.0f;
    }

    // Runs from root to tip, while targets are handed toward the root. A segment that receives one
    // has already been steered in this pass and uses it in the next, so a new aim travels down the
    // chain two segments per call.
    for (const auto& p : segments_) {
        tentacle_segment& s = *p;
        if (s.limb == nullptr) continue;
        const vec3 at = position_of(*s.limb);
        // The walls keep the tentacle on its side of them: the quarry's
        // point is held at each wall, and a segment past it is pushed back.
        vec3 push{};
        vec3 q = quarry->position_;
        q.y -= 60.0f;
        for (int32_t axis = 0; axis < 3; ++axis) {
            const float side = component(wall_directions, axis);
            // With a wall at x = 100 and a direction of 1, a quarry at 150 gives a bound of 100: a
            // segment at 80 is pushed by +600 and one at 120 is not. A quarry at 50 moves the
            // bound to 50, so the tentacle may follow it past the wall. A direction of 0 makes
            // both products 0.
            if ((component(q, axis) - component(wall_point, axis)) * side > 0.0f)
                component(q, axis) = component(wall_point, axis);
        }
        for (int32_t axis = 0; axis < 3; ++axis) {
            const float side = component(wall_directions, axis);
            if ((component(at, axis) - component(q, axis)) * side < 0.0f) component(push, axis) += 600.0f * side;
        }
        if (s.previous == nullptr) {
            s.steer = {};
        } else {
            tentacle_segment* from = &s;
            for (int32_t k = 0; k < s.target_spread && from->previous != nullptr; ++k) {
                from->previous->target = s.target;
                from->previous->target_spread = s.target_spread;
                from = from->previous;
            }
            if (held_actor != nullptr && can_grab != 0 && clutch_segment != nullptr && s.index >= clutch_segment->index) {
                // From the clutch on, the segments steer at the aim with the part along the
                // victim's own up axis taken out, so they close around its body rather than along
                // it.
                vec3 d = aim - at;
                d.y *= 0.5f;
                vec3 u{};
                held_actor->orientation_.transform_vec(up, u);
                d = d - u * vec3::dot(d, u);
                s.steer = to_local(*s.limb, d);
                s.previous->target = s.target;
            } else {
                s.steer = steer_segment(s, s.target + sweep + push);
            }
        }
        s.aim_servos();
    }
}

vec3 tentacle::steer_segment(const tentacle_segment& s, const vec3& point) const {
    if (s.previous == nullptr || s.limb == nullptr) return up;
    // A limp tentacle curls back toward its base.
    const vec3 goal = limp != 0 ? position_ : point;
    vec3 v = to_local(*s.limb, goal - position_of(*s.limb));
    const float dist = vec3::length(v);
    // What counts is the chain left up to the clutch, or to the tip for the clutch's own segments.
    // With four segments of 50 and the clutch last, the root has r = 200 - 50 = 150 and turns away
    // from points nearer than 75; the third has r = 50, no more than its own length, and never
    // turns away.
    float r = s.reach;
    if (can_grab != 0 && clutch_segment != nullptr && s.index < clutch_segment->index) r -= clutch_segment->reach;
    // Segments short of a near point turn away from it: the chain folds so
    // that its far part comes back to the point.
    if (s.length < r && 2.0f * dist < r && limp == 0) v = -v;
    return v;
}

void tentacle::grab_test() {
    // The cooldown counts down one per call, and the call that brings it to 0 still grabs nothing.
    if (grab_cooldown > 0) {
        --grab_cooldown;
        return;
    }
    if (clutch_segment == nullptr || clutch_segment->limb == nullptr || held_actor != nullptr || limp != 0) return;
    const limb& clutch = *clutch_segment->limb;
    const vec3 clutch_point = position_of(clutch);
    // The nearest enemy as seen from the clutch.
    const vec3 root = position_;
    // nearest_enemy() takes the actor itself, so position_ is lent to the clutch point for this
    // one call. It must be back before any return, since the rest of the code takes it as the
    // root.
    position_ = clutch_point;
    auto* quarry = environment != nullptr ? dynamic_cast<fighter*>(environment->nearest_enemy(this)) : nullptr;
    position_ = root;
    if (quarry == nullptr) return;
    const vec3 d = clutch_point - quarry->position_;
    const float dist = vec3::length(d);
    // The added velocity has length 100 at whatever distance; the test against 0 protects the
    // division.
    if (dist < pull_range && dist > 0.0f) quarry->add_velocity(d * (pull_speed / dist));
    if (!(dist < grab_range)) return;
    // Another holder lets go first, so that two never carry the same fighter. It has let go even
    // if be_grabbed() then refuses with 0.
    if (quarry->holder != nullptr && quarry->holder != this) quarry->holder->release();
    if (quarry->be_grabbed(this) == 0) return;
    held_actor = quarry;
    hold_frames = 0;
    damage_while_holding = 0.0f;
    const so3& R = orientation_of(clutch);
    vec3 u{};
    R.transform_vec(up, u);
    vec3 g = quarry->position_ - clutch_point;
    // Only the part across the clutch's y axis is kept and set to the body radius plus 10, so a
    // radius of 20 holds the fighter 30 units off the axis. It is stored in the clutch's frame,
    // for hold_step() to turn with the clutch.
    g = g - u * vec3::dot(g, u);
    g = g.normalize() * (quarry->body_radius + 10.0f);
    R.transform_inverse(g.x, g.y, g.z, grip_offset);
    // The transpose undoes the clutch's rotation, so multiplying R by grip_orientation in
    // hold_step() gives back the fighter's orientation at the grab.
    so3 back = R;
    back.transpose();
    grip_orientation = back.multiply(quarry->orientation_);
    set_clutch_strength(holding_strength);
}

void tentacle::hold_step() {
    fighter* f = held_actor;
    if (f == nullptr) return;
    if (clutch_segment == nullptr || clutch_segment->limb == nullptr) {
        release();
        return;
    }
    const limb& clutch = *clutch_segment->limb;
    const so3& R = orientation_of(clutch);
    vec3 g{};
    R.transform_vec(grip_offset, g);
    const vec3 old = f->position_;
    const vec3 root = f->limb_tree != nullptr && f->limb_tree->body != nullptr ? f->limb_tree->body->position : old;
    // It is the fighter's root limb that goes to the clutch point plus g: if that limb sits 5
    // above position_, position_ ends up 5 lower.
    const vec3 now = position_of(clutch) - (root - old) + g;
    f->position_ = now;
    f->orientation_ = R.multiply(grip_orientation);
    // The step's displacement as a speed per second, which release() passes on as the fling. It
    // needs the old position, saved before the move.
    f->velocity = (now - old) * g_rate_per_second;
    ++hold_frames;
    const int32_t r = runtime_rand();
    // A chance of one in 100 each step, or the victim's death, ends the hold unless one of the two
    // globals prevents it; a limp tentacle lets go regardless of them.
    if ((r % 100 == 0 || f->is_alive() == 0) && g_tentacles_frozen == 0 && g_tentacle_keep_target == 0)
        release();
    else if (limp != 0)
        release();
}

void tentacle::release() {
    fighter* f = held_actor;
    if (f == nullptr) return;
    // It flies off with the clutch's last motion.
    if (f->holder == this) f->release_rope(f->position_.x, f->position_.y, f->position_.z, f->velocity.x, f->velocity.y,
                                           f->velocity.z);
    // Cleared even when the fighter's holder is someone else by now; in that case the fighter
    // itself is not touched.
    held_actor = nullptr;
    grab_cooldown = release_cooldown;
    set_clutch_strength(free_strength);
}

// Clears only the tentacle's side of the hold and gives the fighter no velocity. A fighter other
// than the held one changes nothing.
void tentacle::forget(const fighter* leaving) {
    if (held_actor == nullptr || held_actor != leaving) return;
    held_actor = nullptr;
    grab_cooldown = release_cooldown;
    set_clutch_strength(free_strength);
}

void tentacle::hit_reaction(const vec3&, const vec3&, int32_t, float damage) {
    if (held_actor != nullptr) {
        damage_while_holding += damage;
        // Damage adds up over the whole hold, whereas a free tentacle reacts to a single blow.
        // With a stiffness of 1000, more than 50 in total frees the victim, and one hit above 30
        // delays the next grab.
        if (damage_while_holding > 0.05f * stiffness || strength <= 0.0f) release();
    } else if (damage > 0.03f * stiffness) {
        grab_cooldown = hit_cooldown;
    }
    if (strength <= 0.0f) limp = 1;
}

void tentacle::recover() {
    if (limp == 0) return;
    // The minimum makes strength land exactly on stiffness, which the equality test below depends
    // on. While furled is set the tentacle stays limp at full strength.
    strength = std::min(strength + recovery_share * stiffness, stiffness);
    for (const auto& s : segments_) s->tension += recovery_share * stiffness;
    if (strength == stiffness && furled == 0) limp = 0;
}

void tentacle::set_clutch_strength(float v) {
    for (const auto& s : segments_) {
        s->bend.servo.set_factor_a(v);
        s->lift.servo.set_factor_a(v);
        // The clutch segment is the last one changed; those beyond it keep their factor. Without a
        // clutch the null never matches and the whole chain is set.
        if (s.get() == clutch_segment) break;
    }
}
