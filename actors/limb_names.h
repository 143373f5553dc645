#pragma once
// The limb-name table shared by actors, collisions, sounds, scripts and move
// scripts: a limb's row there is its id and its slot in its actor's limb table.
#include <array>
#include <cstdint>

inline constexpr int32_t limb_name_count = 48;
// A name and its terminating zero.
inline constexpr int32_t limb_name_size = 20;
extern const std::array<const char*, limb_name_count> limb_names;

// The row of the name, without regard to case; -1 when it is not in the table.
int32_t find_limb_name(const char* name);
// The text of a row; "" outside the table.
const char* limb_name(int32_t row);
