#pragma once
// Angles in 256ths of a turn (64 = a right angle): headings in [0, 256),
// differences in [-128, 128]. And the triangle formulas of the limb solvers.
#include <cstdint>

struct vec3;

// 128 / pi: radians to 256ths.
extern float angle_scale;

// The direction of (x, y) in [0, 256).
float angle_of(float x, float y);
float sin256(float a);
float cos256(float a);
float angle_add(float a, float b);
float angle_signed(float a);
// The shorter turn from a to b; a half turn is +128 when b < a, -128 when b > a.
float angle_difference(float a, float b);
// Whether a lies on the arc from `from` to `to`; from == to covers the whole turn.
bool angle_in_arc(float a, float from, float to);
bool angle_in_arc(int32_t a, int32_t from, int32_t to);

// sqrt(|a^2 - b^2|)
float leg_length(float a, float b);
double leg_length_d(double a, double b);
float hypot_f(float a, float b);
double hypot_d(double a, double b);
// The height onto side c of the triangle with sides a, b and c.
double triangle_height_d(double a, double b, double c);
// Float sides, worked in double like triangle_height_d.
double triangle_height(float a, float b, float c);
// a.z b.x - b.z a.x
float cross_xz(const vec3& a, const vec3& b);
