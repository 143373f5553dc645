#pragma once
// The sample level loaded into an environment the way the level loader does
// it: the terrain file, the fixtures the level's script puts in rooms, then
// the rooms' grids and layers.
#include <filesystem>

class envir;

namespace test_support {

// Writes the sample level under the data root and loads its version 1 (or 2)
// terrain; the data root must be the one the folder is under.
void load_sample_level(envir& world, const std::filesystem::path& data_root, int version = 1);

}  // namespace test_support
