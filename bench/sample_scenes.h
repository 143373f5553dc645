#pragma once
// What the drawing benchmarks load as the game does: the sample level (the
// previous level's sprites go first; the scene's water and the script's
// fixture rooms after the terrain) and a sample fighter (as the cast loads
// it), from the data roots in use.
#include <cstdint>
#include <memory>
#include <string>

#include "actors/fighter.h"
#include "base/token_file.h"
#include "render/sprite.h"
#include "render/water.h"
#include "tools/writers/ter_writer.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/terrain_file.h"

namespace bench_support {

inline void load_sample_level(envir& world) {
    namespace level = writers::sample_level;
    static environment_reference reference(0, nullptr);
    reference.world = &world;
    g_environment_reference = &reference;
    // The game builds it when it is made.
    build_water_wave_table();
    const std::string folder = std::string(level::folder) + "\\";
    delete_all_sprites();
    world.clear();
    open_terrain(world, (folder + level::terrain).c_str(), folder.c_str(), folder.c_str());
    for (const level::water_placement& w : level::waters())
        world.add_water((folder + w.model).c_str(), "", folder.c_str(), w.position.x, w.position.y, w.position.z);
    for (const auto& [fixture, room_name] : level::fixture_rooms())
        world.find_or_add_room(room_name.c_str())->add_fixture_public(world.get_fixture(fixture.c_str(), 0));
    world.prepare_rooms();
}

inline std::unique_ptr<fighter> load_sample_fighter(const char* name, int32_t number) {
    const std::string path = std::string(name) + "\\" + name;
    token_file act(-1);
    act.open((path + ".act").c_str());
    char word[token_file::line_size]{};
    for (int i = 0; i < 4; ++i) act.next_token(word);
    auto f = std::make_unique<fighter>(0.0f, 0.0f, 0.0f, nullptr, number, -1);
    f->reset_state();
    f->load_body(act, path.c_str(), "", 0);
    f->read_stats((path + ".sta").c_str());
    act.close();
    return f;
}

}  // namespace bench_support
