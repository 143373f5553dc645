#pragma once
// The sample level loaded into an environment the way the level loader does
// it: the terrain file, the fixtures the level's script puts in rooms, then
// the rooms' grids and layers.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/data_fixture.h"
#include "world/level_env.h"

class room;

namespace test_support {

// "sounds\sounds.lst": the impact sound names a level's materials read (the
// sounds themselves stay unloaded while the sound is off).
void write_impact_sound_list(const std::filesystem::path& data_root);

// Writes the sample level under the data root and loads its version 1 (or 2)
// terrain; the data root must be the one the folder is under.
void load_sample_level(envir& world, const std::filesystem::path& data_root, int version = 1);

// Loads a level already written under the data root: its terrain file (in
// its folder), the water surfaces its scene declares (model, position) and
// the fixtures its script puts in rooms (fixture, room).
struct level_files {
    std::string folder;
    std::string terrain;
    std::vector<std::pair<std::string, vec3>> waters;
    std::vector<std::pair<std::string, std::string>> fixture_rooms;
};
void load_level(envir& world, const std::filesystem::path& data_root, const level_files& level);

// A test over the sample level, loaded from loose files (no packs); its
// sprites are deleted afterwards.
class sample_level_test : public data_set_test {
protected:
    void SetUp() override;
    void TearDown() override;
    room* arena() { return world.get_room("arena", 0); }
    room* hall() { return world.get_room("hall", 0); }

    envir world;
};

}  // namespace test_support
