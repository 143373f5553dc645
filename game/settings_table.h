#pragma once
// The settings: eleven rows, one per option of the options screens, each with
// its list of values, stored by the value's name in the user's registry key.
// The row number is a setting's identity (2 Control, 10 Difficulty).
#include <array>
#include <cstdint>

struct setting_row {
    const char* name;
    // Ends with a null entry.
    const char* const* value_names;
    int32_t default_index;
    // 0: applied at start-up, 1: at the start of play.
    int32_t reset_group;
    // 1: shown as a slider, 0: as a list of names.
    int32_t slider;
};

inline constexpr int32_t setting_row_count = 11;
extern const std::array<setting_row, setting_row_count> settings_table;

namespace setting_rows {
constexpr int32_t sound_volume = 0, music_volume = 1, control = 2, mouse_sensitivity = 3, invert_y = 4,
                  video_mode = 5, detail_level = 6, gamma = 7, netplay_lag = 8, ipx_lag = 9, difficulty = 10;
}

// A setting's value: its row (-1: no such setting) and the position in the
// row's value list (-1: not found). Owns nothing.
struct setting_value {
    setting_value() = default;
    setting_value(int32_t row, const char* value_name, int32_t make_valid);

    // The current value of the row: the stored one.
    static setting_value from_row(int32_t row);
    static setting_value from_index(int32_t row, int32_t index);
    static setting_value from_names(const char* setting_name, const char* value_name, int32_t make_valid);

    // The index of the first value of the row named exactly so, else -1 (0
    // with make_valid); -1 for row -1.
    int32_t find_value(const char* value_name, int32_t make_valid);
    // Stores and returns the current index: Difficulty from the game or the
    // configuration, the other rows from the registry (a missing value is
    // written with the default; a name not in the list is index 0).
    int32_t read_stored();
    // Stores the value and pushes it into the service that uses it. Row -1
    // and an index outside the row's list are not applied.
    void apply() const;

    // The row's list entry at index, or null when there is none.
    const char* value_name() const;
    int32_t is_slider() const;
    // base times factor, index times.
    float scaled(float base, float factor) const;

    int32_t row = -1;
    int32_t index = -1;
};

// The row named exactly so, else -1.
int32_t find_setting_row(const char* name);
// Every row of the group, in row order, read and applied.
void apply_settings_group(int32_t group);
int32_t setting_value_count(int32_t row);
// The next value of the row (wrapping), applied; returns its name.
const char* setting_next_value(int32_t row);
// Null for a row outside the table.
const char* setting_row_name(int32_t row);

// While not 0 the in-game options menu hides its control-scheme choice (a
// level's script locks it).
extern int32_t control_scheme_lock;
