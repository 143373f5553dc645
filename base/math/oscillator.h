#pragma once
// A chain of sine waves whose sum animates a value over time and along a
// second parameter t (the palette wave of the colour oscillator).
#include <memory>

class oscillator {
public:
    // A single node; period is the length in t of one cycle along t.
    oscillator(float frequency_value, float period_value, float amplitude_value, float offset_value,
               float phase_value);
    virtual ~oscillator() = default;
    oscillator(const oscillator&) = delete;
    oscillator& operator=(const oscillator&) = delete;

    // Called on the first node; the chain takes the node over.
    oscillator& append_child(std::unique_ptr<oscillator> node);
    // n = 0 is this node; null past the end of the chain.
    oscillator* nth(int n);
    // Keeps frequency x time, so the wave does not jump; 0 restarts it.
    void set_frequency(float f);
    void advance(float dt);
    // This node's wave. A node with period 0 must not be evaluated.
    virtual float value(float t) const;
    float sum(float t) const;
    // Frees every node after this one, deepest first.
    void destroy_tree();

    std::unique_ptr<oscillator> child{};
    // Meaningful on the first node only: the node appended last.
    oscillator* last = nullptr;
    float time = 0.0f;
    float frequency = 0.0f;
    float period = 0.0f;
    float amplitude = 0.0f;
    float offset = 0.0f;
    float phase = 0.0f;
};

// A wave of time alone: t has no effect.
class oscillator_free : public oscillator {
public:
    oscillator_free(float frequency_value, float amplitude_value, float offset_value, float phase_value);
    float value(float t) const override;
};
