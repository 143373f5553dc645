#pragma once
// Names of data (sound names, material names, speakers, folders) compared
// without regard to case, byte by byte in the C locale.
#include <cctype>
#include <string_view>

inline bool equal_no_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}
