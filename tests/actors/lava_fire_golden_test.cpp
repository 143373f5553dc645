// A body burning in lava as the player sees it: the orc of the sample set in
// the flames the lava lights at its feet, drawn through the courtyard's
// room walk with the level's own fire picture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/fighter.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "tests/actors/flat_ground.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "world/moving_object.h"

namespace {

using lava_fire_golden_frame = test_support::courtyard_view_test;

TEST_F(lava_fire_golden_frame, the_orc_burns_in_the_flames_at_its_feet) {
    colour_the_level();
    test_support::ground_world flagstones(arena());
    auto orc = test_support::load_sample_fighter("orc", 1);
    orc->position_ = {20.0f, 101.0f, 135.0f};
    orc->angles = {30, 0, 0};
    orc->orientation_.set(orc->angles[0], orc->angles[1], orc->angles[2]);
    orc->pose_limbs();
    orc->update_limb_transforms();
    // The fire as the lava makes it: 50 by 108, standing on the floor.
    tmap* map = create_tmap("courtyard\\LVAFIRE.TXM", "", {50.0f, 108.0f, 50.0f}, {0.0f, 180.0f, 0.0f}, 0, 1, 0);
    ASSERT_NE(map, nullptr);
    const vec3 still{};
    auto fire = std::make_unique<sprite>(map, 50.0f, 108.0f, 50.0f, vec3{0.0f, 180.0f, 0.0f}, &still, 0x20000u, -1);
    moving_object& body = sprite_body(*fire);
    body.set_position({orc->position_.x, 0.0f + 54.0f, orc->position_.z});
    body.set_room(arena());
    sprite_body_changed(*fire);
    const std::vector<uint8_t> pixels = draw({0.0f, 140.0f, 420.0f}, {0, 0, 8}, {orc.get()});
    EXPECT_TRUE(test_support::matches_golden_frame("golden_orc_burning_in_lava", pixels, width, height, palette,
                                                   0x1bd4796445a51922ull));
}

}  // namespace
