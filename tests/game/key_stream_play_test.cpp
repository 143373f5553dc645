// A recorded key stream drives the hero of the sample level through its
// network player brain, and plays back alike: the fighters' bodies are the
// same after every step of two playbacks and of the recording itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "game/game.h"
#include "game/settings_table.h"
#include "platform/key_stream.h"
#include "tests/support/sample_play.h"
#include "tests/support/play_state.h"

namespace {

// Each run records a scripted key stream to a file, plays that file back twice, and compares one
// state value per step across the three runs. A further recording without keys gives the place
// where the hero stands when nothing drives it. The control scheme must be applied before the
// first recording, because it also selects the script. The hero's position is read from the global
// game object, so it has to be taken right after the playback it belongs to.
class key_stream_play : public test_support::sample_play_test, public ::testing::WithParamInterface<int32_t> {
protected:
    static vec3 hero_position() {
        vec3 at{};
        if (game_object->cast.hero() != nullptr) game_object->cast.hero()->get_position(at);
        return at;
    }
};

TEST_P(key_stream_play, two_playbacks_give_the_same_fighters_at_every_step) {
    const int32_t scheme = GetParam();
    setting_value::from_index(setting_rows::control, scheme).apply();
    const std::filesystem::path stream = folder_.path() / "hero.keys";
    const auto script = scheme == 0 ? test_support::arena_key_script() : test_support::qelm_key_script();
    constexpr int32_t steps = test_support::key_script_steps;

    // Only the recording is given the seed 4242; the playbacks get just the file, which begins
    // with the seed.
    const std::vector<uint64_t> recorded =
        test_support::record_key_stream(stream, "scenes\\level1.scn", script, steps, 4242);
    ASSERT_TRUE(std::filesystem::exists(stream));
    const auto size = static_cast<int64_t>(std::filesystem::file_size(stream));
    EXPECT_EQ(size, key_stream_seed_size + key_stream_record_size * static_cast<int64_t>(script.size()))
        << "the seed, then one record per stroke";

    // Without keys the hero stands where the scene put it.
    const std::filesystem::path quiet = folder_.path() / "quiet.keys";
    // Same scene, seed and step count as the real stream, so any difference in the outcome comes
    // from the keys.
    test_support::record_key_stream(quiet, "scenes\\level1.scn", {}, steps, 4242);
    const std::vector<uint64_t> standing = test_support::play_key_stream(quiet, "scenes\\level1.scn", steps);
    const vec3 stood = hero_position();

    const std::vector<uint64_t> first = test_support::play_key_stream(stream, "scenes\\level1.scn", steps);
    ASSERT_EQ(first.size(), static_cast<size_t>(steps));
    const vec3 walked = hero_position();
    // Sums the distances along x and z and leaves height out: 6 along one and 5 along the other
    // gives 11 and passes.
    EXPECT_GT(std::abs(walked.x - stood.x) + std::abs(walked.z - stood.z), 10.0f) << "the stream walks the hero";
    EXPECT_NE(first, standing);
    const std::vector<uint64_t> second = test_support::play_key_stream(stream, "scenes\\level1.scn", steps);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // An assertion that ends the test reports the first step that differs, not every later one
        // that follows from it.
        ASSERT_EQ(first[i], second[i]) << "step " << i;
        ASSERT_EQ(first[i], recorded[i]) << "step " << i << ": the playback is the recorded play";
    }
}

INSTANTIATE_TEST_SUITE_P(schemes, key_stream_play, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == 0 ? std::string("arcade") : std::string("qelm");
                         });

}  // namespace
