// Move scripts: playback of the byte code into the control record, the
// step's hand-over, frame limit and loop, the apply operations, the writers
// and the shared buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "base/errors.h"
#include "behaviour/scripts/move_script.h"
#include "tools/writers/move_writer.h"

namespace {

using writers::move_code;

// A script bound to the fighter whose bytes are the code (an unshared
// buffer, as a recording makes it).
void give_code(move_script& s, fighter* f, const move_code& code, int32_t mask) {
    // The capacity is the code plus eight spare bytes, because emit_byte throws once the buffer is
    // full. The final rewind is what turns the recording into a script ready to play from its
    // first frame.
    s.start_recording(f, mask, 0, nullptr, static_cast<int32_t>(code.bytes.size()) + 8);
    for (uint8_t b : code.bytes) s.emit_byte(b);
    s.rewind();
}

// n frames, frame i setting channel 15 (arm 0, servo A target) to i + 1.
move_code numbered_frames(int32_t n, bool end = true) {
    // Since frame i carries i + 1, the value read from channel 15 is the number of the frame last
    // played, counted from 1. The tests below compare it with the script's own counter.
    move_code code;
    for (int32_t i = 0; i < n; ++i) code.channel(15, static_cast<float>(i + 1)).end_frame();
    if (end) code.end_script();
    return code;
}

// Gives the stored value whether or not the frame set it, so 0 can mean either; channel_set tells
// the two apart.
float channel(const fighter& f, int32_t c) { return f.script_record.channels[static_cast<size_t>(c)]; }
bool channel_set(const fighter& f, int32_t c) { return f.script_record.channel_set[static_cast<size_t>(c)] != 0; }

TEST(move_script, a_script_of_just_the_end_mark_ends_at_once) {
    fighter f;
    move_script s;
    give_code(s, &f, move_code().end_script(), 1);
    EXPECT_EQ(s.step_frame(), 0);
    // The step above has already met the end mark, so playback goes back to the start before tick
    // is tried on the same byte.
    s.rewind();
    s.tick();
    EXPECT_EQ(s.is_active(), 0) << "no next script: it stops";
    EXPECT_EQ(s.frame, 0) << "the ending step is not counted";

    move_script after;
    give_code(after, &f, numbered_frames(3), 1);
    // Stopped first, so that finding it active afterwards shows that the hand-over started it. Its
    // counter is then 0: the step that switches scripts does not yet play a frame of the new one.
    after.stop();
    s.rewind();
    s.next = &after;
    f.current_script = &s;
    s.tick();
    EXPECT_EQ(f.current_script, &after) << "the next script takes over";
    EXPECT_EQ(after.is_active(), 1);
    EXPECT_EQ(after.frame, 0);
}

TEST(move_script, frames_play_into_a_record_cleared_before_each_one) {
    fighter f;
    move_script s;
    move_code code;
    code.channel(15, 1.0f).channel(15, 2.0f).channel(32, 5.0f).end_frame();  // the later value wins
    code.end_frame();                                                         // an empty frame
    code.channel(16, 3.0f).end_frame();
    code.end_frame();  // the bytes end after a ',' without '-'
    give_code(s, &f, code, 1);
    // Counts the empty frame and the last one, which has no end mark after it. Counting leaves the
    // playback position alone, as the next step still gives the first frame without a rewind.
    EXPECT_EQ(s.count_frames(), 4);
    ASSERT_EQ(s.step_frame(), 1);
    EXPECT_EQ(channel(f, 15), 2.0f);
    EXPECT_TRUE(channel_set(f, 32));
    ASSERT_EQ(s.step_frame(), 1);
    // The empty frame is still a frame: it returns 1 and wipes what the first one set, so a
    // channel has to be written in each frame that needs it.
    EXPECT_FALSE(channel_set(f, 15));
    EXPECT_FALSE(channel_set(f, 32));
    ASSERT_EQ(s.step_frame(), 1);
    EXPECT_EQ(channel(f, 16), 3.0f);
    EXPECT_FALSE(channel_set(f, 15));
    EXPECT_EQ(s.step_frame(), 1);
    // Asked twice, because running out of bytes must be a lasting state and not one that a further
    // call reads past.
    EXPECT_EQ(s.step_frame(), 0);
    EXPECT_EQ(s.step_frame(), 0);
}

TEST(move_script, playback_stops_in_the_step_that_plays_the_thousandth_frame) {
    fighter f;
    move_script s;
    // There are 1200 frames so that the limit, not the end mark, is what stops the script. After
    // 999 steps it is still running; the next one plays frame 1000 and stops.
    give_code(s, &f, numbered_frames(1200), 1);
    for (int32_t step = 1; step < 1000; ++step) s.tick();
    EXPECT_EQ(s.is_active(), 1);
    s.tick();
    EXPECT_EQ(s.is_active(), 0);
    EXPECT_EQ(s.frame, 1000);
    EXPECT_EQ(channel(f, 15), 1000.0f) << "the thousandth frame was played";
}

TEST(move_script, a_loop_from_5_to_10_cycles_through_frames_5_to_11) {
    fighter f;
    move_script s;
    give_code(s, &f, numbered_frames(20), 1);
    // Ten steps play frames 1 to 10 and bring the counter to the loop's last frame. The eleventh
    // step plays no frame 11 but jumps back, leaving frame 5 in the record and the counter at 4.
    s.set_loop(5, 10);
    for (int32_t step = 0; step < 10; ++step) s.tick();
    EXPECT_EQ(s.frame, 10);
    s.tick();
    EXPECT_EQ(s.frame, 4);
    EXPECT_EQ(channel(f, 15), 5.0f) << "held at the fifth frame";
    std::vector<float> cycle;
    // After the jump the counter runs one behind the frame shown. From 4 it takes six steps to
    // reach 10 again, and these play 6 to 11; the seventh jumps back to 5. Fourteen steps are two
    // such rounds, which is why frame 11 appears here although the first pass left it out.
    for (int32_t step = 0; step < 14; ++step) {
        s.tick();
        cycle.push_back(channel(f, 15));
    }
    EXPECT_EQ(cycle, (std::vector<float>{6, 7, 8, 9, 10, 11, 5, 6, 7, 8, 9, 10, 11, 5}));
}

TEST(move_script, seeking_holds_a_frame_and_a_start_offset_moves_the_first_one) {
    fighter f;
    move_script s;
    give_code(s, &f, numbered_frames(10), 1);
    // A seek leaves the counter one below the frame asked for, so seeking frame 0 gives -1. That
    // differs from a rewound script at 0, for which the replay below returns 0 and leaves the
    // record untouched.
    s.seek_frame(0);
    EXPECT_EQ(s.frame, -1);
    EXPECT_EQ(s.replay_to_current_frame(), 1);
    s.rewind();
    // A value that no frame of this script holds, so any write by the replay would show.
    f.script_record.channels[15] = 99.0f;
    EXPECT_EQ(s.replay_to_current_frame(), 0) << "at frame 0 nothing changes";
    EXPECT_EQ(channel(f, 15), 99.0f);
    s.seek_frame(4);
    EXPECT_EQ(s.frame, 3);
    EXPECT_EQ(channel(f, 15), 4.0f);
    // The counter goes from 3 to 4 while the record shows frame 5. The replay then takes the
    // counter as the number of the frame to show, so the record steps back to frame 4.
    s.tick();
    EXPECT_EQ(channel(f, 15), 5.0f);
    EXPECT_EQ(s.replay_to_current_frame(), 1);
    EXPECT_EQ(channel(f, 15), 4.0f) << "replayed to frame 4 again";

    // A positive offset passes over frames within the first step; a
    // negative one delays the first frame while the counter runs.
    s.rewind();
    // The first step passes over frames 1 to 3, plays frame 4 and leaves the counter at 4, level
    // with the frame shown.
    s.start_offset = 3;
    s.tick();
    EXPECT_EQ(channel(f, 15), 4.0f);
    EXPECT_EQ(s.frame, 4);
    s.rewind();
    s.start_offset = -2;
    // Without this, channel 15 would still be set from the earlier frames and the two waiting
    // steps could not be seen to leave it alone. The third step plays frame 1.
    f.script_record.clear();
    s.tick();
    s.tick();
    EXPECT_FALSE(channel_set(f, 15));
    s.tick();
    EXPECT_EQ(channel(f, 15), 1.0f);
}

// Bytes no writer produces: each must give a safe stop or be passed over,
// never a read past the written bytes.
struct hostile_case {
    const char* what;
    // Goes into the script as it stands, past the helpers that would write whole operations.
    std::vector<uint8_t> bytes;
    // What count_frames must give: a frame counts only when its ',' is reached.
    int32_t frames;
};

// Takes the code by value, so the extra bytes are added to a copy.
std::vector<uint8_t> with(move_code code, std::initializer_list<uint8_t> more) {
    code.bytes.insert(code.bytes.end(), more);
    return code.bytes;
}

TEST(move_script, hostile_byte_code_stops_safely_or_is_passed_over) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first two cases hold one complete frame and then a broken one: in the first the float
    // has two of its four bytes, in the second it is whole (0, 0, 128, 63 is 1.0) but no ','
    // follows, so both count 1. The rotation has five bytes where nine floats belong and no frame
    // before it, hence 0. In the last case a '-' inside a frame is passed over, and the frame
    // still ends at its ','.
    const std::vector<hostile_case> cases = {
        {"a float cut short", with(move_code().channel(15, 1).end_frame(), {16, 0, 0}), 1},
        {"a frame without its ','", with(move_code().end_frame(), {15, 0, 0, 128, 63}), 1},
        {"a rotation cut short", with(move_code(), {36, 1, 2, 3, 4, 5}), 0},
        {"operation bytes 128 to 255", with(move_code(), {200, 255, 128, 60, ',', '-'}), 1},
        {"a limb slot outside 0 to 15", move_code().limb_matrix(39, 16, writers::identity9).end_frame().end_script().bytes, 1},
        {"a negative limb slot", move_code().limb_matrix(40, -1, writers::identity9).end_frame().end_script().bytes, 1},
        {"a limb slot that is not a number", move_code().limb_matrix(41, nan, writers::identity9).end_frame().bytes, 1},
        {"a group mask that is not a number", move_code().channel(43, nan).end_frame().bytes, 1},
        {"a group mask beyond 32 bits", move_code().channel(43, 1e30f).end_frame().bytes, 1},
        {"a hook value with no hook", move_code().word(42, 0xffffffffu).end_frame().bytes, 1},
        {"an end mark inside a frame", with(move_code().channel(15, 1), {'-', ',', '-'}), 1},
    };
    for (const hostile_case& c : cases) {
        fighter f;
        move_script s;
        move_code code;
        code.bytes = c.bytes;
        // The mask has its low 31 bits set, so a missing group does not keep the apply calls below
        // from doing their work.
        give_code(s, &f, code, 0x7fffffff);
        EXPECT_EQ(s.count_frames(), c.frames) << c.what;
        s.rewind();
        // Four steps are more than any of these scripts has frames. The apply calls also run after
        // the script has ended, so a stopped script and a half-filled frame are both tried.
        for (int32_t i = 0; i < 4; ++i) {
            s.tick();
            s.apply_body_group();
            s.apply_arm_group_1();
            s.apply_root_transform();
            s.apply_limb_transforms();
            s.call_frame_hook();
        }
        EXPECT_EQ(s.is_active(), 0) << c.what;
        // The limb operations above name slots 16, -1 and a NaN, so no slot in range may be marked
        // as holding a rotation.
        for (int32_t slot = 0; slot < script_limb_slot_count; ++slot)
            EXPECT_EQ(f.script_record.limb_rotation_kinds[static_cast<size_t>(slot)], 0) << c.what;
    }
}

TEST(move_script, seeks_and_loops_beyond_the_frames_it_has_end_safely) {
    fighter f;
    move_script s;
    give_code(s, &f, numbered_frames(10), 1);
    // The seek has to give up when the ten frames run out instead of counting on to two thousand
    // million. It leaves a cleared record and a counter far above the frame limit, which is why
    // the single step after it stops the script.
    s.seek_frame(2000000000);
    EXPECT_EQ(channel(f, 15), 0.0f) << "ran out of frames: the record holds no frame";
    s.tick();
    EXPECT_EQ(s.is_active(), 0) << "past the frame limit";
    struct loop_case {
        int32_t first, last;
    };
    // The ranges lie past the last frame, below zero, backwards and at zero. Some may go round for
    // good, so the step count is bounded at 1100, a little above the thousand-frame limit, and the
    // check is just that the counter stays at -1 or higher.
    for (const loop_case c : {loop_case{50, 60}, loop_case{-5, -3}, loop_case{8, 2}, loop_case{0, 0}}) {
        s.rewind();
        s.set_loop(c.first, c.last);
        for (int32_t step = 0; step < 1100 && s.is_active() != 0; ++step) s.tick();
        EXPECT_GE(s.frame, -1) << c.first << " to " << c.last;
    }
    s.clear_loop();
}

TEST(move_script, the_group_mask_operation_changes_what_the_same_frame_applies) {
    fighter f;
    move_script s;
    // The script starts with mask 1, which leaves out the drive in channel 32. The 3.9 is cut to
    // 3, which is 1 and 2 together, during the step itself. The apply call that follows therefore
    // sees the new mask and writes the drive of that same frame.
    give_code(s, &f, move_code().channel(32, 4.0f).channel(43, 3.9f).end_frame().end_script(), 1);
    EXPECT_EQ(s.apply_body_group(), 0) << "group 2 is not in the mask yet";
    s.tick();
    EXPECT_EQ(s.group_mask, 3) << "truncated toward zero";
    EXPECT_EQ(s.apply_body_group(), 1);
    EXPECT_EQ(f.forward_drive, 4.0f);
}

TEST(move_script, the_arm_groups_write_the_blocks_straight_without_clamping) {
    fighter f;
    // Gives servo A a soft range of -25 to 70, so a target of 300 would be cut if the script went
    // through the servo's limits.
    f.arm_controls[0].servo_a.init(0, 0, -25, 20, 70, 0, 0);
    move_script s;
    move_code code;
    // Arm 1 uses the channels of arm 0 moved up by five: position 0 becomes 5, target 15 becomes
    // 20 and control word 19 becomes 24.
    code.channel(0, 11).channel(3, 0.5f).channel(4, 0.25f).channel(15, 300).channel(18, 1).channel(19, 1);
    code.channel(5, 12).channel(20, -300).channel(24, 2).end_frame().end_script();
    give_code(s, &f, code, channel_group::arm_0 | channel_group::arm_1);
    s.tick();
    EXPECT_EQ(s.apply_primary_arm(0), 1);
    const arm_control& a = f.arm_controls[0];
    EXPECT_EQ(a.servo_a.position, 11.0f);
    EXPECT_EQ(a.servo_d.position, 0.5f);
    EXPECT_EQ(a.twist_scale, 0.25f);
    EXPECT_EQ(a.servo_a.target, 300.0f) << "beyond the soft high limit of 70";
    EXPECT_EQ(a.servo_d.target, 1.0f);
    EXPECT_EQ(a.control_word, 1.0f);
    EXPECT_EQ(f.arm_controls[1].servo_a.target, 0.0f) << "block 1 is the secondary arm in mode 0";
    EXPECT_EQ(s.apply_secondary_arm(0), 1);
    EXPECT_EQ(f.arm_controls[1].servo_a.position, 12.0f);
    EXPECT_EQ(f.arm_controls[1].servo_a.target, -300.0f);
    EXPECT_EQ(f.arm_controls[1].control_word, 2.0f);

    // Control mode 1 swaps the groups: its primary arm is group 64.
    s.group_mask = channel_group::arm_1;
    // The mask now holds just the arm_1 group. Mode 1 makes that the primary arm, so the primary
    // call applies it and the secondary call, which looks for arm_0, returns 0.
    EXPECT_EQ(s.apply_primary_arm(1), 1);
    EXPECT_EQ(s.apply_secondary_arm(1), 0);
    // The mask would still let the primary arm through, so the 0 that follows comes from the
    // script being stopped.
    s.stop();
    EXPECT_EQ(s.apply_primary_arm(1), 0) << "an inactive script applies nothing";
}

TEST(move_script, the_body_groups_apply_their_own_channels) {
    fighter f;
    // A factor other than 1 shows which values are scaled: height 30 becomes 60 and height target
    // 40 becomes 80, while velocities, drives and positions stay as written.
    f.size_factor = 2.0f;
    move_script s;
    move_code code;
    code.channel(10, 64).channel(14, 30).channel(25, 5).channel(26, 6).channel(27, 7);
    code.channel(28, 1).channel(29, 2).channel(30, 3).channel(31, 40).channel(32, 1).channel(33, -1).channel(34, 0.5f);
    code.channel(11, 100).channel(13, 300).op(51).end_frame().end_script();
    // The body group is left out at first, so its drives and height target must stay at 0 although
    // the frame carries values for them.
    give_code(s, &f, code, channel_group::body_state | channel_group::position);
    s.tick();
    EXPECT_EQ(s.apply_body_group(), 0);
    EXPECT_EQ(s.apply_group_32(), 1);
    EXPECT_EQ(f.travel_heading, 64.0f);
    EXPECT_EQ(f.body_height, 60.0f) << "times the size factor";
    EXPECT_EQ(f.forward_velocity, 5.0f);
    EXPECT_EQ(f.side_velocity, 6.0f);
    EXPECT_EQ(f.turn_velocity, 7.0f);
    EXPECT_EQ(f.velocity, (vec3{1, 2, 3}));
    EXPECT_EQ(f.height_target, 0.0f) << "group 32 leaves the height target and the drives";
    EXPECT_EQ(f.forward_drive, 0.0f);
    EXPECT_EQ(f.climb_state, 0);
    EXPECT_EQ(s.apply_position_group(), 1);
    // Channel 12 is missing from the frame, so y keeps the value it had; an unset channel must not
    // be written as a zero or a leftover.
    EXPECT_EQ(f.position_, (vec3{100, 0, 300})) << "y was not set";

    // No further step is needed: the record still holds the last frame, and the mask is looked up
    // when the groups are applied.
    s.group_mask = channel_group::body;
    EXPECT_EQ(s.apply_body_group(), 1);
    EXPECT_EQ(f.height_target, 80.0f);
    EXPECT_EQ(f.forward_drive, 1.0f);
    EXPECT_EQ(f.side_drive, -1.0f);
    EXPECT_EQ(f.turn_drive, 0.5f);
    EXPECT_EQ(f.climb_state, 1);
}

TEST(move_script, rotations_replace_or_multiply_the_body_and_the_present_limbs) {
    fighter f;
    limb torso;
    f.limb_table[7] = &torso;
    so3 quarter;
    // The two turns are about different axes, so the order of multiplication changes the result
    // and operation 37 can be told from 38, and 40 from 41.
    quarter.set_y_rotation(64);
    so3 tilt;
    tilt.set_x_rotation(16);
    const writers::matrix9 q{quarter.m[0], quarter.m[1], quarter.m[2], quarter.m[3], quarter.m[4],
                             quarter.m[5], quarter.m[6], quarter.m[7], quarter.m[8]};
    const writers::matrix9 t{tilt.m[0], tilt.m[1], tilt.m[2], tilt.m[3], tilt.m[4], tilt.m[5], tilt.m[6], tilt.m[7], tilt.m[8]};
    const auto near = [](const so3& a, const so3& b) {
        for (size_t i = 0; i < 9; ++i)
            if (std::fabs(a.m[i] - b.m[i]) > 1e-6f) return false;
        return true;
    };
    struct rotation_case {
        uint8_t body_op, limb_op;
        so3 expected_body, expected_torso;
    };
    const so3 start_body = tilt, start_torso = tilt;
    // The first pair replaces the rotation, the second gives the old one times the script's, the
    // third the script's times the old one.
    const std::vector<rotation_case> cases = {
        {36, 39, quarter, quarter},
        {37, 40, so3(start_body.multiply(quarter)), so3(start_torso.multiply(quarter))},
        {38, 41, so3(quarter.multiply(start_body)), so3(quarter.multiply(start_torso))},
    };
    // Both rotations are set back in each pass, since two of the three cases multiply onto what is
    // already there.
    for (const rotation_case& c : cases) {
        f.orientation_ = start_body;
        torso.local_orientation = start_torso;
        move_script s;
        move_code code;
        // Slot 15 carries a rotation but has been given no limb, so applying the frame must pass
        // over it and still turn the torso in slot 7.
        code.matrix(c.body_op, q).limb_matrix(c.limb_op, 7, q).limb_matrix(c.limb_op, 15, t).end_frame().end_script();
        give_code(s, &f, code, channel_group::limb_rotation);
        s.tick();
        // The mask holds limb_rotation alone, so the root call does nothing. The body turns all
        // the same, which shows that apply_limb_transforms handles the body's rotation along with
        // the limbs'.
        EXPECT_EQ(s.apply_root_transform(), 0);
        EXPECT_EQ(s.apply_limb_transforms(), 1);
        EXPECT_TRUE(near(f.orientation_, c.expected_body)) << int(c.body_op);
        EXPECT_TRUE(near(torso.local_orientation, c.expected_torso)) << int(c.limb_op);
    }
    // The torso is declared after the fighter and so destroyed before it; the slot is emptied so
    // that the fighter does not end with a pointer to a dead limb.
    f.limb_table[7] = nullptr;
}

TEST(move_script, the_sweet_spot_needs_both_of_its_operations) {
    fighter f;
    move_script s;
    // The first frame has the position without the rotation and must give no sweet spot. The
    // second has both, and its position does not mix with the one from the frame before.
    give_code(s, &f, move_code().vector(54, 1, 2, 3).end_frame().vector(54, 4, 5, 6).matrix(55, writers::identity9).end_frame().end_script(),
              channel_group::sweet_spot);
    vec3 p{};
    so3 r{};
    s.tick();
    EXPECT_EQ(s.get_sweet_spot(p, r), 0);
    s.tick();
    EXPECT_EQ(s.get_sweet_spot(p, r), 1);
    EXPECT_EQ(p, (vec3{4, 5, 6}));
}

TEST(move_script, a_recording_plays_back_what_was_written) {
    fighter f;
    move_script s;
    s.start_recording(&f, channel_group::arm_0 | channel_group::body, 0, nullptr, 256);
    // Playback ends at the bytes written so far, not at the capacity of 256; the unwritten rest of
    // the buffer is not code.
    EXPECT_EQ(s.step_frame(), 0) << "nothing written yet";
    s.emit_float(15, 12.5f);
    s.emit_vector(47, 1, 2, 3);
    so3 turn;
    turn.set_z_rotation(10);
    s.emit_indexed_matrix(40, 7, turn);
    s.emit_word(42, 7);
    s.emit_byte(',');
    s.emit_byte('-');
    s.rewind();
    ASSERT_EQ(s.step_frame(), 1);
    EXPECT_EQ(channel(f, 15), 12.5f);
    EXPECT_EQ(f.script_record.dash, (vec3{1, 2, 3}));
    EXPECT_EQ(f.script_record.limb_rotation_kinds[7], 40);
    // Compared exactly, since the matrix goes through the buffer as stored bytes and is not worked
    // out again.
    EXPECT_EQ(f.script_record.limb_rotations[7].m, turn.m);
    EXPECT_EQ(f.script_record.hook_value, 7u);
    EXPECT_EQ(s.step_frame(), 0);
}

TEST(move_script, a_full_buffer_never_holds_half_an_operation) {
    fighter f;
    move_script s;
    // Four bytes hold no operation with a value: the shortest takes one byte for its code and four
    // for a float or word.
    s.start_recording(&f, 1, 0, nullptr, 4);
    try {
        s.emit_float(15, 1.0f);
        FAIL() << "a float needs five bytes";
    } catch (const script_err& e) {
        EXPECT_STREQ(e.what(), "Script buffer too small.");
    }
    EXPECT_EQ(s.written(), 0);
    // Unlike emit_float and emit_byte, these three do not throw when the room is too small. A
    // caller who needs to know whether the operation went in has to compare written() before and
    // after.
    s.emit_vector(47, 1, 2, 3);
    s.emit_matrix(36, so3{});
    s.emit_word(42, 1);
    EXPECT_EQ(s.written(), 0) << "the other writers write nothing";
    // Four single bytes still fit, so the refused operations left the buffer usable. The fifth
    // throws and leaves the count at 4.
    for (int32_t i = 0; i < 4; ++i) s.emit_byte(',');
    EXPECT_THROW(s.emit_byte(','), script_err);
    EXPECT_EQ(s.written(), 4);

    uint8_t frame[10]{};
    uint8_t* cursor = frame;
    // Moves the caller's cursor on by five and stores the word low byte first. It is given no
    // size, so the caller must make sure that five bytes are free.
    put_op_word(42, 0x04030201u, cursor);
    EXPECT_EQ(cursor, frame + 5);
    EXPECT_EQ(std::vector<uint8_t>(frame, frame + 5), (std::vector<uint8_t>{42, 1, 2, 3, 4}));
}

TEST(move_script, a_sized_script_holds_only_its_end_mark) {
    fighter f;
    move_script s;
    s.move_script_sized(&f, 64);
    EXPECT_EQ(s.carried_flag, 1);
    EXPECT_EQ(s.capacity, 64);
    EXPECT_EQ(s.actor, &f);
    EXPECT_EQ(s.control(), &f.script_record);
    // A negative strike frame means the script has none.
    EXPECT_EQ(s.strike_frame, -1);
    // The script stops when its counter goes above this, so 999 allows a thousand frames.
    EXPECT_EQ(s.frame_limit, 999);
    s.rewind();
    EXPECT_EQ(s.step_frame(), 0);
}

TEST(script_buffer, a_named_buffer_is_shared_by_name_and_size_and_outlives_one_release) {
    script_buffer* a = script_buffer::get("moves\\Cut.dmv", 8, 1);
    a->bytes[0] = 7;
    script_buffer* b = script_buffer::get("MOVES\\cut.DMV", 8, 1);
    EXPECT_EQ(a, b) << "without regard to case";
    EXPECT_EQ(a->references, 2);
    script_buffer* other_size = script_buffer::get("moves\\cut.dmv", 9, 1);
    EXPECT_NE(other_size, a);
    // With 0 as the last argument a new buffer is made even though the name and size match one in
    // use.
    script_buffer* unshared = script_buffer::get("moves\\cut.dmv", 8, 0);
    EXPECT_NE(unshared, a);
    const std::string long_name(300, 'a');
    script_buffer* l1 = script_buffer::get(long_name.c_str(), 8, 1);
    script_buffer* l2 = script_buffer::get(long_name.c_str(), 8, 1);
    EXPECT_NE(l1, l2) << "a name too long to keep is never shared";
    EXPECT_EQ(l1->name[0], '\0');
    // a and b are one buffer, so this takes its count from 2 to 1, and b must not be released
    // again.
    b->release();
    EXPECT_EQ(a->bytes[0], 7) << "one release keeps the bytes for the other";
    a->resize(3);
    EXPECT_EQ(a->bytes.size(), 3u);
    EXPECT_EQ(a->bytes[0], 7);
    // One release for each get that is still open; b is left out because its share was given back
    // above.
    for (script_buffer* x : {a, other_size, unshared, l1, l2}) x->release();
    // The list is global, so this also needs scripts from earlier tests to have released their
    // buffers.
    EXPECT_EQ(g_script_buffers, nullptr) << "every buffer was unlinked";
}

}  // namespace
