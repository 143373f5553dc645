// The fighter's side of damage: footing, the forms of death, and the ring
// of the last hits its weapon dealt.
#include <gtest/gtest.h>

#include <memory>

#include "actors/fighter.h"
#include "base/config/run_flags.h"
#include "base/global.h"
#include "frontend/melee_setup.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/polygonal_body.h"

namespace {

constexpr int32_t right_foot = 3;
constexpr int32_t left_foot = 6;
constexpr int32_t head = 15;

class fighter_damage_test : public test_support::box_fighter_test {
protected:
    void SetUp() override {
        box_fighter_test::SetUp();
        f_->number = 1;
        // An attribute no file sets reads 7777, which would make it immortal.
        f_->attributes->value(IMMORTAL) = 0.0f;
        for (int32_t slot = 0; slot < 16; ++slot) f_->attributes->limb_hit_points[static_cast<size_t>(slot)] = 50.0f;
        ASSERT_EQ(f_->is_alive(), 1);
    }
};

// The state update: a body with its legs and head dies at exactly 0 hit
// points, paralysed or not, and starts its fall.
TEST_F(fighter_damage_test, a_fighter_dies_at_exactly_zero_hit_points_even_paralysed) {
    const struct {
        float hit_points;
        int32_t paralysed;
        int32_t alive_after;
    } cases[] = {{0.01f, 0, 1}, {0.0f, 0, 0}, {0.0f, 1, 0}, {-5.0f, 1, 0}};
    for (const auto& c : cases) {
        f_->attributes->alive = 1;
        f_->airborne = 0;
        f_->attributes->hit_points = c.hit_points;
        f_->set_paralyzed(c.paralysed);
        f_->update_state();
        EXPECT_EQ(f_->is_alive(), c.alive_after) << c.hit_points << " " << c.paralysed;
        EXPECT_EQ(f_->is_airborne(), c.alive_after == 0 ? 1 : 0) << c.hit_points << " " << c.paralysed;
    }
}

TEST_F(fighter_damage_test, one_lost_leg_leaves_the_fighter_alive_and_two_kill_it) {
    struct row {
        int32_t lost;
        int32_t feet, alive, side;
    };
    const row rows[] = {{-1, 2, 1, 0}, {left_foot, 1, 1, 0}, {right_foot, 0, 0, -1}};
    for (const row& r : rows) {
        f_->airborne = 0;
        if (r.lost >= 0) f_->set_limb_hp(r.lost, 0.0f);
        EXPECT_EQ(f_->check_legs_and_falls(), r.feet) << r.lost;
        // Each change of footing starts a fall.
        EXPECT_EQ(f_->is_airborne(), r.lost >= 0 ? 1 : 0) << r.lost;
        EXPECT_EQ(f_->feet_count, r.feet);
        EXPECT_EQ(f_->is_alive(), r.alive) << r.lost;
        EXPECT_EQ(f_->last_foot_side, r.side) << r.lost;
    }
    EXPECT_EQ(f_->previous_feet_count, 1);
}

TEST_F(fighter_damage_test, a_lost_head_or_a_fall_out_of_the_world_kills_even_on_both_feet) {
    struct row {
        const char* what;
        float y;
        int32_t lose_head;
        int32_t alive;
    };
    const row rows[] = {
        {"standing", 0.0f, 0, 1},
        {"at the bottom of the world", -2000.0f, 0, 1},
        {"below it", -2000.5f, 0, 0},
        {"headless", 0.0f, 1, 0},
    };
    for (const row& r : rows) {
        f_->attributes->alive = 1;
        f_->set_limb_hp(head, r.lose_head != 0 ? 0.0f : 50.0f);
        f_->position_.y = r.y;
        f_->airborne = 0;
        EXPECT_EQ(f_->check_legs_and_falls(), 2) << r.what;
        EXPECT_EQ(f_->is_alive(), r.alive) << r.what;
        // The dead fall, even on both feet.
        EXPECT_EQ(f_->is_airborne(), r.alive == 0 ? 1 : 0) << r.what;
    }
}

TEST_F(fighter_damage_test, perish_twice_works_once_and_never_on_the_immortal) {
    // The random stream after dying by that many calls.
    const auto stream_after = [&](int32_t calls) {
        f_->attributes->alive = 1;
        f_->last_attacker_id = 2;
        seed_safe_random(1763, 0);
        for (int32_t i = 0; i < calls; ++i) f_->perish();
        return safe_random(0);
    };
    melee_setup_object.reset_stats();
    g_frame_counter = 5 * 18 + 7;
    const int32_t once = stream_after(1);
    EXPECT_EQ(f_->is_alive(), 0);
    EXPECT_EQ(f_->last_attacker_id, 40) << "the kill is counted";
    EXPECT_EQ(melee_setup_object.stats.kills[1][2], 1) << "fighter 2 killed fighter 1";
    EXPECT_EQ(melee_setup_object.stats.survival_seconds[1], 5);
    EXPECT_EQ(stream_after(2), once) << "the second call draws no second death cry";
    EXPECT_EQ(f_->is_alive(), 0);
    EXPECT_EQ(melee_setup_object.stats.kills[1][2], 2) << "each death once: two deaths";

    f_->attributes->value(IMMORTAL) = 1.0f;
    const int32_t untouched = stream_after(0);
    stream_after(0);
    f_->kill();
    f_->fire_death();
    EXPECT_EQ(f_->is_alive(), 1);
    EXPECT_EQ(f_->last_attacker_id, 2);
    EXPECT_EQ(melee_setup_object.stats.kills[1][2], 2) << "the immortal is never counted";
    melee_setup_object.reset_stats();
    g_frame_counter = 0;
    const int32_t after_immortal = safe_random(0);
    seed_safe_random(1763, 0);
    safe_random(0);
    EXPECT_EQ(after_immortal, safe_random(0)) << "nothing drawn";
    EXPECT_NE(untouched, once);
}

TEST_F(fighter_damage_test, the_hit_ring_keeps_the_five_newest) {
    for (int32_t i = 0; i < 6; ++i) f_->record_hit(f_->limb_table[static_cast<size_t>(i + 1)], i, 0, 0, i);
    EXPECT_EQ(f_->hit_ring[0].thrust, 5) << "the sixth overwrote the first";
    EXPECT_EQ(f_->hit_ring[0].struck, f_->limb_table[6]);
    EXPECT_EQ(f_->hit_ring[1].thrust, 1);
}

}  // namespace
