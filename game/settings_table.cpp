#include "game/settings_table.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace {

// The names of the rows and of their values, in row order.
// TODO: defaults, reset groups, sliders, the stored values and applying them
// come with the settings table.
struct setting_row_names {
    const char* name;
    std::initializer_list<const char*> values;
};

const std::array<setting_row_names, 11>& setting_rows() {
    static const std::array<setting_row_names, 11> rows{{
        {"Sound Volume", {"Sound 1", "Sound 2", "Sound 3", "Sound 4", "Sound 5", "Sound 6", "Sound 7", "Sound 8"}},
        {"Music Volume", {"Music 1", "Music 2", "Music 3", "Music 4", "Music 5", "Music 6", "Music 7", "Music 8"}},
        {"Control",
         {"Keyboard: Arcade", "Keyboard: Q E L M", "Joystick: Arcade", "Joystick: Q E L M", "Mouse: Q E L M",
          "Gamepad: Arcade"}},
        {"Mouse Sensitivity", {"Mouse 1", "Mouse 2", "Mouse 3", "Mouse 4", "Mouse 5", "Mouse 6", "Mouse 7", "Mouse 8"}},
        {"QELM Invert Y", {"No", "Yes"}},
        {"Video Mode", {"Normal Resolution", "High Resolution"}},
        {"Detail Level", {"None", "Low", "Normal", "High", "All"}},
        {"Gamma", {"Gamma 1", "Gamma 2", "Gamma 3", "Gamma 4", "Gamma 5", "Gamma 6", "Gamma 7", "Gamma 8"}},
        {"Maximum Netplay Lag", {"Lag 1", "Lag 2", "Lag 3", "Lag 4", "Lag 5", "Lag 6", "Lag 7", "Lag 8"}},
        {"Maximum IPX Lag", {"Lag 1", "Lag 2", "Lag 3", "Lag 4", "Lag 5", "Lag 6", "Lag 7", "Lag 8"}},
        {"Difficulty", {"Squire", "Knight", "Champion", "Lord"}},
    }};
    return rows;
}

}  // namespace

setting_value setting_value::from_row(int32_t row) {
    setting_value v;
    v.row = row;
    // TODO: read_stored() — the settings table is not built yet; every row
    // reads as its first value.
    v.index = 0;
    return v;
}

int32_t find_setting_row(const char* name) {
    const auto& rows = setting_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::strcmp(rows[i].name, name) == 0) return static_cast<int32_t>(i);
    return -1;
}

setting_value setting_value::from_names(const char* setting_name, const char* value_name, int32_t make_valid) {
    setting_value v;
    v.row = find_setting_row(setting_name);
    if (v.row < 0) return v;
    int32_t i = 0;
    for (const char* value : setting_rows()[static_cast<std::size_t>(v.row)].values) {
        if (std::strcmp(value, value_name) == 0) {
            v.index = i;
            return v;
        }
        ++i;
    }
    if (make_valid != 0) v.index = 0;
    return v;
}
