#include "base/math/angles.h"

#include <cmath>

#include "base/math/vec3.h"

namespace {
const double pi = std::acos(-1.0);

// The C library picks its code by processor, and its double results differ by
// an ulp between those paths; rounded to float they agree, so that every
// network peer computes the same angles.
float libm_float(double v) { return static_cast<float>(v); }
}  // namespace

float angle_scale = static_cast<float>(128.0 / std::acos(-1.0));

float angle_of(float x, float y) {
    // The wrap is decided before rounding to float, so a small positive angle
    // keeps its value; a value just below a full turn that rounds up to 256 is
    // a full turn, 0, so the result stays a heading.
    const float turn = libm_float(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    double a = static_cast<double>(turn) * angle_scale + 256.0;
    if (a >= 256.0) a -= 256.0;
    const float r = static_cast<float>(a);
    return r >= 256.0f ? r - 256.0f : r;
}

float sin256(float a) { return libm_float(std::sin(a * pi / 128.0)); }

float cos256(float a) { return libm_float(std::cos(a * pi / 128.0)); }

float angle_add(float a, float b) {
    float r = a + b;
    if (r >= 0.0f && r < 256.0f) return r;
    // No sum of angles is infinite or NaN; such a sum is no heading at all.
    if (!std::isfinite(r)) return 0.0f;
    // The remainder is exact, as repeated subtraction of 256 is; a huge sum
    // would take that loop forever.
    r = std::fmod(r, 256.0f);
    if (r < 0.0f) r += 256.0f;
    // A sum just below 0 becomes 256 when 256 is added: that is a full turn, 0.
    return r >= 256.0f ? 0.0f : r;
}

float angle_signed(float a) { return a > 128.0f ? a - 256.0f : a; }

float angle_difference(float a, float b) {
    // Once only; a negative zero stays as it is.
    if (a >= 256.0f) {
        a -= 256.0f;
    } else if (a < 0.0f) {
        a += 256.0f;
    }
    if (b >= 256.0f) {
        b -= 256.0f;
    } else if (b < 0.0f) {
        b += 256.0f;
    }
    float d = b - a;
    if (b > a) {
        if (d >= 128.0f) d -= 256.0f;
    } else if (a - b >= 128.0f) {
        d += 256.0f;
    }
    return d;
}

namespace {
template <typename T>
bool in_arc(T a, T from, T to) {
    auto bring = [](T v) {
        if (v < 0) return static_cast<T>(v + 256);
        if (v > 255) return static_cast<T>(v - 256);
        return v;
    };
    a = bring(a);
    from = bring(from);
    to = bring(to);
    if (to > from) return from <= a && a <= to;
    return a >= from || a <= to;
}
}  // namespace

bool angle_in_arc(float a, float from, float to) { return in_arc(a, from, to); }

bool angle_in_arc(int32_t a, int32_t from, int32_t to) { return in_arc(a, from, to); }

float leg_length(float a, float b) { return std::sqrt(std::fabs(a * a - b * b)); }

double leg_length_d(double a, double b) { return std::sqrt(std::fabs(a * a - b * b)); }

float hypot_f(float a, float b) { return std::sqrt(a * a + b * b); }

double hypot_d(double a, double b) { return std::sqrt(a * a + b * b); }

double triangle_height_d(double a, double b, double c) {
    const double a2 = a * a;
    const double b2 = b * b;
    const double c2 = c * c;
    return std::sqrt(std::fabs(2.0 * (a2 * b2 + b2 * c2 + c2 * a2) - (a2 * a2 + b2 * b2 + c2 * c2))) / (2.0 * c);
}

double triangle_height(float a, float b, float c) { return triangle_height_d(a, b, c); }

float cross_xz(const vec3& a, const vec3& b) { return a.z * b.x - b.z * a.x; }
