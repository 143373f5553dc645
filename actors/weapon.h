#pragma once
// Weapons and their hits.
// TODO: the weapon classes and the hit-damage calculation; only the switch
// the command line sets lives here so far.
#include <cstdint>

// The option "2": each speed term x of the hit damage becomes x * x / 60.
extern int32_t g_squared_damage;
