#pragma once
// The smallest data set start-up reads: the lists and the shared sounds.
#include <filesystem>

namespace test_support {

// Writes "misc/terrains.lst", "misc/ACTORS.LST" and "misc/songs.lst" under the
// folder and the same in "misc.atd": one terrain ("yard", "Castle Yard"), one
// character ("kara\kara.act", "Kara") and one song; an empty
// "sounds\soundinf.lst" and the shared sounds, loose and in "sounds.atd".
void write_start_up_lists(const std::filesystem::path& data_folder);

}  // namespace test_support
