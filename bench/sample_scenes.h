#pragma once
// What the drawing benchmarks load as the game does: the sample level (the
// previous level's sprites go first; the scene's water and the script's
// fixture rooms after the terrain), its palette and tables, and a sample
// fighter (as the cast loads it), from the data roots in use.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "actors/fighter.h"
#include "base/token_file.h"
#include "game/game.h"
#include "render/iff.h"
#include "render/palette_manager.h"
#include "render/sprite.h"
#include "render/water.h"
#include "tools/writers/ter_writer.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/terrain_file.h"

namespace bench_support {

// The reference the world asks the level through, and the level: the
// reference is made first so that it is still there while the level goes.
struct loaded_level {
    environment_reference reference{0, nullptr};
    envir world;
};

// Into any world, asked through the reference (the game's own, say).
inline void load_sample_level(environment_reference& reference, envir& world) {
    namespace level = writers::sample_level;
    reference.world = &world;
    g_environment_reference = &reference;
    // The game builds it when it is made.
    build_water_wave_table();
    const std::string folder = std::string(level::folder) + "\\";
    delete_all_sprites();
    world.clear();
    // The crate's pieces find their pictures in the level's folder, as in play.
    current_terrain_folder = folder;
    open_terrain(world, (folder + level::terrain).c_str(), folder.c_str(), folder.c_str());
    for (const auto& [fixture, room_name] : level::fixture_rooms())
        world.find_or_add_room(room_name.c_str())->add_fixture_public(world.get_fixture(fixture.c_str(), 0));
    world.prepare_rooms();
}

inline void load_sample_level(loaded_level& l) { load_sample_level(l.reference, l.world); }

// Both sword arms of the fighter to seeded servo targets within their limits.
inline void swing_sword_arms(fighter& f, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t hand = 0; hand < 2; ++hand) {
        f.set_control_mode(hand);
        f.set_servo_a_target(f.servo_a_min() + unit(random) * (f.servo_a_max() - f.servo_a_min()));
        f.set_servo_b_target(f.servo_b_min() + unit(random) * (f.servo_b_max() - f.servo_b_min()));
        f.set_servo_c_target(f.servo_c_min() + unit(random) * (f.servo_c_max() - f.servo_c_min()));
    }
}

// The level's own palette and tables, as the level loader installs them.
inline void use_sample_level_palette() {
    namespace level = writers::sample_level;
    const std::string folder = std::string(level::folder) + "\\";
    iff_image picture;
    picture.read((folder + "palette.iff").c_str());
    picture.apply_palette(palette_manager_object);
    palette_manager_object.recompute(0, 256);
    palette_manager_object.load_tables((folder + "alpha.bin").c_str());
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
