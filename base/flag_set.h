#pragma once
// 32 named booleans in one word; flag n is bit n. Indices outside 0..31 name
// no flag: they set nothing and test as clear.
#include <cstdint>

class flag_set {
public:
    flag_set() = default;

    flag_set& assign(uint32_t word);
    flag_set& and_with(const flag_set& other);
    flag_set& or_with(const flag_set& other);
    flag_set& set_bit(int32_t n, int32_t on);
    flag_set& clear_all();
    flag_set& toggle_bit(int32_t n);
    uint32_t bits() const { return word_; }
    int32_t test_bit(int32_t n) const;

private:
    uint32_t word_ = 0;
};
