// The two sample fighters, loaded from the sample set as the cast loads
// them, standing in the courtyard of the sample level with their swords,
// drawn by the software rasterizer through the room walk on the game's
// palette; the frame is compared by hash and written as a BMP when it
// differs.
#include <gtest/gtest.h>

#include "actors/fighter.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"

namespace {

using fighter_golden_frame = test_support::courtyard_view_test;

TEST_F(fighter_golden_frame, the_hero_and_the_orc_stand_in_the_courtyard_swords_in_hand) {
    colour_the_level();
    auto hero = test_support::load_sample_fighter("the_hero", 0);
    auto orc = test_support::load_sample_fighter("orc", 1);
    // Standing on the flagstones, turned toward each other.
    hero->position_ = {-55.0f, 97.0f, 150.0f};
    hero->angles = {228, 0, 0};
    orc->position_ = {60.0f, 101.0f, 135.0f};
    orc->angles = {30, 0, 0};
    for (fighter* f : {hero.get(), orc.get()}) {
        f->update_state();
        f->pose_limbs();
        f->update_limb_transforms();
    }
    const std::vector<uint8_t> pixels = draw({0.0f, 140.0f, 420.0f}, {0, 0, 8}, {hero.get(), orc.get()});
    EXPECT_TRUE(test_support::matches_golden_frame("golden_fighters_in_the_courtyard", pixels, width, height, palette,
                                                   0xa455a38a4f38b414ull));
}

}  // namespace
