#pragma once
// A 2x2 rotation, row by row. The rotation by a radians is {cos, -sin, sin, cos}.
struct so2 {
    float m00 = 1.0f;
    float m01 = 0.0f;
    float m10 = 0.0f;
    float m11 = 1.0f;

    so2() = default;
    explicit so2(double angle);

    void set_elements(float a, float b, float c, float d);
    void set_elements(double a, double b, double c, double d);
    so2& multiply_in_place(const so2& other);
    so2& multiply(so2& out, const so2& other) const;
    // The transpose, which undoes a rotation.
    so2& inverse(so2& out) const;
    void print() const;
};
