#pragma once
// The monochrome adapter: 25 rows of 80 text cells (attribute x 256 + character
// code), row r and column c at index r x 80 + c. It lives in memory; while shown,
// every text written to it is also echoed to stderr.
#include <array>
#include <cstdint>

namespace host {

inline constexpr int mono_columns = 80;
inline constexpr int mono_rows = 25;
inline constexpr int mono_cell_count = mono_columns * mono_rows;

std::array<uint16_t, mono_cell_count>& mono_cells();

void show_mono(bool on);
bool mono_shown();
// Writes the text to stderr while the monitor is shown.
void mono_echo(const char* text);

}  // namespace host
