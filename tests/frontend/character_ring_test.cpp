/*
 * Checks the ring's two calculations without opening a page: where button i of n stands, and how
 * many characters are offered from the configured count and the loaded name list.
 */
#include "frontend/character_ring.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config/game_config.h"
#include "base/static_array.h"
#include "frontend/melee_setup.h"

namespace {

TEST(character_ring, eight_buttons_start_at_the_right_of_the_ring_and_go_round_clockwise_on_screen) {
    struct spot {
        int32_t i, n, x, y;
    };
    // Truncated toward zero: a cosine a hair below 0 puts the seventh at 319.
    for (const spot& s : {spot{1, 8, 488, 240}, spot{3, 8, 320, 408}, spot{5, 8, 152, 240}, spot{7, 8, 319, 72},
                          spot{1, 1, 488, 240}}) {
        int32_t x = 0;
        int32_t y = 0;
        character_ring::button_centre(s.i, s.n, x, y);
        EXPECT_EQ(x, s.x) << s.i << " of " << s.n;
        EXPECT_EQ(y, s.y) << s.i << " of " << s.n;
    }
}

TEST(character_ring, offers_no_more_buttons_than_characters_after_none) {
    struct count_case {
        int32_t configured, listed, offered;
    };
    const int32_t kept = game_config_object.character_count;
    // The "None" entry isn't counted: 4 names with 8 configured offer 3. Lists of one or no names
    // offer 0, never -1, and 30 configured stops at max_characters.
    for (const count_case& c : {count_case{8, 12, 8}, count_case{9, 12, 9}, count_case{8, 4, 3}, count_case{8, 1, 0},
                                count_case{8, 0, 0}, count_case{30, 40, character_ring::max_characters}}) {
        static_array<std::string> characters{40};
        for (int32_t i = 0; i < c.listed; ++i) characters.add(i == 0 ? "None" : "C" + std::to_string(i));
        g_melee_name_lists = {&characters, nullptr};
        game_config_object.character_count = c.configured;
        EXPECT_EQ(character_ring::selectable_count(), c.offered) << c.configured << " " << c.listed;
    }
    // The global still points to an array local to the loop, so it is cleared.
    g_melee_name_lists = {};
    game_config_object.character_count = kept;
}

}  // namespace
