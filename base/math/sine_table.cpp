/*
 * Approximates sine from a table of one quarter wave, and fills tables of values along a curve.
 * sin folds an angle into the first quarter and restores the sign afterwards. lookup takes the
 * nearest stored entry and does not interpolate.
 */
#include "base/math/sine_table.h"

#include <cmath>

namespace {
const double pi = std::acos(-1.0);
}

sine_table quarter_sine(1024);

sine_table::sine_table(uint32_t table_steps) { build(table_steps); }

void sine_table::build(uint32_t table_steps) {
    steps = table_steps;
    // The extra entry gives both 0 and the full quarter turn a place of their own.
    values.assign(static_cast<size_t>(steps) + 1, 0.0f);
    const double quarter = std::acos(-1.0) / 2.0;
    for (uint32_t i = 0; i <= steps; ++i) {
        values[i] = static_cast<float>(std::sin(static_cast<double>(i) / steps * quarter));
    }
}

float sine_table::lookup(float t) const {
    if (values.empty()) return 0.0f;
    const double pos = static_cast<double>(static_cast<float>(steps) * t) + 0.5;
    // Outside [0, 1] (or NaN) would index past the table: take the nearest end.
    if (!(pos >= 0.0)) return values[0];
    if (pos >= static_cast<double>(steps)) return values[steps];
    return values[static_cast<uint32_t>(pos)];
}

float sine_table::sin(float x) const {
    const double two_pi = 2.0 * pi;
    x = static_cast<float>(std::fmod(static_cast<double>(x), two_pi));
    if (x < 0.0f) x = static_cast<float>(x + two_pi);
    bool negate = false;
    // For x = 4, 2 pi - x is 2.283 with the sign flipped, then pi - x is 0.858, so the result is
    // near -0.757.
    if (x > pi) {
        x = static_cast<float>(two_pi - x);
        negate = true;
    }
    if (x > pi / 2.0) x = static_cast<float>(pi - x);
    const float r = lookup(static_cast<float>(x / (pi / 2.0)));
    return negate ? -r : r;
}

void fill_interp_table(int n, double a, double b, double* out) {
    if (n <= 0 || out == nullptr) return;
    if (n < 3) {
        out[0] = a;
        if (n == 2) out[1] = b;
        return;
    }
    const double ra = std::sqrt(std::fabs(1.0 - a));
    const double rb = std::sqrt(std::fabs(1.0 - b));
    // The loop works by second differences: step drops by the constant 2 * d * d, so no entry
    // needs its own square root.
    const double d = (ra - rb) / (n - 1);
    double v = a;
    double step = 2.0 * d * ra;
    for (int i = 0; i < n; ++i) {
        out[i] = v;
        v += step;
        step -= 2.0 * d * d;
    }
}
