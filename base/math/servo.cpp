/*
 * Moves a joint value toward its target by a spring with a brake. drive turns the target, position
 * and pending force into a new velocity; integrate applies it, stops at low and high, and clears
 * the force. Forces must therefore be added before drive, and drive must run before integrate.
 * init comes first, since drive relies on the inverses it stores.
 */
#include "base/math/servo.h"

#include <bit>
#include <cmath>

#include "base/global.h"
#include "base/token_file.h"

float g_global_scale = 1.3f;
int32_t servo_clamp_targets = 1;

void servo::init(float acceleration, float damping_value, float soft_low_value, float start_value,
                 float soft_high_value, float low_value, float high_value) {
    accel = acceleration / (g_global_scale * g_global_scale);
    accel_initial = accel;
    damping = damping_value / g_global_scale;
    soft_low = soft_low_value;
    start = start_value;
    soft_high = soft_high_value;
    low = low_value;
    high = high_value;
    max_speed = 0.33333334f * (high - low);
    factor_a = 1.0f;
    factor_b = 1.0f;
    damping_gain = 1.0f;
    force = 0.0f;
    brake_threshold = 0.0f;
    range = high - low;
    inv_range = 1.0f / range;
    eff_accel = accel;
    inv_eff_accel = 1.0f / eff_accel;
    position = start;
    velocity = 0.0f;
    target = start;
}

void servo::read(token_file& file) {
    float v[7]{};
    for (float& f : v) {
        int32_t bits = 0;
        file.read_float_to(bits);
        f = std::bit_cast<float>(bits);
    }
    init(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

float servo::set_target(float value) {
    if (servo_clamp_targets != 0) {
        if (value < soft_low) {
            value = soft_low;
        } else if (value > soft_high) {
            value = soft_high;
        }
    }
    target = value;
    return target;
}

float servo::update() {
    drive(1);
    return std::trunc(integrate());
}

void servo::drive(int32_t limit) {
    const float ff = factor_a * factor_b;
    const float f = force_term();
    float err = target - position;
    if (err < -range) {
        err = -range;
    } else if (err > range) {
        err = range;
    }
    // With the error inside the range and brake_threshold 0, braking starts once velocity squared
    // reaches eff_accel times the error squared: at eff_accel 0.25 and error 10, speed 5.
    const float energy = 0.5f * (velocity * velocity + (position - target) * eff_accel * err);
    // A positive force strengthens the upward pull and weakens the downward one: range 90 and f 45
    // give 1.5 below the target, cut to 1 under the limit, and 0.5 above it.
    float k = position < target ? (range + f) * inv_range : (range - f) * inv_range;
    if (k < 0.0f) k = 0.0f;
    if (limit != 0 && k > 1.0f) k = 1.0f;
    const float brake = brake_threshold <= energy ? std::sqrt(k) * damping * damping_gain * velocity * ff : 0.0f;
    velocity = eff_accel * err * k - brake + velocity;
    if (velocity > max_speed) {
        velocity = max_speed;
    } else if (velocity < -max_speed) {
        velocity = -max_speed;
    }
}

float servo::integrate() {
    position += velocity;
    float hit = 0.0f;
    if (position > high) {
        hit = velocity;
        position = high;
        velocity = 0.0f;
    } else if (position < low) {
        hit = velocity;
        position = low;
        velocity = 0.0f;
    }
    force = 0.0f;
    return hit;
}

void servo::set_factor_a(float v) {
    factor_a = v;
    // The factors enter squared here but singly in the brake of drive; a zero factor would make
    // the inverse infinite.
    eff_accel = accel * factor_b * factor_b * v * v;
    inv_eff_accel = 1.0f / eff_accel;
}

void servo::set_factor_b(float v) {
    factor_b = v;
    eff_accel = accel * factor_a * factor_a * v * v;
    inv_eff_accel = 1.0f / eff_accel;
}

void servo::add_force(float f) { force += f; }

float servo::force_term() const { return inv_eff_accel * force; }

void servo::set_soft_limits() {
    soft_low = low * 0.95f;
    soft_high = high * 0.95f;
}

float servo::randomize_target(float spread) {
    const int32_t r = runtime_rand() % 1000;
    // Soft limits -40 and 60, spread 0.5 and r = 900 give 10 + 100 * 0.4 * 0.5 = 30. No clamp
    // follows, so a spread above 1 can leave the soft limits.
    target = (soft_high + soft_low) * 0.5f +
             (soft_high - soft_low) * (static_cast<float>(r) * 0.001f - 0.5f) * spread;
    return target;
}

void servo::stop() {
    velocity = 0.0f;
    position = target;
}
