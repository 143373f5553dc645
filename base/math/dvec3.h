/*
 * Declares a plain double triple whose vector results go to a caller-owned out object or back into
 * the vector itself, and are returned by reference for chaining.
 */
#pragma once
// The double 3-vector of the fighting actor's computations.
#include <iosfwd>

struct vec3;

struct dvec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    dvec3& subtract(dvec3& out, const dvec3& b) const;
    dvec3& add(dvec3& out, const dvec3& b) const;
    dvec3& scale(dvec3& out, double s) const;
    dvec3& divide(dvec3& out, double s) const;
    dvec3& add_in_place(const dvec3& b);
    // No zero check: the zero vector becomes NaN.
    dvec3& normalize();

    static double dot(const dvec3& a, const dvec3& b);
    double dot_xyz(double ox, double oy, double oz) const;
    static double length(const dvec3& v);
    static dvec3& cross(dvec3& out, const dvec3& a, const dvec3& b);
    static std::ostream& print(std::ostream& stream, const dvec3& v);
    static vec3& to_vec3(vec3& out, const dvec3& v);
    static dvec3& from_vec3(dvec3& out, const vec3& v);

    // Exact comparison of the three components: 0.0 equals -0.0, and a vector holding NaN is
    // unequal even to itself.
    friend bool operator==(const dvec3& a, const dvec3& b) = default;
};
