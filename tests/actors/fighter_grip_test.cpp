// A sample fighter whose sword is held in both hands: the weapon hand's
// block grips it, the other hand closes on the hilt behind it, within the
// arm's reach and without NaN when the hilt is out of reach; a golden frame
// shows the grip in the courtyard.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "host/registry_store.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/data_fixture.h"
#include "tests/support/golden_frame.h"
#include "world/polygonal_body.h"

namespace {

class two_handed_grip : public test_support::courtyard_view_test {
protected:
    void SetUp() override {
        courtyard_view_test::SetUp();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        reference_.world = &world;
        reference_.cast = &cast_;
        // The hero's longsword, marked for both hands, in the data root that
        // is read before the sample set.
        const std::string file = "the_hero/hero_sword_hand_r.WPN";
        std::string text = test_support::read_file(std::string(TALVANE_BINARY_DIR) + "/data/" + file);
        const std::string one_hand = "# two handed\n0\n";
        const size_t at = text.find(one_hand);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, one_hand.size(), "# two handed\n1\n");
        write_data(file, text);
    }
    void TearDown() override {
        cast_.clear();
        courtyard_view_test::TearDown();
    }
    fighter* load_hero(float x, float z) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = 0;
        fighter* f = cast_.load("the_hero", 3, &reference_, p);
        f->teleport(x, f->position_.y, z);
        f->snap_to_floor();
        return f;
    }
    static void settle(fighter& f, int32_t steps) {
        for (int32_t i = 0; i < steps; ++i) {
            f.update();
            f.update_limb_transforms();
        }
    }
    static const polygonal_body& body_of(const fighter& f, int32_t row) {
        return *f.limb_table[static_cast<size_t>(row)]->body;
    }
    static vec3 hand_at(const fighter& f, int32_t block) {
        return body_of(f, f.arm_controls[static_cast<size_t>(block)].limb_rows[3]).position;
    }
    static vec3 shoulder_at(const fighter& f, int32_t block) {
        return body_of(f, f.arm_controls[static_cast<size_t>(block)].upper_limb).position;
    }
    // The lengths of a block's upper arm and forearm as its limbs have them.
    static float upper_of(const fighter& f, int32_t block) {
        return vec3::length(f.limb_table[static_cast<size_t>(f.arm_controls[static_cast<size_t>(block)].limb_rows[2])]->offset);
    }
    static float fore_of(const fighter& f, int32_t block) {
        return vec3::length(f.limb_table[static_cast<size_t>(f.arm_controls[static_cast<size_t>(block)].limb_rows[3])]->offset);
    }
    // The solver bends every arm as one of the fighter's measured lengths:
    // an arm whose own limbs are longer or shorter lands off by as much.
    static float length_slack(const fighter& f) {
        float slack = 0.0f;
        for (int32_t block = 0; block < 2; ++block)
            slack += std::fabs(upper_of(f, block) - f.upper_arm_length) + std::fabs(fore_of(f, block) - f.forearm_length);
        return slack;
    }
    // Every limb's world orientation and position is a number.
    static bool finite_pose(const fighter& f) {
        for (const limb* l : f.limb_table) {
            if (l == nullptr || l->body == nullptr) continue;
            for (const float v : l->body->orientation.m)
                if (!std::isfinite(v)) return false;
            for (const float v : {l->body->position.x, l->body->position.y, l->body->position.z})
                if (!std::isfinite(v)) return false;
        }
        return true;
    }
    environment_reference reference_{0, nullptr};
    cast cast_;
};

TEST_F(two_handed_grip, a_two_handed_weapon_puts_the_other_hand_on_its_hilt) {
    fighter* hero = load_hero(0.0f, 150.0f);
    ASSERT_EQ(hero->arm_controls[0].mode, 2);
    ASSERT_EQ(hero->arm_controls[1].mode, 3);
    const float slack = length_slack(*hero) + 1.0f;
    // The hilt's length along the weapon hand's own axis (-x for the right
    // hand, where the fist's knuckles lie): 0 puts both hands at one point.
    for (const float handle : {0.0f, -8.0f, 8.0f}) {
        hero->attributes->value(HANDLE_X) = handle;
        settle(*hero, 30);
        ASSERT_TRUE(finite_pose(*hero)) << handle;
        const vec3 main = hand_at(*hero, 0), off = hand_at(*hero, 1);
        // Where the other hand should close: along the weapon hand's x.
        vec3 along{};
        body_of(*hero, hero->arm_controls[0].limb_rows[3]).orientation.transform(handle, 0.0f, 0.0f, along);
        const vec3 miss = off - (main + along);
        EXPECT_LT(vec3::length(miss), slack) << handle;
        // Both hands within reach of their shoulders.
        for (int32_t block = 0; block < 2; ++block)
            EXPECT_LE(vec3::length(hand_at(*hero, block) - shoulder_at(*hero, block)),
                      upper_of(*hero, block) + fore_of(*hero, block) + 0.1f)
                << handle;
    }
}

TEST_F(two_handed_grip, a_hilt_out_of_reach_stretches_the_arm_toward_it) {
    fighter* hero = load_hero(0.0f, 150.0f);
    ASSERT_EQ(hero->arm_controls[1].mode, 3);
    // The other arm straightened: as long as its own limbs.
    const float reach = upper_of(*hero, 1) + fore_of(*hero, 1);
    // Far beyond both arms, either way along the hilt.
    for (const float handle : {-400.0f, 400.0f}) {
        hero->attributes->value(HANDLE_X) = handle;
        settle(*hero, 10);
        ASSERT_TRUE(finite_pose(*hero)) << handle;
        const vec3 main = hand_at(*hero, 0);
        vec3 along{};
        body_of(*hero, hero->arm_controls[0].limb_rows[3]).orientation.transform(handle, 0.0f, 0.0f, along);
        const vec3 from = shoulder_at(*hero, 1);
        const vec3 wanted = main + along - from, got = hand_at(*hero, 1) - from;
        // Straight, pointing at the hilt.
        EXPECT_NEAR(vec3::length(got), reach, 0.05f) << handle;
        EXPECT_GT(vec3::dot(got, wanted) / (vec3::length(got) * vec3::length(wanted)), 0.99f) << handle;
    }
    // Shoulders measured wider than both arms together leave no point
    // ahead that both reach: the arms still stretch, in numbers.
    hero->attributes->value(HANDLE_X) = 9.0f;
    hero->shoulder_width = 3.0f * hero->arm_length;
    settle(*hero, 10);
    EXPECT_TRUE(finite_pose(*hero));
    for (int32_t block = 0; block < 2; ++block)
        EXPECT_LE(vec3::length(hand_at(*hero, block) - shoulder_at(*hero, block)),
                  upper_of(*hero, block) + fore_of(*hero, block) + 0.1f)
            << block;
}

TEST_F(two_handed_grip, the_grip_reposes_the_other_arm_whatever_its_own_mode) {
    fighter* hero = load_hero(0.0f, 150.0f);
    hero->attributes->value(HANDLE_X) = 0.0f;
    // An empty-hand block and a blade-control block both meet the weapon
    // hand at its wrist.
    for (const int32_t mode : {1, 0}) {
        hero->arm_controls[1].mode = mode;
        settle(*hero, 10);
        ASSERT_TRUE(finite_pose(*hero)) << mode;
        EXPECT_LT(vec3::length(hand_at(*hero, 1) - hand_at(*hero, 0)), length_slack(*hero) + 1.0f) << mode;
    }
}

TEST_F(two_handed_grip, golden_frame_of_the_hero_holding_the_longsword_in_both_hands) {
    colour_the_level();
    fighter* hero = load_hero(0.0f, 250.0f);
    hero->attributes->value(HANDLE_X) = 9.0f;
    settle(*hero, 30);
    ASSERT_TRUE(finite_pose(*hero));
    // Seen from the side: the blade held forward, both hands on the hilt.
    const std::vector<uint8_t> pixels = draw({150.0f, 150.0f, 330.0f}, {44, 0, 8}, {hero});
    EXPECT_TRUE(test_support::matches_golden_frame("golden_two_handed_grip", pixels, width, height, palette,
                                                   0x2a0c96c166408853ull));
}

}  // namespace
