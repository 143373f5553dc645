// The player brain: movement keys, the recording layer, and the QELM and
// Arcade sword control, driven through a key queue step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "behaviour/brains/key_queue.h"
#include "behaviour/brains/player_brain.h"
#include "behaviour/camera/camera.h"
#include "behaviour/scripts/move_script.h"
#include "game/game.h"
#include "host/registry_store.h"
#include "render/compass.h"
#include "platform/input_device.h"
#include "tests/behaviour/brains/player_rig.h"
#include "tools/writers/move_writer.h"
#include "world/rope.h"

namespace {

// Builds the key events the tests feed to the rig: a second field of 0 is a press, 1 a release.
// The rig's step queues its events, ticks the current script and then lets the brain think, so
// what a test reads afterwards is the state that think left: servo targets, the fighter's flags,
// or the bytes of a recording. A key stays held over later steps until its release is fed.
key_event down(uint8_t k) { return key_event{k, 0}; }
key_event up(uint8_t k) { return key_event{k, 1}; }

using namespace player_rig;

// A recording script bound to the fighter.
void record_into(move_script& s, fighter& owner) { s.move_script_sized(&owner, 4096); }

// A new memory_registry_store is put in before and after each test, so values one test leaves in
// the store do not reach the next.
class player_brain_test : public ::testing::Test {
protected:
    void SetUp() override { host::set_registry_store(std::make_unique<host::memory_registry_store>()); }
    void TearDown() override { host::set_registry_store(std::make_unique<host::memory_registry_store>()); }
};

// The operations a recording holds, with their operands: (operation, the
// first float or 0).
struct recorded {
    uint8_t operation;
    // For a dash or a leap this is the first four bytes of a twelve-byte operand; the rest is
    // skipped.
    float value;
};
// Walks the recording as one operation byte followed by its operand: 4 bytes up to last_channel,
// 12 for a dash or a leap, none for the others. These sizes must match what the script writes, or
// operand bytes would be read as operations. A channel write followed by a dash takes (1 + 4) + (1
// + 12) = 18 bytes and gives two entries.
std::vector<recorded> operations_of(const move_script& s) {
    std::vector<recorded> out;
    const uint8_t* p = s.begin();
    const int32_t n = s.written();
    for (int32_t i = 0; i < n;) {
        const uint8_t op = p[i++];
        float v = 0.0f;
        int32_t operand = 0;
        if (op <= script_op::last_channel) operand = 4;
        if (op == script_op::dash || op == script_op::leap) operand = 12;
        // The operand follows a single byte and so may not be aligned for a float, hence the copy.
        // The bound keeps a recording cut short from being read past its written bytes; the value
        // then stays 0.
        if (operand > 0 && i + 4 <= n) std::memcpy(&v, p + i, sizeof v);
        // The end mark is left out, so a recording that holds nothing else counts as empty.
        if (op != script_op::end_script) out.push_back({op, v});
        i += operand;
    }
    return out;
}
int count_of(const move_script& s, uint8_t op) {
    int n = 0;
    for (const recorded& r : operations_of(s)) n += r.operation == op ? 1 : 0;
    return n;
}

TEST_F(player_brain_test, a_double_tap_dashes_at_six_steps_apart_and_not_at_seven) {
    struct tap_case {
        // Steps from the first press to the second: 6 means the press step, five empty steps, then
        // the second press.
        int apart;
        int32_t sword_mode;
        bool dashes;
    };
    // The first two cases sit on either side of the limit in mode 0. The other two show that the
    // sword mode matters as well: mode 2 gives no dash at the six steps that are enough in mode 0.
    const tap_case cases[] = {{6, 0, true}, {7, 0, false}, {2, 1, true}, {6, 2, false}};
    for (const tap_case& c : cases) {
        rig r;
        move_script body;
        record_into(body, r.f);
        r.brain->body_script = &body;
        r.brain->recording_mask = player_brain::record_body;
        r.brain->set_sword_mode(c.sword_mode, 0);
        // Keys long untouched, as in play.
        for (int i = 0; i < 8; ++i) r.step();
        r.step({down(key_w), up(key_w)});
        for (int i = 1; i < c.apart; ++i) r.step();
        EXPECT_EQ(count_of(body, script_op::dash), 0) << "a first press alone is no double tap";
        r.step({down(key_w), up(key_w)});
        EXPECT_EQ(count_of(body, script_op::dash), c.dashes ? 1 : 0) << c.apart << " apart, mode " << c.sword_mode;
        EXPECT_EQ(r.f.dash_vector.z, c.dashes ? 1.0f : 0.0f) << c.apart << " apart, mode " << c.sword_mode;
        // The script is declared after the rig and so is destroyed first; the brain must not be
        // left pointing at it.
        r.brain->body_script = nullptr;
    }
}

TEST_F(player_brain_test, sheathe_pressed_on_two_successive_steps_toggles_once) {
    rig r;
    move_script arm;
    record_into(arm, r.f);
    r.brain->arm_a_script = &arm;
    r.brain->recording_mask = player_brain::record_arm_a;
    // The fighter's own sheathing runs in stages; what the brain asks is one
    // toggle per press the latch lets through.
    r.step({down(key_s)});
    EXPECT_EQ(count_of(arm, script_op::sheath_toggle), 1);
    // Release and press arrive in one step, so the brain sees a new press on the step right after
    // the first.
    r.step({up(key_s), down(key_s)});
    EXPECT_EQ(count_of(arm, script_op::sheath_toggle), 1) << "the latch of the step before holds it";
    // The press swallowed on the second step must not arm the latch anew, or this one would be
    // held back too and the count would stay at 1.
    r.step({up(key_s), down(key_s)});
    EXPECT_EQ(count_of(arm, script_op::sheath_toggle), 2) << "a third press toggles again";
    r.brain->arm_a_script = nullptr;
}

TEST_F(player_brain_test, jump_held_crouches_and_released_jumps) {
    rig r;
    r.step({down(key_j)});
    EXPECT_EQ(r.f.height_target, r.f.crouch_height);
    EXPECT_EQ(r.f.crouch_held, 1);
    r.step();
    EXPECT_EQ(r.f.height_target, r.f.crouch_height) << "held, it stays crouched";
    // The jump comes from the release: height_target goes from crouch_height, 40 in the rig, to
    // jump_height, 20, and crouch_held gives way to jump_crouched. The crouch key below shares the
    // first half, but its release goes back to the stance height.
    r.step({up(key_j)});
    EXPECT_EQ(r.f.height_target, r.f.jump_height) << "released, it jumps";
    EXPECT_EQ(r.f.jump_crouched, 1);
    EXPECT_EQ(r.f.crouch_held, 0);

    rig crouching;
    crouching.step({down(key_c)});
    EXPECT_EQ(crouching.f.height_target, crouching.f.crouch_height);
    crouching.step({up(key_c)});
    EXPECT_EQ(crouching.f.height_target, crouching.f.stance_height()) << "a crouch released stands, no jump";
    EXPECT_EQ(crouching.f.jump_crouched, 0);
}

TEST_F(player_brain_test, a_dead_fighter_gets_only_the_neutral_controls) {
    rig r;
    r.f.attributes->alive = 0;
    r.step({down(key_w), down(key_j)});
    EXPECT_EQ(r.f.forward_drive, 0.0f);
    EXPECT_EQ(r.f.height_target, r.f.stance_height());
    EXPECT_EQ(r.f.forward_key, 0);
    r.f.attributes->alive = 1;
    // No event is fed here. W went down while the fighter was dead and is still held in the queue,
    // so the drive must come from the key's state and not from a fresh press.
    r.step();
    EXPECT_EQ(r.f.forward_drive, r.f.max_forward_speed()) << "alive again, the held key drives";
    EXPECT_EQ(r.f.forward_key, 1);
}

TEST_F(player_brain_test, qelm_keys_place_the_sword_and_no_key_rests_it) {
    struct pose_case {
        const char* name;
        std::vector<uint8_t> held;
        float a, b, c;
    };
    // With the rig's limits, the centre column puts A at 0, not at its rest of 5, once a grid key
    // or extend is held. Up-left extended gives B = -50 * 0.3333 + 5 = -11.665, and level extended
    // gives 10 * 0.3333 = 3.333. The up-left row relies on the rig binding weapon_up_left to U and
    // L together.
    const pose_case cases[] = {
        {"no key", {}, a_limits.rest, b_limits.rest, c_limits.rest},
        {"up, extended", {key_u, key_e}, 0.0f, b_limits.low, c_limits.high},
        {"up-left, extended", {key_u, key_l, key_e}, a_limits.low, b_limits.low * 0.3333f + 5.0f, c_limits.high},
        {"right", {key_r}, a_limits.high, b_limits.rest, c_limits.rest},
        {"down, centred", {key_d}, 0.0f, b_limits.high, c_limits.rest},
        {"level, extended", {key_e}, 0.0f, b_limits.rest * 0.3333f, c_limits.high},
    };
    for (const pose_case& c : cases) {
        rig r;
        r.brain->set_sword_mode(control_scheme::keyboard_qelm, 0);
        // From somewhere else, so that resting is seen.
        r.step({down(key_r), down(key_e)});
        r.step({up(key_r), up(key_e)});
        std::vector<key_event> presses;
        for (uint8_t k : c.held) presses.push_back(down(k));
        // Fed and thought without the script tick that step would add, so the targets below come
        // from this one think.
        r.feed(presses);
        r.brain->think();
        EXPECT_EQ(r.target(0, 'A'), c.a) << c.name;
        EXPECT_FLOAT_EQ(r.target(0, 'B'), c.b) << c.name;
        EXPECT_EQ(r.target(0, 'C'), c.c) << c.name;
        EXPECT_EQ(r.target(0, 'D'), 0.0f) << c.name << ": the weapon's flag 2";
        EXPECT_EQ(r.f.arm_controls[0].control_word, 0.0f) << c.name;
        EXPECT_EQ(r.target(1, 'A'), a_limits.rest) << c.name << ": the other arm rests";
    }
}

TEST_F(player_brain_test, the_mouse_sword_bends_its_vertical_axis) {
    rig r;
    r.brain->set_sword_mode(control_scheme::mouse_qelm, 0);
    ASSERT_EQ(r.brain->sword_device, &r.mouse);
    EXPECT_EQ(r.brain->invert, 0);
    // Fields 1 and 2 serve as the pointer's horizontal and vertical range: x 320 of 640 is the
    // middle, y 0 the top.
    r.mouse.device_field[1] = 640;
    r.mouse.device_field[2] = 480;
    // The target expected for B is -50 + 110 * -0.5 = -105, outside the servo's limits, so
    // clamping is turned off to see it. The flag is global and must be put back; the checks in
    // between are EXPECTs, which do not leave the test early.
    const int32_t clamping = servo_clamp_targets;
    servo_clamp_targets = 0;
    r.mouse.x = 320;
    r.mouse.y = 0;
    r.step();
    // v = 0 bends to -0.5: beyond the top of the range.
    EXPECT_FLOAT_EQ(r.target(0, 'B'), b_limits.low + (b_limits.high - b_limits.low) * -0.5f);
    EXPECT_FLOAT_EQ(r.target(0, 'A'), (a_limits.low + a_limits.high) * 0.5f);
    EXPECT_EQ(r.target(0, 'C'), c_limits.rest) << "a settled arm keeps the blade in";
    r.mouse.x = 100;
    // A range of 0 cannot be divided by; A must come out at the middle, 0, although x is now well
    // to the left.
    r.mouse.device_field[1] = 0;
    r.step();
    EXPECT_FLOAT_EQ(r.target(0, 'A'), (a_limits.low + a_limits.high) * 0.5f) << "no range reads as centred";
    servo_clamp_targets = clamping;
}

TEST_F(player_brain_test, arcade_attack_0_without_an_enemy_winds_up_nine_steps) {
    rig r;
    // The moves are made of empty frames that write no servo targets, so the arm poses checked
    // below are the brain's own.
    r.give_arcade_moves(30);
    r.brain->set_sword_mode(control_scheme::keyboard_arcade, 0);
    r.step({down(key_1), up(key_1)});
    ASSERT_EQ(r.f.current_script, &r.f.move_scripts[0]);
    EXPECT_EQ(r.brain->wind_up, 9);
    const int32_t first = r.f.current_script->frame;
    // The press step is not one of the nine: wind_up reads 9 after it, nine more steps hold the
    // first frame, and the tenth must move on.
    for (int i = 1; i <= 9; ++i) {
        r.step();
        EXPECT_EQ(r.f.current_script->frame, first) << "held at its first frame, step " << i;
        EXPECT_EQ(r.target(0, 'A'), a_limits.high) << "the wind-up pose, step " << i;
        EXPECT_EQ(r.target(0, 'B'), b_limits.rest) << "step " << i;
    }
    r.step();
    EXPECT_EQ(r.brain->wind_up, 0);
    EXPECT_GT(r.f.current_script->frame, first) << "then it plays";
}

TEST_F(player_brain_test, an_arcade_block_key_stops_the_attack_and_guards) {
    rig r;
    r.give_arcade_moves(30);
    // E is also the rig's weapon_extend key; under the arcade scheme it must act as the second
    // block control.
    r.bind(control_id::arcade_block_0 + 1, key_e);
    r.brain->set_sword_mode(control_scheme::keyboard_arcade, 0);
    r.step({down(key_1), up(key_1)});
    ASSERT_EQ(r.f.current_script->is_active(), 1);
    r.step({down(key_e)});
    EXPECT_EQ(r.f.current_script->is_active(), 0);
    EXPECT_EQ(r.brain->arcade_current, -1);
    EXPECT_EQ(r.target(0, 'A'), a_limits.high);
    EXPECT_EQ(r.target(0, 'B'), b_limits.rest);
    // The targets match the wind-up pose of attack 0, so the control word and the stopped script
    // are what tell the guard apart.
    EXPECT_EQ(r.f.arm_controls[0].control_word, 1.0f);
}

TEST_F(player_brain_test, servo_writes_of_block_1_need_the_arm_b_mask) {
    rig r;
    move_script arm;
    record_into(arm, r.f);
    // Both arms record into the same script, so a write of block 1 would show up here whichever
    // pointer it went through. Its absence below is then the work of the mask.
    r.brain->arm_a_script = &arm;
    r.brain->arm_b_script = &arm;
    r.brain->set_sword_mode(control_scheme::keyboard_qelm, 0);
    r.step();
    EXPECT_TRUE(operations_of(arm).empty()) << "mask 0 records nothing";
    r.brain->recording_mask = player_brain::record_arm_a;
    r.f.set_control_mode(1);
    // Block 0's writes are recorded; those of the active block 1 are not.
    r.step();
    EXPECT_EQ(count_of(arm, script_channel::arm_1_target_a), 0);
    EXPECT_GT(count_of(arm, script_channel::arm_0_target_a), 0);
    r.brain->arm_a_script = r.brain->arm_b_script = nullptr;
}

TEST_F(player_brain_test, the_grid_moves_the_arm_a_step_after_the_key_and_picks_an_arm_when_idle) {
    rig r;
    // The pose test above does not set TWO_FISTED, and there the pose is reached in the very step
    // the keys go down.
    r.f.attributes->value(TWO_FISTED) = 1.0f;
    r.brain->set_sword_mode(control_scheme::keyboard_qelm, 0);
    r.step({down(key_u)});
    EXPECT_EQ(r.target(0, 'B'), b_limits.rest) << "the first step keeps the pose it had";
    r.step();
    EXPECT_EQ(r.target(0, 'B'), b_limits.low) << "from the second step on, up";
    EXPECT_EQ(r.target(0, 'A'), 0.0f) << "the centre column outside the middle row";
    for (int i = 0; i < 5; ++i) r.step();
    r.step({up(key_u)});
    EXPECT_EQ(r.target(0, 'B'), b_limits.low) << "the settled pose holds a step after the release";
    r.step();
    EXPECT_EQ(r.target(0, 'B'), b_limits.rest) << "then rests";

    struct pick_case {
        int idle_steps;
        int32_t weapon_type_1;
        int32_t mode;
    };
    // Two idle steps with weapon types 3 and 3 let the left key move control to block 1. The other
    // cases change one thing each, a single idle step or a second weapon of type 4, and control
    // stays with block 0.
    const pick_case cases[] = {{2, 3, 1}, {1, 3, 0}, {2, 4, 0}};
    for (const pick_case& c : cases) {
        rig g;
        g.f.attributes->value(TWO_FISTED) = 1.0f;
        g.brain->set_sword_mode(control_scheme::keyboard_qelm, 0);
        weapon sword, other;
        sword.type = 3;
        other.type = c.weapon_type_1;
        g.f.arm_controls[0].current_weapon = &sword;
        g.f.arm_controls[1].current_weapon = &other;
        g.step({down(key_r)});
        // The release step is the first without a grid key.
        for (int i = 0; i < c.idle_steps; ++i)
            g.step(i == 0 ? std::vector<key_event>{up(key_r)} : std::vector<key_event>{});
        g.step({down(key_l)});
        EXPECT_EQ(g.f.control_mode, c.mode) << c.idle_steps << " idle steps, weapon types 3 and " << c.weapon_type_1;
        // The weapons are locals declared after the rig and are destroyed before it, so the
        // fighter must let go of them first.
        g.f.arm_controls[0].current_weapon = nullptr;
        g.f.arm_controls[1].current_weapon = nullptr;
    }
}

TEST_F(player_brain_test, a_held_arcade_attack_freezes_then_chains_into_itself) {
    rig r;
    // Forty frames reach well past the attack's end frame of 25, so the stop at 26 below cannot
    // come from the script running out.
    r.give_arcade_moves(40);
    // This is the second attack, with the rig's stage frames {9, 25, 9, 7}: it is held at 9,
    // chains from 9 + 7 and ends after 25.
    r.bind(control_id::arcade_attack_0 + 1, key_2);
    r.brain->set_sword_mode(control_scheme::keyboard_arcade, 0);
    r.step({down(key_2)});
    ASSERT_EQ(r.f.current_script, &r.f.move_scripts[1]);
    EXPECT_EQ(r.brain->wind_up, 7) << "a chaining attack winds up shorter";
    int32_t most = 0;
    for (int i = 0; i < 30; ++i) {
        r.step();
        // Read after the brain has thought. The tick comes first in a step and may pass the hold
        // frame, but the brain has set the counter back by the time it is looked at.
        most = std::max(most, r.f.current_script->frame);
    }
    EXPECT_EQ(most, 9) << "a frame counter passing the hold frame is set back to it";
    r.step({up(key_2)});
    EXPECT_EQ(r.brain->arcade_step, 1);
    EXPECT_EQ(r.brain->arcade_current, 1);
    EXPECT_EQ(r.f.current_script->frame, 15) << "sought to frame 9 + 7";
    int32_t last = 0;
    // The bound ends the loop if the frame runs on through the script without the brain stopping
    // it.
    while (r.f.current_script->is_active() != 0 && last < 40) {
        r.step();
        last = r.f.current_script->frame;
    }
    EXPECT_EQ(last, 26) << "it stops once past its end frame";
}

TEST_F(player_brain_test, tumble_held_leaps_and_records_the_leap) {
    rig r;
    r.bind(control_id::tumble, key_letter_t);
    move_script body;
    record_into(body, r.f);
    r.brain->body_script = &body;
    r.brain->recording_mask = player_brain::record_body;
    // One step with the key down is enough: the think that launches the fighter also writes the
    // leap into the recording.
    r.step({down(key_letter_t)});
    EXPECT_EQ(r.f.leaping, 1);
    EXPECT_EQ(r.f.airborne, 1);
    EXPECT_EQ(r.f.launch_velocity.y, 300.0f);
    EXPECT_EQ(count_of(body, script_op::leap), 1);
    r.brain->body_script = nullptr;
}

TEST_F(player_brain_test, a_held_control_puts_off_the_idle_deadline_and_shows_the_overlays) {
    rig r;
    r.bind(control_id::show_limb_damage, key_f3);
    r.bind(control_id::show_compass, key_f5);
    const int32_t frame = g_frame_counter;
    g_frame_counter = 500;
    game_object = new game;
    game_object->end_frame = 600;
    r.step();
    EXPECT_EQ(game_object->end_frame, 600) << "nothing held";
    r.step({down(key_w)});
    // The new deadline counts from the frame counter, not from the old deadline: 500 + 1080 =
    // 1580, where adding to 600 would give 1680.
    EXPECT_EQ(game_object->end_frame, 500 + 60 * 18);
    game_object->end_frame = 0;
    r.step();
    EXPECT_EQ(game_object->end_frame, 0) << "a deadline not in use stays off";

    r.step({up(key_w), down(key_f3), down(key_f5)});
    EXPECT_EQ(game_config_object.overlay_flag, 1);
    EXPECT_EQ(game_config_object.overlays_brain, 1);
    EXPECT_EQ(game_config_object.compass_brain, 1);
    // A remote player's brain leaves this machine's view alone.
    r.brain->type = brain::network_type;
    // The keys go up while the brain is a remote player's, so the flags must keep the values the
    // hero's brain gave them.
    r.step({up(key_f3), up(key_f5)});
    EXPECT_EQ(game_config_object.overlay_flag, 1);
    EXPECT_EQ(game_config_object.compass_brain, 1);
    r.brain->type = brain::hero_type;
    // No event is fed: the flags drop because the keys are found up, not because a release arrives
    // in this step.
    r.step();
    EXPECT_EQ(game_config_object.overlay_flag, 0);
    EXPECT_EQ(game_config_object.overlays_brain, 0);
    EXPECT_EQ(game_config_object.compass_brain, 0);

    delete game_object;
    game_object = nullptr;
    g_frame_counter = frame;
}

}  // namespace

namespace {

// A camera intelligence that notes what the brain asks of it.
class noting_camera : public camera_intelligence {
public:
    // The two numbers are the camera's answers to the brain: whether it accepts the camera keys,
    // and whether the movement keys still move the hero. With 0 for the second, those keys steer
    // the camera instead.
    noting_camera(const char* name, int32_t keys, int32_t moves_hero)
        : camera_intelligence(name), keys_(keys), moves_hero_(moves_hero) {}
    void think(environment_reference&, camera&) override {}
    void zoom_in() override { calls.push_back("in"); }
    void zoom_out() override { calls.push_back("out"); }
    int32_t accepts_camera_keys() override { return keys_; }
    int32_t hero_keys_move_hero() override { return moves_hero_; }
    int32_t takes_steering() override { return 1; }
    // Noted on every call, even when already looking round, so the tests can see that the brain
    // asks again on each step the glance key is held.
    void begin_look_around() override {
        looking = 1;
        calls.push_back("begin");
    }
    void end_look_around() override {
        looking = 0;
        calls.push_back("end");
    }
    int32_t is_looking_around() override { return looking; }
    void steer(int32_t code) override { calls.push_back("steer " + std::to_string(code)); }
    // The fractions are noted as whole percents, cut off and not rounded; the test uses 0.25 and
    // 0.75, which a float holds exactly.
    void look_at_fraction(float a, float b) override {
        calls.push_back("look " + std::to_string(static_cast<int>(a * 100.0f)) + " " +
                        std::to_string(static_cast<int>(b * 100.0f)));
    }

    std::vector<std::string> calls;
    int32_t looking = 0;

private:
    int32_t keys_, moves_hero_;
};

// Puts the intelligence in the camera for the test's length.
struct current_camera {
    // The intelligence is borrowed and must outlive this object, so the tests declare the camera
    // first. The destructor then puts the saved one back before the camera is gone.
    explicit current_camera(camera_intelligence& i) : saved(camera_object.intelligence) {
        camera_object.intelligence = &i;
    }
    ~current_camera() { camera_object.intelligence = saved; }
    current_camera(const current_camera&) = delete;
    current_camera& operator=(const current_camera&) = delete;
    camera_intelligence* saved;
};

constexpr uint8_t key_g = 34, key_z = 44, key_x = 45;

void bind_camera_keys(rig& r) {
    r.bind(control_id::cam_look_around, key_g);
    r.bind(control_id::cam_zoom_in, key_z);
    r.bind(control_id::cam_zoom_out, key_x);
    r.bind(control_id::spin_right, key_letter_t);
}

// A compass model that draws nothing.
class still_compass_body : public compass_body {
public:
    void place(const vec3&, const so3&, const camera_view&) override {}
    void draw_turned(const so3&, const camera_view&) override {}
};

TEST_F(player_brain_test, the_compass_key_turns_the_card_to_the_view_as_it_goes_down) {
    rig r;
    r.bind(control_id::show_compass, key_f5);
    game_object = new game;
    game_object->level_compass = std::make_unique<compass>(std::make_unique<still_compass_body>());
    compass& card = *game_object->level_compass;
    // Gives the needle a known swing. A speed of 0 after a step means the card was set to the
    // view, 0.25 that it was left alone.
    const auto swung = [&] {
        card.needle_angle = 0.5f;
        card.needle_speed = 0.25f;
    };
    swung();
    r.step({down(key_f5)});
    EXPECT_EQ(card.needle_speed, 0.0f) << "set to the view";
    swung();
    r.step({});
    EXPECT_EQ(card.needle_speed, 0.25f) << "held: left to swing";
    r.step({up(key_f5)});
    game_config_object.compass_key = 1;
    r.step({down(key_f5)});
    EXPECT_EQ(card.needle_speed, 0.25f) << "a compass on for good is not set";
    game_config_object.compass_key = 0;
    // Lets the key go under a hero's brain, so that compass_brain, which is global, does not stay
    // set for later tests.
    r.step({up(key_f5)});
    delete game_object;
    game_object = nullptr;
}

TEST_F(player_brain_test, the_glance_key_looks_round_by_the_weapon_keys_and_holds_the_sword) {
    rig r;
    bind_camera_keys(r);
    r.brain->set_sword_mode(control_scheme::keyboard_qelm, 0);
    noting_camera view("plom", 1, 1);
    const current_camera use(view);
    r.step({down(key_g), down(key_r)});
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "steer 2"}));
    EXPECT_EQ(r.target(0, 'A'), a_limits.rest) << "while the camera looks round the weapon keys leave the sword";
    view.calls.clear();
    r.step({down(key_d)});
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "steer 0"})) << "down comes before right";
    view.calls.clear();
    // R has been held since the first step, so the sword swings right in the same step the glance
    // ends, with no new press.
    r.step({up(key_g), up(key_d)});
    EXPECT_EQ(view.calls, (std::vector<std::string>{"end"}));
    EXPECT_EQ(r.target(0, 'A'), a_limits.high) << "the sword follows the weapon keys again";
    view.calls.clear();
    r.step({up(key_r), down(key_z)});
    r.step({});
    r.step({up(key_z), down(key_x)});
    // By step: "in" and "end", then "end" alone, then "out" and "end". The end call comes on each
    // step without the glance key, after any zoom.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"in", "end", "end", "out", "end"}))
        << "a zoom key counts when pressed, not while held";
}

TEST_F(player_brain_test, the_glance_follows_the_sword_device_in_the_mouse_scheme) {
    rig r;
    bind_camera_keys(r);
    r.brain->set_sword_mode(control_scheme::mouse_qelm, 0);
    r.mouse.device_field[1] = 640;
    r.mouse.device_field[2] = 480;
    r.mouse.x = 160;
    r.mouse.y = 360;
    noting_camera view("plom", 1, 1);
    const current_camera use(view);
    r.step({down(key_g), down(key_r)});
    // 160 of 640 is 0.25 and 360 of 480 is 0.75. R is down too, yet no steer call is noted: in
    // this scheme the pointer takes the place of the weapon keys.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "look 25 75"}));
}

TEST_F(player_brain_test, the_scout_camera_takes_the_movement_keys_from_the_hero) {
    rig r;
    bind_camera_keys(r);
    noting_camera view("scout", 1, 0);
    const current_camera use(view);
    r.step({down(key_w), down(key_letter_t), down(key_s)});
    EXPECT_EQ(view.calls, (std::vector<std::string>{"steer 0", "steer 2"}));
    EXPECT_EQ(r.f.forward_drive, 0.0f) << "the hero stands while the scout looks";
    EXPECT_EQ(r.f.turn_drive, 0.0f);
    EXPECT_EQ(r.f.weapon_sheathed, 0.0f) << "nor sheathes";
    view.calls.clear();
    // The scout camera is told of the releases as well, by codes of their own.
    r.step({up(key_w), up(key_letter_t), up(key_s)});
    EXPECT_EQ(view.calls, (std::vector<std::string>{"steer 10", "steer 9"}));
}

TEST_F(player_brain_test, camera_keys_are_left_alone_where_the_camera_refuses_them_or_the_player_is_remote) {
    rig r;
    bind_camera_keys(r);
    for (const bool remote : {false, true}) {
        // Each round leaves one reason to ignore the keys: first a local hero with a camera that
        // refuses them, then a camera that accepts them with a remote player's brain.
        noting_camera view("plom", remote ? 1 : 0, 1);
        const current_camera use(view);
        r.brain->type = remote ? brain::network_type : brain::hero_type;
        r.step({down(key_g), down(key_z), down(key_w)});
        r.step({up(key_g), up(key_z)});
        EXPECT_TRUE(view.calls.empty()) << (remote ? "remote" : "refused");
        EXPECT_GT(r.f.forward_drive, 0.0f) << "the hero still walks";
        r.step({up(key_w)});
    }
}

// "Escape from trap" held lets go of the rope where the fighter hangs, with
// no push; on its feet the key does nothing.
TEST_F(player_brain_test, escape_from_trap_held_lets_go_of_the_rope_and_nothing_else) {
    constexpr uint8_t key_x = 45;
    rig r;
    r.bind(control_id::rope_release, key_x);
    r.step({down(key_x)});
    EXPECT_EQ(r.f.airborne, 0) << "on its feet the key does nothing";
    r.step({up(key_x)});
    rope line;
    line.anchor = {0.0f, 300.0f, 0.0f};
    line.held = 1;
    line.captive = &r.f;
    r.f.rope = &line;
    r.f.on_rope = 1;
    // The rig starts the fighter on its feet; hanging needs the stance cleared along with the rope
    // and on_rope set.
    r.f.leg_stance = 0;
    r.f.position_ = {30.0f, 120.0f, 40.0f};
    // Hanging alone must not let go: the rope stays until the key is down.
    r.step({});
    EXPECT_EQ(r.f.rope, &line);
    r.step({down(key_x)});
    EXPECT_EQ(r.f.rope, nullptr);
    EXPECT_EQ(r.f.on_rope, 0);
    EXPECT_EQ(line.released, 1);
    EXPECT_EQ(line.velocity, vec3{});
    // The rope's length becomes the fighter's distance from the anchor: the offset (30, -180, 40)
    // gives the square root of 34900, about 186.8.
    EXPECT_FLOAT_EQ(line.length, vec3::length(vec3{30.0f, 120.0f, 40.0f} - line.anchor));
}

}  // namespace
