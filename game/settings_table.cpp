#include "game/settings_table.h"

setting_value setting_value::from_row(int32_t row) {
    setting_value v;
    v.row = row;
    // TODO: read_stored() — the settings table is not built yet; every row
    // reads as its first value.
    v.index = 0;
    return v;
}
