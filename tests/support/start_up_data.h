#pragma once
// The smallest data set start-up reads: the lists, the shared sounds, the
// system font, and the menu font and arrow the first page loads.
#include <filesystem>

namespace test_support {

// Writes "misc/terrains.lst", "misc/ACTORS.LST", "misc/songs.lst",
// "misc/melees.lst", "misc/tourney.lst" and "misc/system.fnt" under the folder
// and the same in "misc.atd": one terrain ("yard", "Castle Yard"), one
// character ("kara\kara.act", "Kara"), one song, two game types and one
// tournament round; an empty "sounds\soundinf.lst" and the shared sounds, loose and in
// "sounds.atd"; and the menu files of menu_data.h.
void write_start_up_lists(const std::filesystem::path& data_folder);

}  // namespace test_support
