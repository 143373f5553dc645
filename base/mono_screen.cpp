#include "base/mono_screen.h"

#include "host/mono.h"

#include <algorithm>
#include <cstdio>

mono_screen g_mono;
int32_t g_mono_off = 1;

namespace {
constexpr int32_t last_row = host::mono_rows - 1;
}  // namespace

void mono_screen::put_char(char c) {
    if (g_mono_off) return;
    if (c == '\n') {
        column = 0;
        new_line();
        return;
    }
    // Callers set row and column directly; a position off the screen stores nothing.
    if (row >= 0 && row < host::mono_rows && column >= 0 && column < host::mono_columns) {
        host::mono_cells()[static_cast<std::size_t>(row * host::mono_columns + column)] =
            static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(c));
    }
    ++column;
    if (column == host::mono_columns) {
        column = 0;
        new_line();
    }
}

void mono_screen::new_line() {
    if (g_mono_off) return;
    if (row != last_row) {
        ++row;
        return;
    }
    auto& cells = host::mono_cells();
    std::copy(cells.begin() + host::mono_columns, cells.end(), cells.begin());
    // Only 79 blanks: the 80th would wrap and scroll again, so the bottom row's
    // last cell keeps what it held.
    column = 0;
    for (int i = 0; i < host::mono_columns - 1; ++i) put_char(' ');
    row = last_row;
    column = 0;
}

mono_screen& mono_screen::write(const char* text) {
    if (g_mono_off || text == nullptr) return *this;
    for (const char* p = text; *p != '\0'; ++p) put_char(*p);
    host::mono_echo(text);
    return *this;
}

mono_screen& mono_screen::write_int(int32_t value) {
    if (g_mono_off) return *this;
    char text[16]{};
    std::snprintf(text, sizeof text, "%d", value);
    return write(text);
}

mono_screen& mono_screen::write_float(float value) {
    if (g_mono_off) return *this;
    // "%f" of the largest float is 46 characters.
    char text[64]{};
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return write(text);
}

void mono_screen::clear() {
    attribute = 7;
    column = 0;
    row = 0;
    if (g_mono_off) return;
    host::mono_cells().fill(static_cast<uint16_t>((attribute << 8) | ' '));
}
