// A missile seen in play: the sample set's fireball in flight across the
// courtyard toward the orc, its burning core inside the see-through glow
// that has swollen about it since it left the hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/projectile.h"
#include "base/data_file.h"
#include "render/palette_manager.h"
#include "render/sprite.h"
#include "tests/actors/flat_ground.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "world/moving_object.h"

namespace {

using projectile_golden_frame = test_support::courtyard_view_test;

TEST_F(projectile_golden_frame, a_fireball_flies_at_the_orc_in_its_glow) {
    colour_the_level();
    palette_manager_object.build_translucency_tables();
    test_support::ground_world flagstones(arena());
    auto orc = test_support::load_sample_fighter("orc", 1);
    orc->position_ = {60.0f, 101.0f, 135.0f};
    orc->angles = {30, 0, 0};
    orc->orientation_.set(orc->angles[0], orc->angles[1], orc->angles[2]);
    orc->pose_limbs();
    orc->update_limb_transforms();

    projectile fireball("projectiles\\fireball.PRJ", -1);
    ASSERT_NE(fireball.image, nullptr);
    ASSERT_NE(fireball.trail, nullptr);
    fireball.activate(arena());
    fireball.set_placement({-160.0f, 130.0f, 170.0f}, so3{});
    fireball.launch(orc->position_ - vec3{-160.0f, 120.0f, 170.0f});
    // Eight steps out of the hand: the glow is nearly three times its size.
    for (int32_t step = 0; step < 8; ++step) {
        update_sprites();
        projectile::update_all();
    }
    ASSERT_EQ(fireball.active, 1);
    EXPECT_NEAR(fireball.trail_scale, 3.059f, 1e-3f);
    const std::vector<uint8_t> pixels = draw({0.0f, 140.0f, 420.0f}, {0, 0, 8}, {orc.get()});
    EXPECT_TRUE(test_support::matches_golden_frame("golden_fireball_in_flight", pixels, width, height, palette,
                                                   0xc367477c6f1615e2ull));
    fireball.deactivate();
}

}  // namespace
