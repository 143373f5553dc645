#pragma once
// The monochrome debug monitor: an 80x25 text screen that diagnostics write to.
// Nothing is written while g_mono_off is set (the option "mono" clears it).
#include <cstdint>

class mono_screen {
public:
    mono_screen& write(const char* text);
    mono_screen& write_int(int32_t value);
    mono_screen& write_float(float value);
    // Attribute 7, home, every cell a space, home.
    void clear();

    void put_char(char c);
    void new_line();

    // Callers position the output by setting these directly.
    int32_t column = 0;
    int32_t row = 0;
    uint8_t attribute = 7;
};

extern mono_screen g_mono;
extern int32_t g_mono_off;
