#pragma once
// One slew-limited joint value: a position chasing a target under a spring,
// with a speed limit, a damping brake, an external force and hard stops. All
// values are in the owner's unit; rates are per frame.
#include <cstdint>

class token_file;

// The world scale factor; servo accelerations are divided by its square and
// dampings by it.
extern float g_global_scale;
// While non-zero, set_target clamps into the soft limits. Owners clear it
// around code that must place a servo outside them.
extern int32_t servo_clamp_targets;

struct servo {
    float accel = 0.0f;
    float accel_initial = 0.0f;
    float damping = 0.0f;
    float soft_low = 0.0f;
    float start = 0.0f;
    float soft_high = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float max_speed = 0.0f;
    float factor_a = 0.0f;
    float factor_b = 0.0f;
    // Owners write this directly.
    float damping_gain = 0.0f;
    float force = 0.0f;
    float brake_threshold = 0.0f;
    float range = 0.0f;
    float inv_range = 0.0f;
    float eff_accel = 0.0f;
    float inv_eff_accel = 0.0f;
    float position = 0.0f;
    float velocity = 0.0f;
    float target = 0.0f;

    // high == low or a zero acceleration make an inverse infinite: owners
    // must not set up such a servo.
    void init(float acceleration, float damping_value, float soft_low_value, float start_value,
              float soft_high_value, float low_value, float high_value);
    // Seven floats in the order of init.
    void read(token_file& file);
    float set_target(float value);
    // drive with the limit on, then integrate; the stop velocity truncated.
    float update();
    void drive(int32_t limit);
    // The velocity with which a hard stop was hit, else 0. Clears the force.
    float integrate();
    void set_factor_a(float v);
    void set_factor_b(float v);
    void add_force(float f);
    float force_term() const;
    // Both scaled toward 0, not toward the middle.
    void set_soft_limits();
    float randomize_target(float spread);
    void stop();
};
