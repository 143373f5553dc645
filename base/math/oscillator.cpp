/*
 * Evaluates a chain of sine waves through the shared quarter_sine table. Each node owns its
 * successor through child, and last on the first node marks where to append. advance moves the
 * clocks, then sum adds the values by virtual dispatch, so both kinds of wave can mix.
 */
#include "base/math/oscillator.h"

#include <cmath>
#include <vector>

#include "base/math/sine_table.h"

namespace {
const double pi = std::acos(-1.0);
}

oscillator::oscillator(float frequency_value, float period_value, float amplitude_value, float offset_value,
                       float phase_value)
    : last(this),
      frequency(frequency_value),
      period(period_value),
      amplitude(amplitude_value),
      offset(offset_value),
      phase(phase_value) {}

oscillator& oscillator::append_child(std::unique_ptr<oscillator> node) {
    oscillator* added = node.get();
    last->child = std::move(node);
    last = added;
    return *this;
}

oscillator* oscillator::nth(int n) {
    oscillator* node = this;
    for (int i = 0; i < n && node != nullptr; ++i) node = node->child.get();
    return node;
}

void oscillator::set_frequency(float f) {
    if (f == 0.0f) {
        time = 0.0f;
    } else {
        // From frequency 2 at time 3 to frequency 4, time becomes 1.5 and the product stays 6.
        time = (frequency / f) * time;
    }
    frequency = f;
}

void oscillator::advance(float dt) {
    for (oscillator* node = this; node != nullptr; node = node->child.get()) node->time += dt;
}

float oscillator::value(float t) const {
    // The bracketed sum counts cycles: frequency 0.5, time 1, t 1 and period 4 give 0.75, which
    // with phase 0 yields offset - amplitude.
    const float arg = static_cast<float>(((frequency * time) + t / period) * pi * 2.0 + phase);
    return quarter_sine.sin(arg) * amplitude + offset;
}

float oscillator::sum(float t) const {
    if (child == nullptr) return value(t);
    return value(t) + child->sum(t);
}

void oscillator::destroy_tree() {
    std::vector<std::unique_ptr<oscillator>> nodes;
    for (std::unique_ptr<oscillator> next = std::move(child); next != nullptr;) {
        // Unlinking each node first keeps its destructor from freeing the rest recursively;
        // pop_back then frees from the end of the chain.
        std::unique_ptr<oscillator> after = std::move(next->child);
        nodes.push_back(std::move(next));
        next = std::move(after);
    }
    while (!nodes.empty()) nodes.pop_back();
    last = this;
}

oscillator_free::oscillator_free(float frequency_value, float amplitude_value, float offset_value,
                                 float phase_value)
    : oscillator(frequency_value, 0.0f, amplitude_value, offset_value, phase_value) {}

float oscillator_free::value(float) const {
    const float arg = static_cast<float>(frequency * time * pi * 2.0 + phase);
    return quarter_sine.sin(arg) * amplitude + offset;
}
