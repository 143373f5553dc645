/*
 * Checks how start_up seeds the runtime generator and picks the first page, and how shut_down
 * releases what is left. The virtual clock stands at 123456, which makes the recorded seed
 * predictable. The key stream, its playback flag, g_norand and current_page are globals that steer
 * both calls, so TearDown puts them back for the next test.
 */
#include "core/start_up.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/global.h"
#include "core/options.h"
#include "core/page.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "host/clock.h"

namespace {

class closing_page : public page {
public:
    closing_page() : page("p") {}
    void close() override { ++closes; }
    int closes = 0;
};

struct counted_game : game {
    ~counted_game() override { ++deleted; }
    // Static because the object is gone by the time the count is read.
    static inline int deleted = 0;
};

class start_up_test : public testing::Test {
protected:
    void SetUp() override { host::use_virtual_clock(123456); }
    void TearDown() override {
        host::use_real_clock();
        g_norand = 0;
        // Closes a stream the test left open. shut_down sets the pointer to null, so a stream it
        // closed is not closed twice.
        if (g_key_stream != nullptr) std::fclose(g_key_stream);
        g_key_stream = nullptr;
        g_key_stream_playback = 0;
        current_page = nullptr;
    }
};

TEST_F(start_up_test, makes_the_first_page_current_and_norand_repeats_the_runtime_sequence) {
    g_norand = 1;
    start_up();
    EXPECT_EQ(current_page, g_first_page);
    int32_t a = runtime_rand();
    // Moving the clock shows that the repeated sequence does not come from the time.
    host::advance_virtual_clock(999);
    start_up();
    EXPECT_EQ(runtime_rand(), a);
}

// The seed heads a recorded key stream and is taken back from it on play-back.
TEST_F(start_up_test, a_recorded_seed_is_written_and_played_back) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    g_key_stream = stream;
    start_up();
    int32_t recorded = runtime_rand();
    ASSERT_EQ(std::ftell(stream), 4);
    std::rewind(stream);
    unsigned char bytes[4] = {};
    ASSERT_EQ(std::fread(bytes, 1, 4, stream), 4u);
    // The seed is stored low byte first: 64 + 226 * 256 + 1 * 65536 = 123456.
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 123456);

    std::rewind(stream);
    g_key_stream_playback = 1;
    // The clock now gives another value, so an equal random number must come from the seed in the
    // stream.
    host::advance_virtual_clock(5000);
    start_up();
    EXPECT_EQ(runtime_rand(), recorded);
}

TEST_F(start_up_test, shut_down_closes_the_page_deletes_the_game_and_closes_the_stream) {
    closing_page p;
    current_page = &p;
    game_object = new counted_game;
    g_key_stream = std::tmpfile();
    shut_down();
    EXPECT_EQ(p.closes, 1);
    EXPECT_EQ(counted_game::deleted, 1);
    EXPECT_EQ(game_object, nullptr);
    EXPECT_EQ(g_key_stream, nullptr);
    current_page = nullptr;
    shut_down();  // no page and never a game: nothing to do twice
    EXPECT_EQ(counted_game::deleted, 1);
}

}  // namespace
