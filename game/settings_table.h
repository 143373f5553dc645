#pragma once
// The settings: one row per option of the options screens, each with its
// list of values, stored by name in the user's registry key.
#include <cstdint>

// A setting's value: its row and the position in the row's value list.
struct setting_value {
    // The current value of the row, read back from the registry.
    static setting_value from_row(int32_t row);
    // The row of the setting of that name and the value of that name in it,
    // both compared exactly; -1 for what is not found (the value 0 instead
    // when make_valid is set and the row exists).
    static setting_value from_names(const char* setting_name, const char* value_name, int32_t make_valid);

    int32_t row = -1;
    int32_t index = -1;
};

// The row whose name equals the text exactly, or -1.
int32_t find_setting_row(const char* name);
