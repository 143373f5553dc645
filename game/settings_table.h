#pragma once
// The settings: one row per option of the options screens, each with its
// list of values, stored by name in the user's registry key.
#include <cstdint>

// A setting's value: its row and the position in the row's value list.
struct setting_value {
    // The current value of the row, read back from the registry.
    static setting_value from_row(int32_t row);

    int32_t row = -1;
    int32_t index = -1;
};
