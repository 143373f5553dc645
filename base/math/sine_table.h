#pragma once
// A quarter wave of sine in a table: values[i] = sin(i / steps x pi / 2).
#include <cstdint>
#include <vector>

struct sine_table {
    std::vector<float> values{};
    uint32_t steps = 0;

    sine_table() = default;
    explicit sine_table(uint32_t table_steps);

    void build(uint32_t table_steps);
    // t in [0, 1]; the nearest step.
    float lookup(float t) const;
    // Any angle in radians, folded onto the quarter wave.
    float sin(float x) const;
};

// 1024 steps (1025 entries), built before the game starts; the oscillators read it.
extern sine_table quarter_sine;

// n doubles: a, then steps that start at 2 d sqrt(|1 - a|) and shrink by 2 d^2,
// with d = (sqrt(|1 - a|) - sqrt(|1 - b|)) / (n - 1).
void fill_interp_table(int n, double a, double b, double* out);
