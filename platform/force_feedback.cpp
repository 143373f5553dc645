/*
 * Turns the hero's state into forces on the stick. On each update a snapshot from the hero source
 * picks one effect by its scheme, the effect writes a stick position and strength into the shared
 * force_effect_block, and UpdateEffect() hands that block to the library. Hits go into other
 * fields of the same block with a pending mark of their own. InitForceFeedback() has to find a
 * library first; until then updates send nothing and return 0.
 */
#include "platform/force_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/debug_output.h"
#include "platform/joystick.h"

host::force_block force_effect_block{};

namespace {

const double pi = std::acos(-1.0);

host::force_library* g_library = nullptr;
force_hero_source g_hero_source = nullptr;
force_actor_orientation g_orientation = nullptr;

void report(const char* format, int32_t code) {
    char text[96]{};
    // The cast to 32 bits comes first so that a negative code prints as eight hex digits even
    // where long has 64 bits: -1 gives ffffffff.
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(static_cast<uint32_t>(code)));
    host::debug_output(text);
}

// Held to -99..99, then the integer part.
int32_t stick_value(float v) { return static_cast<int32_t>(std::clamp(v, -99.0f, 99.0f)); }

void write_stick(int32_t x, int32_t y, int32_t strength_x, int32_t strength_y) {
    set_force_block_field(force_field::stick_x, x);
    set_force_block_field(force_field::stick_y, y);
    set_force_block_field(force_field::stick_strength_x, strength_x);
    set_force_block_field(force_field::stick_strength_y, strength_y);
    set_force_block_field(force_field::stick_pending, 1);
}

}  // namespace

int32_t force_block_field(std::size_t at) { return host::read_block_i32(force_effect_block, at); }
void set_force_block_field(std::size_t at, int32_t value) { host::write_block_i32(force_effect_block, at, value); }

void set_force_hero_source(force_hero_source source) { g_hero_source = source; }
void set_force_actor_orientation(force_actor_orientation source) { g_orientation = source; }

int InitForceFeedback() {
    g_library = host::load_force_library();
    if (g_library == nullptr) {
        host::debug_output("No force-feedback joystick or wheel was found: force feedback is off.\n");
        return 0;
    }
    const int32_t code = g_library->init_system();
    if (code != 0) report("InitForceFeedback() failed. Return code: %lx\n", code);
    return code;
}

int ExitForceFeedback() {
    if (g_library == nullptr) return 0;
    const int32_t code = g_library->exit_system();
    if (code != 0) report("ExitForceFeedback() failed. Return code: %lx\n", code);
    return code;
}

int UpdateEffect() {
    if (g_library == nullptr) return 0;
    const int32_t code = g_library->effect(force_effect_block);
    if (code != 0) report("UpdateEffect() failed. Return code: %lX\n", code);
    return code;
}

void play_force_hit_effect(const actor* a, const vec3& direction, int32_t magnitude) {
    so3 orientation;
    if (a != nullptr && g_orientation != nullptr) orientation = g_orientation(*a);
    play_force_hit_from(orientation, direction, magnitude);
}

void play_force_hit_from(const so3& orientation, const vec3& direction, int32_t magnitude) {
    // One hit at a time: while the mark is still set, a new hit is dropped, even a stronger one.
    if (force_block_field(force_field::hit_pending) != 0) return;
    so3 inverse = orientation;
    // Transposing a rotation inverts it, which brings the direction into the body's own frame; the
    // copy leaves the caller's orientation alone.
    inverse.transpose();
    vec3 local{};
    inverse.transform_vec(vec3{direction.x, -direction.y, direction.z}, local);
    const double angle = std::atan2(static_cast<double>(local.y), static_cast<double>(-local.x));
    // atan2 yields -pi to pi, so this runs from 90 to 450 and the last correction brings 400 down
    // to 40. A local direction of x = -1, y = 0 has angle 0 and gives about 270.
    auto degrees = static_cast<int32_t>((1.5 * pi - angle) / (2.0 * pi) * 360.0);
    if (degrees < 0) degrees += (359 - degrees) / 360 * 360;
    if (degrees >= 360) degrees %= 360;
    set_force_block_field(force_field::hit_angle, degrees);
    set_force_block_field(force_field::hit_pending, 1);
    set_force_block_field(force_field::hit_kind, force_hit_kind);
    set_force_block_field(force_field::hit_magnitude, std::clamp(magnitude, 1, 100));
}

void force_arm_effect(const force_hero& hero) {
    float base_x = 40.0f;
    float base_y = 70.0f;
    float k = 1.0f / 3.0f;
    // The top bit is ignored, so 0x80000000 counts as zero too. The choice sets how strength falls
    // with deflection: a wrist_ratio of 0.2 makes w 45, which gives 40 + 15 = 55 here by default,
    // but 30 - 9 = 21 in the other case.
    if ((hero.state_word & 0x7FFFFFFFu) != 0) {
        base_x = 0.0f;
        base_y = 0.0f;
        k = 0.2f;
    }
    const float w = hero.wrist_ratio * 225.0f;
    const float e = hero.elbow_ratio * 225.0f;
    // Centres the reading on 128 and scales by 100/128, so 0 becomes -100 and 255 about 99.2.
    const float jx = static_cast<float>(g_joystick.x - 128) * 0.78125f;
    const float jy = static_cast<float>(g_joystick.y - 128) * 0.78125f;
    const float strength_x = base_x + std::min(30.0f - k * std::fabs(w), 30.0f);
    const float strength_y = base_y + std::min(30.0f - k * std::fabs(e), 30.0f);
    write_stick(stick_value(jx - w), stick_value(e - jy), static_cast<int32_t>(strength_x),
                static_cast<int32_t>(strength_y));
}

void force_aim_effect(const force_hero& hero) {
    if (hero.has_weapon_arm == 0 || hero.has_target == 0) return;
    vec3 reach{};
    hero.orientation.transform_vec(hero.arm_offset_sum, reach);
    reach = reach + hero.position;
    so3 inverse = hero.orientation;
    inverse.transpose();
    vec3 d{};
    // The arm's reach was taken into world space to subtract it from the target; the difference
    // goes back into the hero's frame, where the servo limits apply.
    inverse.transform_vec(hero.target_aim_point - reach, d);
    polar3 angles;
    angles.angles_from_vector(d.x, d.y, d.z);
    const float a1 = static_cast<float>(angles.heading * 256.0 / (2.0 * pi)) - 64.0f + hero.arm_heading;
    const float a2 = static_cast<float>(-angles.elevation * 256.0 / (2.0 * pi));
    // Position within the servo's range, 0 at its minimum and 1 at its maximum, later spread over
    // -100 to 100. With limits -32 and 32, an a1 of 16 gives 0.75 and so x = 50.
    const float ua = (a1 - hero.servo_a_min) / (hero.servo_a_max - hero.servo_a_min);
    const float ub = (a2 - hero.servo_b_min) / (hero.servo_b_max - hero.servo_b_min);
    // A servo with no range gives nothing sensible to aim at: the middle.
    const float x = std::isfinite(ua) ? 200.0f * ua - 100.0f : 0.0f;
    const float y = std::isfinite(ub) ? 200.0f * ub - 100.0f : 0.0f;
    write_stick(stick_value(x), stick_value(y), 70, 70);
}

void force_slope_effect(const force_hero& hero) {
    so3 turn;
    turn.set_y_rotation(static_cast<int32_t>(hero.heading) & 255);
    const vec3 v = hero.on_ground_object != 0 ? hero.ground_direction : vec3{0.0f, 1.0f, 0.0f};
    vec3 r{};
    turn.transform_vec(v, r);
    if (hero.leg_stance == 0) {
        write_stick(0, 0, 0, 0);
        return;
    }
    // The root lifts gentle slopes so they can be felt: a component of 0.04 gives 20 and 0.25
    // gives 50. It needs the absolute value, so copysign puts the direction back.
    const float x = std::copysign(100.0f * std::sqrt(std::fabs(r.x)), -r.x);
    const float y = std::copysign(100.0f * std::sqrt(std::fabs(r.z)), r.z);
    write_stick(stick_value(x), stick_value(y), 60, 60);
}

void update_force_feedback() {
    force_hero hero;
    if (g_hero_source != nullptr && g_hero_source(hero)) {
        if (hero.scheme == 3) {
            if (hero.can_feel_forces != 0) {
                force_arm_effect(hero);
            } else {
                force_aim_effect(hero);
            }
        } else if (hero.scheme == 2) {
            force_slope_effect(hero);
        }
    }
    // Sent even without a hero or with another scheme, so a waiting hit still goes out.
    UpdateEffect();
}
