/*
 * Keeps a name, cut to fit its buffer, beside a value, and compares names with ASCII capitals
 * folded to small letters.
 */
#include "base/name_string.h"

#include <cstddef>

namespace {
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

void name_string::set(const char* source, int32_t new_value) {
    std::size_t n = 0;
    if (source != nullptr) {
        while (n < text.size() - 1 && source[n] != '\0') {
            text[n] = source[n];
            ++n;
        }
    }
    text[n] = '\0';
    value = new_value;
}

int32_t name_string::equals(const char* other) const {
    if (other == nullptr) other = "";
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        // A shorter other differs here at its terminator, so the loop stops before reading past
        // it.
        if (fold(text[i]) != fold(other[i])) return 0;
        if (text[i] == '\0') return 1;
    }
    return 0;
}
