#pragma once
// The smallest data set start-up reads: the terrain and character lists, the
// system font, and the menu font and arrow the first page loads.
#include <filesystem>

namespace test_support {

// Writes "misc/terrains.lst" and "misc/ACTORS.LST" under the folder, and the
// same two in "misc.atd": one terrain ("yard", "Castle Yard") and one
// character ("kara\kara.act", "Kara"); "misc/system.fnt" beside them; and
// the menu files of menu_data.h.
void write_start_up_lists(const std::filesystem::path& data_folder);

}  // namespace test_support
