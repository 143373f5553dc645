/*
 * Checks how hits and the hero's pose become numbers in force_effect_block, the global block of
 * little-endian 32-bit fields that the force library reads. The effect functions are first called
 * directly with a hand-made hero, and the block is compared with an expected one. The last tests
 * go through update_force_feedback(), which gets the hero from a registered source, fills the
 * block and hands it to the library. A recording library keeps what it was given, and the fixture
 * clears the block before each test so that nothing carries over.
 */
#include "platform/force_feedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/math/so3.h"
#include "host/debug_output.h"
#include "host/haptic.h"
#include "platform/joystick.h"

namespace {

// What update_force_feedback() sees as the hero. hero_source copies it at each call, so a test may
// change it between steps.
force_hero g_hero;
bool hero_source(force_hero& hero) {
    hero = g_hero;
    return true;
}

class force_feedback_test : public testing::Test {
protected:
    void SetUp() override {
        build_so3_trig_table();
        force_effect_block.fill(0);
        g_hero = force_hero{};
        // 128 is the stick's centre: with it a default hero gives stick values of 0.
        g_joystick.x = 128;
        g_joystick.y = 128;
        host::capture_debug_output(&debug);
        library = &host::use_recording_force_library();
        InitForceFeedback();
        set_force_block_field(force_field::on, 1);
        set_force_block_field(force_field::size, 252);
    }
    void TearDown() override {
        set_force_hero_source(nullptr);
        // The capture writes into debug, which dies with the fixture, so it has to let go first.
        host::capture_debug_output(nullptr);
        host::use_sdl_force_library();
        free_so3_trig_table();
    }
    // The block as it should be: start-up fields plus the given ones.
    static host::force_block with(std::initializer_list<std::pair<std::size_t, int32_t>> fields) {
        // Starting from zeros makes a whole-block comparison also prove that the fields not named
        // stayed 0. The keys are byte offsets.
        host::force_block block{};
        host::write_block_i32(block, force_field::size, 252);
        host::write_block_i32(block, force_field::on, 1);
        for (const auto& [at, value] : fields) host::write_block_i32(block, at, value);
        return block;
    }
    // stick_pending is 1 even where the values are all 0, since the effects mark the stick as
    // changed whenever they write it.
    static host::force_block stick(int32_t x, int32_t y, int32_t sx, int32_t sy) {
        return with({{force_field::stick_x, x}, {force_field::stick_y, y}, {force_field::stick_strength_x, sx},
                     {force_field::stick_strength_y, sy}, {force_field::stick_pending, 1}});
    }

    std::string debug;
    host::recording_force_library* library = nullptr;
};

// The angle is in degrees, 0 along +y and growing towards +x, so {1, -1, 0} gives 135. The
// magnitude is kept within 1 to 100: 0 and -5 are sent as 1, 250 as 100.
TEST_F(force_feedback_test, a_hit_posts_its_direction_in_the_heros_frame_and_a_held_magnitude) {
    struct hit_case {
        vec3 direction;
        int32_t magnitude;
        int32_t angle;
        int32_t sent;
    };
    // Ahead and behind are 180 apart; y is turned over before the rotation.
    const hit_case cases[] = {
        {{1.0f, 0.0f, 0.0f}, 40, 90, 40},   {{-1.0f, 0.0f, 0.0f}, 0, 270, 1}, {{0.0f, 1.0f, 0.0f}, -5, 0, 1},
        {{0.0f, -1.0f, 0.0f}, 250, 180, 100}, {{1.0f, -1.0f, 0.0f}, 100, 135, 100},
    };
    for (const hit_case& c : cases) {
        // A pending hit blocks the next one; without this the second case would still show the
        // first one's angle of 90.
        set_force_block_field(force_field::hit_pending, 0);
        play_force_hit_from(so3{}, c.direction, c.magnitude);
        EXPECT_EQ(force_effect_block, with({{force_field::hit_pending, 1},
                                            {force_field::hit_kind, 3},
                                            {force_field::hit_angle, c.angle},
                                            {force_field::hit_magnitude, c.sent}}))
            << c.angle;
    }
    // The block as the library reads it, byte by byte: 252 at 0, on at 16,
    // then pending, kind 3, the angle 270 and the magnitude, little-endian.
    set_force_block_field(force_field::hit_pending, 0);
    // 0x1234 is 4660 and is cut to 100; 270 is 0x010E, so byte 28 holds 0x0E and byte 29 holds
    // 0x01.
    play_force_hit_from(so3{}, vec3{-1.0f, 0.0f, 0.0f}, 0x1234);
    host::force_block bytes{};
    bytes[0] = 252;
    bytes[16] = 1;
    bytes[20] = 1;
    bytes[24] = 3;
    bytes[28] = 0x0E;
    bytes[29] = 0x01;
    bytes[32] = 100;
    EXPECT_EQ(force_effect_block, bytes);
    // A hero turned a quarter (his +x is the world's +z): a push along the
    // world's +z is a push along his own +x, as from straight ahead.
    so3 turned;
    turned.set_y_rotation(64);
    set_force_block_field(force_field::hit_pending, 0);
    play_force_hit_from(turned, vec3{0.0f, 0.0f, 1.0f}, 50);
    EXPECT_EQ(force_block_field(force_field::hit_angle), 90);
    // Still pending: a second hit changes nothing.
    const host::force_block before = force_effect_block;
    // If taken, this hit would leave angle 0 and magnitude 7 in place of 90 and 50.
    play_force_hit_from(so3{}, vec3{0.0f, 1.0f, 0.0f}, 7);
    EXPECT_EQ(force_effect_block, before);
}

TEST_F(force_feedback_test, the_arm_effect_follows_stick_and_servos) {
    force_hero hero;
    force_arm_effect(hero);
    EXPECT_EQ(force_effect_block, stick(0, 0, 70, 100));
    // The stick fields from 220 on: 0, 0, 70, 100 and pending.
    for (std::size_t at : {220u, 224u, 228u, 232u, 236u}) {
        // The offsets are plain numbers because stick() uses the force_field constants, and a
        // wrong constant there would go unseen. All five values fit in one byte, so the three
        // bytes above must be 0.
        const uint8_t low[] = {0, 0, 70, 100, 1};
        EXPECT_EQ(force_effect_block[at], low[(at - 220) / 4]) << at;
        EXPECT_EQ(force_effect_block[at + 1] | force_effect_block[at + 2] | force_effect_block[at + 3], 0) << at;
    }
    hero.state_word = 0x10;
    hero.wrist_ratio = 0.1f;
    hero.elbow_ratio = -0.2f;
    g_joystick.x = 200;
    g_joystick.y = 100;
    force_arm_effect(hero);
    EXPECT_EQ(force_effect_block, stick(33, -23, 25, 21));
    // Only the wrist ratio changes, from 0.1 to 1.0, and stick_x swings from 33 to -99: a rising
    // ratio pulls the field down.
    hero.wrist_ratio = 1.0f;
    force_arm_effect(hero);
    EXPECT_EQ(force_block_field(force_field::stick_x), -99);
}

TEST_F(force_feedback_test, the_aim_effect_points_at_the_opponent_within_the_servo_ranges) {
    force_hero hero;
    hero.has_weapon_arm = 1;
    force_aim_effect(hero);
    EXPECT_EQ(force_effect_block, with({})) << "no opponent: nothing written";
    hero.has_target = 1;
    // Position plus arm_offset_sum puts the arm at the origin, so the target lies along +z,
    // heading 64 in a turn of 256. 64 less 64 plus the arm heading 10 leaves 10, and 10 of the
    // range 64 is 15.6 percent, sent as 15.
    hero.position = vec3{10.0f, 0.0f, 0.0f};
    hero.arm_offset_sum = vec3{-10.0f, 0.0f, 0.0f};
    hero.target_aim_point = vec3{0.0f, 0.0f, 100.0f};
    hero.arm_heading = 10.0f;
    hero.servo_a_min = -64.0f;
    hero.servo_a_max = 64.0f;
    hero.servo_b_min = -32.0f;
    hero.servo_b_max = 32.0f;
    force_aim_effect(hero);
    EXPECT_EQ(force_effect_block, stick(15, 0, 70, 70));
    // Straight up has no sideways part, so the heading is 0: 0 - 64 + 10 = -54, which is -84.4
    // percent of 64 and is sent as -84. The climb is a quarter turn, 64, twice the b range of 32,
    // and the field stops at -99.
    hero.target_aim_point = vec3{0.0f, 100.0f, 0.0f};
    force_aim_effect(hero);
    EXPECT_EQ(force_effect_block, stick(-84, -99, 70, 70));
    // Turned a quarter: the reach is turned into the world, the way to the
    // opponent back into the hero's frame. The opponent stands to the
    // hero's own -z (a turn of 192 less 64, plus the arm heading 10).
    hero.orientation.set_y_rotation(64);
    // The turned arm reaches 10 along the world's +z, so the way to the target is {50, 0, 0}. 192
    // - 64 + 10 = 138, and 138 of 256 is 53.9 percent, sent as 53.
    hero.position = vec3{0.0f, 0.0f, 0.0f};
    hero.arm_offset_sum = vec3{10.0f, 0.0f, 0.0f};
    hero.target_aim_point = vec3{50.0f, 0.0f, 10.0f};
    // 138 lies outside the earlier range of 64; the wider one keeps the result clear of the limit.
    hero.servo_a_min = -256.0f;
    hero.servo_a_max = 256.0f;
    force_aim_effect(hero);
    EXPECT_EQ(force_effect_block, stick(53, 0, 70, 70));
}

// The lean follows the square root of the level components: 0.25 gives 0.5 and so -50 with the
// sign turned over, -0.04 gives -20 with its sign kept. The upward 0.9 does not enter.
TEST_F(force_feedback_test, the_slope_effect_leans_with_the_ground) {
    force_hero hero;
    hero.leg_stance = 1;
    hero.on_ground_object = 1;
    hero.ground_direction = vec3{0.25f, 0.9f, -0.04f};
    force_slope_effect(hero);
    EXPECT_EQ(force_effect_block, stick(-50, -20, 60, 60));
    // -50 is 0xFFFFFFCE, stored lowest byte first.
    const uint8_t minus_50[] = {0xCE, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(minus_50, minus_50 + 4, force_effect_block.begin() + 220)) << "two's complement";
    // Facing a quarter turn round, the same slope leans the other way.
    hero.heading = 64.9f;
    // 64.9 counts as 64, an exact quarter turn, so the two values trade places cleanly as -20 and
    // 50.
    force_slope_effect(hero);
    EXPECT_EQ(force_effect_block, stick(-20, 50, 60, 60));
    hero.heading = 0.0f;
    // Off a ground object the stick goes level but keeps its strength of 60; without the leg
    // stance the strength goes to 0 as well.
    hero.on_ground_object = 0;
    force_slope_effect(hero);
    EXPECT_EQ(force_effect_block, stick(0, 0, 60, 60));
    hero.leg_stance = 0;
    force_slope_effect(hero);
    EXPECT_EQ(force_effect_block, stick(0, 0, 0, 0));
}

TEST_F(force_feedback_test, each_step_hands_the_block_to_the_library_which_takes_the_hit) {
    set_force_hero_source(&hero_source);
    g_hero.scheme = 3;
    g_hero.can_feel_forces = 1;
    // Posted before the step, so the hit and the arm effect of scheme 3 go out in the same block.
    play_force_hit_from(so3{}, vec3{1.0f, 0.0f, 0.0f}, 60);
    update_force_feedback();
    ASSERT_EQ(library->blocks.size(), 1u);
    // The recorded block still has the hit pending, while the live one is already cleared and can
    // take another.
    EXPECT_EQ(host::read_block_i32(library->blocks[0], force_field::hit_pending), 1);
    EXPECT_EQ(host::read_block_i32(library->blocks[0], force_field::stick_strength_y), 100);
    EXPECT_EQ(force_block_field(force_field::hit_pending), 0) << "the library took the hit";
    g_hero.scheme = 1;
    // A marker: had scheme 1 written the stick, the centred joystick would have put 0 here.
    set_force_block_field(force_field::stick_x, 42);
    update_force_feedback();
    EXPECT_EQ(force_block_field(force_field::stick_x), 42) << "other schemes leave the stick alone";
    // A failing result is only reported, and ExitForceFeedback() still reaches the library. The
    // exact text below also shows that start-up and the good steps wrote nothing.
    library->result = 5;
    update_force_feedback();
    ExitForceFeedback();
    EXPECT_EQ(library->exits, 1);
    EXPECT_EQ(debug, "UpdateEffect() failed. Return code: 5\nExitForceFeedback() failed. Return code: 5\n");
}

TEST_F(force_feedback_test, without_the_library_the_block_is_still_filled_and_nothing_is_called) {
    host::use_no_force_library();
    // SetUp has already started once with the recording library; only the second start's message
    // should be left to compare.
    debug.clear();
    EXPECT_EQ(InitForceFeedback(), 0);
    EXPECT_EQ(debug, "No force-feedback joystick or wheel was found: force feedback is off.\n");
    set_force_hero_source(&hero_source);
    g_hero.scheme = 2;
    g_hero.leg_stance = 1;
    update_force_feedback();
    // Scheme 2 with a leg stance gives the slope effect on level ground. The size and on fields
    // are still those from SetUp, so starting without a library leaves them alone.
    EXPECT_EQ(force_effect_block, stick(0, 0, 60, 60));
    EXPECT_EQ(ExitForceFeedback(), 0);
}

}  // namespace
