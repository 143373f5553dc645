// The fighter's physics step: drives become speeds, the leg spring, turning
// and the overspeed fall.
#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "actors/fighter_locomotion.h"
#include "base/math/angles.h"
#include "behaviour/scripts/move_script.h"

namespace {

using locomotion::divisor;

// The global scale of speeds and turns.
constexpr float global_scale = 1.3f;
// Frames after a stance reset during which the fighter stands still.
constexpr int32_t settle_frames = 10;

float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// A drive from a brain or a script; a NaN or infinite one counts as none.
float finite_drive(float& v) {
    if (!std::isfinite(v)) v = 0.0f;
    return v;
}

float approach(float value, float goal, float step) {
    if (value < goal) return std::min(goal, value + step);
    if (value > goal) return std::max(goal, value - step);
    return value;
}

// One step of a speed toward its drive, with M the speed's limit; the
// velocity changes along dir by as much.
void step_speed(float& speed, float& drive_in, float M, const fighter& f, vec3& velocity, const vec3& dir) {
    const float R = g_rate_per_second;
    M = divisor(M);
    const float s = std::fabs(speed);
    const float k = 1.0f / (s / M + 0.5f);
    const float r = f.leg_stance != 0 && s / M >= 1.0f ? s / M : 1.0f;
    float a = f.base_speed() * f.attributes->value(QUICKNESS) / R * r * k * 2.0f;
    const float drive = finite_drive(drive_in);
    if (sign_of(speed) != sign_of(drive)) a *= f.attributes->value(DECEL_QUICKNESS_BOOST);
    if (s > M && f.leg_stance != 0) a = std::max(a, (s - M) * 5.0f / R);
    const float old = speed;
    speed = approach(speed, drive, a);
    velocity = velocity + dir * (speed - old);
}

}  // namespace

void fighter::update_forward_speed() {
    step_speed(forward_velocity, forward_drive, max_forward_speed(), *this, velocity, facing_dir);
}

void fighter::update_side_speed() { step_speed(side_velocity, side_drive, side_speed(), *this, velocity, right_dir); }

void fighter::update_turn_speed() {
    const float drive = finite_drive(turn_drive);
    if (turn_velocity == drive) return;
    const float T = divisor(turn_rate());
    const float k = 1.0f / (std::fabs(turn_velocity) / T + 0.33f);
    float a = T / g_rate_per_second * attributes->value(ROTATIONAL_QUICKNESS) * k * 4.0f;
    if (sign_of(turn_velocity) != sign_of(drive)) a *= attributes->value(DECEL_QUICKNESS_BOOST);
    const float q = std::fabs(turn_velocity / T);
    if (q > 1.0f) a *= q;
    turn_velocity = approach(turn_velocity, drive, a);
}

namespace {

// One step of the leg spring: the new rate of the body height from the old
// rate v and the distance d to the height target.
float leg_spring_rate(const fighter& f, float v, float d, bool crouching) {
    const float R = g_rate_per_second;
    float c = v > 0.0f ? f.servo_constants[1] : f.servo_constants[2];
    const float K = f.servo_constants[0] / divisor(f.attributes->value(MASS)) * f.attributes->value(JUMP_STRENGTH);
    float E = (v * v + K * d * d) * 0.5f;
    if (crouching) E = E * E * E * E;
    if (f.attributes->value(STANCE_BOUNCE) > E) c = 0.0f;
    return K / (R * R) * d + (1.0f - c / R) * v;
}

// Steps a spring of plain data leaves the floor in; one that never gets
// there within them lifts the body no faster than it did by then.
constexpr int32_t plain_jump_steps = 64;

// The rate with which a jump from the stance at a standstill leaves the
// floor: the same spring, from rest at the stance height toward the jump
// height, until the body passes it. Heights that leave no jump to measure
// (a stance at or over the jump height, a spring that never lifts) bound
// nothing.
float plain_jump_rate(const fighter& f) {
    const float target = f.jump_height;
    float b = f.stand_height - f.attributes->value(STANCE_CROUCH);
    float v = 0.0f, fastest = 0.0f;
    for (int32_t i = 0; i < plain_jump_steps && std::isfinite(v); ++i) {
        v = leg_spring_rate(f, v, target - b, target == f.crouch_height);
        fastest = std::max(fastest, v);
        b += v;
        if (b > target) return v > 0.0f ? v : HUGE_VALF;
    }
    return fastest > 0.0f && std::isfinite(fastest) ? fastest : HUGE_VALF;
}

}  // namespace

void fighter::update_leg_spring() {
    if (leg_stance == 0 && on_rope == 0) return;
    if (on_rope != 0 && stance_height() < height_target) height_target = stand_height;
    height_rate = leg_spring_rate(*this, height_rate, height_target - body_height, height_target == crouch_height);
    // The legs lift the body no faster than a jump from the stance does.
    // The spring alone would: wound up by a crouch, by a hard landing that
    // raised the body to its crouch at once, or by a push up while rising,
    // it would throw the body off its feet hundreds of units high.
    if (height_rate > 0.0f) height_rate = std::min(height_rate, plain_jump_rate(*this));
}

void fighter::speeds_from_velocity() {
    const vec3 h{velocity.x, 0.0f, velocity.z};
    if (vec3::length(h) <= 1.0f) {
        forward_velocity = side_velocity = 0.0f;
        return;
    }
    forward_velocity = vec3::dot(h, facing_dir);
    side_velocity = vec3::dot(h, right_dir);
}

void fighter::check_flip() {
    if (leg_stance != 0 || height_target != crouch_height) {
        flip_possible = 0;
        return;
    }
    const float need = flipping != 0 ? (std::sqrt(5.0f) + 2.0f) * 0.25f + (256.0f - flip_angle) / 256.0f
                                     : std::sqrt(5.0f) * 0.5f;
    if (need / divisor(attributes->value(MAX_FLIP_RATE) / 256.0f) < time_to_land()) {
        flip_possible = 1;
        if (flipping == 0) start_flip();
    } else {
        flip_possible = 0;
    }
}

void fighter::start_pending_push() {
    // TODO: the timed push (a hop or slide along pending_push over
    // QUICK_DIST) once the push motion exists; until then it stays idle and
    // the impulse is dropped.
    pending_push = {};
}

void fighter::physics_step() {
    if (stance_frames < settle_frames || ((is_paralyzed() != 0 || is_hidden() != 0) && scripted_control == 0)) {
        turn_drive = forward_drive = side_drive = 0.0f;
        for (int32_t block = 0; block < 2; ++block) {
            set_control_mode(block);
            set_servo_a_target(servo_a_center());
            set_servo_b_target(servo_b_center());
            set_servo_c_target(servo_c_center());
            set_servo_d_target(static_cast<float>(control_flag2()));
            set_control_word(0.0f);
        }
        set_control_mode(0);
        height_target = stance_height();
    }
    if (crouch_forced_flag != 0) height_target = crouch_height;
    (void)update_flip_rotation();
    gait_servo_e.set_target(0.0f);
    arm_twist_sum = 0.0f;
    if (airborne != 0) return;

    choose_target();
    // TODO: the secondary brain turning toward the target and answering an
    // attacker (face_target_flag, guard_target_flag), and the swinging door's
    // push, once the brains and the doors offer them.
    if (weapon_contact_timer == 0) {
        check_flip();
        // TODO: the ledge-climb approach once climbing exists.
        if (climb_cooldown > 0) --climb_cooldown;
        start_pending_push();
    }
    if (weapon_contact_timer == 0) {
        if (on_rope == 0) {
            update_forward_speed();
            update_side_speed();
        }
        update_turn_speed();
    }
    if (is_paralyzed() != 0) {
        height_rate = 0.0f;
        height_target = body_height;
    }
    update_leg_spring();

    const float rot_radius = attributes->value(ROT_RADIUS);
    const float t = turn_velocity / global_scale;
    vec3 h{velocity.x, 0.0f, velocity.z};
    const float s = vec3::length(h);
    const float s_turn = leg_stance != 0 ? s : 0.0f;
    travel_heading += angle_of(rot_radius + s_turn, t);
    // A NaN heading would poison the orientation table look-ups.
    if (!std::isfinite(travel_heading)) travel_heading = 0.0f;
    travel_heading = std::fmod(travel_heading, 256.0f);
    if (travel_heading >= 256.0f) travel_heading -= 256.0f;
    if (travel_heading < 0.0f) travel_heading += 256.0f;
    if (travel_heading >= 256.0f) travel_heading = 0.0f;
    orientation_.set_y_rotation(-static_cast<int32_t>(travel_heading));
    if (leg_stance != 0 || in_water != 0) {
        orientation_.transform(0.0f, 0.0f, 1.0f, facing_dir);
        orientation_.transform(1.0f, 0.0f, 0.0f, right_dir);
        if (s > 1.0f) {
            vec3 n{h.z, 0.0f, -h.x};
            n.normalize();
            const float bend = s / divisor(rot_radius + s) * t;
            h.x += bend * n.x;
            h.z += bend * n.z;
        }
    }
    speeds_from_velocity();
    velocity.x = h.x;
    velocity.z = h.z;
    ground_speed = std::sqrt(forward_velocity * forward_velocity + side_velocity * side_velocity);
    if (ground_speed < 1.0f) velocity.x = velocity.z = 0.0f;
    const float exit_speed = divisor(attributes->value(STANCE_EXIT_SPEED));
    crouch_amount = on_rope != 0 ? 1.0f : std::max(0.0f, (exit_speed - ground_speed) / exit_speed);

    if (current_script == nullptr || current_script->is_active() == 0) {
        // TODO: 1.5 x 2.2 while the push motion runs.
        const float m = 2.2f;
        if (forward_velocity > run_speed() * m || forward_velocity < back_speed() * m * 2.0f ||
            std::fabs(side_velocity) > side_speed() * m * 2.0f) {
            forward_velocity = std::clamp(forward_velocity, back_speed(), max_forward_speed());
            side_velocity = std::clamp(side_velocity, -side_speed(), side_speed());
            leap(vec3{});
        }
    }
}
