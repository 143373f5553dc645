// The legs posed from the speeds every step (there is no walk animation),
// and the upper body that follows them.
#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/math/angles.h"
#include "behaviour/scripts/move_script.h"
#include "platform/positional_sound.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "world/rope.h"

namespace {

so3 rot_x(float angle) {
    so3 r{};
    r.set_x_rotation(static_cast<int32_t>(angle));
    return r;
}
so3 rot_y(int32_t angle) {
    so3 r{};
    r.set_y_rotation(angle);
    return r;
}
// A zero pair gives no turn rather than NaN.
so3 rot_x_cs(float c, float s) {
    so3 r{};
    if (c == 0.0f && s == 0.0f) return r;
    r.set_x_rotation_cs(c, s);
    return r;
}
so3 rot_z_cs(float c, float s) {
    so3 r{};
    if (c == 0.0f && s == 0.0f) return r;
    r.set_z_rotation_cs(c, s);
    return r;
}
so3 times(const so3& a, const so3& b) { return a.multiply(b); }
so3 transposed(so3 r) { return r.transpose(); }

// trunc(v x 0.5 + 0.5): half the heading lead as whole 256ths.
int32_t half_lead(float lead) { return static_cast<int32_t>(lead * 0.5f + 0.5f); }

bool has_limb(const fighter& f, int32_t row) {
    return row >= 0 && row < actor::limb_slot_count && f.limb_table[static_cast<size_t>(row)] != nullptr;
}

// Stays put when the divisor is zero.
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

}  // namespace

float fighter::foot_hang_limit(const so3& level, float clearance) const {
    // The angle between the level foot and the foot at rest on its shin.
    const float cos_turn = std::clamp((level.m[0] + level.m[4] + level.m[8] - 1.0f) * 0.5f, -1.0f, 1.0f);
    const float turn = std::acos(cos_turn);
    if (turn < 1.0e-4f || foot_diagonal <= 0.0f) return 1.0f;
    // Turned by a, the toe's corner of the sole (the foot's longest reach
    // from the ankle) drops to sole x cos a + toe x sin a below the ankle;
    // the ankle stands a sole's depth plus the clearance over the floor.
    // The toe may take a quarter of the clearance: a foot just leaving the
    // floor stays nearly level, one well up hangs.
    const float reach = std::clamp((sole_depth + 0.25f * clearance) / foot_diagonal, -1.0f, 1.0f);
    const float room = std::asin(reach) - std::atan2(sole_depth, toe_length);
    return std::clamp(room / turn, 0.0f, 1.0f);
}

void fighter::queue_step_sound(const sample_ref& sample, double x, double y, double z) {
    step_sample = sample;
    step_position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    step_pending = 1;
}

void fighter::play_step_sound() {
    if (step_pending == 0) return;
    step_pending = 0;
    if (step_sample.get() == nullptr) return;
    positional_sound sound(step_sample, sound_position{step_position, -1}, near_curve);
    sound.play(32767, 0, inverse_scale(), 0);
}

void fighter::rotate_by_heading_lead(float& x, float& z) const {
    vec3 out{};
    rot_y(half_lead(heading_lead)).transform(x, 0.0f, z, out);
    x = out.x;
    z = out.z;
}

void fighter::rotate_back_by_heading_lead(float& x, float& z) const {
    vec3 out{};
    rot_y(-half_lead(heading_lead)).transform(x, 0.0f, z, out);
    x = out.x;
    z = out.z;
}

bool fighter::hands_busy() const { return climb_state >= 1 || brace_state != 0 || held_object != 0; }

void fighter::pose_upper_body(float c) {
    const actor_attributes& at = *attributes;
    const float f = std::fabs(forward_velocity);
    const float top = at.value(GAIT_PACE_LENGTH_MAX_SPEED);
    const float lo = std::trunc(0.1f * top), hi = std::trunc(2.0f * top);
    const float scale_top = at.value(GAIT_ARM_SWING_SCALE);
    float swing = 0.0f;
    if (f >= hi)
        swing = scale_top;
    else if (f >= lo)
        swing = ratio(f - lo, hi - lo) * scale_top;
    // The swing turns the arm's posed rotation; a zero brake factor gives
    // no swing rather than a division by zero.
    const float s = servo_factor != 0.0f ? static_cast<float>(gait_swing_sign) * swing * 0.5f / servo_factor : 0.0f;
    so3 ra = rot_x_cs(1.0f, -s);
    const arm_control& main = arm_controls[0];
    const arm_control& other = arm_controls[1];
    const int32_t main_row = weapon_arm_limbs[0], other_row = off_arm_limbs[0];
    const bool busy = hands_busy();
    if (has_limb(*this, main_row) && main.settle_measure() < 0.2f && !busy && sheath_state == 0 &&
        projectile_throw == 0)
        premultiply_limb_orientation(main_row, ra);
    const bool same_way = main.current_weapon != nullptr && main.current_weapon->flags.test_bit(weapon::flag_two_handed) != 0;
    if (!same_way) ra = transposed(ra);
    if (has_limb(*this, other_row) && other.settle_measure() < 0.2f && !busy)
        premultiply_limb_orientation(other_row, ra);

    // The waist leans into the pace; the head stays level.
    float t = 3.0f;
    if (f < 40.0f)
        t = 0.5f;
    else if (f < 250.0f)
        t = (f - 40.0f) / 210.0f * 2.5f + 0.5f;
    so3 lean = rot_x_cs(10.0f, -t);
    if (stand_height > body_height) lean = times(lean, rot_x(std::trunc((1.0f - c) * 10.0f)));
    premultiply_limb_orientation(limb_row::waist, lean);
    postmultiply_limb_orientation(limb_row::head, transposed(lean));

    float u = 2.0f;
    if (f < 350.0f)
        u = 1.0f;
    else if (f < 500.0f)
        u = (f - 350.0f) / 150.0f + 1.0f;
    premultiply_limb_orientation(limb_row::torso, rot_x_cs(10.0f, -u));

    // The arms drop in a crouch; 225 to 255 is a turn the other way.
    const float sh = stance_height();
    float a = 0.0f;
    if (sh > height_target) {
        a = (1.0f - c) * 30.0f;
    } else {
        a = ratio(height_target - sh, sh - crouch_height) * -30.0f + 255.0f;
        a = std::max(a, 225.0f);
        if (a >= 256.0f) a = std::min(a - 256.0f, 30.0f);
    }
    const so3 drop = rot_x(std::trunc(a));
    if (body_height < 0.0f && has_limb(*this, main_row)) {
        premultiply_limb_orientation(main_row, drop);
        if (other.mode != 1) premultiply_limb_orientation(main_row, drop);
    }
    if (other.mode == 1 && has_limb(*this, other_row))
        premultiply_limb_orientation(other_row, sh > height_target ? transposed(drop) : drop);

    // The thighs hang straight under the leaning waist until the legs turn
    // them.
    const so3 upright = transposed(lean);
    set_limb_orientation(limb_row::right_thigh, upright);
    set_limb_orientation(limb_row::left_thigh, upright);
}

void fighter::pose_legs() {
    play_step_sound();
    const actor_attributes& at = *attributes;
    float g = std::fabs(forward_velocity) + 3.0f * std::fabs(turn_velocity);
    if (leaping != 0 || leap_variant != 0) g = base_speed() * 0.5f;
    g = std::min(g, 1.5f * max_forward_speed());
    if (on_rope != 0) {
        gait_phase = 0.5f;
        gait_swing_sign = 1;
    }
    const gait_shape shape = gait_shape_at(g);
    float span = shape.span, pace = shape.pace, lift = shape.lift;
    const float max_span = max_foot_span;
    // TODO: the push motion's foot offsets, lifts and leading foot once the
    // timed push exists; all zero meanwhile.
    const vec3 push0{}, push1{};
    const float lift0 = 0.0f, lift1 = 0.0f, body_lift = 0.0f;
    const int32_t lead = 0;
    const bool pushing = false;

    float h = std::max(body_height, crouch_height);
    if (body_height > jump_height) {
        h = std::max(h - 2.0f * (body_height - jump_height), crouch_height);
        if (flipping != 0) h = (1.0f - flip_speed_factor) * h + tuck_height * flip_speed_factor;
    }
    if (climb_state == 4) h = tuck_height;

    float a = ankle_drop, c = 1.0f;
    if (stand_height > h && ankle_drop > 0.0f) {
        a = ankle_drop + h - stand_height;
        c = a / ankle_drop;
        lift *= c;
        pace *= c;
        span *= c;
    }
    limb* root = limb_tree.get();
    if (root != nullptr) root->offset = {gait_servo_a.position, 0.0f, gait_servo_b.position};

    pose_upper_body(c);
    float side = 0.0f, rate = 0.0f;
    side_step_gait(pace, span, side, rate, c);
    const float e0 = side_velocity < 0.0f ? side * gait_phase : side * (1.0f - gait_phase);
    const bool backwards = forward_velocity < 0.0f;
    if (backwards) gait_phase = 1.0f - gait_phase;
    float ph = gait_swing_sign == 1 ? 1.0f - gait_phase : gait_phase;
    if (flipping != 0) ph *= 1.0f - flip_speed_factor;
    const float s = (1.0f - ph) * pace;
    const float r = std::hypot(span, side);
    stride_length = std::hypot(pace, side);

    // Running: a ballistic arc over the flight (300 is half the unscaled
    // gravity), a dip while both feet are down.
    float bob = 0.0f;
    if (pace > span && g > 0.0f) {
        float t = 0.0f, sign = 1.0f;
        if (s > span) {
            t = (s - span) / (pace - span);
        } else {
            t = ratio(s, span);
            sign = -1.0f;
        }
        const float k = (pace - span) / g;
        bob = sign * 300.0f * k * k * t * (1.0f - t);
    }
    bob += body_lift;
    foot_depth = 0.0f;

    float w = 0.0f;
    if (feet_count == 2 && max_span > r) {
        const float q = ratio(side_speed() - std::fabs(side_velocity), side_speed());
        w = q <= 0.0f ? 0.0f : (max_span - r) / max_span * q;
    }
    if (on_rope != 0) w = 1.0f;

    gait_servo_c.set_target(0.0f);
    if (has_limb(*this, weapon_arm_limbs[2])) {
        const selector_servo& sc = arm_controls[0].servo_c;
        float f = ratio(sc.target - sc.servo_center(), sc.servo_high() - sc.servo_center());
        f = std::max(f, 0.0f);
        gait_servo_c.set_target(arm_controls[0].servo_d.position * f * w * c);
    }
    const float step_swing = gait_servo_c.position * thigh_length;
    ++stance_frames;

    const bool script_holds_feet = current_script != nullptr && current_script->active != 0 &&
                                   (current_script->group_mask & 8) != 0;
    const limb* right_foot = limb_table[limb_row::right_foot];
    const limb* left_foot = limb_table[limb_row::left_foot];
    if (feet_count == 2 && first_update == 0 && airborne == 0 && leg_stance != 0 && !script_holds_feet &&
        right_foot != nullptr && left_foot != nullptr && right_foot->body != nullptr && left_foot->body != nullptr) {
        // The stance point lies STANCE_INTERFOOT_PCT of the way from the
        // right sole to the left, shifted toward the leading side by the
        // arms' turn; the sway servos carry the body over it.
        const float intra = at.value(STANCE_INTRAFOOT_Z);
        const auto sole = [intra](const limb& foot, const vec3& at_sole) {
            vec3 out{};
            foot.body->orientation.transform(at_sole.x, at_sole.y, at_sole.z + intra, out);
            return out + foot.body->position;
        };
        const vec3 o_r = sole(*right_foot, right_sole);
        const vec3 o_l = sole(*left_foot, left_sole);
        vec3 v = o_l - o_r;
        const float range = root_turn_joint.servo.high - root_turn_joint.servo.low;
        const float q = std::clamp(ratio(arm_twist_sum + arm_twist_offset, range), -1.0f, 1.0f);
        const float pct = at.value(STANCE_INTERFOOT_PCT);
        const float k = q > 0.0f ? (1.0f - pct) * q : pct * q;
        v = v * (at.value(ATTACK_SWAY) * k + pct);
        const vec3 o = placement_offset + takeoff_offset;
        vec3 com{};
        float mass = 0.0f;
        if (limb_tree != nullptr) limb_tree->center_of_mass(com, mass);
        const so3 frame = times(orientation_, rot_y(half_lead(heading_lead)));
        vec3 p0{}, c0{};
        const vec3 pw = o + o_r + v - position_;
        const vec3 cw = o + com - position_;
        frame.transform_inverse(pw.x, pw.y, pw.z, p0);
        frame.transform_inverse(cw.x, cw.y, cw.z, c0);
        const float dx = p0.x - c0.x, dz = p0.z - c0.z;
        if (stance_frames == 10 && stance_default_offset.x == -999.0f && stance_default_offset.z == -999.0f)
            stance_default_offset = {dx, stance_default_offset.y, dz};
        if (stance_frames < 10) {
            gait_servo_a.set_target((dx + p0.x) * w);
            gait_servo_b.set_target((dz + p0.z) * w);
        } else {
            const float dead = at.value(STABILITY);
            const auto zone = [dead](float d) { return d > dead ? d - dead : (d < -dead ? d + dead : 0.0f); };
            const float ex = zone(dx - stance_default_offset.x), ez = zone(dz - stance_default_offset.z);
            gait_servo_a.set_target((stance_default_offset.x + p0.x + ex) * w);
            gait_servo_b.set_target((stance_default_offset.z + p0.z + ez) * w);
        }
    } else if (leaping == 0) {
        gait_servo_a.set_target(0.0f);
        gait_servo_b.set_target(0.0f);
    }
    if (pushing) {
        gait_servo_a.set_target(0.0f);
        gait_servo_b.set_target(0.0f);
    }

    bob -= std::sqrt(gait_servo_a.position * gait_servo_a.position + gait_servo_b.position * gait_servo_b.position);
    if (h + bob < tuck_leg_height - hip_joint_y) bob = tuck_leg_height - hip_joint_y - h;

    const float forward_foot = at.value(STANCE_FOOT_FORWARD);
    const float foot_disp = at.value(STANCE_FOOT_DISP);
    const float spread = at.value(STANCE_FOOT_H_DISP) * w + at.value(GAIT_FOOT_H_DISP) * (1.0f - w);
    float e = e0;
    // The foot's place in the body frame before the leg reaches for it.
    struct foot_place {
        float x, z, z0;
    };
    const auto place = [&](int32_t i, bool second_pass) {
        float z = 0.0f;
        if (pace > 1.0f) {
            float q = gait_swing_sign == -1 ? std::min(s, span) : ratio(s, pace) * span;
            q = std::min(q, span);
            z = (q - span / 2.0f) * static_cast<float>(gait_swing_sign);
        }
        const float z0 = z;
        const bool short_foot = feet_count == 1 && i == last_foot_side;
        if (second_pass && short_foot) e -= 7.0f;
        float x = i == 0 ? -e : e;
        if (!second_pass && short_foot) x -= 7.0f;
        if (static_cast<float>(i) == forward_foot)
            z += step_swing + foot_disp * w;
        else
            z -= foot_disp * w;
        x += i == 1 ? spread : -spread;
        if (feet_count == 2) {
            x -= gait_servo_a.position;
            z -= gait_servo_b.position;
            const vec3& p = i == lead ? push1 : push0;
            x += p.x;
            z += p.z;
        }
        x = std::clamp(x, -max_span / 2.0f, max_span / 2.0f);
        z = std::clamp(z, -max_span / 2.0f, max_span / 2.0f);
        return foot_place{x, z, z0};
    };

    environment_reference* env = world_reference();
    const int32_t thighs[2] = {limb_row::right_thigh, limb_row::left_thigh};
    for (int32_t i = 0; i < 2; ++i) {
        const foot_place fp = place(i, false);
        vec3 local{fp.x, 0.0f, i == 0 ? fp.z : fp.z - 2.0f * fp.z0};
        if (const limb* thigh = limb_table[static_cast<size_t>(thighs[i])]; thigh != nullptr) {
            local.x += thigh->offset.x;
            local.z += thigh->offset.z;
        }
        if (root != nullptr) {
            local.x += root->offset.x;
            local.z += root->offset.z;
        }
        vec3 target{};
        orientation_.transform(local.x, local.y, local.z, target);
        target = target + position_;
        vec3& normal = foot_floor_normals[static_cast<size_t>(i)];
        polygon*& ground = i == 0 ? ground_polygon : ground_polygon_2;
        if (on_rope == 0 && airborne == 0 && env != nullptr) {
            env->set_floor_hint(floor_candidates.data(), floor_candidate_count);
            foot_floor_heights[static_cast<size_t>(i)] =
                env->floor_height_ex(target.x, target.y, target.z, 0, ground, room());
            env->polygon_slope(normal, target.x, target.y, target.z, ground);
        } else {
            foot_floor_heights[static_cast<size_t>(i)] = 0.0f;
            normal = {};
            // The feet of a fighter on a rope are over the floor below the
            // rope's anchor.
            if (rope != nullptr && env != nullptr)
                ground = env->find_floor_polygon(rope->anchor.x, rope->anchor.y, rope->anchor.z, nullptr);
        }
    }

    vec3 forward{};
    orientation_.transform(0.0f, 0.0f, 1.0f, forward);
    const float leg_top = gait_leg_height * c;
    for (int32_t i = 0; i < 2; ++i) {
        const foot_place fp = place(i, true);
        float x = fp.x, z = fp.z;
        const float z0 = fp.z0;
        const int32_t thigh_row = thighs[i];
        if (const limb* thigh = limb_table[static_cast<size_t>(thigh_row)]; thigh != nullptr) {
            // One leg twists with the heading lead, the other's foot moves.
            x += thigh->offset.x;
            z += thigh->offset.z;
            if ((i == 0 && heading_lead > 0.0f) || (i == 1 && heading_lead <= 0.0f)) {
                rotate_back_by_heading_lead(x, z);
                postmultiply_limb_orientation(thigh_row, rot_y(half_lead(heading_lead)));
            } else {
                rotate_by_heading_lead(x, z);
            }
            x -= thigh->offset.x;
            z -= thigh->offset.z;
        }
        const float reach = std::hypot(z, x);
        float y = std::sqrt(std::fabs(a * a - (r / 2.0f) * (r / 2.0f)));
        if (bob < 0.0f) y += bob;
        float drop = 0.0f;
        if (leg_top < y)
            y = leg_top;
        else
            drop = -(leg_top - y);
        if (bob > 0.0f) drop += bob;
        if (root != nullptr) root->offset.y = drop;
        const float half_span = span / 2.0f;
        if (gait_swing_sign == 1) y -= (half_span - std::fabs(z0)) * lift;
        y -= i == lead ? lift1 : lift0;
        const float flat = g > 1.0f && half_span > 0.0f ? (half_span - std::fabs(z0)) / half_span : 0.0f;
        const float floor_y = foot_floor_heights[static_cast<size_t>(i)];
        // The ankle's height over the floor less a sole's depth, measured
        // from the hip, when there is a floor under the foot.
        bool over_floor = false;
        float hip_over_floor = 0.0f;
        if (on_rope == 0 && airborne == 0 && !script_holds_feet && floor_y > no_floor) {
            // The floor only shortens a leg: the ankle stays a sole's depth
            // above the floor under the foot, measured from the hip.
            const limb* thigh = limb_table[static_cast<size_t>(thigh_row)];
            const float hip_y = position_.y + drop + (thigh != nullptr ? thigh->offset.y : hip_joint_y);
            hip_over_floor = hip_y - sole_depth - floor_y;
            y = std::min(y, hip_over_floor);
            over_floor = true;
        }
        if (std::hypot(y, reach) < tuck_leg_height)
            y = std::sqrt(std::fabs(tuck_leg_height * tuck_leg_height - reach * reach));
        else
            y = std::max(y, tuck_leg_height / 2.0f);

        // Two bones: thigh and shin over the hip-to-ankle line.
        const float d = std::hypot(y, reach);
        const auto n = static_cast<float>(triangle_height(thigh_length, shin_length, d));
        const float t = std::sqrt(std::fabs(thigh_length * thigh_length - n * n));
        const float a1 = angle_of(t, n), a2 = angle_of(d - t, n);
        const so3 thigh_turn = times(times(rot_z_cs(y, -x), rot_x(std::trunc(-(hip_angle + a1)))),
                                     rot_x(std::trunc(-angle_of(y, z))));
        postmultiply_limb_orientation(thigh_row, thigh_turn);
        const so3 shin_turn = rot_x(std::trunc(a2 - knee_angle + a1));
        set_limb_orientation(thigh_row + 1, shin_turn);

        // The foot lies level with the floor under it and tips toe-down as
        // the body rises above its standing height.
        const vec3& normal = foot_floor_normals[static_cast<size_t>(i)];
        const so3 slope = rot_x_cs(1.0f, -vec3::dot(forward, normal));
        float ft = sole_depth;
        if (body_height + bob > stand_height) ft += body_height - stand_height + bob;
        ft = std::min(ft, foot_diagonal);
        const so3 level = times(times(slope, rot_x_cs(std::sqrt(std::fabs(foot_diagonal * foot_diagonal - ft * ft)), -ft)),
                                rot_x_cs(toe_length, sole_depth));
        so3 foot = times(transposed(times(thigh_turn, shin_turn)), level);
        if (gait_swing_sign != -1 && g >= 1.0f) {
            // The swinging foot hangs from the shin as it leaves the floor,
            // but only as far as its lift clears the floor: under a large
            // sway the shin leans well off the upright and a foot hung from
            // it while barely lifted would dig its toe or heel in.
            float t = flat;
            if (over_floor && t > 0.0f)
                t = std::min(t, foot_hang_limit(foot, std::max(hip_over_floor - y, 0.0f)));
            foot = so3_interpolate(foot, so3{}, t);
        }
        set_limb_orientation(thigh_row + 2, foot);

        gait_swing_sign = -gait_swing_sign;
        gait_phase = 1.0f - gait_phase;
        foot_depth = std::max(foot_depth, y);
    }
    if (backwards) gait_phase = 1.0f - gait_phase;
    foot_depth += sole_depth - hip_joint_y;

    if (pushing || on_rope != 0) return;
    const int32_t foot = advance_gait_phase(pace, rate);
    if (foot < 0) return;
    const limb* landing = limb_table[static_cast<size_t>(foot)];
    const vec3 at_foot = landing->body != nullptr ? landing->body->position : position_;
    const sample_ref sample = submersion != 0.0f ? find_or_load_sample("z_wade.wav", 0, 0)
                                                 : sounds[foot == limb_row::right_foot ? 8u : 9u];
    queue_step_sound(sample, at_foot.x, at_foot.y, at_foot.z);
}
