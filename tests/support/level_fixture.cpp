#include "tests/support/level_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/data_file.h"
#include "game/game.h"
#include "render/sprite.h"
#include "render/water.h"
#include "tests/support/play_state.h"
#include "tools/writers/ter_writer.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/terrain_file.h"

namespace test_support {

void write_impact_sound_list(const std::filesystem::path& data_root) {
    std::string list = "lst 1\n";
    for (int32_t i = 0; i < 54; ++i) list += "i_" + std::to_string(i) + "\n";
    write_file(data_root / "sounds" / "sounds.lst", list);
}

void load_level(envir& world, const std::filesystem::path& data_root, const level_files& level) {
    write_impact_sound_list(data_root);
    // The level's pictures (textures, sprites, palette) are the generated
    // set's: the second root is the built data folder.
    use_built_data_as_second_root();
    const std::string folder = level.folder + "\\";
    const std::string file = folder + level.terrain;
    // The world asks the level through the reference, as in play.
    static environment_reference reference(0, nullptr);
    reference.world = &world;
    g_environment_reference = &reference;
    // The game builds the wave when it is made.
    build_water_wave_table();
    // The previous level's sprites go with it, as the game deletes them.
    delete_all_sprites();
    world.clear();
    // The crate's pieces find their pictures in the level's folder, as in
    // play; the fighters loaded afterwards look where they always did.
    const std::string kept_folder = current_terrain_folder;
    current_terrain_folder = folder;
    open_terrain(world, file.c_str(), folder.c_str(), folder.c_str());
    current_terrain_folder = kept_folder;
    // What the scene and the level's script add.
    for (const auto& [model, at] : level.waters)
        world.add_water((folder + model).c_str(), "", folder.c_str(), at.x, at.y, at.z);
    for (const auto& [fixture, room_name] : level.fixture_rooms)
        world.find_or_add_room(room_name.c_str())->add_fixture_public(world.get_fixture(fixture.c_str(), 0));
    world.prepare_rooms();
}

void load_sample_level(envir& world, const std::filesystem::path& data_root, int version) {
    namespace level = writers::sample_level;
    ASSERT_TRUE(level::write(data_root));
    level_files files{level::folder, version == 1 ? level::terrain : level::mirrored_terrain, {},
                      level::fixture_rooms()};
    for (const level::water_placement& w : level::waters()) files.waters.emplace_back(w.model, w.position);
    load_level(world, data_root, files);
}

void sample_level_test::SetUp() {
    data_set_test::SetUp();
    g_packs_on = 0;
    load_sample_level(world, data_);
}

void sample_level_test::TearDown() {
    delete_all_sprites();
    data_set_test::TearDown();
}

}  // namespace test_support
