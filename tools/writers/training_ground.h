#pragma once
// The second sample level, "training\": one walled yard (room "yard") whose
// corners hold what a fighter's legs and lungs are tried on: a terrace with
// a low ledge before it, a slope steeper than 45 degrees, a pool deeper than
// a fighter is tall, a turning platform and a pit of lava. Shared by the
// sample data generator and the tests, which check the fighters' motion
// against the numbers written here.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/math/vec3.h"
#include "tools/writers/off_writer.h"
#include "tools/writers/ter_writer.h"

namespace writers::training_ground {

inline constexpr const char* folder = "training";
inline constexpr const char* terrain = "training.ter";
inline constexpr const char* room_name = "yard";

// World units. The yard's floor lies at 0 in 200-unit flagstones.
inline constexpr float yard_half = 600.0f;
inline constexpr float wall_height = 300.0f;
inline constexpr float wall_thickness = 40.0f;
inline constexpr float tile = 200.0f;

// The terrace in the north-east corner, and the low ledge along its west
// side that is the way up.
inline constexpr float terrace_x0 = 400.0f, terrace_z0 = 400.0f, terrace_top = 200.0f;
inline constexpr float ledge_x0 = 200.0f, ledge_top = 80.0f;

// The deep pool in the north-west corner: water 20 below the yard floor
// over a bottom 260 down.
inline constexpr float pool_x0 = -600.0f, pool_x1 = -400.0f, pool_z0 = 200.0f, pool_z1 = 600.0f;
inline constexpr float pool_bottom = -260.0f;
inline constexpr float water_level = -20.0f;

// The slope in the south-west corner: 60 degrees, rising toward -z from its
// foot over the run to a ledge against the wall.
inline constexpr float slope_x0 = -600.0f, slope_x1 = -400.0f;
inline constexpr float slope_foot_z = -350.0f, slope_top_z = -500.0f;
inline constexpr float slope_rise = 259.8076f;  // 150 x tan 60 degrees

// The turning platform: a hexagonal disc with its centre's axis at
// (turntable_x, turntable_z), its top over the floor.
inline constexpr float turntable_x = 360.0f, turntable_z = -180.0f;
inline constexpr float turntable_radius = 110.0f, turntable_top = 20.0f;

// The lava pit against the south wall: a glowing face below the floor.
inline constexpr float lava_x0 = 0.0f, lava_x1 = 200.0f, lava_z0 = -600.0f, lava_z1 = -400.0f;
inline constexpr float lava_level = -10.0f;

// Model file name to its typed .OFF content.
std::map<std::string, typed_off> models();
// The pictures (without ".bmp") the level's surfaces name.
std::vector<std::string> texture_names();
ter_file terrain_v1();
// The fixtures the level's script puts in the yard: (fixture name, room).
std::vector<std::pair<std::string, std::string>> fixture_rooms();
// Writes every file of the level into folder / "training".
bool write(const std::filesystem::path& data_folder);

}  // namespace writers::training_ground
