#include "base/color_markup.h"

#include <cstring>

namespace {

constexpr size_t name_capacity = 32;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* parse_color_markup(const char* text, markup& out, markup_run_text* run) {
    out = markup{};
    if (text == nullptr || text[0] != '<') return nullptr;
    const void* found = std::memchr(text, '>', strnlen(text, markup_capacity));
    if (found == nullptr) return nullptr;
    const char* close = static_cast<const char*>(found);

    std::array<char, name_capacity> name{};
    size_t n = 0;
    const char* at = text + 1;
    while (at < close && *at != '=' && *at != ' ') {
        if (n + 1 < name.size()) name[n++] = *at;
        ++at;
    }
    if (std::strcmp(name.data(), "TAB") == 0)
        out.kind = markup_tab;
    else if (std::strcmp(name.data(), "COLOR") == 0)
        out.kind = markup_color;
    else if (std::strcmp(name.data(), "D") == 0)
        out.kind = markup_run;

    if (at < close && *at == '=') {
        // A whole number as %d reads it: blanks, a sign, digits. Kept within
        // a range no tab or colour comes near, so nothing downstream overflows.
        const char* p = at + 1;
        while (p < close && (*p == ' ' || *p == '\t')) ++p;
        bool negative = false;
        if (p < close && (*p == '-' || *p == '+')) negative = *p++ == '-';
        if (p < close && is_digit(*p)) {
            int32_t v = 0;
            for (; p < close && is_digit(*p); ++p)
                if (v < 1000000) v = v * 10 + (*p - '0');
            out.value = negative ? -v : v;
            out.has_value = true;
        }
    }
    if (out.kind == markup_run && run != nullptr) {
        // The run is what follows the first '=', even after a blank ("<D =+>").
        const void* equals = std::memchr(text, '=', static_cast<size_t>(close - text));
        const char* from = equals != nullptr ? static_cast<const char*>(equals) + 1 : close;
        const size_t length = static_cast<size_t>(close - from);
        std::memcpy(run->data(), from, length);
        (*run)[length] = '\0';
    }
    return close;
}
