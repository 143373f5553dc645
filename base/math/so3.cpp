/*
 * Turns angles, axes and direction vectors into 3x3 rotation matrices, combines and blends them,
 * and applies them to points. Whole-number angles index a shared table of 256 rotations, filled on
 * first use, while radian angles go through so2 directly. The stored angles are written by set,
 * turn, set_radians_alt and set_identity; the other matrix builders change m alone, so turn, which
 * starts from the angles, discards their work. multiply and so3_interpolate share so3_product, so
 * a result must be copied before either runs again.
 */
#include "base/math/so3.h"

#include <cmath>
#include <iostream>

#include "base/global.h"
#include "base/math/angles.h"
#include "base/math/dvec3.h"
#include "base/math/vec3.h"
#include "base/mono_screen.h"

namespace {
const double pi = std::acos(-1.0);

using mat3 = std::array<float, 9>;

// The entries live in static storage filled on first use, so an orientation
// built before the start-up loader (or after the shut-down) still reads sound
// values; the flag only records the loader's calls.
const std::array<so2, 256>& trig_table() {
    static const std::array<so2, 256> table = [] {
        std::array<so2, 256> t{};
        // The namespace's own pi may still be zero when a static constructor in another file asks
        // for the table, so the value is worked out here.
        const double local_pi = std::acos(-1.0);
        for (int i = 0; i < 256; ++i) t[i] = so2(i * local_pi / 128.0);
        return t;
    }();
    return table;
}

bool g_trig_table_built = false;

// Maps -256 to -1 onto 0 to 255, so -64 becomes 192, the same direction; anything lower stays
// negative and needs a mask or a range check from the caller.
int32_t table_index(int32_t n) { return n < 0 ? n + 256 : n; }

mat3 multiply3(const mat3& a, const mat3& b) {
    mat3 r{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r[row * 3 + col] =
                a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
        }
    }
    return r;
}

mat3 transposed(const mat3& a) { return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]}; }

mat3 from_columns(const vec3& u, const vec3& v, const vec3& w) {
    return {u.x, v.x, w.x, u.y, v.y, w.y, u.z, v.z, w.z};
}

vec3 column(const mat3& a, int c) { return {a[c], a[3 + c], a[6 + c]}; }

mat3 x_matrix(float c, float s) { return {1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c}; }
mat3 y_matrix(float c, float s) { return {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c}; }
mat3 z_matrix(float c, float s) { return {c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f}; }

// The matrix of so3::set from the cosines and sines of its three angles.
mat3 set_matrix(float ca, float sa, float cb, float sb, float cc, float sc) {
    return {
        cb * ca,
        -sb,
        -cb * sa,
        ca * sb * cc - sa * sc,
        cb * cc,
        -ca * sc - sa * sb * cc,
        sa * cc + ca * sb * sc,
        cb * sc,
        ca * cc - sa * sb * sc,
    };
}

vec3 normalised(vec3 v) { return v.normalize(); }

vec3 cross_of(const vec3& a, const vec3& b) {
    vec3 r{};
    return vec3::cross(r, a, b);
}
}  // namespace

so3 identity_so3;
so3 so3_product;

void build_so3_trig_table() {
    if (g_trig_table_built) return;
    trig_table();
    identity_so3.set_identity();
    g_trig_table_built = true;
}

void free_so3_trig_table() { g_trig_table_built = false; }

bool so3_trig_table_built() { return g_trig_table_built; }

const so2& so3_trig_entry(int32_t i) { return trig_table()[static_cast<size_t>(i & 255)]; }

so3::so3(int32_t a, int32_t b, int32_t c) { set(a, b, c); }

so3& so3::set(int32_t a, int32_t b, int32_t c) {
    th = a;
    phi = b;
    psi = c;
    if (a < 0 || a > 255 || b < 0 || b > 255 || c < 0 || c > 255) {
        std::cout << "Range Error in so3::set" << std::endl;
        std::cerr << "Range Error in so3::set" << std::endl;
        fatal_error("Range error in so3::set");
    }
    const auto& t = trig_table();
    // In each entry m00 is the cosine and m10 the sine. For set(64, 0, 0) the first column comes
    // out near (0, 0, 1): a quarter turn of heading takes x to z.
    m = set_matrix(t[a].m00, t[a].m10, t[b].m00, t[b].m10, t[c].m00, t[c].m10);
    return *this;
}

so3& so3::turn(int32_t d_th, int32_t d_phi, int32_t d_psi) {
    // The mask brings each sum back into the range set demands: 250 + 10 becomes 4, and 3 - 5
    // becomes 254.
    return set((th + d_th) & 255, (phi + d_phi) & 255, (psi + d_psi) & 255);
}

so3& so3::set_radians(float a, float b, float c) {
    const so2 ra(a);
    const so2 rb(b);
    const so2 rc(c);
    m = set_matrix(ra.m00, ra.m10, rb.m00, rb.m10, rc.m00, rc.m10);
    return *this;
}

so3& so3::set_radians_alt(float a, float b, float c) {
    const so2 ra(a);
    const so2 rb(b);
    const so2 rc(c);
    m = multiply3(z_matrix(rc.m00, rc.m10), multiply3(x_matrix(rb.m00, rb.m10), y_matrix(ra.m00, ra.m10)));
    th = static_cast<int32_t>(a);
    phi = static_cast<int32_t>(c);
    psi = static_cast<int32_t>(b);
    return *this;
}

so3& so3::set_elements(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    m = {a, d, g, b, e, h, c, f, i};
    return *this;
}

so3& so3::set_columns(const vec3& u, const vec3& v, const vec3& w) {
    m = from_columns(u, v, w);
    return *this;
}

so3& so3::set_columns_d(const dvec3& u, const dvec3& v, const dvec3& w) {
    vec3 fu{};
    vec3 fv{};
    vec3 fw{};
    return set_columns(dvec3::to_vec3(fu, u), dvec3::to_vec3(fv, v), dvec3::to_vec3(fw, w));
}

so3& so3::set_identity() {
    m = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    th = 0;
    phi = 0;
    psi = 0;
    return *this;
}

so3& so3::set_x_rotation(int32_t n) {
    const so2& r = trig_table()[static_cast<size_t>(table_index(n) & 255)];
    m = x_matrix(r.m00, r.m10);
    return *this;
}

so3& so3::set_y_rotation(int32_t n) {
    const so2& r = trig_table()[static_cast<size_t>(table_index(n) & 255)];
    m = y_matrix(r.m00, r.m10);
    return *this;
}

so3& so3::set_z_rotation(int32_t n) {
    // The table is indexed without a mask here, so an n out of range becomes 0, the identity, with
    // a warning on the debug screen; the x and y versions wrap it instead.
    if (n < -256 || n > 255) {
        n = 0;
        g_mono.column = 20;
        g_mono.row = 24;
        g_mono.write("ALERT! ALERT!");
    }
    const so2& r = trig_table()[static_cast<size_t>(table_index(n))];
    m = z_matrix(r.m00, r.m10);
    return *this;
}

so3& so3::set_x_rotation_cs(float c, float s) {
    const float d = std::sqrt(c * c + s * s);
    return set_x_rotation_cs(c, s, d);
}

so3& so3::set_x_rotation_cs(double c, double s) {
    const double d = std::sqrt(c * c + s * s);
    return set_x_rotation_cs(c, s, d);
}

so3& so3::set_x_rotation_cs(float c, float s, float d) {
    c /= d;
    s /= d;
    m = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
    return *this;
}

so3& so3::set_x_rotation_cs(double c, double s, double d) {
    // The quotients are taken in double before rounding; the float overload then divides by 1,
    // which changes nothing.
    return set_x_rotation_cs(static_cast<float>(c / d), static_cast<float>(s / d), 1.0f);
}

so3& so3::set_z_rotation_cs(float c, float s) {
    const float d = std::sqrt(c * c + s * s);
    return set_z_rotation_cs(c, s, d);
}

so3& so3::set_z_rotation_cs(double c, double s) {
    const double d = std::sqrt(c * c + s * s);
    return set_z_rotation_cs(c, s, d);
}

so3& so3::set_z_rotation_cs(float c, float s, float d) {
    c /= d;
    s /= d;
    m = {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    return *this;
}

so3& so3::set_z_rotation_cs(double c, double s, double d) {
    return set_z_rotation_cs(static_cast<float>(c / d), static_cast<float>(s / d), 1.0f);
}

so3& so3::set_x_rotation_about(int32_t n, const vec3& v) {
    const so2& r = trig_table()[static_cast<size_t>(table_index(n) & 255)];
    // The third column is v cross y, so f is a right-handed frame with v as its x axis. This needs
    // a horizontal v of length 1; otherwise the transpose would not undo f.
    const mat3 f = from_columns(v, vec3{0.0f, 1.0f, 0.0f}, vec3{-v.z, 0.0f, v.x});
    m = multiply3(multiply3(f, x_matrix(r.m00, r.m10)), transposed(f));
    return *this;
}

so3& so3::set_axis_angle(float x, float y, float z) {
    const float a = std::sqrt(x * x + y * y + z * z);
    if (a < 0.01f) return *this;
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    mat3 r = {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    const vec3 u{x / a, y / a, z / a};
    if (u.z < 0.99f) {
        const vec3 across = cross_of(vec3{0.0f, 0.0f, 1.0f}, u);
        if (vec3::length_squared(across) == 0.0f) {
            // Straight along -z the frame has no axis. Turning by -a about -z
            // is turning by a about z, the frame's own limit there.
            r = {c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f};
        } else {
            const vec3 t = normalised(across);
            // t is square to both z and u, so the columns form a right-handed frame whose z axis
            // is u. Going into it, turning about z and coming back is a turn about u.
            const mat3 f = from_columns(cross_of(t, u), t, u);
            r = multiply3(multiply3(f, r), transposed(f));
        }
    }
    m = multiply3(r, m);
    return *this;
}

so3& so3::mirror_x() {
    // The same as D m D with D = diag(-1, 1, 1): m[0] changes sign twice and so keeps it, and a
    // rotation stays a rotation.
    m[1] = -m[1];
    m[2] = -m[2];
    m[3] = -m[3];
    m[6] = -m[6];
    return *this;
}

so3& so3::multiply(const so3& other) const {
    // Worked out before so3_product is written, so either operand may be so3_product itself. Its
    // three angles are not touched.
    const mat3 r = multiply3(m, other.m);
    so3_product.m = r;
    return so3_product;
}

so3& so3::transpose() {
    m = transposed(m);
    return *this;
}

void so3::transform(float x, float y, float z, vec3& out) const {
    out.set(m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z, m[6] * x + m[7] * y + m[8] * z);
}

void so3::transform_vec(const vec3& in, vec3& out) const { transform(in.x, in.y, in.z, out); }

void so3::transform_xyz(float x, float y, float z, float& out_x, float& out_y, float& out_z) const {
    vec3 r{};
    transform(x, y, z, r);
    out_x = r.x;
    out_y = r.y;
    out_z = r.z;
}

void so3::transform_inverse(float x, float y, float z, vec3& out) const {
    out.set(m[0] * x + m[3] * y + m[6] * z, m[1] * x + m[4] * y + m[7] * z, m[2] * x + m[5] * y + m[8] * z);
}

void so3::transform_add(float x, float y, float z, vec3& out, const vec3& offset) const {
    vec3 r{};
    transform(x, y, z, r);
    out.set(r.x + offset.x, r.y + offset.y, r.z + offset.z);
}

void so3::transform_relative(float x, float y, float z, vec3& out, const vec3& origin) const {
    transform(x - origin.x, y - origin.y, z - origin.z, out);
}

void so3::transform_scaled(const vec3& in, vec3& out, const vec3& scale) const {
    transform(scale.x * in.x, scale.y * in.y, scale.z * in.z, out);
}

float so3::angle_x() const { return angle_signed(angle_of(m[4], m[7])); }
float so3::angle_y() const { return angle_signed(angle_of(m[8], m[2])); }
float so3::angle_z() const { return angle_signed(angle_of(m[0], m[3])); }

so3& so3::validate() {
    const vec3 xa = column(m, 0);
    const vec3 ya = column(m, 1);
    const vec3 za = column(m, 2);
    const bool long_enough = vec3::length(xa) >= 0.9f && vec3::length(ya) >= 0.9f && vec3::length(za) >= 0.9f;
    // Signed: a large negative product passes.
    const bool square = vec3::dot(xa, ya) <= 0.1f && vec3::dot(ya, za) <= 0.1f && vec3::dot(za, xa) <= 0.1f;
    // A NaN in the matrix fails the length test, because comparisons with NaN are false, and so is
    // reset too. The stored angles go to zero with it.
    if (!long_enough || !square) set_identity();
    return *this;
}

void so3::print() const {
    std::cout << "TH: " << th << "    PHI: " << phi << "    PSI: " << psi << std::endl;
    for (int row = 0; row < 3; ++row) {
        std::cout << "[ " << m[row * 3] << "   " << m[row * 3 + 1] << "   " << m[row * 3 + 2] << " ]" << std::endl;
    }
}

void so3::solve_axes(so3& out1, so3& out2, so3& out3, int i, int j, bool flip) const {
    auto unit = [](int axis) {
        vec3 e{};
        if (axis == 0) e.x = 1.0f;
        if (axis == 1) e.y = 1.0f;
        if (axis == 2) e.z = 1.0f;
        return e;
    };
    const int k = 3 - i - j;
    vec3 ej = unit(j);
    const vec3 ek = unit(k);
    const vec3 ei = unit(i);
    // i and j must differ. With i = 2 and j = 1, k is 0 and y cross x is -z, so ej becomes -y and
    // p is a rotation rather than a mirror.
    if (vec3::dot(cross_of(ej, ek), ei) < 0.0f) ej = -ej;
    const mat3 p = from_columns(ej, ek, ei);
    const mat3 pt = transposed(p);
    // This is m seen in a frame where j is x, k is y and i is z, so the rest only has to split t
    // into turns about x, y and z.
    mat3 t = multiply3(multiply3(pt, m), p);

    mat3 o1 = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // The squared length of the part of the z column that is square to x. Near zero that column
    // lies along x and gives no direction for the first turn, so o1 stays the identity.
    const float q = t[5] * t[5] + t[8] * t[8];
    if (q >= 0.01f) {
        const float len = std::sqrt(q);
        vec3 d{0.0f, t[5] / len, t[8] / len};
        // Keeps the cosine of the first turn from going negative, so that turn stays within a
        // quarter either way.
        if (d.z < 0.0f && flip) d = -d;
        const vec3 ex{1.0f, 0.0f, 0.0f};
        o1 = from_columns(ex, cross_of(d, ex), d);
        // Taking o1 off the front leaves the z column with no y part, so a turn about y alone can
        // reach it.
        t = multiply3(transposed(o1), t);
    }
    const vec3 z = column(t, 2);
    const vec3 ey{0.0f, 1.0f, 0.0f};
    const mat3 o2 = from_columns(cross_of(ey, z), ey, z);
    const mat3 o3 = multiply3(transposed(o2), t);

    // Back to the outer axes. The inner pt p pairs cancel in the product, leaving p o1 o2 o3 pt,
    // which is m.
    out1.m = multiply3(multiply3(p, o1), pt);
    out2.m = multiply3(multiply3(p, o2), pt);
    out3.m = multiply3(multiply3(p, o3), pt);
}

so3& so3_interpolate(const so3& a, const so3& b, float t) {
    const float u = 1.0f - t;
    const vec3 za = column(a.m, 2);
    const vec3 zb = column(b.m, 2);
    const vec3 ya = column(a.m, 1);
    const vec3 yb = column(b.m, 1);
    vec3 n = cross_of(za, zb);
    vec3 x1{};
    vec3 y1{};
    vec3 z1{};
    // For unit axes this length is the sine of the angle between them. Under 0.05, about 3 degrees
    // from parallel or opposite, n has no dependable direction, so the other branch keeps za and
    // blends y alone.
    if (vec3::length(n) >= 0.05f) {
        z1 = normalised(za * u + zb * t);
        n.normalize();
        const vec3 pa = cross_of(za, n);
        const vec3 pb = cross_of(zb, n);
        // Measures each y axis by its parts along n and along the direction square to both n and
        // its z axis, then blends the two pairs; dividing by cs makes them a unit pair again.
        float c = u * vec3::dot(ya, n) + t * vec3::dot(yb, n);
        float s = u * vec3::dot(ya, pa) + t * vec3::dot(yb, pb);
        const float cs = std::sqrt(c * c + s * s);
        c /= cs;
        s /= cs;
        const vec3 w = cross_of(z1, n);
        y1 = n * c + w * s;
        x1 = n * s - w * c;
    } else {
        z1 = za;
        y1 = normalised(ya * u + yb * t);
        x1 = cross_of(y1, za);
    }
    so3_product.m = from_columns(x1, y1, z1);
    return so3_product;
}
