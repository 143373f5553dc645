// The fighter's pose update: head, arms, body, gait and the arm solver.
#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "base/math/angles.h"
#include "base/math/dvec3.h"

// TODO: the rest of the pose update (head look, the arm solver that turns
// the control servos into the arms' wanted rotations and so the joint
// targets, the gait and leg posing, body twist and tilt); until then the
// arm joints chase the targets they were given and the other limbs keep
// their local orientations.
void fighter::update_pose() {
    // The chest and neck are posed afresh each step before the arms add
    // their share.
    for (int32_t row : {limb_row::torso, limb_row::neck, limb_row::abdomen}) set_limb_orientation(row, so3{});
    for (int32_t block = 0; block < 2; ++block) {
        arm_control& arm = arm_controls[static_cast<size_t>(block)];
        const int32_t bicep = arm.limb_rows[1];
        if (arm.mode == 3 || bicep < 0 || bicep >= limb_slot_count || limb_table[static_cast<size_t>(bicep)] == nullptr)
            continue;
        if (pose_reset != 0) arm.stop_joints();
        arm.step_joints();
        apply_arm_pose(block);
    }
    pose_reset = 0;
    ++frame_counter;
}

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
    so3 r{};
    if (c == 0.0 && s == 0.0) return r;
    r.set_z_rotation_cs(c, s);
    return r;
}

so3 z_turn(float angle) {
    so3 r{};
    r.set_z_rotation(static_cast<int32_t>(angle));
    return r;
}

vec3 normalised(const vec3& v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0.0f ? v / n : vec3{};
}
vec3 cross_f(const vec3& a, const vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot_f(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Any unit vector square to w (w of unit length).
dvec3 square_to(const dvec3& w) {
    const dvec3 other = std::fabs(w.y) < 0.9 ? dvec3{0.0, -1.0, 0.0} : dvec3{1.0, 0.0, 0.0};
    dvec3 q = cross(cross(other, w), w) * -1.0;
    return q * (1.0 / length(q));
}

}  // namespace

void fighter::aim_axes(vec3& a1, vec3& a2, int32_t hand, const vec3& point, int32_t ignore_side) const {
    vec3 n = hand == 0 ? main_nose : off_nose;
    if (ignore_side != 0) n.x = 0.0f;
    const vec3 d{point.x - n.x, point.y, point.z - n.z};
    const vec3 up{0.0f, 1.0f, 0.0f};
    a1 = normalised(cross_f(up, d));
    a2 = point.y < 0.0f ? up : normalised(cross_f(d, a1));
}

void fighter::solve_arm(int32_t hand, float a, float b, float c, const vec3* reach, const vec3* direction, so3& upper,
                        so3& fore, so3& wrist, const vec3* target) {
    arm_control& arm = arm_controls[hand == 0 ? 0u : 1u];
    const double sign = arm.right_arm != 0 ? 1.0 : -1.0;
    const double u_len = upper_arm_length, f_len = forearm_length;
    const double hand_len = hand == 0 ? weapon_hand_length : off_hand_length;
    const double r = arm.hand_extension;
    const double h = arm.mode == 0 ? hand_len * r : 0.0;
    const double k = u_len + f_len > 0.0 ? (u_len + f_len + h) / (u_len + f_len) : 1.0;
    const double f2 = f_len + h;
    double rmin = arm.servo_c.servo_low() * arm_length;
    if (h + 5.0 > rmin) rmin = f_len / 2.0 + h;
    const double rmax = arm.servo_c.servo_high() * arm_length * k + 1.0;

    dvec3 s = to_d(hand == 0 ? main_nose : off_nose);
    if (target != nullptr) s = to_d(*target);
    if ((a < 0.0f) != (arm.right_arm != 0) && b > 0.0f)
        s.z += (std::fabs(a) / 64.0) * (b / 64.0) * upper_arm_length;
    s.x = s.x * (1.0 - arm.nose_narrowing);

    dvec3 w{};
    if (reach != nullptr) {
        w = to_d(*reach);
    } else {
        const double low = arm.servo_c.servo_low() * arm_length;
        const double len =
            ((arm_length * c - low) / (arm.servo_c.servo_span() * arm_length + 1.0)) * (rmax - rmin) + rmin;
        const double alpha = a * solver_radians, beta = b * solver_radians;
        w = dvec3{-std::sin(alpha) * std::cos(beta), -std::sin(beta), std::cos(alpha) * std::cos(beta)} * len;
    }
    // A reach of no length has no direction: the arm reaches its shortest
    // straight ahead.
    if (!(length(w) > 1e-9)) w = dvec3{0.0, 0.0, rmin > 1e-3 ? rmin : 1e-3};
    dvec3::to_vec3(reach_vectors[hand == 0 ? 0u : 1u], w);

    const double w_len = length(w);
    const dvec3 wn = w * (1.0 / w_len);
    dvec3 q = cross(cross(s, w), w);
    // A reach along the shoulder point has no plane of its own: the elbow
    // then bends down.
    const dvec3 qn = length(q) > 1e-9 ? q * (1.0 / length(q)) : square_to(wn);
    const double e = triangle_height_d(u_len, f2, w_len);
    const double d = leg_length_d(u_len, e);
    const double g = f2 * f2 > w_len * w_len + e * e ? -1.0 : 1.0;
    const dvec3 elbow = wn * (g * d) + qn * e;

    dvec3 t = cross(wn, qn);
    t = t * (1.0 / length(t));
    const double u_safe = u_len > 0.0 ? u_len : 1.0;
    const dvec3 v = cross(elbow, t) * (1.0 / u_safe);
    if (arm.right_arm != 0)
        upper.set_columns_d(elbow * (1.0 / -u_safe), v, t);
    else
        upper.set_columns_d(elbow * (1.0 / u_safe), v, t * -1.0);

    const double x = dot(elbow, w) / u_safe - u_len;
    const double y = std::sqrt(std::fabs(f2 * f2 - x * x));
    fore = z_turn_cs(x, sign * y);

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
            const float turn = std::clamp((m - 10.0f) * 4.0f, 5.0f, 120.0f);
            wrist = z_turn(static_cast<float>(sign) * turn);
        } else if (!aimed) {
            const float span = arm.servo_c.servo_high() - arm.servo_c.servo_center();
            const float tc = span != 0.0f ? (c - arm.servo_c.servo_center()) / span : 1.0f;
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
    if (type == 4 && direction == nullptr) {
        arm.blade_roll = angle_signed(angle_of(dot_f(a2, mm), -(sf * dot_f(a2, kk))));
        wrist = z_turn(angle_signed(angle_of(sf * dot_f(a1, fh), -dot_f(a2, fh))));
        return;
    }
    const float s_share = std::clamp(head_top != 0.0f ? 1.0f - reach_vectors[hand == 0 ? 0u : 1u].y / head_top : 1.0f, 0.0f, 1.0f);
    const float q_share = std::sqrt(1.0f - s_share * s_share);
    if (active_control != nullptr && b == active_control->servo_b.servo_high()) a2 = -a2;
    const vec3 aim = direction != nullptr ? *direction : a2 * s_share + a1 * q_share;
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
    const actor_attributes& at = *attributes;
    const float min_span = at.value(MIN_FOOT_SPAN), max_span = at.value(MAX_FOOT_SPAN);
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
    const float lo = std::trunc(0.25f * top), hi = std::trunc(top), lo2 = std::trunc(0.5f * top);
    const float pace = at.value(GAIT_PACE_LENGTH);
    if (g < lo)
        out.pace = g / lo * min_span;
    else if (g < hi)
        out.pace = (g - lo) / (hi - lo) * (pace - min_span) + min_span;
    else
        out.pace = pace;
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

void fighter::side_step_gait(float& pace, float& span, float& side, float& rate, float c) {
    rate = 0.0f;
    float a = std::fabs(side_velocity), f = std::fabs(forward_velocity);
    // TODO: a leap takes a quarter of the side speed and half the base speed.
    a = std::min(a, 1.5f * side_speed());
    f = std::min(f, 1.5f * max_forward_speed());
    const float max_span = attributes->value(MAX_FOOT_SPAN);
    float w = 0.3f * max_span;
    if (0.5f * max_span > a) w = w * 0.02f * a;
    w = w * c;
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

int32_t fighter::advance_gait_phase(float pace, float rate) {
    float dp = 0.0f;
    if (rate != 0.0f)
        dp = rate;
    else if (pace > 1.0f)
        dp = std::fabs(forward_velocity) < 1.0f ? 3.0f * turn_velocity / (23.4f * pace)
                                                : forward_velocity / (23.4f * pace);
    dp = std::min(std::fabs(dp), 0.5f);
    const float old_phase = gait_phase;
    const int32_t old_sign = gait_swing_sign;
    if (gait_swing_sign == 1) {
        gait_phase += dp;
        if (gait_phase > 1.0f) {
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
