// The arm-control block: its joints' chain, a hard stop handing the limb's
// motion up the chain, impulses shared out joint by joint, the drive held
// off while a blade is in contact, and the joints written to the arm limbs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/fighter.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/polygonal_body.h"

namespace {

// Starts from a posed fighter at rest. The previous position and orientation are set equal to the
// present ones because a joint that hits its stop passes on the limb's motion since the last step;
// a leftover difference would show up as motion no test asked for.
class arm_control_test : public test_support::box_fighter_test {
protected:
    void SetUp() override {
        box_fighter_test::SetUp();
        f_->load(0, 0);
        f_->pose_limbs();
        f_->update_limb_transforms();
        // Nothing has moved since the last step.
        for (limb* l : f_->limb_table)
            if (l != nullptr && l->body != nullptr) {
                l->previous_position = l->body->position;
                l->previous_orientation = l->body->orientation;
            }
    }
};

// Runs the same stop twice: first with the chain whole, where the joints further up take the
// motion, then with the link cut, where it goes into the fighter's velocity.
TEST_F(arm_control_test, a_joint_past_its_hard_stop_stops_and_passes_the_limb_s_motion_on) {
    arm_control& arm = f_->arm_controls[0];
    limb* hand = f_->limb_table[10];
    // The hand moved 3 along z in the last step, its forearm not at all.
    hand->previous_position = hand->body->position - vec3{0.0f, 0.0f, 3.0f};
    const std::array<joint*, 7> chain = arm.chain();
    for (int32_t pass = 0; pass < 2; ++pass) {
        const bool chain_end = pass == 1;
        if (chain_end) arm.wrist_z.next = nullptr;
        // All velocities start at zero in each pass, so that whatever is found afterwards was put
        // there by this one step.
        for (joint* j : chain) j->servo.velocity = 0.0f;
        f_->root_turn_joint.servo.velocity = 0.0f;
        f_->velocity = {};
        servo& s = arm.wrist_z.servo;
        // Half a unit below the stop with velocity 2, the joint would end 1.5 past it. It is held
        // at the limit and loses its velocity.
        s.position = s.high - 0.5f;
        s.velocity = 2.0f;
        arm.wrist_z.step();
        EXPECT_FLOAT_EQ(s.position, s.high) << "stopped at the hard limit";
        EXPECT_FLOAT_EQ(s.velocity, 0.0f);
        if (chain_end) {
            EXPECT_FLOAT_EQ(f_->velocity.z, 3.0f) << "no next joint: into the fighter's velocity";
            EXPECT_FLOAT_EQ(f_->velocity.x, 0.0f);
        } else {
            float taken = 0.0f;
            // Absolute values are summed so that joints turning opposite ways can't cancel out.
            // The root turn joint is not one of the seven in the chain and is added separately.
            for (size_t i = 1; i < chain.size(); ++i) taken += std::fabs(chain[i]->servo.velocity);
            taken += std::fabs(f_->root_turn_joint.servo.velocity);
            EXPECT_GT(taken, 0.0f) << "the joints up the chain took the motion";
            EXPECT_EQ(f_->velocity, vec3{});
        }
    }
    // Within its limits a joint passes nothing on.
    arm.wrist_z.next = &arm.wrist_y;
    for (joint* j : chain) j->servo.velocity = 0.0f;
    arm.wrist_z.servo.position = 0.0f;
    arm.wrist_z.servo.velocity = 1.0f;
    arm.wrist_z.step();
    EXPECT_FLOAT_EQ(arm.wrist_z.servo.position, 1.0f);
    EXPECT_FLOAT_EQ(arm.wrist_y.servo.velocity, 0.0f);
}

// The turn in radians is a quarter of the push here: 4 gives 1, and 1000 gives 250, which is held
// to 3.1. Servo units are 256 to a turn, about 40.76 to a radian. The push left over is three
// quarters in either case, so the cap limits the turn but not what is taken from the push.
TEST(arm_joint, an_impulse_turns_a_joint_at_most_3_1_radians_a_frame_and_the_rest_passes_on) {
    joint j;
    j.setup(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    const struct {
        float push, turn, left;
    } cases[] = {
        {4.0f, 1.0f * 256.0f * 0.1592356687898089f, 3.0f},   // a = 4 x 0.5 x 1 / 2
        {1000.0f, 3.1f * 256.0f * 0.1592356687898089f, 750.0f},
        {-1000.0f, -3.1f * 256.0f * 0.1592356687898089f, -750.0f},
    };
    for (const auto& c : cases) {
        j.servo.velocity = 0.0f;
        // The push runs along y and the lever along x, so the turn is about z, the joint's axis.
        // The vector is changed in place and holds the remainder for the next joint.
        vec3 dv{0.0f, c.push, 0.0f};
        j.take_impulse(dv, {1.0f, 0.0f, 0.0f});
        EXPECT_FLOAT_EQ(j.servo.velocity, c.turn) << c.push;
        EXPECT_FLOAT_EQ(dv.y, c.left);
    }
    // A push through the axis turns nothing.
    vec3 along{0.0f, 0.0f, 5.0f};
    j.servo.velocity = 0.0f;
    // Lever and push are parallel, so there is no torque and the push must come back whole.
    j.take_impulse(along, {0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(j.servo.velocity, 0.0f);
    EXPECT_FLOAT_EQ(along.z, 5.0f);
}

// The cap has the same value as the greatest turn from an impulse: 3.1 x 256 x 0.15923567 is about
// 126.3694.
TEST(arm_joint, a_force_s_torque_is_capped) {
    joint j;
    j.setup(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    j.servo.init(0.1f, 0.1f, -10.0f, 0.0f, 10.0f, -20.0f, 20.0f);
    vec3 f{0.0f, 1.0e6f, 0.0f};
    j.take_force(f, {1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(j.servo.force, 126.369415f);
}

TEST_F(arm_control_test, while_a_blade_is_in_contact_the_joints_coast) {
    arm_control& arm = f_->arm_controls[0];
    for (joint* j : arm.chain()) {
        j->servo.position = 0.0f;
        // The target is set away from the position, so a working drive would have to change the
        // velocity; an unchanged 0.25 shows that it is off.
        j->servo.target = j->servo.soft_high;
        j->servo.velocity = 0.25f;
    }
    f_->hand_contact_delay[0] = 2;
    arm.step_joints();
    for (joint* j : arm.chain()) {
        EXPECT_FLOAT_EQ(j->servo.velocity, 0.25f) << "no drive";
        // Only the drive is held off. The joint still moves by its velocity, from 0 to 0.25.
        EXPECT_FLOAT_EQ(j->servo.position, 0.25f);
    }
    f_->hand_contact_delay[0] = 0;
    arm.step_joints();
    EXPECT_NE(arm.elbow.servo.velocity, 0.25f) << "driven again";
}

TEST_F(arm_control_test, the_joints_turn_the_hand_forearm_bicep_and_chest) {
    arm_control& arm = f_->arm_controls[0];
    arm.wrist_x.servo.position = 10.0f;
    arm.wrist_y.servo.position = 5.0f;
    arm.wrist_z.servo.position = -20.0f;
    arm.elbow.servo.position = -30.0f;
    arm.shoulder_x.servo.position = 40.0f;
    arm.shoulder_y.servo.position = 20.0f;
    arm.shoulder_z.servo.position = 8.0f;
    // Both rows start without rotation, so the chest's result holds nothing but the share that
    // comes from the arm.
    for (int32_t row : {7, 14}) f_->set_limb_orientation(row, so3{});
    f_->apply_arm_pose(0);
    const auto rot = [](int axis, int32_t n) {
        so3 r{};
        if (axis == 0) r.set_x_rotation(n);
        if (axis == 1) r.set_y_rotation(n);
        if (axis == 2) r.set_z_rotation(n);
        return r;
    };
    const auto times = [](const so3& a, const so3& b) { return so3(a.multiply(b)); };
    // Whole 256ths: x + 0.5 cut toward zero; the Y angles negated first.
    const so3 hand = times(times(rot(0, 10), rot(1, -5)), rot(2, -19));
    const so3 bicep = times(times(rot(1, -20), rot(2, 8)), rot(0, 40));
    // The chest follows the shoulder with half of its Y angle, 20 to 10, and a quarter of its Z
    // angle, 8 to 2. The bicep still gets the full angles.
    const so3 torso = times(rot(1, -10), rot(2, 2));
    const struct {
        int32_t row;
        so3 expected;
    } cases[] = {{10, hand}, {9, rot(2, -29)}, {8, bicep}, {7, torso}};
    for (const auto& c : cases)
        for (size_t i = 0; i < 9; ++i)
            EXPECT_NEAR(f_->limb_table[static_cast<size_t>(c.row)]->local_orientation.m[i], c.expected.m[i], 1e-6f)
                << limb_name(c.row) << " " << i;
    so3 h{}, fa{}, b{}, s{};
    // At fraction 0 the pose in between must equal the one just applied, so the two ways of
    // building it have to round alike.
    f_->arm_pose_between(0, h, fa, b, s, 0.0f);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(h.m[i], hand.m[i]);
        EXPECT_FLOAT_EQ(b.m[i], bicep.m[i]);
    }
}

// With block 0 in mode 2 and block 1 in mode 3, the second arm reports the first one's strength.
// Once block 0 is in mode 1 the second arm falls back to 1, although its own mode is still 3.
TEST_F(arm_control_test, a_second_hand_on_a_two_handed_weapon_takes_the_first_hand_s_load) {
    f_->arm_controls[0].mode = 2;
    f_->arm_controls[1].mode = 3;
    EXPECT_FLOAT_EQ(f_->arm_strength(1), f_->arm_strength(0));
    f_->arm_controls[0].mode = 1;
    f_->arm_controls[1].mode = 3;
    EXPECT_FLOAT_EQ(f_->arm_strength(1), 1.0f);
    EXPECT_EQ(f_->hands_present(), 2);
    f_->arm_controls[1].mode = 2;
    EXPECT_FALSE(f_->is_holding_two_handed()) << "block 1 holds a fist";
}

}  // namespace
