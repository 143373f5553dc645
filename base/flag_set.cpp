/*
 * Keeps boolean flags as bits of one word, with every change returning the object so that calls
 * can be chained.
 */
#include "base/flag_set.h"

namespace {
// Shifting a 32-bit value by a negative count or by 32 or more is undefined, so the single-bit
// methods check here first.
bool valid_index(int32_t n) { return n >= 0 && n < 32; }
}  // namespace

flag_set& flag_set::assign(uint32_t word) {
    word_ = word;
    return *this;
}

flag_set& flag_set::and_with(const flag_set& other) {
    word_ &= other.word_;
    return *this;
}

flag_set& flag_set::or_with(const flag_set& other) {
    word_ |= other.word_;
    return *this;
}

flag_set& flag_set::set_bit(int32_t n, int32_t on) {
    if (!valid_index(n)) return *this;
    uint32_t mask = 1u << n;
    if (on != 0)
        word_ |= mask;
    else
        word_ &= ~mask;
    return *this;
}

flag_set& flag_set::clear_all() {
    word_ = 0;
    return *this;
}

flag_set& flag_set::toggle_bit(int32_t n) {
    if (valid_index(n)) word_ ^= 1u << n;
    return *this;
}

int32_t flag_set::test_bit(int32_t n) const {
    if (!valid_index(n)) return 0;
    return (word_ >> n) & 1u ? 1 : 0;
}
