// The fighter in the level: dropping it onto the floor, placing it, the
// floor it stands on, its room and the target it faces.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "tests/support/level_fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/room.h"

// Drops fighters onto level geometry and steps their choice of target. One case uses an empty
// envir; the others share a sample level and a cast through one environment_reference.
// snap_to_floor sets the height, room and ground polygons, and measure_floor then chooses between
// the body's floor and the feet's. choose_target is called step by step, since the target,
// countdown and remark timer carry over from call to call. The remark flag declared here is a
// global, so the case that reads it clears it first.
extern int32_t g_hero_target_remarked;

namespace {

TEST(fighter_placement, over_a_pit_the_fighter_drops_to_the_no_floor_height_and_leaves_its_room) {
    envir pit;
    environment_reference reference(0, nullptr);
    reference.world = &pit;
    fighter f(10.0f, 50.0f, 20.0f, &reference, 1, -1);
    f.stand_height = 90.0f;
    room old;
    // Given a room first, so that leaving it can be seen. The room is declared after the fighter
    // and is destroyed before it, by which time the snap has taken the fighter out.
    f.set_room(&old);
    f.snap_to_floor();
    // The standing height is added to the no-floor height as to any floor: -10000 + 90 = -9910.
    EXPECT_FLOAT_EQ(f.position_.y, -10000.0f + 90.0f);
    EXPECT_FLOAT_EQ(f.position_.x, 10.0f);
    EXPECT_EQ(f.room(), nullptr) << "the old room is left and no floor gives a new one";
    EXPECT_EQ(f.ground_polygon, nullptr);
    EXPECT_FLOAT_EQ(f.foot_floor_heights[0], -10000.0f);
    EXPECT_EQ(f.state_word, 2);
    EXPECT_EQ(f.teleported, 1);
}

class placement_test : public test_support::sample_level_test {
protected:
    void SetUp() override {
        sample_level_test::SetUp();
        // The world comes from the base fixture, so it is hooked up after the base SetUp.
        reference_.world = &world;
        reference_.cast = &cast_;
    }
    void TearDown() override {
        // The fighters go before the level does, as they hold pointers to its rooms and polygons.
        cast_.clear();
        sample_level_test::TearDown();
    }
    // The cast's slot owns the new fighter; the returned pointer is borrowed and lasts until the
    // slot is refilled or the cast cleared. The reach of 100 sets the distances in the target
    // cases, and the folder tells the hero from the others.
    fighter* add(int32_t slot, float x, float z, const char* folder = "orc\\") {
        auto& f = cast_.actors[static_cast<size_t>(slot)];
        f = std::make_unique<fighter>(x, 90.0f, z, &reference_, slot, -1);
        std::strcpy(f->directory.data(), folder);
        f->strike_reach = 100.0f;
        f->stand_height = 90.0f;
        cast_.count_actors();
        return f.get();
    }
    environment_reference reference_{0, nullptr};
    cast cast_;
};

TEST_F(placement_test, a_fighter_snapped_onto_the_courtyard_stands_on_it_in_its_room) {
    fighter* f = add(0, 0.0f, 100.0f);
    f->snap_to_floor();
    EXPECT_FLOAT_EQ(f->position_.y, f->floor_height() + 90.0f);
    EXPECT_NE(f->ground_polygon, nullptr);
    EXPECT_EQ(f->room(), arena());
    EXPECT_GT(f->floor_candidate_count, 0);
}

TEST_F(placement_test, the_feet_s_floor_holds_unless_the_floor_under_the_body_is_higher_than_a_step) {
    fighter* f = add(0, 0.0f, 100.0f);
    f->snap_to_floor();
    const float floor = f->floor_height();
    // The lower foot is 25 under the body's floor. A leg height of 30 covers that drop, so the
    // foot's floor holds; 20 does not, so the body's floor is used. Feet with no floor lie far
    // beyond any step and also fall back to it.
    const struct {
        float right, left, gait_leg_height, expected;
    } cases[] = {
        {floor - 20.0f, floor - 25.0f, 30.0f, floor - 25.0f},  // the lower foot's slope
        {floor - 20.0f, floor - 25.0f, 20.0f, floor},          // a ledge: the floor under the body
        {-10000.0f, -10000.0f, 30.0f, floor},
    };
    for (const auto& c : cases) {
        f->foot_floor_heights = {c.right, c.left};
        f->gait_leg_height = c.gait_leg_height;
        EXPECT_FLOAT_EQ(f->measure_floor(), c.expected) << c.gait_leg_height;
        // The polygon goes with the lower foot even when the height comes from the body's floor. A
        // tie goes to ground_polygon_2, as in the last case.
        EXPECT_EQ(f->standing_polygon, c.right < c.left ? f->ground_polygon : f->ground_polygon_2);
    }
}

TEST_F(placement_test, the_player_s_next_target_follows_the_current_one_round_the_candidates) {
    fighter* hero = add(0, 0.0f, 100.0f);
    fighter* a = add(1, 50.0f, 100.0f);
    fighter* b = add(2, -50.0f, 100.0f);
    add(3, 2000.0f, 100.0f);  // out of reach
    hero->target_hold = 1;
    hero->target_countdown = 10;
    hero->choose_target();
    EXPECT_EQ(hero->target, a) << "no current target: the first candidate";
    const fighter* expected[] = {b, a, b};
    for (const fighter* e : expected) {
        // Set again each time because the calls count it down; at 10 a call moves on to the next
        // candidate, and with two in reach the choice wraps round.
        hero->target_countdown = 10;
        hero->choose_target();
        EXPECT_EQ(hero->target, e);
    }
    hero->target_countdown = 3;
    hero->choose_target();
    EXPECT_EQ(hero->target, b) << "kept while no next one is asked for";
    EXPECT_EQ(hero->target_countdown, 2);
    // The hero stands at x = 0 with the same z, so the distance is just x: four reaches of 100
    // make 400, and 401 is too far.
    b->position_.x = -400.0f;
    hero->choose_target();
    EXPECT_EQ(hero->target, b) << "at exactly four strike reaches it stays";
    b->position_.x = -401.0f;
    hero->choose_target();
    EXPECT_EQ(hero->target, a) << "out of reach: dropped for the first candidate";
}

TEST_F(placement_test, only_the_hero_remarks_on_a_target_and_again_after_thirty_seconds) {
    fighter* hero = add(0, 0.0f, 100.0f, "the_hero\\");
    fighter* orc = add(1, 50.0f, 100.0f);
    hero->team = 0;
    orc->team = 1;
    // Placed in the room by hand, since nothing in this case snaps to the floor.
    for (fighter* f : {hero, orc}) f->set_room(arena());
    g_hero_target_remarked = 0;
    orc->choose_target();
    EXPECT_EQ(orc->target, hero);
    EXPECT_EQ(g_hero_target_remarked, 0) << "not the hero";
    hero->choose_target();
    EXPECT_EQ(hero->target, orc);
    EXPECT_EQ(g_hero_target_remarked, 1);
    EXPECT_EQ(hero->remark_timer, 0);
    // The timer goes up by one a call, from 0 to 18 * 30 = 540, which is thirty seconds at 18
    // steps a second. The call after that remarks again and restarts it at 0.
    for (int32_t step = 1; step <= 18 * 30; ++step) hero->choose_target();
    EXPECT_EQ(hero->remark_timer, 18 * 30);
    hero->choose_target();
    EXPECT_EQ(hero->remark_timer, 0) << "the later remark";
    // 900 is past the limit of 400 and there is no other candidate, so the target is lost and the
    // flag cleared.
    orc->position_.x = 900.0f;
    hero->choose_target();
    EXPECT_EQ(g_hero_target_remarked, 0) << "out of reach: the remark is made again next time";
}

}  // namespace
