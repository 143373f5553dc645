#pragma once
// Orientations: a 3x3 rotation matrix, row by row, with the three angles (in
// 256ths of a turn) it was last set from. Vectors are columns: transform
// computes m v. X(a) turns y towards z, Z(a) x towards y, Y(a) x towards z.
#include <array>
#include <cstdint>

#include "base/math/so2.h"

struct vec3;
struct dvec3;

struct so3 {
    std::array<float, 9> m{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    int32_t th = 0;
    int32_t phi = 0;
    int32_t psi = 0;

    so3() = default;
    so3(int32_t a, int32_t b, int32_t c);

    // X(psi) Z(phi) Y(th): the heading first. Each angle must be 0 to 255.
    so3& set(int32_t a, int32_t b, int32_t c);
    so3& turn(int32_t d_th, int32_t d_phi, int32_t d_psi);
    // The matrix of set from radians; the angles are left alone.
    so3& set_radians(float a, float b, float c);
    // Z(c) X(b) Y(a); th = a, phi = c and psi = b, truncated.
    so3& set_radians_alt(float a, float b, float c);
    // Column by column.
    so3& set_elements(float a, float b, float c, float d, float e, float f, float g, float h, float i);
    so3& set_columns(const vec3& u, const vec3& v, const vec3& w);
    so3& set_columns_d(const dvec3& u, const dvec3& v, const dvec3& w);
    so3& set_identity();

    // n from -256 to 255.
    so3& set_x_rotation(int32_t n);
    so3& set_y_rotation(int32_t n);
    so3& set_z_rotation(int32_t n);
    // The rotation by minus the angle of (c, s): the transposes of X and Z.
    so3& set_x_rotation_cs(float c, float s);
    so3& set_x_rotation_cs(double c, double s);
    so3& set_x_rotation_cs(float c, float s, float d);
    so3& set_x_rotation_cs(double c, double s, double d);
    so3& set_z_rotation_cs(float c, float s);
    so3& set_z_rotation_cs(double c, double s);
    so3& set_z_rotation_cs(float c, float s, float d);
    so3& set_z_rotation_cs(double c, double s, double d);
    // A turn by n about the horizontal unit axis v.
    so3& set_x_rotation_about(int32_t n, const vec3& v);
    // A rotation vector (length = radians) applied after the current rotation.
    so3& set_axis_angle(float x, float y, float z);
    so3& mirror_x();

    // this x other into so3_product, which the next call overwrites: copy it.
    so3& multiply(const so3& other) const;
    so3& transpose();

    void transform(float x, float y, float z, vec3& out) const;
    void transform_vec(const vec3& in, vec3& out) const;
    void transform_xyz(float x, float y, float z, float& out_x, float& out_y, float& out_z) const;
    void transform_inverse(float x, float y, float z, vec3& out) const;
    void transform_add(float x, float y, float z, vec3& out, const vec3& offset) const;
    void transform_relative(float x, float y, float z, vec3& out, const vec3& origin) const;
    void transform_scaled(const vec3& in, vec3& out, const vec3& scale) const;

    // Signed angles in 256ths (-128 to 128). angle_y of Y(n) is -n.
    float angle_x() const;
    float angle_y() const;
    float angle_z() const;

    // Resets to the identity a matrix whose axes are short or far from square.
    so3& validate();
    void print() const;

    // this = out1 x out2 x out3: rotations about axis j, then k = 3 - i - j,
    // then i (0 = x, 1 = y, 2 = z); j is negated if (j, k, i) is left-handed.
    void solve_axes(so3& out1, so3& out2, so3& out3, int i, int j, bool flip) const;
};

// Blends the z axes of a and b (t from 0 to 1) into so3_product.
so3& so3_interpolate(const so3& a, const so3& b, float t);

void build_so3_trig_table();
void free_so3_trig_table();
bool so3_trig_table_built();
// Entry i is the rotation by i x pi / 128.
const so2& so3_trig_entry(int32_t i);

extern so3 identity_so3;
extern so3 so3_product;
