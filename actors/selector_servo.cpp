/*
 * Answers range queries from whichever registered limit record has its condition set at that
 * moment, and recomputes the span of the hard limits and its inverse whenever one of them is set.
 */
#include "actors/selector_servo.h"

#include <bit>
#include <cstddef>

namespace {

bool flag_set_ignoring_sign(float value) { return (std::bit_cast<uint32_t>(value) & 0x7fffffffu) != 0; }

}  // namespace

void selector_servo::add_alternative(const servo* limits, const float* condition) {
    if (alternative_count >= alternative_capacity) return;
    alternatives[static_cast<size_t>(alternative_count)] = limits;
    conditions[static_cast<size_t>(alternative_count)] = condition;
    ++alternative_count;
}

const servo& selector_servo::selected() const {
    for (int32_t i = 0; i < alternative_count; ++i) {
        const float* condition = conditions[static_cast<size_t>(i)];
        const servo* limits = alternatives[static_cast<size_t>(i)];
        // Both pointers are read again at each query, so what they point to must outlive its
        // registration; an entry with either one null is passed over.
        if (limits != nullptr && condition != nullptr && flag_set_ignoring_sign(*condition)) return *limits;
    }
    return *this;
}

// The inverse divides by the new range, so low and high must differ.
void selector_servo::set_hard_low(int32_t value) {
    low = static_cast<float>(value);
    range = high - low;
    inv_range = 1.0f / range;
}

void selector_servo::set_hard_high(int32_t value) {
    high = static_cast<float>(value);
    range = high - low;
    inv_range = 1.0f / range;
}
