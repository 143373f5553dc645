// The seeded fight of the sample level, stepped by this build, must be the
// fight a build without the sanitizers steps: the same fighters after every
// step. A plain build writes the per-step digests into the fixture file;
// every build compares. A change to how fighters move or fight changes the
// digests too: then the fixture is written again by a plain build,
//   cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVANE_SANITIZE=OFF -DTALVANE_BENCH=OFF
//   cmake --build build/plain --target game_determinism_test
//   TALVANE_WRITE_STEP_DIGESTS=1 build/plain/tests/game_determinism_test
// and the sanitizer build's run must then pass against it.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/global.h"
#include "game/game.h"
#include "tests/support/sample_play.h"
#include "tests/support/play_state.h"

// Clang names its sanitizers by feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TALVANE_CLANG_SANITIZED 1
#endif
#endif
#ifndef TALVANE_CLANG_SANITIZED
#define TALVANE_CLANG_SANITIZED 0
#endif

namespace {

// The hero's scripted walk and attacks, then the orc's AI alone.
constexpr int32_t fight_steps = 3 * test_support::key_script_steps;
constexpr int32_t fight_seed = 4242;

std::filesystem::path fixture_path() {
    return std::filesystem::path(TALVANE_SOURCE_DIR) / "tests" / "fixtures" / "play" / "seeded_fight_digests.txt";
}

std::string as_text(const std::vector<uint64_t>& digests) {
    std::string out;
    char line[32];
    for (const uint64_t d : digests) {
        std::snprintf(line, sizeof line, "%016" PRIx64 "\n", d);
        out += line;
    }
    return out;
}

std::vector<uint64_t> read_digests(const std::filesystem::path& path) {
    std::vector<uint64_t> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(std::strtoull(line.c_str(), nullptr, 16));
    return out;
}

class determinism : public test_support::sample_play_test {};

TEST_F(determinism, the_seeded_fight_steps_as_the_fixture_of_a_plain_build_has_it) {
    const std::vector<uint64_t> digests = test_support::record_key_stream(
        folder_.path() / "fight.keys", "scenes\\level1.scn", test_support::arena_key_script(), fight_steps, fight_seed);
    ASSERT_EQ(digests.size(), static_cast<size_t>(fight_steps));
    if (const char* write = std::getenv("TALVANE_WRITE_STEP_DIGESTS"); write != nullptr && *write == '1') {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || TALVANE_CLANG_SANITIZED
        GTEST_FAIL() << "the fixture is the plain build's: write it with a build without the sanitizers";
#endif
        std::filesystem::create_directories(fixture_path().parent_path());
        std::ofstream(fixture_path()) << as_text(digests);
        GTEST_SKIP() << "wrote " << fixture_path();
    }
    const std::vector<uint64_t> expected = read_digests(fixture_path());
    ASSERT_EQ(expected.size(), digests.size()) << "no fixture of " << fight_steps << " steps at " << fixture_path();
    for (size_t i = 0; i < digests.size(); ++i)
        ASSERT_EQ(digests[i], expected[i]) << "step " << i + 1
                                           << " differs from the plain build's: the fight moved, or this build "
                                              "computes another world (rewrite the fixture with a plain build)";
}

// Each machine of a network game holds the same fighters, but its own is
// its hero (its camera follows it, it remarks on its enemy). Offline play
// with the same keys and each hero in turn as this machine's must step the
// same world: nothing a fighter does may follow from which one is the hero.
TEST_F(determinism, the_world_is_the_same_whichever_fighter_is_this_machine_s_hero) {
    write_data("scenes/arena.scn", "scn 3\n0\ncourtyard\n-\n0\n1\n2\n");
    write_data("scenes/arena.evt", "");
    constexpr int32_t steps = 2 * test_support::key_script_steps;
    const auto script = test_support::arena_key_script();
    // The generators every machine draws from in step, after the play.
    const auto generators = [] {
        std::vector<int32_t> next{runtime_rand()};
        for (int stream = 0; stream < 4; ++stream) next.push_back(safe_random(stream));
        return next;
    };
    // The orc beside the first hero: that hero faces an enemy in reach,
    // the other one does not.
    const auto orc_beside_the_first_hero = [](game& g) {
        vec3 at{};
        g.cast.actors[0]->get_position(at);
        g.cast.actors[2]->teleport(at.x + 80.0f, at.y, at.z);
    };
    const std::vector<uint64_t> first =
        test_support::play_arena_match(script, steps, 2, 0, fight_seed, orc_beside_the_first_hero);
    ASSERT_EQ(first.size(), static_cast<size_t>(steps));
    const std::vector<int32_t> first_generators = generators();
    const std::vector<uint64_t> second =
        test_support::play_arena_match(script, steps, 2, 1, fight_seed, orc_beside_the_first_hero);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(generators(), first_generators) << "a machine drew on a shared generator for its hero alone";
    EXPECT_NE(first.front(), first.back()) << "the fighters moved";
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "step " << i + 1;
}

}  // namespace
