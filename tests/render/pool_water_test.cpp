// The courtyard's pool drawn as the level gives it: a water surface whose
// textured faces are blended with what lies under them, drawn after the
// fighter who stands in it, so that the fighter's legs show through the
// water, tinted by it, and the pool's floor too.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "render/water.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "tools/writers/ter_writer.h"
#include "world/water_surface.h"

namespace {

namespace level = writers::sample_level;

class pool_water : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        ASSERT_EQ(world.water_count(), 1);
        water_ = world.waters[0].get();
        for (int32_t i = 0; i < 5; ++i) water_->update_world();
    }
    fighter* stand_in_the_pool(const vec3& at) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        fighter* f = cast_.load("the_hero", 3, &reference_, p);
        // On the basin's floor, under the hidden water face that the floor
        // search from above would stop at.
        f->teleport(at.x, level::pool_bottom + f->stand_height, at.z);
        f->floor_height_ = level::pool_bottom;
        f->update_state();
        f->pose_limbs();
        f->update_limb_transforms();
        return f;
    }
    // The view down into the pool from its south-west corner, with or
    // without the water and the fighter (out of every room, it is not drawn).
    std::vector<uint8_t> view(fighter* f, bool with_fighter, bool with_water) {
        const float y = water_->position.y;
        if (!with_water) water_->position.y = -1.0e6f;
        for (body_vertex& v : water_->vertices) v.world.y += water_->position.y - y;
        room* home = f->room();
        if (!with_fighter) f->set_room(nullptr);
        std::vector<uint8_t> pixels = with_fighter ? draw({-330.0f, 110.0f, -330.0f}, {160, 0, 16}, {f})
                                                   : draw({-330.0f, 110.0f, -330.0f}, {160, 0, 16}, {});
        f->set_room(home);
        for (body_vertex& v : water_->vertices) v.world.y -= water_->position.y - y;
        water_->position.y = y;
        return pixels;
    }
    water_surface* water_ = nullptr;
};

TEST_F(pool_water, the_faces_are_textured_and_blended_three_parts_water_to_one) {
    for (const polygon& p : water_->polygons) {
        EXPECT_EQ(p.kind, polygon::kind_textured);
        EXPECT_NE(p.tmap, nullptr);
        EXPECT_TRUE(p.is_translucent());
        EXPECT_EQ(p.translucency_kind(), 2);
    }
}

TEST_F(pool_water, a_fighter_standing_in_the_pool_is_seen_through_the_water) {
    palette_manager_object.build_translucency_tables();
    fighter* hero = stand_in_the_pool({-150.0f, 0.0f, -150.0f});
    ASSERT_LT(hero->position_.y - hero->stand_height, water_->position.y - 40.0f) << "standing deep in the water";
    const std::vector<uint8_t> both = view(hero, true, true), water_only = view(hero, false, true);
    const std::vector<uint8_t> fighter_only = view(hero, true, false), neither = view(hero, false, false);
    // Where the fighter and the water both show against the empty pool,
    // either the water lies over the fighter's legs, tinting them, or the
    // fighter stands in front of the water: in neither case is it hidden.
    int32_t overlap = 0, hidden = 0, tinted = 0;
    for (size_t k = 0; k < both.size(); ++k) {
        if (fighter_only[k] == neither[k] || water_only[k] == neither[k]) continue;
        ++overlap;
        if (both[k] == water_only[k]) ++hidden;
        if (both[k] != fighter_only[k]) ++tinted;
    }
    ASSERT_GT(overlap, 200);
    // Three parts water to one can land on the water's own palette entry
    // here and there; a hidden fighter would match it everywhere.
    EXPECT_LT(hidden, overlap / 10) << "the water hides nothing of the fighter";
    EXPECT_GT(tinted, 200) << "it lies over the legs";
    EXPECT_TRUE(test_support::matches_golden_frame("golden_pool_water", both, width, height, palette, 0x7ac5584d17d322dbull));
}

}  // namespace
