#include "frontend/fighter_portrait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdint>
#include <cstring>
#include <vector>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "render/bitmap.h"
#include "world/polygonal_body.h"
#include "render/palette_manager.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/data_fixture.h"

namespace {

class fighter_portrait_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        init_color_matching();
        // A page palette of greys, so that the fighter's colours map somewhere.
        for (int32_t i = 0; i < 256; ++i) {
            const auto grey = static_cast<uint8_t>(i / 4);
            palette_manager_object.base.set_color(i, grey, grey, grey);
        }
        forget_fighter_portraits();
    }
    void TearDown() override {
        forget_fighter_portraits();
        data_set_test::TearDown();
    }
};

// The button picture of the ring's size: a frame of 7 pixels, the backdrop,
// and the name plate in the 24 rows at its foot.
TEST_F(fighter_portrait_test, the_fighter_stands_in_the_backdrop_and_leaves_the_frame_and_the_name_plate_alone) {
    const test_support::sample_arena arena;
    constexpr int32_t w = 88, h = 112;
    bitmap_imp picture(w, h, -1, 1);
    ASSERT_NE(picture.pixels, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.stride) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(1 + (x + y) % 3);
    std::vector<uint8_t> before(picture.pixels, picture.pixels + static_cast<size_t>(picture.stride) * h);

    draw_fighter_portrait(3, picture);  // the hero

    int32_t drawn = 0;
    int32_t lowest = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(picture.stride) + static_cast<size_t>(x);
            if (picture.pixels[at] == before[at]) continue;
            ++drawn;
            lowest = std::max(lowest, y);
            ASSERT_TRUE(x >= 7 && x < w - 7 && y >= 7 && y < h - 24) << "drawn over the frame or plate at " << x << "," << y;
        }
    EXPECT_GT(drawn, 400) << "a whole fighter, not a few pixels";
    EXPECT_GE(lowest, h - 34) << "the feet near the foot of the backdrop";
}

// Each character of the ring in its guard: both hands low and near the body,
// the sword hand before it, not stretched out sideways at shoulder height
// as the loaded limbs hold them.
TEST_F(fighter_portrait_test, the_fighters_stand_in_their_guard_with_the_arms_lowered) {
    const test_support::sample_arena arena;
    for (const int32_t character : {1, 3}) {  // the orc, the hero
        SCOPED_TRACE(character);
        std::unique_ptr<fighter> f = portrait_fighter(character);
        ASSERT_NE(f, nullptr);
        f->pose_limbs();
        f->update_limb_transforms();
        const limb* head = f->limb_table[limb_row::head];
        ASSERT_TRUE(head != nullptr && head->body != nullptr);
        const float reach = f->upper_arm_length + f->forearm_length;
        ASSERT_GT(reach, 0.0f);
        for (const arm_control& arm : f->arm_controls) {
            const limb* hand = f->limb_table[static_cast<size_t>(arm.limb_rows[3])];
            const limb* shoulder = f->limb_table[static_cast<size_t>(arm.limb_rows[1])];
            ASSERT_TRUE(hand != nullptr && hand->body != nullptr && shoulder != nullptr && shoulder->body != nullptr);
            const vec3 from_shoulder = hand->body->position - shoulder->body->position;
            EXPECT_LT(from_shoulder.y, -0.3f * reach) << "the hand hangs below the shoulder";
            const vec3 from_axis = hand->body->position - f->position_;
            EXPECT_LT(std::sqrt(from_axis.x * from_axis.x + from_axis.z * from_axis.z), 0.9f * reach)
                << "the hand is near the body, not at arm's length";
        }
        EXPECT_LT(head->body->position.y, f->position_.y + 2.0f * f->stand_height) << "standing, not floating";
    }
}

}  // namespace
