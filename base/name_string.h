#pragma once
// A 256-byte name with one value: window targets and page messages. A longer
// text is cut at 255 characters.
#include <array>
#include <cstdint>

class name_string {
public:
    static constexpr int32_t capacity = 256;

    name_string() = default;
    name_string(const char* text, int32_t value) { set(text, value); }

    void set(const char* text, int32_t value);
    // Comparison ignores letter case (ASCII letters only).
    int32_t equals(const char* text) const;

    const char* c_str() const { return text.data(); }

    std::array<char, capacity> text{};
    int32_t value = 0;
};
