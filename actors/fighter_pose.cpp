// The fighter's pose update: head, arms, body, gait and the arm solver.
#include <algorithm>
#include <array>
#include <cmath>

#include "actors/fighter.h"
#include "base/math/angles.h"
#include "base/math/dvec3.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/profiler.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "world/animation.h"
#include "world/polygonal_body.h"

namespace {

// Callers pass rows straight from limb_rows, so a negative or too large row must come back false
// before the table is indexed.
bool limb_at(const fighter& f, int32_t row) {
    return row >= 0 && row < actor::limb_slot_count && f.limb_table[static_cast<size_t>(row)] != nullptr;
}

so3 turn_about_z(int32_t angle) {
    so3 r{};
    r.set_z_rotation(angle);
    return r;
}

// The argument is a copy, so the caller's rotation is left as it was. For a pure rotation the
// transpose is the inverse, which is how the neck cancels the torso's tilt in update_pose.
so3 flipped(so3 r) { return r.transpose(); }

// A servo a load never set up has no range: it is left alone.
bool set_up(const servo& s) { return s.high > s.low; }

// New hard stops renew the range the drive divides by.
void set_stops(servo& s, float low, float high) {
    // An empty, reversed or NaN range leaves the old stops in force, so the division below has a
    // positive divisor.
    if (!(high > low)) return;
    s.low = low;
    s.high = high;
    s.range = high - low;
    s.inv_range = 1.0f / s.range;
}

}  // namespace

// TODO: the arm swing and hold states, the upper-body and waist twists, the
// chest tilt toward the target and the camera facing come with the fighter's
// hold code.
void fighter::update_pose() {
    // Later steps multiply their turns onto what the limbs already hold, so the reset has to come
    // before the head turn and the arms.
    reset_limb_orientations(limb_tree.get());
    turn_head_to_look_point();
    for (int32_t block = 0; block < 2; ++block) {
        const int32_t mode = arm_controls[static_cast<size_t>(block)].mode;
        if (mode == 0)
            pose_servo_arm(block);
        else if (mode == 2)
            pose_grip_arm();
        // This runs for every mode and must follow the arm's solve: it may replace the wrist and
        // the blade_roll that solve_arm has just written.
        align_blade_edge(block);
    }

    // On a rope the legs hang; a push of the world walks them as if the
    // body moved.
    const float kept_forward = forward_velocity, kept_side = side_velocity, kept_turn = turn_velocity;
    // The gait reads its speeds from these members, so they are overwritten for the length of
    // pose_legs and put back right after. Leaving out one restore would let the leg animation
    // change how the fighter really moves.
    const float kept_crouch = crouch_amount, kept_ground = ground_speed;
    if (on_rope != 0) forward_velocity = side_velocity = turn_velocity = crouch_amount = ground_speed = 0.0f;
    // The push is added after the rope has zeroed the speeds, so on a rope the legs move by the
    // push alone, with the crouch still at zero.
    if (body_push.x != 0.0f || body_push.y != 0.0f || body_push.z != 0.0f) {
        so3 heading{};
        heading.set_y_rotation(static_cast<int32_t>(travel_heading));
        vec3 push{};
        heading.transform(body_push.x, body_push.y, body_push.z, push);
        forward_velocity += push.z;
        side_velocity += push.x;
        // The speed is worked out again from both parts, since the push may turn the motion as
        // well as lengthen it: forward 30 and side 40 give 50.
        ground_speed = std::sqrt(forward_velocity * forward_velocity + side_velocity * side_velocity);
    }
    ++pose_update_count;
    profiler::begin_total(0);
    pose_legs();
    profiler::end_total(0);
    forward_velocity = kept_forward;
    side_velocity = kept_side;
    turn_velocity = kept_turn;
    crouch_amount = kept_crouch;
    ground_speed = kept_ground;

    // The joints come after the legs and work from the limbs as posed above. An arm in mode 3, or
    // one without an upper arm, takes no part.
    for (int32_t block = 0; block < 2; ++block) {
        arm_control& arm = arm_controls[static_cast<size_t>(block)];
        const int32_t bicep = arm.limb_rows[1];
        if (arm.mode == 3 || !limb_at(*this, bicep)) continue;
        // The joints take their targets from the posed arm.
        const so3& posed = limb_table[static_cast<size_t>(bicep)]->local_orientation;
        // Mode 2 splits the upper arm's rotation in a different axis order from the other modes.
        // The results land in the same three variables, so the call that sets the joint targets
        // serves both.
        so3 about_y{}, about_z{}, about_x{};
        if (arm.mode == 2)
            posed.solve_axes(about_x, about_y, about_z, 2, 0, true);
        else
            posed.solve_axes(about_y, about_z, about_x, 0, 1, false);
        so3 roll{}, bend{};
        roll.set_x_rotation(static_cast<int32_t>(arm.blade_roll));
        bend.set_y_rotation(static_cast<int32_t>(-arm.wrist_bend));
        if (limb_at(*this, arm.limb_rows[2]) && limb_at(*this, arm.limb_rows[3]))
            arm.set_joint_targets(about_y, about_z, about_x,
                                  limb_table[static_cast<size_t>(arm.limb_rows[2])]->local_orientation, roll, bend,
                                  limb_table[static_cast<size_t>(arm.limb_rows[3])]->local_orientation);
        // Stopping comes before stepping, so a reset arm starts this step without its old motion.
        // The flag is cleared after the loop, not inside it, so that both arms see it.
        if (pose_reset != 0) arm.stop_joints();
        arm.step_joints();
        pose_hand_details(block);
    }
    pose_reset = 0;
    pose_two_handed_grip();

    // The chest's own tilt; the head keeps its level.
    const so3 tilt = turn_about_z(static_cast<int32_t>(attributes->value(BASE_CHEST_TILT)));
    postmultiply_limb_orientation(limb_row::torso, tilt);
    postmultiply_limb_orientation(limb_row::neck, flipped(tilt));
    update_servos();
    // The flip is multiplied onto the root of the tree after the limbs are posed, so the finished
    // pose turns over as one piece.
    if (flipping != 0 && limb_tree != nullptr)
        limb_tree->local_orientation = flip_rotation.multiply(limb_tree->local_orientation);
    if (weapon_sheathed != 0.0f && has_sheath_pose == 0) capture_sheath_pose();
    // An animation that drives the body (a get-up, a death) keeps its limbs
    // through this step's placing of the tree.
    if (external_animation != 0)
        if (animation* a = the_animation_list().find_for_actor(this); a != nullptr) a->reapply_to_limbs();
    // advance_gait_phase measures the gap between footsteps in this counter, so it has to advance
    // once for each pose update.
    ++frame_counter;
}

// Moves the body's sway servos and hands a sway that hits its stop on to the fighter's velocity.
// Servos a and b must both have a range; if either has none, nothing here runs, the updates of e,
// c and d included. The drive comes first, then the new stops, then the integration that obeys
// them.
void fighter::update_servos() {
    if (!set_up(gait_servo_a) || !set_up(gait_servo_b)) return;
    if (weapon_contact_timer == 0) {
        gait_servo_a.drive(0);
        gait_servo_b.drive(0);
    }
    for (servo* s : {&gait_servo_e, &gait_servo_c, &gait_servo_d})
        if (set_up(*s)) s->update();
    const float span = max_foot_span;
    if (stance_frames > 10) {
        // The stops lie half a span either side of the resting offset, cut toward zero to whole
        // numbers: offset 3 and span 25 give -9.5 and 15.5, stored as -9 and 15. If both ends cut
        // to the same number, set_stops keeps the earlier range.
        set_stops(gait_servo_a, static_cast<float>(static_cast<int32_t>(stance_default_offset.x - span * 0.5f)),
                               static_cast<float>(static_cast<int32_t>(stance_default_offset.x + span * 0.5f)));
        set_stops(gait_servo_b, static_cast<float>(static_cast<int32_t>(stance_default_offset.z - toe_length * 0.5f)),
                               static_cast<float>(static_cast<int32_t>(stance_default_offset.z + toe_length * 0.5f)));
    }
    // The speeds are read before integrating, so what passes to the body is the speed with which
    // the servo entered the step.
    const float va = gait_servo_a.velocity, vb = gait_servo_b.velocity;
    gait_servo_a.integrate();
    gait_servo_b.integrate();
    // A sway that runs into its stop carries the whole body along.
    if (stance_frames > 10 && leg_stance != 0 && airborne == 0) {
        // The comparison is exact, so a servo a hair inside its stop passes nothing on.
        const auto at_stop = [](const servo& s) { return s.position == s.low || s.position == s.high; };
        // Servo speed is per step and the body's velocity per second, hence the factor. The x and
        // z parts are in the fighter's own frame and are turned into the world's before they are
        // added.
        const float dx = at_stop(gait_servo_a) ? va * g_rate_per_second : 0.0f;
        const float dz = at_stop(gait_servo_b) ? vb * g_rate_per_second : 0.0f;
        if (dx != 0.0f || dz != 0.0f) {
            vec3 dv{};
            orientation_.transform(dx, 0.0f, dz, dv);
            velocity = velocity + dv;
        }
    }
}

// Poses one arm from its three servo targets through solve_arm and writes the upper arm, forearm
// and hand. It also feeds the arm's position into the body's twist and bend, adding to what is
// already there, so the two arms' shares sum.
void fighter::pose_servo_arm(int32_t hand) {
    arm_control& arm = arm_controls[hand == 0 ? 0u : 1u];
    const arm_control& main = arm_controls[0];
    // One weapon slot per model of the hand: a hand whose models outnumber
    // its slots is broken data.
    if (limb_at(*this, main.limb_rows[3]) && main.weapon_count > 0 &&
        limb_table[static_cast<size_t>(main.limb_rows[3])]->body_count != main.weapon_count)
        fatal_error("Your other mom!");
    vec3 direction{}, target{};
    bool aimed = false, targeted = false;
    // In this sheath state the main hand's blade gets a fixed direction, mostly along -y and
    // mirrored in x for a left-hander. The vector has length about 1.05, so it is divided down to
    // a unit one, as solve_arm takes dot products with it unscaled.
    if (sheath_state == 2 && hand == 0) {
        const float side = is_right_handed() ? 1.0f : -1.0f;
        direction = vec3{side * 0.3f, -1.0f, -0.1f};
        direction = direction / vec3::length(direction);
        target = main_nose - vec3{0.0f, 0.0f, 20.0f};
        aimed = targeted = true;
    }
    // TODO: a held magic bolt points the blade at the target, once fighters
    // hold projectiles.
    so3 upper{}, fore{}, wrist{};
    solve_arm(hand, arm.servo_a.target, arm.servo_b.target, arm.servo_c.target, nullptr, aimed ? &direction : nullptr,
              upper, fore, wrist, targeted ? &target : nullptr);
    set_limb_orientation(arm.limb_rows[1], upper);
    set_limb_orientation(arm.limb_rows[2], fore);
    set_limb_orientation(arm.limb_rows[3], wrist);
    if (swing_suppressed == 0)
        arm_twist_sum -= arm.servo_a.target *
                         attributes->value(arm.right_arm != 0 ? ATT_RIGHT_ARM_BODY_SWING : ATT_LEFT_ARM_BODY_SWING);
    if (sheath_state == 0 && projectile_throw == 0 && !hands_busy()) {
        // A raised blade bends the body back, a lowered one forward, less.
        float b = (arm.servo_b.target - arm.servo_b.servo_center()) * 0.5f;
        // With the target 40 above centre, b is 20 and the two body servos are asked for 20 and 10
        // more. With it 40 below, b is -20 cut to -8, and they are asked for 8 and 4 less.
        if (b < 0.0f) b *= 0.4f;
        gait_servo_d.set_target(gait_servo_d.target + b);
        body_servo_b.set_target(body_servo_b.target + b * 0.5f);
    }
}

// Poses the main arm for the grip. main_nose is already the shoulder point solve_arm would use for
// this hand; passing it as the target matters because a target makes aim_axes ignore the sideways
// offset.
void fighter::pose_grip_arm() {
    arm_control& arm = arm_controls[0];
    so3 upper{}, fore{}, wrist{};
    solve_arm(0, arm.servo_a.target, arm.servo_b.target, arm.servo_c.target, nullptr, nullptr, upper, fore, wrist,
              &main_nose);
    set_limb_orientation(arm.limb_rows[1], upper);
    set_limb_orientation(arm.limb_rows[2], fore);
    set_limb_orientation(arm.limb_rows[3], wrist);
    arm_twist_sum -= arm.servo_a.target *
                     attributes->value(arm.right_arm != 0 ? ATT_RIGHT_ARM_BODY_SWING : ATT_LEFT_ARM_BODY_SWING);
}

// Rolls the blade so that its edge leads the hand's coming motion. It predicts where the hand will
// be, takes that movement into the forearm's frame and turns its direction into blade_roll. An arm
// that fails the conditions for this still gets its roll servo updated, except on the early
// returns.
void fighter::align_blade_edge(int32_t hand) {
    arm_control& arm = arm_controls[hand == 0 ? 0u : 1u];
    const int32_t hand_row = arm.limb_rows[3];
    if (!limb_at(*this, hand_row) || (hand == 0 && sheath_state != 0)) return;
    // A settled arm keeps its roll.
    if (arm.settle_measure() < (arm.mode == 2 ? 0.1f : 0.2f)) return;
    servo& roll = arm.wrist_roll_servo();
    const weapon* w = arm.current_weapon;
    const limb& hand_limb = *limb_table[static_cast<size_t>(hand_row)];
    const int32_t fore_row = arm.limb_rows[2], bicep_row = arm.limb_rows[1];
    if (arm.mode != 3 && w != nullptr && w->flags.test_bit(weapon::flag_edged) != 0 && arm.aiming == 0.0f &&
        limb_at(*this, fore_row) && limb_at(*this, bicep_row) && hand_limb.body != nullptr &&
        limb_table[static_cast<size_t>(fore_row)]->body != nullptr && limb_at(*this, limb_row::torso) &&
        limb_table[limb_row::torso]->body != nullptr) {
        // The body's own travel in one step is taken out of the tip's motion, so running with a
        // still blade does not count as a swing.
        const vec3 step_motion = velocity / g_rate_per_second;
        const vec3 m = w->tip_motion - step_motion;
        const float speed = vec3::length(m);
        // Where the hand will be with the joints half way to their targets.
        so3 h{}, fr{}, b{}, sh{};
        arm_pose_between(hand, h, fr, b, sh, 0.5f);
        const limb& bicep = *limb_table[static_cast<size_t>(bicep_row)];
        const limb& fore = *limb_table[static_cast<size_t>(fore_row)];
        vec3 p{}, q{};
        // The offsets are chained outward from the hand: turned by the forearm, then the upper
        // arm, then the shoulder if it has a body. q ends as the hand's place relative to the limb
        // in from, in the torso's frame.
        fr.transform_vec(hand_limb.offset, p);
        b.transform_vec(fore.offset + p, q);
        const int32_t shoulder_row = arm.limb_rows[0];
        const limb* from = &bicep;
        if (limb_at(*this, shoulder_row) && limb_table[static_cast<size_t>(shoulder_row)]->body != nullptr) {
            from = limb_table[static_cast<size_t>(shoulder_row)];
            sh.transform_vec(bicep.offset + q, p);
            q = p;
        }
        if (from->body != nullptr) {
            vec3 world{};
            limb_table[limb_row::torso]->body->orientation.transform_vec(q, world);
            world = world + from->body->position;
            // d runs from the hand's present place, set back by one step of body travel, to the
            // predicted one. It is then turned into the forearm's frame, because the roll is about
            // the forearm's long axis and the x part of d drops out of the angle.
            vec3 d = world - (hand_limb.body->position - step_motion);
            so3 to_fore = fore.body->orientation;
            to_fore.transpose();
            vec3 dl{};
            to_fore.transform_vec(d, dl);
            d = dl;
            // In a two-handed grip a hand moving along the blade has no edge
            // to lead.
            if (arm.mode == 2 && d.y > 0.0f && d.y * d.y > d.x * d.x + d.z * d.z) return;
            float a = -angle_signed(angle_of(-d.y, d.z));
            // This folds the angle into a quarter turn either way, so opposite motions ask for the
            // same roll: 30 becomes 94 and then -34, and -98 becomes -34 directly.
            if (w->type == 6) {
                a += 64.0f;
                if (a > 64.0f) a -= 128.0f;
                a = angle_signed(a);
            } else {
                a = std::clamp(a, -96.0f, 96.0f);
            }
            // Above the threshold s0 the roll is pushed toward its goal directly, fully so at
            // twice s0. An attribute of 13 gives s0 = 10; a speed of 15 then gives f = 0.5, which
            // closes half the remaining angle and keeps half the servo's speed. The test on s0
            // also guards the division.
            const float s0 = attributes->value(BLADE_AIM_HELPER_SPEED) / 1.3f;
            if (s0 > 0.0f && speed > s0) {
                const float f = std::min(1.0f, (speed - s0) / s0);
                roll.position = std::clamp(roll.position + angle_difference(roll.position, a) * f, roll.soft_low,
                                           roll.soft_high);
                roll.velocity *= 1.0f - f;
            }
            arm.blade_roll = a;
            // The hand drops the wrist that solve_arm gave it; the roll reaches it through
            // blade_roll when update_pose sets the joint targets.
            set_limb_orientation(hand_row, so3{});
        }
    }
    roll.update();
}

// Turns the neck and head toward the target through two servos. Without a usable target both
// angles stay zero, so the servos bring the head back to the middle instead of leaving it where it
// was.
void fighter::turn_head_to_look_point() {
    servo& turn = head_turn_servo();
    servo& tilt = head_tilt_servo();
    float yaw = 0.0f, pitch = 0.0f;
    const limb* neck = limb_at(*this, limb_row::neck) ? limb_table[limb_row::neck] : nullptr;
    const limb* head = limb_at(*this, limb_row::head) ? limb_table[limb_row::head] : nullptr;
    if (target != nullptr && target != this && attributes->alive != 0 && neck != nullptr && neck->body != nullptr &&
        head != nullptr && head->body != nullptr) {
        // The target's head, else its middle.
        vec3 focus = target->position_;
        const limb* other_head = target->limb_table[limb_row::head];
        if (other_head != nullptr && other_head->body != nullptr) focus = other_head->body->position;
        // The focus in the neck's frame of the last step (+z ahead), less
        // the neck's own share of the turn, so that it does not feed back.
        so3 to_neck = neck->body->orientation;
        to_neck.transpose();
        vec3 d{};
        to_neck.transform_vec(focus - head->body->position, d);
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        // A focus that coincides with the head has no direction, so the angles stay zero.
        if (flat > 1e-3f || std::fabs(d.y) > 1e-3f) {
            // The neck's frame already contains its last turn, so that turn is added back. With
            // the neck at 10 and the target seen 20 further round, the goal stays 30; without the
            // addition it would shrink as the neck turned.
            yaw = angle_signed(-angle_signed(angle_of(d.z, d.x)) + static_cast<float>(neck_look_turn));
            pitch = angle_signed(angle_of(flat, -d.y));
        }
    }
    turn.set_target(std::clamp(yaw, turn.soft_low, turn.soft_high));
    tilt.set_target(std::clamp(pitch, tilt.soft_low, tilt.soft_high));
    // A third of the turn in the neck, the rest and the nod in the head.
    const int32_t neck_turn = static_cast<int32_t>(turn.position / 3.0f);
    // The head takes the remainder instead of its own two thirds, so rounding loses nothing: a
    // turn of 40 gives the neck 13 and the head 27.
    const int32_t head_turn = static_cast<int32_t>(turn.position) - neck_turn;
    // Kept for the next call, which must add back exactly the turn applied here.
    neck_look_turn = neck_turn;
    so3 r{};
    r.set_y_rotation(neck_turn);
    premultiply_limb_orientation(limb_row::neck, r);
    so3 nod{};
    nod.set_x_rotation(static_cast<int32_t>(tilt.position));
    r.set_y_rotation(head_turn);
    premultiply_limb_orientation(limb_row::head, r.multiply(nod));
}

void fighter::pose_hand_details(int32_t block) { apply_arm_pose(block); }

// --- The arm solver -----------------------------------------------------------

namespace {

// 3.14 / 128: 256ths of a turn to radians.
constexpr double solver_radians = 0.02453125;

dvec3 to_d(const vec3& v) { return {v.x, v.y, v.z}; }
dvec3 operator+(const dvec3& a, const dvec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
dvec3 operator-(const dvec3& a, const dvec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
dvec3 operator*(const dvec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
dvec3 cross(const dvec3& a, const dvec3& b) {
    dvec3 out{};
    return dvec3::cross(out, a, b);
}
double dot(const dvec3& a, const dvec3& b) { return dvec3::dot(a, b); }
double length(const dvec3& a) { return dvec3::length(a); }

// A zero pair gives no turn rather than NaN.
so3 z_turn_cs(double c, double s) {
    // The callers pass raw triangle sides, so c and s need not form a unit pair; only their ratio
    // and signs matter.
    so3 r{};
    if (c == 0.0 && s == 0.0) return r;
    r.set_z_rotation_cs(c, s);
    return r;
}

// The fraction of the angle is dropped, so turns come in whole 256ths.
so3 z_turn(float angle) {
    so3 r{};
    r.set_z_rotation(static_cast<int32_t>(angle));
    return r;
}

// A zero vector comes back as zero, so dot products taken with the result are zero and not NaN.
vec3 normalised(const vec3& v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0.0f ? v / n : vec3{};
}
vec3 cross_f(const vec3& a, const vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot_f(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Any unit vector square to w (w of unit length).
dvec3 square_to(const dvec3& w) {
    // The helper axis must not lie along w, or the cross product would vanish; below 0.9 in y the
    // -y axis is far enough away. The double cross product, negated, leaves the part of that axis
    // square to w: for w = (0, 0, 1) it is (0, -1, 0).
    const dvec3 other = std::fabs(w.y) < 0.9 ? dvec3{0.0, -1.0, 0.0} : dvec3{1.0, 0.0, 0.0};
    dvec3 q = cross(cross(other, w), w) * -1.0;
    return q * (1.0 / length(q));
}

}  // namespace

// Gives two axes square to the line from the shoulder point to the given point: a1 level, a2
// upward from it. For a line straight ahead along +z they are (1, 0, 0) and (0, 1, 0). A point
// below zero in y gets plain up as a2, and a nonzero ignore_side measures from the middle of the
// body.
void fighter::aim_axes(vec3& a1, vec3& a2, int32_t hand, const vec3& point, int32_t ignore_side) const {
    vec3 n = hand == 0 ? main_nose : off_nose;
    if (ignore_side != 0) n.x = 0.0f;
    const vec3 d{point.x - n.x, point.y, point.z - n.z};
    const vec3 up{0.0f, 1.0f, 0.0f};
    a1 = normalised(cross_f(up, d));
    a2 = point.y < 0.0f ? up : normalised(cross_f(d, a1));
}

// Solves the arm as a triangle of upper arm, forearm and the distance to the hand. Angles a and b,
// in 256ths of a turn, give the direction and c the extension, unless reach supplies the vector.
// Besides the three rotations it writes reach_vectors, blade_roll and wrist_bend, so a second call
// for the same hand replaces those.
void fighter::solve_arm(int32_t hand, float a, float b, float c, const vec3* reach, const vec3* direction, so3& upper,
                        so3& fore, so3& wrist, const vec3* target) {
    arm_control& arm = arm_controls[hand == 0 ? 0u : 1u];
    const double sign = arm.right_arm != 0 ? 1.0 : -1.0;
    const double u_len = upper_arm_length, f_len = forearm_length;
    const double hand_len = hand == 0 ? weapon_hand_length : off_hand_length;
    const double r = arm.hand_extension;
    // In mode 0 part of the hand counts as extra forearm, and k stretches the longest reach to
    // match: 30 + 30 with h = 15 gives k = 1.25.
    const double h = arm.mode == 0 ? hand_len * r : 0.0;
    const double k = u_len + f_len > 0.0 ? (u_len + f_len + h) / (u_len + f_len) : 1.0;
    const double f2 = f_len + h;
    double rmin = arm.servo_c.servo_low() * arm_length;
    // The shortest reach has to clear the rigid hand part by 5; otherwise half the forearm beyond
    // it is used.
    if (h + 5.0 > rmin) rmin = f_len / 2.0 + h;
    const double rmax = arm.servo_c.servo_high() * arm_length * k + 1.0;

    dvec3 s = to_d(hand == 0 ? main_nose : off_nose);
    if (target != nullptr) s = to_d(*target);
    // This applies to a right arm with a not negative, or a left arm with a negative, when b is
    // positive. The shoulder point moves along +z by the product of both shares of a quarter turn:
    // 32 and 32 move it a quarter of the upper arm's length.
    if ((a < 0.0f) != (arm.right_arm != 0) && b > 0.0f)
        s.z += (std::fabs(a) / 64.0) * (b / 64.0) * upper_arm_length;
    s.x = s.x * (1.0 - arm.nose_narrowing);

    dvec3 w{};
    if (reach != nullptr) {
        w = to_d(*reach);
    } else {
        const double low = arm.servo_c.servo_low() * arm_length;
        // This maps c linearly onto the reach, with the servo's low end giving exactly rmin. The
        // added 1 keeps the divisor above zero for a servo without span, and leaves the high end a
        // little short of rmax.
        const double len =
            ((arm_length * c - low) / (arm.servo_c.servo_span() * arm_length + 1.0)) * (rmax - rmin) + rmin;
        const double alpha = a * solver_radians, beta = b * solver_radians;
        // Zero angles point along +z; a = 64 alone points along -x and b = 64 alone along -y.
        w = dvec3{-std::sin(alpha) * std::cos(beta), -std::sin(beta), std::cos(alpha) * std::cos(beta)} * len;
    }
    // A reach of no length has no direction: the arm reaches its shortest
    // straight ahead.
    if (!(length(w) > 1e-9)) w = dvec3{0.0, 0.0, rmin > 1e-3 ? rmin : 1e-3};
    // The vector is stored before its length is clamped, and the aiming further down reads it in
    // this form.
    dvec3::to_vec3(reach_vectors[hand == 0 ? 0u : 1u], w);

    const dvec3 wn = w * (1.0 / length(w));
    // Past the arm's full length the elbow straightens and the arm points
    // at the target; short of the folded arm it folds. Outside those the
    // triangle has no real height and its absolute values would scale the
    // rotations instead of turning them.
    double w_len = length(w);
    if (u_len + f2 > 0.0) w_len = std::clamp(w_len, std::fabs(u_len - f2), u_len + f2);
    if (!(w_len > 1e-9)) w_len = 1e-9;
    w = wn * w_len;
    // q is the part of s square to w, reversed, so the elbow bends to the side of the reach away
    // from the shoulder point.
    dvec3 q = cross(cross(s, w), w);
    // A reach along the shoulder point has no plane of its own: the elbow
    // then bends down.
    const dvec3 qn = length(q) > 1e-9 ? q * (1.0 / length(q)) : square_to(wn);
    const double e = triangle_height_d(u_len, f2, w_len);
    const double d = leg_length_d(u_len, e);
    // The foot of the elbow's height can fall behind the shoulder, and the distance d carries no
    // sign for that. With sides 30 and 50 and a reach of 30, e squared is about 764 and 2500
    // exceeds 900 + 764, so the elbow goes backwards along w.
    const double g = f2 * f2 > w_len * w_len + e * e ? -1.0 : 1.0;
    const dvec3 elbow = wn * (g * d) + qn * e;

    dvec3 t = cross(wn, qn);
    t = t * (1.0 / length(t));
    const double u_safe = u_len > 0.0 ? u_len : 1.0;
    const dvec3 v = cross(elbow, t) * (1.0 / u_safe);
    // The left arm's first and third columns have the opposite signs from the right's. Both change
    // together, which keeps the matrix a rotation; changing one alone would make it a mirror
    // image.
    if (arm.right_arm != 0)
        upper.set_columns_d(elbow * (1.0 / -u_safe), v, t);
    else
        upper.set_columns_d(elbow * (1.0 / u_safe), v, t * -1.0);

    // x is the forearm's length along the upper arm's line and y what remains across it. Sides 30
    // and 40 with a reach of 50 give x = 0 and y = 40, a quarter turn at the elbow; a reach of 70
    // gives x = 40 and y = 0, a straight arm.
    const double x = dot(elbow, w) / u_safe - u_len;
    const double y = std::sqrt(std::fabs(f2 * f2 - x * x));
    fore = z_turn_cs(x, sign * y);

    // The wrist and both angles are cleared first, because several paths below leave some or all
    // of them unset.
    wrist.set_identity();
    arm.blade_roll = 0.0f;
    arm.wrist_bend = 0.0f;
    const int32_t hand_row = arm.limb_rows[3];
    const bool has_hand = hand_row >= 0 && hand_row < limb_slot_count && limb_table[static_cast<size_t>(hand_row)] != nullptr;
    const int32_t type = arm.current_weapon != nullptr ? arm.current_weapon->type : 0;
    const dvec3 fore_vec = w - elbow;
    bool aimed = direction != nullptr;
    if (has_hand && type != 5 && type != 6 && arm.mode != 3) {
        aimed = arm.aiming != 0.0f || type == 4 || direction != nullptr;
        if (!aimed && type == 0) {
            // At full hand_extension the elbow term vanishes, so p equals f2 and the wrist turns
            // by the angle of (1, 0.5), about 19 of 256.
            const dvec3 gv = fore_vec - elbow * ((1.0 - r) / 2.0);
            const double gl = length(gv);
            const double p = f2 > 0.0 ? dot(gv, fore_vec) / f2 : 0.0;
            wrist = z_turn_cs(p, sign * (std::sqrt(std::fabs(gl * gl - p * p)) + p / 2.0));
            if (attributes->value(STATIC_WRIST_AIMING) != 0.0f && attributes->alive != 0) {
                vec3 f{};
                dvec3::to_vec3(f, fore_vec);
                const vec3 uu = normalised(cross_f({0.0f, 0.0f, -1.0f}, f));
                const vec3 ww = normalised(cross_f(uu, f));
                vec3 tf{};
                dvec3::to_vec3(tf, t);
                const float roll = -(static_cast<float>(sign) * angle_signed(angle_of(dot_f(tf, uu), dot_f(tf, ww))));
                arm.blade_roll = std::clamp(roll, -64.0f, 0.0f);
            }
        } else if (!aimed && type == 7) {
            const double qq = dot(fore_vec, elbow) / upper_arm_length;
            const float m = angle_signed(angle_of(static_cast<float>(qq),
                                                  static_cast<float>(std::sqrt(std::fabs(
                                                      static_cast<double>(forearm_length) * forearm_length - qq * qq)))));
            // The wrist turns four times as fast as the elbow bends past 10, within limits: a bend
            // of 20 gives 40, one of 64 is held at 120, and one of 5 still gives 5.
            const float turn = std::clamp((m - 10.0f) * 4.0f, 5.0f, 120.0f);
            wrist = z_turn(static_cast<float>(sign) * turn);
        } else if (!aimed) {
            const float span = arm.servo_c.servo_high() - arm.servo_c.servo_center();
            const float tc = span != 0.0f ? (c - arm.servo_c.servo_center()) / span : 1.0f;
            // The wrist opens as the arm extends. At the servo's centre f is 0.4 and the turn is
            // that of (0.4, 0.6), about 40 of 256; near the high end f reaches 1 and the wrist is
            // straight.
            const float f = std::clamp(tc * 1.1f, 0.4f, 1.0f);
            wrist = z_turn_cs(static_cast<double>(f), sign * (1.0 - f));
        }
    }
    if (!aimed) return;
    vec3 a1{}, a2{};
    aim_axes(a1, a2, hand, reach_vectors[hand == 0 ? 0u : 1u], target != nullptr ? 1 : 0);
    vec3 ef{}, ff{};
    dvec3::to_vec3(ef, elbow);
    dvec3::to_vec3(ff, fore_vec);
    const vec3 fh = normalised(ff);
    const vec3 kk = normalised(cross_f(ef, fh));
    const vec3 mm = cross_f(kk, fh);
    const float sf = static_cast<float>(sign);
    // This type takes its roll and bend straight from the two aim axes and returns, so the blend
    // below does not touch it.
    if (type == 4 && direction == nullptr) {
        arm.blade_roll = angle_signed(angle_of(dot_f(a2, mm), -(sf * dot_f(a2, kk))));
        wrist = z_turn(angle_signed(angle_of(sf * dot_f(a1, fh), -dot_f(a2, fh))));
        return;
    }
    // The lower the reach, the more the aim follows a2. At y = 0 it is all a2, at head_top all a1,
    // and half way the shares are 0.5 and about 0.87. Their squares add to one, which keeps the
    // blend of two square unit axes at unit length.
    const float s_share = std::clamp(head_top != 0.0f ? 1.0f - reach_vectors[hand == 0 ? 0u : 1u].y / head_top : 1.0f, 0.0f, 1.0f);
    const float q_share = std::sqrt(1.0f - s_share * s_share);
    if (active_control != nullptr && b == active_control->servo_b.servo_high()) a2 = -a2;
    const vec3 aim = direction != nullptr ? *direction : a2 * s_share + a1 * q_share;
    // The aim is split into a part along the forearm, which with the rest sets the wrist's bend,
    // and a part across it, which sets the roll. With nothing across, the roll keeps its zero.
    const float along = dot_f(aim, fh);
    const vec3 across = aim - fh * along;
    const float across_len = std::sqrt(dot_f(across, across));
    wrist = z_turn_cs(static_cast<double>(along), static_cast<double>(sf * across_len));
    if (across_len > 0.0f) {
        const vec3 wh = across / across_len;
        arm.blade_roll = angle_signed(angle_of(dot_f(wh, mm), -dot_f(wh, kk)));
    }
}

// --- Gait -------------------------------------------------------------------------

fighter::gait_shape fighter::gait_shape_at(float g) const {
    // Each measure is a set of linear ramps over the speed g that meet at their joins. The span
    // grows from zero to min_span at 100 and to max_span at 170, so 135 lies half way between the
    // two.
    const actor_attributes& at = *attributes;
    const float min_span = min_foot_span, max_span = max_foot_span;
    gait_shape out{};
    if (g < 100.0f)
        out.span = g * 0.01f * min_span;
    else if (g < 170.0f)
        out.span = (g - 100.0f) / 70.0f * (max_span - min_span) + min_span;
    else
        out.span = max_span;
    if (feet_count == 1) out.span = std::min(out.span, 0.5f * min_span);
    // The speed thresholds are whole numbers; a zero one skips its ramp.
    const float top = at.value(GAIT_PACE_LENGTH_MAX_SPEED);
    // With a top speed of 200 the joins are 50, 100 and 200: the pace reaches min_span at 50 and
    // its full length at 200, while the lift starts to grow at 100.
    const float lo = std::trunc(0.25f * top), hi = std::trunc(top), lo2 = std::trunc(0.5f * top);
    const float pace = at.value(GAIT_PACE_LENGTH);
    if (g < lo)
        out.pace = g / lo * min_span;
    else if (g < hi)
        out.pace = (g - lo) / (hi - lo) * (pace - min_span) + min_span;
    else
        out.pace = pace;
    // The top lift is a fifth more than the base but held to 0.9: 0.5 rises to 0.6, and 0.8 stops
    // at 0.9.
    const float l = at.value(GAIT_FOOT_LIFT_PCT), lmax = std::min(1.2f * l, 0.9f);
    if (g < lo2)
        out.lift = l;
    else if (g < hi)
        out.lift = (g - lo2) / (hi - lo2) * (lmax - l) + l;
    else
        out.lift = lmax;
    if (g < 1.0f) out.lift = 0.0f;
    return out;
}

// Shares a step between forward and sideways motion. It shortens pace and span in place when the
// side motion leads, and sets side and rate. A zero rate tells advance_gait_phase to work from the
// forward or turning speed instead.
void fighter::side_step_gait(float& pace, float& span, float& side, float& rate, float c) {
    rate = 0.0f;
    float a = std::fabs(side_velocity), f = std::fabs(forward_velocity);
    if (leaping != 0 || leap_variant != 0) {
        a = 0.25f * side_speed();
        f = 0.5f * base_speed();
    }
    a = std::min(a, 1.5f * side_speed());
    f = std::min(f, 1.5f * max_forward_speed());
    const float max_span = max_foot_span;
    float w = 0.3f * max_span;
    // Slow side motion takes smaller side steps: with a max_span of 60, w is 18, and a side speed
    // of 10 cuts it to 3.6 before c scales it.
    if (0.5f * max_span > a) w = w * 0.02f * a;
    w = w * c;
    // The side leads when a stride of the given pace would carry the body sideways by more than w.
    // With a = 40, f = 20, w = 18 and pace 30, the pace drops to 9, so the step keeps the 2 to 1
    // ratio of the speeds.
    if (a > 1.0f && (pace * a > f * w || f < 1.0f)) {
        if (f > 1.0f) {
            pace = f / a * w;
            span = std::min(span, pace);
        }
        side = w;
        rate = w > 1.0f ? a / (23.4f * w) : 0.0f;
        if (forward_velocity < -1.0f) rate = -rate;
    } else if (f > 1.0f) {
        side = pace / f * a;
    } else {
        side = 0.0f;
        rate = 0.0f;
    }
}

// Moves the phase back and forth between 0 and 1 and reports a footstep where it turns round. The
// result is the limb row of the stepping foot, or -1 for no step.
int32_t fighter::advance_gait_phase(float pace, float rate) {
    float dp = 0.0f;
    if (rate != 0.0f)
        dp = rate;
    else if (pace > 1.0f)
        dp = std::fabs(forward_velocity) < 1.0f ? 3.0f * turn_velocity / (23.4f * pace)
                                                : forward_velocity / (23.4f * pace);
    // The sign is dropped because gait_swing_sign holds the direction. The cap of half a swing
    // means one call can pass at most one end.
    dp = std::min(std::fabs(dp), 0.5f);
    const float old_phase = gait_phase;
    const int32_t old_sign = gait_swing_sign;
    if (gait_swing_sign == 1) {
        gait_phase += dp;
        if (gait_phase > 1.0f) {
            // The overshoot is folded back so no motion is lost: 0.9 plus 0.2 becomes 0.9 again,
            // now heading down.
            gait_phase = 2.0f - gait_phase;
            gait_swing_sign = -1;
        } else if (gait_phase < 0.0f) {
            gait_phase = -gait_phase;
            gait_swing_sign = -1;
        }
    } else {
        gait_phase -= dp;
        if (gait_phase < 0.0f) {
            gait_phase = -gait_phase;
            gait_swing_sign = 1;
        } else if (gait_phase > 1.0f) {
            gait_phase = 2.0f - gait_phase;
            gait_swing_sign = 1;
        }
    }
    if (gait_swing_sign == old_sign) return -1;
    // No step during a jump crouch.
    if (body_height > jump_height) {
        // The phase is put back along with the sign, so the turn is tried again on the next call.
        // A step refused below for being airborne or too soon keeps its turn and just goes
        // unreported.
        gait_phase = old_phase;
        gait_swing_sign = old_sign;
        return -1;
    }
    // Footsteps at least five frames apart (18 steps a second over 4).
    if (airborne != 0 || !(last_step_frame + g_frames_per_second / 4 < frame_counter)) return -1;
    last_step_frame = frame_counter;
    const int32_t foot = gait_swing_sign == 1 ? limb_row::right_foot : limb_row::left_foot;
    if (limb_table[static_cast<size_t>(foot)] == nullptr) return -1;
    // TODO: queue the footstep sound ("z_wade.wav" in water, else sound 8 or
    // 9) at the foot's body position for the next frame.
    return foot;
}
