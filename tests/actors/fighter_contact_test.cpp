// A fighter's reactions to blows: the flinch of its pose servos and the push
// of its body.
#include <gtest/gtest.h>

#include <memory>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/global.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/polygonal_body.h"

namespace {

class fighter_contact_test : public test_support::box_fighter_test {
protected:
    void SetUp() override {
        box_fighter_test::SetUp();
        f_->load(0, 0);
        ASSERT_GT(f_->full_height, 0.0f);
        f_->attributes->max_hit_points = 100.0f;
        f_->pose_limbs();
        f_->update_limb_transforms();
        still();
    }
    void still() {
        for (servo* s : {&f_->head_turn_servo(), &f_->head_tilt_servo(), &f_->hunch_servo(), &f_->side_sway_servo(),
                         &f_->forward_sway_servo(), &f_->root_turn_joint.servo})
            s->velocity = 0.0f;
    }
    // A blow on the limb of that row whose impulse runs along the limb's own
    // x axis, landing on its own z axis: a pure turn about its y axis.
    void strike(int32_t row, float damage, float along = 1.0f) {
        const limb* l = f_->limb_table[static_cast<size_t>(row)];
        ASSERT_NE(l, nullptr);
        vec3 x{}, z{};
        l->body->orientation.transform_vec({along, 0.0f, 0.0f}, x);
        l->body->orientation.transform_vec({0.0f, 0.0f, 10.0f}, z);
        f_->hit_reaction(l->body->position + z, x * 500.0f, row, damage);
    }
};

constexpr float turn_scale = 2.0382166f;

// The strength grows with the square of the share of the hit points, and
// past 100 it jumps to 150; the body gets a quarter of the head's turn.
TEST_F(fighter_contact_test, a_blow_on_the_head_turns_it_by_the_square_of_the_damage) {
    const struct {
        float damage;
        float strength;
    } rows[] = {{0.0f, 20.0f}, {5.0f, 45.0f}, {8.94f, 99.9236f}, {8.95f, 150.0f}, {50.0f, 150.0f}};
    for (const auto& r : rows) {
        still();
        strike(limb_row::head, r.damage);
        EXPECT_NEAR(f_->head_turn_servo().velocity, r.strength * turn_scale, 0.01f) << r.damage;
        EXPECT_NEAR(f_->head_tilt_servo().velocity, 0.0f, 0.01f) << r.damage;
        EXPECT_NEAR(f_->root_turn_joint.servo.velocity, r.strength * turn_scale / 4.0f, 0.01f) << r.damage;
        EXPECT_NEAR(f_->hunch_servo().velocity, 0.0f, 0.01f) << r.damage;
    }
}

// A second blow before the servo slowed adds nothing beyond the stronger
// one; a blow the other way does add. A velocity already beyond is kept.
TEST_F(fighter_contact_test, a_second_blow_the_same_way_does_not_add_beyond_the_stronger) {
    strike(limb_row::head, 8.0f);
    const float once = f_->head_turn_servo().velocity;
    strike(limb_row::head, 5.0f);
    EXPECT_FLOAT_EQ(f_->head_turn_servo().velocity, once);
    strike(limb_row::head, 8.0f);
    EXPECT_FLOAT_EQ(f_->head_turn_servo().velocity, once);
    strike(limb_row::head, 8.0f, -1.0f);
    EXPECT_FLOAT_EQ(f_->head_turn_servo().velocity, 0.0f);
}

// Legs react at the waist (sway, limited to a 22nd of the height, and a
// turn); arms and the torso only turn the body; what no group holds, and a
// missing limb, react not at all.
TEST_F(fighter_contact_test, the_reacting_group_follows_the_struck_limb) {
    const float limit = f_->full_height * 0.045454547f;
    struct row {
        int32_t struck;
        bool sways, turns_head, turns_body;
    };
    const row rows[] = {{limb_row::right_foot, true, false, true},  {limb_row::left_thigh, true, false, true},
                        {limb_row::right_hand, false, false, true}, {limb_row::torso, false, false, true},
                        {limb_row::neck, false, true, true},        {limb_row::sheathed_weapon, false, false, false}};
    for (const row& r : rows) {
        still();
        if (f_->limb_table[static_cast<size_t>(r.struck)] == nullptr) {
            f_->hit_reaction({1.0f, 2.0f, 3.0f}, {100.0f, 0.0f, 0.0f}, r.struck, 50.0f);
        } else {
            const limb* l = f_->limb_table[static_cast<size_t>(r.struck)];
            f_->hit_reaction(l->body->position + vec3{0.0f, 0.0f, 10.0f}, {500.0f, 0.0f, 0.0f}, r.struck, 50.0f);
        }
        const float sway = std::fabs(f_->side_sway_servo().velocity) + std::fabs(f_->forward_sway_servo().velocity);
        EXPECT_EQ(sway > 0.0f, r.sways) << r.struck;
        EXPECT_LE(std::fabs(f_->side_sway_servo().velocity), limit) << r.struck;
        EXPECT_LE(std::fabs(f_->forward_sway_servo().velocity), limit) << r.struck;
        EXPECT_EQ(f_->head_turn_servo().velocity != 0.0f, r.turns_head) << r.struck;
        EXPECT_EQ(f_->root_turn_joint.servo.velocity != 0.0f, r.turns_body) << r.struck;
    }
    still();
    f_->hit_reaction({}, {}, limb_row::head, 50.0f);
    EXPECT_EQ(f_->head_turn_servo().velocity, 0.0f) << "a zero impulse has no direction";
}

// Straight at the axis the blow only moves the body; at right angles far
// from it, it mostly turns it.
TEST_F(fighter_contact_test, a_body_impulse_through_the_axis_moves_and_one_across_it_turns) {
    vec3 at{};
    f_->get_position(at);
    f_->velocity = {};
    f_->turn_velocity = 0.0f;
    f_->apply_body_impulse({10.0f, 0.0f, 0.0f}, at + vec3{50.0f, 0.0f, 0.0f}, 0);
    EXPECT_NEAR(f_->velocity.x, 10.0f * g_rate_per_second, 0.01f);
    EXPECT_EQ(f_->turn_velocity, 0.0f);

    f_->velocity = {};
    f_->apply_body_impulse({0.0f, 0.0f, 10.0f}, at + vec3{50.0f, 0.0f, 0.0f}, 0);
    EXPECT_LT(f_->velocity.z, 10.0f * g_rate_per_second);
    EXPECT_NE(f_->turn_velocity, 0.0f);
    EXPECT_EQ(f_->velocity.x, 0.0f);

    f_->velocity = {};
    f_->turn_velocity = 0.0f;
    f_->apply_body_impulse({0.0f, 0.0f, 10.0f}, at, 0);
    EXPECT_NEAR(f_->velocity.z, 10.0f * g_rate_per_second, 0.01f) << "on the axis nothing turns";
    EXPECT_EQ(f_->turn_velocity, 0.0f);
}

}  // namespace
