// The floor puzzle on two flagstones added to the sample courtyard: the
// pattern file read while the script loads, the floor stepping frame by
// frame at its rate, a tile that is not there, and files refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/polygon.h"
#include "tests/events/script_fixture.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"

namespace {

class floor_puzzle_test : public test_support::level_script_test {
protected:
    void SetUp() override {
        level_script_test::SetUp();
        // Two flagstones, tiles (0, 0) and (0, 1) of the grid; (0, 2) has none.
        envir& world = game_object->environment;
        for (const char* name : {"flag00.off", "flag01.off"}) {
            std::filesystem::copy_file(data_ / "courtyard" / "crate.off", data_ / "courtyard" / name);
            world.register_fixture_name(name);
            fixture* f = world.add_fixture((std::string("courtyard\\") + name).c_str(), "courtyard\\", "courtyard\\",
                                           0.0f, 0.0f, tiles.size() * 70.0f);
            world.get_room("arena", 1)->add_fixture_public(f);
            tiles.push_back(f);
        }
    }
    // kinds, frames, columns, rows, base, step, textures, flags, rows.
    void write_pattern(const std::string& body) { write_data("courtyard/flags.fpz", "fpz 1\n" + body); }

    std::vector<fixture*> tiles;
};

constexpr const char* two_frames =
    "2 2 3 1 flag 0.5\n"
    "courtyard\\stone.bmp courtyard\\planks.bmp\n"
    "0 800\n"
    "011\n"
    "101\n";

TEST_F(floor_puzzle_test, the_floor_steps_every_eleven_frames_between_its_two_frames) {
    write_pattern(two_frames);
    const uint32_t own = tiles[0]->polygons[0].flags;
    load("f { floor_puzzle(\"courtyard\\flags.fpz\"); }");
    launch("f");
    ::tmap* shown[2][40]{};
    uint32_t flag_of[2][40]{};
    for (int i = 0; i < 40; ++i) {
        steps(1);
        for (int t = 0; t < 2; ++t) {
            shown[t][i] = tiles[static_cast<std::size_t>(t)]->polygons[0].tmap;
            flag_of[t][i] = tiles[static_cast<std::size_t>(t)]->polygons[0].flags;
        }
    }
    // Frame 0 from the first run, frame 1 from the 12th (trunc(0.5 x 23.4)
    // = 11 frames a step), frame 0 again from the 23rd.
    EXPECT_NE(shown[0][0], shown[1][0]);
    EXPECT_EQ(flag_of[0][0], own);
    EXPECT_EQ(flag_of[1][0], own | 0x800u);
    for (int i = 0; i < 40; ++i) {
        const int frame = (i / 11) % 2;
        EXPECT_EQ(shown[0][i], shown[frame][0]) << "run " << i + 1;
        EXPECT_EQ(shown[1][i], shown[1 - frame][0]) << "run " << i + 1;
    }
    EXPECT_EQ(event_threads.count, 1) << "the floor steps as long as its thread lives";
    // Ending the level's events gives the tiles back their own pictures.
    delete_all_events();
    EXPECT_EQ(tiles[1]->polygons[0].flags, own);
}

TEST_F(floor_puzzle_test, a_file_outside_the_grid_s_limits_is_refused_while_loading) {
    const std::pair<const char*, const char*> cases[] = {
        {"2 2 3 1 flag 0.02\ncourtyard\\stone.bmp courtyard\\planks.bmp\n0 800\n011\n101\n",
         "a step must last 1/23.4 s or more."},
        {"9 1 1 1 flag 1\n", "the number of tile kinds must be 1 to 8."},
        {"1 33 1 1 flag 1\n", "the number of frames must be 1 to 32."},
        {"1 1 17 1 flag 1\n", "the number of columns must be 1 to 16."},
        {"2 1 3 1 flag 1\ncourtyard\\stone.bmp courtyard\\planks.bmp\n0 800\n021\n", "row 0 of frame 0 names no tile kind."},
        {"2 1 3 1 flag 1\ncourtyard\\stone.bmp courtyard\\planks.bmp\n0 800\n01\n", "row 0 of frame 0 is too short."},
    };
    for (const auto& [body, why] : cases) {
        write_pattern(body);
        EXPECT_EQ(load_error("floor_puzzle(\"courtyard\\flags.fpz\")"),
                  std::string("test.evt (line 2):  Event parsing error: floor_puzzle: courtyard\\flags.fpz: ") + why)
            << body;
    }
}

}  // namespace
