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

// Rows the fighter's code names.
namespace limb_row {
inline constexpr int32_t waist = 0;
inline constexpr int32_t right_thigh = 1;
inline constexpr int32_t right_shin = 2;
inline constexpr int32_t right_foot = 3;
inline constexpr int32_t left_thigh = 4;
inline constexpr int32_t left_shin = 5;
inline constexpr int32_t left_foot = 6;
inline constexpr int32_t torso = 7;
inline constexpr int32_t right_bicep = 8;
inline constexpr int32_t right_forearm = 9;
inline constexpr int32_t right_hand = 10;
inline constexpr int32_t left_bicep = 11;
inline constexpr int32_t left_forearm = 12;
inline constexpr int32_t left_hand = 13;
inline constexpr int32_t neck = 14;
inline constexpr int32_t head = 15;
inline constexpr int32_t abdomen = 16;
inline constexpr int32_t right_shoulder = 17;
inline constexpr int32_t left_shoulder = 18;
inline constexpr int32_t sheathed_weapon = 19;
inline constexpr int32_t held_limb_0 = 42;
inline constexpr int32_t held_limb_5 = 47;
}  // namespace limb_row
