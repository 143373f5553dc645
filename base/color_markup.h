#pragma once
// The inline markup of texts: "<TAB=n>" (a tab stop), "<COLOR=n>" (a colour),
// "<D=text>" (a literal run, drawn as it stands) and "<name=n>" of any other
// name. Fonts act on them; the string table keeps them out of translation.
#include <array>
#include <cstddef>
#include <cstdint>

enum markup_kind : int32_t { markup_tab = 0, markup_color = 1, markup_run = 2, markup_other = 3 };

// Longest markup, '<' and '>' included, that is read as one; a '<' without a
// closing '>' within it is an ordinary character.
inline constexpr size_t markup_capacity = 128;
using markup_run_text = std::array<char, markup_capacity>;

struct markup {
    int32_t kind = markup_other;
    int32_t value = 0;
    bool has_value = false;  // a number followed the '='
};

// Reads the markup at text[0] == '<': a name up to '=' or a blank, then '='
// and a whole number. Returns the closing '>', or null when text holds no
// markup. With run given, a D markup's characters after the first '=' up to
// the '>' are copied there.
const char* parse_color_markup(const char* text, markup& out, markup_run_text* run);
