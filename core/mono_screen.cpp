/*
 * Sends text and formatted numbers to stderr through write, which drops them while g_mono_off is
 * nonzero, as it is at start.
 */
#include "core/mono_screen.h"

#include <cstdio>

// TODO: the 80x25 cell buffer with scrolling, shown through the host monitor.
mono_screen g_mono;
int32_t g_mono_off = 1;

mono_screen& mono_screen::write(const char* text) {
    if (g_mono_off || text == nullptr) return *this;
    std::fputs(text, stderr);
    return *this;
}

mono_screen& mono_screen::write_int(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return write(text);
}

// The largest float takes 46 characters in this format, plus sign and terminator, so 64 is enough.
mono_screen& mono_screen::write_float(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return write(text);
}

void mono_screen::clear() {
    attribute = 7;
    column = 0;
    row = 0;
}
