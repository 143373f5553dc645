#pragma once
// The float 3-vector of the world, the actors, the camera and the renderer,
// and its spherical (heading, elevation, radius) form. y is up; headings turn
// about y from +x towards +z.
#include <cmath>
#include <iosfwd>

struct fixed_point3;

struct vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // The small operations are defined here so that the contact tests inline them.
    vec3& set(float nx, float ny, float nz) {
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }
    vec3& zero() { return set(0.0f, 0.0f, 0.0f); }

    static vec3& subtract(vec3& out, const vec3& a, const vec3& b) { return out.set(a.x - b.x, a.y - b.y, a.z - b.z); }
    static vec3& scale(vec3& out, const vec3& v, float s) { return out.set(v.x * s, v.y * s, v.z * s); }
    static vec3& scale_pre(vec3& out, float s, const vec3& v) { return out.set(s * v.x, s * v.y, s * v.z); }
    static vec3& scale_int(vec3& out, const vec3& v, int n) {
        const float s = static_cast<float>(n);
        return out.set(v.x * s, v.y * s, v.z * s);
    }
    static vec3& scale_int_pre(vec3& out, int n, const vec3& v) {
        const float s = static_cast<float>(n);
        return out.set(s * v.x, s * v.y, s * v.z);
    }
    vec3& divide(vec3& out, int n) const {
        const float d = static_cast<float>(n);
        return out.set(x / d, y / d, z / d);
    }

    static float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    float dot_xyz(float ox, float oy, float oz) const { return x * ox + y * oy + z * oz; }
    // Right-handed: a x b = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
    static vec3& cross(vec3& out, const vec3& a, const vec3& b) {
        // Into temporaries first: out may be a or b.
        const float cx = a.y * b.z - a.z * b.y;
        const float cy = a.z * b.x - a.x * b.z;
        const float cz = a.x * b.y - a.y * b.x;
        return out.set(cx, cy, cz);
    }

    static float length(const vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    static float length2(const vec3& v) { return length(v); }
    static float length_squared(const vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    static float length_xz(const vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

    // A zero vector is left unchanged.
    vec3& normalize() {
        const float len = length(*this);
        if (len > 0.0f) {
            x /= len;
            y /= len;
            z /= len;
        }
        return *this;
    }
    // The same with the length and the quotients in double precision.
    vec3& normalize_safe();

    // Model-file coordinates to world coordinates: the files are mirrored in x.
    vec3& flip_x_scale(float s);
    // From 28.4 screen coordinates; z is scaled the same way.
    vec3& from_fixed(const fixed_point3& p);

    // "(x,y,z)" in the stream's current floating-point format.
    static std::ostream& print(std::ostream& stream, const vec3& v);

    friend vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend vec3 operator-(const vec3& a) { return {-a.x, -a.y, -a.z}; }
    friend vec3 operator*(const vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
    friend vec3 operator*(float s, const vec3& v) { return {s * v.x, s * v.y, s * v.z}; }
    friend vec3 operator/(const vec3& v, float d) { return {v.x / d, v.y / d, v.z / d}; }
    friend bool operator==(const vec3& a, const vec3& b) = default;
};

std::ostream& operator<<(std::ostream& stream, const vec3& v);

// Spherical form: heading in [0, 2 pi) from +x towards +z, elevation in
// [-pi/2, pi/2] towards +y, both radians.
struct polar3 {
    float heading = 0.0f;
    float elevation = 0.0f;
    float radius = 0.0f;

    polar3& angles_from_vector(float x, float y, float z);
    vec3& vector_from_angles(vec3& out) const;
};
