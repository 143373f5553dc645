#pragma once
// The servo of an arm's control values A, B and C: what the hand holds
// changes the range they move in, so up to three alternative limit records,
// each with a condition, answer the range queries in place of the servo's
// own limits. Target clamping keeps the servo's own soft limits.
#include <array>
#include <cstdint>

#include "base/math/servo.h"

class selector_servo : public servo {
public:
    static constexpr int32_t alternative_capacity = 3;

    virtual ~selector_servo() = default;

    // Ignored once three are registered.
    void add_alternative(const servo* limits, const float* condition);
    // The first alternative whose condition is non-zero (its sign ignored,
    // so -0.0 counts as clear); the servo itself when none is.
    const servo& selected() const;

    virtual float servo_low() const { return selected().soft_low; }
    virtual float servo_center() const { return selected().start; }
    virtual float servo_high() const { return selected().soft_high; }
    virtual float servo_span() const { return selected().soft_high - selected().soft_low; }
    virtual float hard_low() const { return low; }
    virtual float hard_high() const { return high; }
    virtual void set_hard_low(int32_t value);
    virtual void set_hard_high(int32_t value);
    virtual float hard_span() const { return high - low; }

    int32_t alternative_count = 0;
    std::array<const servo*, alternative_capacity> alternatives{};
    std::array<const float*, alternative_capacity> conditions{};
};
