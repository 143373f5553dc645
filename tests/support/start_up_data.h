#pragma once
// The smallest data set start-up reads: the terrain and character lists.
#include <filesystem>

namespace test_support {

// Writes "misc/terrains.lst" and "misc/ACTORS.LST" under the folder, and the
// same two in "misc.atd": one terrain ("yard", "Castle Yard") and one
// character ("kara\kara.act", "Kara").
void write_start_up_lists(const std::filesystem::path& data_folder);

}  // namespace test_support
