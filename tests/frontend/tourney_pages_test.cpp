/*
 * Compares the text battle_stats_text(0) builds with the counts and survival time each test puts
 * in melee_setup_object. That object is shared by the whole program, so both tests first give it a
 * fresh one-name setup and finally one with an empty name, which keeps their numbers out of later
 * tests.
 */
#include "frontend/tourney_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/melee_setup.h"

namespace {

TEST(battle_stats_text, counts_heads_apart_from_the_other_limbs_and_says_one_without_an_s) {
    struct sever_case {
        int32_t limbs, heads;
        const char* limb_text;
        const char* head_text;
    };
    // The limb count includes the heads: 3 severed limbs with 1 head among them read as 2 limbs.
    for (const sever_case& c : {sever_case{3, 1, "<D=2> limbs\n", "<D=1> head\n"},
                                sever_case{1, 0, "<D=1> limb\n", "<D=0> heads\n"},
                                sever_case{2, 2, "<D=0> limbs\n", "<D=2> heads\n"}}) {
        melee_setup_object = melee_setup("Ann Lee");
        melee_setup_object.stats.severed_limb_count[0] = c.limbs;
        melee_setup_object.stats.severed_head_count[0] = c.heads;
        const std::string text = battle_stats_text(0);
        EXPECT_EQ(text.rfind("Ann Lee\nStill alive\nKilled <D=0>\n", 0), 0u) << text;
        EXPECT_NE(text.find(std::string("Severed\n") + c.limb_text), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("Severed\n") + c.head_text), std::string::npos) << text;
    }
    melee_setup_object = melee_setup("");
}

TEST(battle_stats_text, a_dead_fighter_says_how_long_it_survived) {
    melee_setup_object = melee_setup("Brom");
    melee_setup_object.stats.survival_seconds[0] = 42;
    EXPECT_NE(battle_stats_text(0).find("Survived for\n<D=42> seconds\n"), std::string::npos);
    melee_setup_object = melee_setup("");
}

}  // namespace
