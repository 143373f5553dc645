// The fighter's control interface: the active arm block and its servo
// limits, speeds and heights from the attributes, stance commands, the
// treading meter, the somersault's axis and the brain hand-over after a move.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/fighter.h"
#include "behaviour/brains/brain.h"
#include "behaviour/brains/secondary_ai_brain.h"
#include "behaviour/scripts/move_script.h"

namespace {

// A fighter with the speeds and heights the formulas read.
struct control_fixture {
    // With a stance crouch of 10 and a crouch amount of 1 the stance height is 90 - 10 = 80, the
    // same as the body height set below. The height factor is therefore 1 until a test changes the
    // body height, and the speeds follow directly from the attributes.
    control_fixture() {
        a.value(SPEED) = 100.0f;
        a.value(RUN_SPEED_MULT) = 2.0f;
        a.value(BACK_SPEED_MULT) = 0.5f;
        a.value(SIDE_SPEED_MULT) = 0.6f;
        a.value(FACING_VEL_RATIO) = 0.1f;
        a.value(ROT_RADIUS) = 30.0f;
        a.value(STANCE_CROUCH) = 10.0f;
        a.value(TREAD_WATER_TIME) = 10.0f;
        f.stand_height = 90.0f;
        f.crouch_height = 50.0f;
        f.jump_height = 110.0f;
        f.crouch_amount = 1.0f;
        f.body_height = 80.0f;
    }
    // This has to stay declared before the reference below: members are initialised in the order
    // of their declaration, and the reference binds to the attributes of this fighter.
    fighter f;
    actor_attributes& a = *f.attributes;
};

// The forward limit is what the side speed leaves of the run speed, as the other leg of a right
// triangle. At a side speed of 190 the root would still give about 62.4, so the change to 10 is a
// jump and not a smooth approach. The sign of the side speed does not matter.
TEST(fighter_control, the_forward_limit_is_10_once_the_side_speed_leaves_no_room) {
    control_fixture c;
    // Run speed 200 at full height.
    const struct {
        float side, expected;
    } cases[] = {
        {0.0f, 200.0f},
        {120.0f, 160.0f},    // sqrt(200^2 - 120^2)
        {-120.0f, 160.0f},
        {189.9f, std::sqrt(200.0f * 200.0f - 189.9f * 189.9f)},
        {190.0f, 10.0f},     // |side| + 10 reaches the run speed
        {300.0f, 10.0f},
    };
    for (const auto& k : cases) {
        c.f.side_velocity = k.side;
        EXPECT_FLOAT_EQ(c.f.max_forward_speed(), k.expected) << k.side;
    }
}

// One factor scales the base, back and side speeds alike. At body height 60 it is 60 / 80 = 0.75,
// giving 75, -37.5 and 45; a sheathed weapon raises it by 1.3 to 0.975. Heights under 50 count as
// 50, so the factor without that bonus stays between 0.625 and 1.
TEST(fighter_control, speeds_shrink_with_the_body_below_its_stance_but_never_below_the_crouch) {
    control_fixture c;
    // Stance height 90 - 10 x 1.
    const struct {
        float body_height, sheathed, factor;
    } cases[] = {
        {80.0f, 0.0f, 1.0f},           // at the stance height
        {95.0f, 0.0f, 1.0f},           // taller than it
        {60.0f, 0.0f, 60.0f / 80.0f},
        {20.0f, 0.0f, 50.0f / 80.0f},  // held at the crouch height
        {60.0f, 1.0f, 60.0f / 80.0f * 1.3f},
    };
    for (const auto& k : cases) {
        c.f.body_height = k.body_height;
        c.f.weapon_sheathed = k.sheathed;
        EXPECT_FLOAT_EQ(c.f.height_speed_factor(), k.factor) << k.body_height;
        EXPECT_FLOAT_EQ(c.f.base_speed(), 100.0f * k.factor);
        EXPECT_FLOAT_EQ(c.f.back_speed(), -50.0f * k.factor);
        EXPECT_FLOAT_EQ(c.f.side_speed(), 60.0f * k.factor);
        // Turning suffers less than walking, since it takes only the root of the factor: at 0.75
        // the rate falls from 3 to about 2.6.
        EXPECT_FLOAT_EQ(c.f.turn_rate(), 3.0f * std::sqrt(k.factor));
        // The half speed ignores the height factor and stays at 50 in each row.
        EXPECT_FLOAT_EQ(c.f.half_speed(), 50.0f);
    }
}

// A jump crouch needs the legs and an unblocked jump, and then returns the jump height of 110.
// Otherwise the same call returns the stance height of 80, so a caller has to use the returned
// target and not assume a crouch.
TEST(fighter_control, stance_commands_stand_up_outside_leg_stance_and_while_the_jump_is_blocked) {
    const struct {
        int32_t leg_stance, jump_blocked;
        float target;
        int32_t jump_crouched;
    } cases[] = {
        {1, 0, 110.0f, 1},  // a jump crouch
        {1, 1, 80.0f, 0},   // blocked: stand
        {0, 0, 80.0f, 0},   // not on its legs: stand
    };
    for (const auto& k : cases) {
        // A new fixture for each case, because the call changes the stance flags that the next
        // case starts from.
        control_fixture c;
        c.f.leg_stance = k.leg_stance;
        c.f.jump_blocked = k.jump_blocked;
        // Starts as held to show who releases it: the jump crouch clears the hold, while the
        // fallback to standing leaves it alone.
        c.f.crouch_held = 1;
        EXPECT_FLOAT_EQ(c.f.jump_crouch_or_stand(), k.target);
        EXPECT_EQ(c.f.jump_crouched, k.jump_crouched);
        EXPECT_EQ(c.f.crouch_held, k.jump_crouched != 0 ? 0 : 1);
    }
    control_fixture c;
    // Both commands lift the jump block, so it is set again before the second one; otherwise the
    // check after standing up would pass on the first call's work.
    c.f.jump_blocked = 1;
    EXPECT_FLOAT_EQ(c.f.crouch_and_hold(), 50.0f);
    EXPECT_EQ(c.f.crouch_held, 1);
    EXPECT_EQ(c.f.jump_blocked, 0);
    c.f.jump_blocked = 1;
    EXPECT_FLOAT_EQ(c.f.stand_up(), 80.0f);
    EXPECT_EQ(c.f.jump_blocked, 0);
}

// Two sets of limits are in play: the ones the fighter reports, which change with the control word
// or the hold, and the servo's own soft limits of -25 and 70, which bound the targets. The test
// sets them apart with a target of 60, above the reported maximum of 50 but under 70.
TEST(fighter_control, a_servo_target_is_clamped_into_its_own_limits_not_the_selected_ones) {
    fighter f;
    arm_control& block = f.arm_controls[0];
    block.right_arm = 1;
    block.setup_joints();
    f.set_control_mode(0);
    EXPECT_FLOAT_EQ(f.set_servo_a_target(100.0f), 70.0f) << "the nearer soft limit";
    EXPECT_FLOAT_EQ(f.set_servo_a_target(-100.0f), -25.0f);
    f.set_control_word(1.0f);
    EXPECT_FLOAT_EQ(f.servo_a_max(), 50.0f) << "the control word's limits";
    EXPECT_FLOAT_EQ(f.set_servo_a_target(60.0f), 60.0f) << "clamped by its own soft limit of 70";
    f.set_control_word(0.0f);
    // The control word is back at 0 here, so the new centre and the control value of 1 come from
    // the target of servo d.
    f.set_servo_d_target(1.0f);
    EXPECT_FLOAT_EQ(f.servo_b_center(), -7.0f) << "the hold's limits";
    EXPECT_FLOAT_EQ(f.get_control_value(), 1.0f);
    // This switch is global, so it is put back to 1 below; left at 0, it would let later tests set
    // targets without limits.
    servo_clamp_targets = 0;
    EXPECT_FLOAT_EQ(f.set_servo_a_target(100.0f), 100.0f);
    servo_clamp_targets = 1;
    // Selecting a mode returns it and moves the active pointer to the arm block of the same index.
    EXPECT_EQ(f.set_control_mode(1), 1);
    EXPECT_EQ(f.active_control, &f.arm_controls[1]);
}

// The fraction is the counter over the treading time of 10, capped: 5 gives 0.5 and 40 gives 1
// instead of 4. A counter of 0 reads as full unless the fighter drowns, drowning in water reads 0
// whatever the counter, and out of the water the meter is full even with the drowning flag set.
TEST(fighter_control, the_treading_meter_never_passes_1) {
    const struct {
        int32_t in_water, drowning, counter;
        float fraction;
    } cases[] = {
        {0, 1, 5, 1.0f}, {1, 0, 0, 1.0f}, {1, 1, 0, 0.0f}, {1, 0, 5, 0.5f}, {1, 0, 40, 1.0f}, {1, 1, 40, 0.0f},
    };
    for (const auto& k : cases) {
        control_fixture c;
        c.f.in_water = k.in_water;
        c.f.drowning = k.drowning;
        c.f.tread_water_counter = k.counter;
        EXPECT_FLOAT_EQ(c.f.tread_meter_fraction(), k.fraction) << k.in_water << k.drowning << " " << k.counter;
    }
}

// The axis is the upward direction crossed with the horizontal velocity and scaled to length 1,
// which is (z, 0, -x) over the speed: 30 along x gives (0, 0, -1). The vertical part is left out,
// so the first case, with 40 upwards and only 0.5 sideways, falls back to the x axis.
TEST(fighter_control, a_somersault_turns_about_the_axis_across_the_horizontal_velocity) {
    const struct {
        vec3 velocity;
        vec3 axis;
    } cases[] = {
        {{0.5f, 40.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},  // standing still
        {{0.0f, 0.0f, 30.0f}, {1.0f, 0.0f, 0.0f}},
        {{30.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
    };
    for (const auto& k : cases) {
        fighter f;
        // A new fighter is on its legs, where the flip is refused, as the end of the test shows.
        f.leg_stance = 0;
        f.velocity = k.velocity;
        f.start_flip();
        EXPECT_EQ(f.flipping, 1);
        EXPECT_NEAR(f.flip_axis.x, k.axis.x, 1e-6f);
        EXPECT_NEAR(f.flip_axis.y, k.axis.y, 1e-6f);
        EXPECT_NEAR(f.flip_axis.z, k.axis.z, 1e-6f);
    }
    fighter standing;
    standing.start_flip();
    EXPECT_EQ(standing.flipping, 0) << "not while on its legs";
}

TEST(fighter_control, after_a_move_the_own_brain_takes_charge_again_and_a_stale_queue_empties) {
    fighter f;
    f.brain = create_brain(4, 0, &f);
    auto* helper = new secondary_ai_brain(&f, 1);
    f.secondary_brain = helper;
    helper->type = 1;
    f.brain_in_charge = helper;
    f.secondary_brain_active = 1;
    // Script 2 is queued without having been started, which is what makes the entry stale for the
    // next step.
    f.queued_script = 2;
    f.script_queued = 1;
    f.post_move_step();
    EXPECT_EQ(f.brain_in_charge, helper) << "the helper's young state keeps it";
    EXPECT_EQ(f.queued_script, -1) << "script 2 is not the current one";
    EXPECT_EQ(f.script_queued, 0);
    // Nothing but the age of the helper's state changes between the two steps, so it alone decides
    // the hand-over.
    helper->state_age = 6;
    f.post_move_step();
    EXPECT_EQ(f.brain_in_charge, f.brain);
    EXPECT_EQ(f.secondary_brain_active, 0);

    // A lent brain keeps charge.
    f.brain_in_charge = helper;
    // The helper's state is still at age 6, which handed the charge back a moment ago, so only the
    // borrowed flag can hold it now.
    f.borrowed_brain = 1;
    f.secondary_brain_active = 1;
    f.post_move_step();
    EXPECT_EQ(f.brain_in_charge, helper);
}

TEST(fighter_control, a_queued_script_stays_queued_while_it_plays) {
    fighter f;
    EXPECT_EQ(f.queued_script, -1);
    f.move_scripts[1].start_recording(&f, 3, 0, nullptr, 8);
    for (const char b : {',', ',', '-'}) f.move_scripts[1].emit_byte(static_cast<uint8_t>(b));
    f.start_script_with_arg(1, 7);
    EXPECT_EQ(f.script_argument, 7);
    EXPECT_EQ(f.queued_script, 1);
    EXPECT_EQ(f.current_script, &f.move_scripts[1]);
    // The same step is run before and after the stop: a queued script that is current survives
    // while it plays and is dropped once it has stopped.
    f.post_move_step();
    EXPECT_EQ(f.queued_script, 1);
    f.current_script->stop();
    f.post_move_step();
    EXPECT_EQ(f.queued_script, -1);
}

// What an AI brain asks of the body waits for a frame on the ground; the
// move step's end acts on it once and clears it.
TEST(fighter_control, a_brain_s_side_step_and_leap_wait_for_the_ground_and_are_taken_once) {
    control_fixture c;
    fighter& f = c.f;
    f.thigh_length = 30.0f;
    // A quarter turn: the fighter's +x is the world's -z.
    f.orientation_.set_y_rotation(-64);
    // The orientation was set directly, so the two direction vectors are brought into line with it
    // by hand.
    f.orientation_.transform(1.0f, 0.0f, 0.0f, f.right_dir);
    f.orientation_.transform(0.0f, 0.0f, 1.0f, f.facing_dir);
    f.attributes->alive = 1;
    // The request is in the fighter's own frame. After the quarter turn, 96 along its +x becomes
    // about -96 along the world's z, while the side velocity still reads 96.
    f.ai_side_step_request = {96.0f, 0.0f, 0.0f};
    f.airborne = 1;
    f.take_brain_requests();
    EXPECT_EQ(f.ai_side_step_request.x, 96.0f) << "in the air it waits";
    EXPECT_EQ(f.velocity.x, 0.0f);

    f.airborne = 0;
    f.take_brain_requests();
    EXPECT_EQ(f.ai_side_step_request.x, 0.0f) << "taken once";
    vec3 along{};
    f.orientation_.transform(1.0f, 0.0f, 0.0f, along);
    EXPECT_NEAR(f.velocity.x, 96.0f * along.x, 1e-3f);
    EXPECT_NEAR(f.velocity.z, 96.0f * along.z, 1e-3f);
    EXPECT_NEAR(f.side_velocity, 96.0f, 1e-3f) << "a push along the fighter's own +x";
    EXPECT_NEAR(f.forward_velocity, 0.0f, 1e-3f);

    // Copied before the leap, which changes the velocity, to show that the leap adds height and
    // leaves the horizontal part as it was.
    const vec3 walk = f.velocity;
    f.ai_leap_request = 1;
    f.take_brain_requests();
    EXPECT_EQ(f.ai_leap_request, 0);
    EXPECT_EQ(f.airborne, 1) << "the leap takes it off the ground";
    EXPECT_GT(f.velocity.y, 0.0f);
    EXPECT_NEAR(f.velocity.x, walk.x, 1e-3f) << "carried on by the walk";
    EXPECT_NEAR(f.velocity.z, walk.z, 1e-3f);
}

}  // namespace
