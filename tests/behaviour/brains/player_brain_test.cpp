// The player brain: movement keys, the recording layer, and the QELM and
// Arcade sword control, driven through a key queue step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "behaviour/brains/key_queue.h"
#include "behaviour/brains/player_brain.h"
#include "behaviour/scripts/move_script.h"
#include "game/game.h"
#include "host/registry_store.h"
#include "platform/input_device.h"
#include "tools/writers/move_writer.h"

namespace {

// DirectInput scan codes the tests bind.
constexpr uint8_t key_2 = 3, key_w = 17, key_j = 36, key_s = 31, key_1 = 2, key_u = 22, key_e = 18, key_l = 38, key_r = 19,
                  key_d = 32, key_c = 46, key_t = 20, key_f3 = 61, key_f5 = 63;

key_event down(uint8_t k) { return key_event{k, 0}; }
key_event up(uint8_t k) { return key_event{k, 1}; }

struct limits {
    float low, rest, high;
};
constexpr limits a_limits{-40.0f, 5.0f, 40.0f};
constexpr limits b_limits{-50.0f, 10.0f, 60.0f};
constexpr limits c_limits{0.0f, 6.0f, 30.0f};

// A fighter with arm limits and a weapon hand, its player brain on a key
// queue and two pointer states, and the bindings the tests press.
struct rig {
    rig() {
        f.attributes->alive = 1;
        f.stand_height = 100.0f;
        f.crouch_height = 40.0f;
        f.jump_height = 20.0f;
        f.leg_stance = 1;
        f.arcade_stage_frames = {{{14, 30, 3, 7}, {9, 25, 9, 7}, {9, 25, 9, 7}}};
        for (arm_control& block : f.arm_controls) {
            block.servo_a.init(1.0f, 1.0f, a_limits.low, a_limits.rest, a_limits.high, -90.0f, 90.0f);
            block.servo_b.init(1.0f, 1.0f, b_limits.low, b_limits.rest, b_limits.high, -90.0f, 90.0f);
            block.servo_c.init(1.0f, 1.0f, c_limits.low, c_limits.rest, c_limits.high, -90.0f, 90.0f);
        }
        f.set_control_mode(0);
        // The weapon hand, its weapon out.
        f.limb_table[hand_row()] = f.spare_limb.get();
        brain = std::make_unique<player_brain>(&keys, &mouse, &stick, &f);
        brain->type = brain::hero_type;
        bind(control_id::move_forward, key_w);
        bind(control_id::jump, key_j);
        bind(control_id::crouch, key_c);
        bind(control_id::sheathe, key_s);
        bind(control_id::arcade_attack_0, key_1);
        bind(control_id::weapon_up, key_u);
        bind(control_id::weapon_extend, key_e);
        bind(control_id::weapon_left, key_l);
        bind(control_id::weapon_right, key_r);
        bind(control_id::weapon_down_alt, key_d);
        bind(control_id::weapon_up_left, key_u, key_l);
    }
    ~rig() {
        brain.reset();
        f.limb_table[hand_row()] = nullptr;
    }
    rig(const rig&) = delete;
    rig& operator=(const rig&) = delete;

    size_t hand_row() const { return static_cast<size_t>(f.arm_controls[0].limb_rows[3]); }
    void bind(int32_t id, uint8_t k) { brain->bindings[static_cast<size_t>(id)] = control_binding(input_code{0, k}); }
    void bind(int32_t id, uint8_t k1, uint8_t k2) {
        brain->bindings[static_cast<size_t>(id)] = control_binding(input_code{0, k1}, input_code{0, k2});
    }

    // The step's key events after the press counters, as the play loop
    // hands them over.
    void feed(const std::vector<key_event>& events) {
        keys.update_counts();
        for (key_event e : events) keys.push(e);
        keys.apply_queued();
    }
    // One play step: the key events, the tick of the current script, the brain.
    void step(const std::vector<key_event>& events = {}) {
        feed(events);
        f.current_script->tick();
        brain->think();
    }

    // The fighter's arcade moves 0 to 2, of n empty frames each.
    void give_arcade_moves(int32_t frames) {
        f.owned_moves = std::make_unique<std::array<move_script, fighter::move_script_count>>();
        f.move_scripts = f.owned_moves->data();
        writers::move_code code;
        for (int32_t i = 0; i < frames; ++i) code.end_frame();
        code.end_script();
        for (int32_t k = 0; k < 3; ++k) {
            move_script& s = f.move_scripts[k];
            s.start_recording(&f, 0, 0, nullptr, static_cast<int32_t>(code.bytes.size()) + 8);
            for (uint8_t b : code.bytes) s.emit_byte(b);
            s.stop();
        }
    }

    float target(int32_t block, char servo_name) const {
        const arm_control& a = f.arm_controls[static_cast<size_t>(block)];
        switch (servo_name) {
            case 'A': return a.servo_a.target;
            case 'B': return a.servo_b.target;
            case 'C': return a.servo_c.target;
            default: return a.servo_d.target;
        }
    }

    fighter f;
    key_queue keys;
    ::input_device mouse;
    ::input_device stick;
    std::unique_ptr<player_brain> brain;
};

// A recording script bound to the fighter.
void record_into(move_script& s, fighter& owner) { s.move_script_sized(&owner, 4096); }

class player_brain_test : public ::testing::Test {
protected:
    void SetUp() override { host::set_registry_store(std::make_unique<host::memory_registry_store>()); }
    void TearDown() override { host::set_registry_store(std::make_unique<host::memory_registry_store>()); }
};

// The operations a recording holds, with their operands: (operation, the
// first float or 0).
struct recorded {
    uint8_t operation;
    float value;
};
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
        if (operand > 0 && i + 4 <= n) std::memcpy(&v, p + i, sizeof v);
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
        int apart;
        int32_t sword_mode;
        bool dashes;
    };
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
    r.step({up(key_s), down(key_s)});
    EXPECT_EQ(count_of(arm, script_op::sheath_toggle), 1) << "the latch of the step before holds it";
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
    r.mouse.device_field[1] = 640;
    r.mouse.device_field[2] = 480;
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
    r.mouse.device_field[1] = 0;
    r.step();
    EXPECT_FLOAT_EQ(r.target(0, 'A'), (a_limits.low + a_limits.high) * 0.5f) << "no range reads as centred";
    servo_clamp_targets = clamping;
}

TEST_F(player_brain_test, arcade_attack_0_without_an_enemy_winds_up_nine_steps) {
    rig r;
    r.give_arcade_moves(30);
    r.brain->set_sword_mode(control_scheme::keyboard_arcade, 0);
    r.step({down(key_1), up(key_1)});
    ASSERT_EQ(r.f.current_script, &r.f.move_scripts[0]);
    EXPECT_EQ(r.brain->wind_up, 9);
    const int32_t first = r.f.current_script->frame;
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
    r.bind(control_id::arcade_block_0 + 1, key_e);
    r.brain->set_sword_mode(control_scheme::keyboard_arcade, 0);
    r.step({down(key_1), up(key_1)});
    ASSERT_EQ(r.f.current_script->is_active(), 1);
    r.step({down(key_e)});
    EXPECT_EQ(r.f.current_script->is_active(), 0);
    EXPECT_EQ(r.brain->arcade_current, -1);
    EXPECT_EQ(r.target(0, 'A'), a_limits.high);
    EXPECT_EQ(r.target(0, 'B'), b_limits.rest);
    EXPECT_EQ(r.f.arm_controls[0].control_word, 1.0f);
}

TEST_F(player_brain_test, servo_writes_of_block_1_need_the_arm_b_mask) {
    rig r;
    move_script arm;
    record_into(arm, r.f);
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
        g.f.arm_controls[0].current_weapon = nullptr;
        g.f.arm_controls[1].current_weapon = nullptr;
    }
}

TEST_F(player_brain_test, a_held_arcade_attack_freezes_then_chains_into_itself) {
    rig r;
    r.give_arcade_moves(40);
    r.bind(control_id::arcade_attack_0 + 1, key_2);
    r.brain->set_sword_mode(control_scheme::keyboard_arcade, 0);
    r.step({down(key_2)});
    ASSERT_EQ(r.f.current_script, &r.f.move_scripts[1]);
    EXPECT_EQ(r.brain->wind_up, 7) << "a chaining attack winds up shorter";
    int32_t most = 0;
    for (int i = 0; i < 30; ++i) {
        r.step();
        most = std::max(most, r.f.current_script->frame);
    }
    EXPECT_EQ(most, 9) << "a frame counter passing the hold frame is set back to it";
    r.step({up(key_2)});
    EXPECT_EQ(r.brain->arcade_step, 1);
    EXPECT_EQ(r.brain->arcade_current, 1);
    EXPECT_EQ(r.f.current_script->frame, 15) << "sought to frame 9 + 7";
    int32_t last = 0;
    while (r.f.current_script->is_active() != 0 && last < 40) {
        r.step();
        last = r.f.current_script->frame;
    }
    EXPECT_EQ(last, 26) << "it stops once past its end frame";
}

TEST_F(player_brain_test, tumble_held_leaps_and_records_the_leap) {
    rig r;
    r.bind(control_id::tumble, key_t);
    move_script body;
    record_into(body, r.f);
    r.brain->body_script = &body;
    r.brain->recording_mask = player_brain::record_body;
    r.step({down(key_t)});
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
    r.step({up(key_f3), up(key_f5)});
    EXPECT_EQ(game_config_object.overlay_flag, 1);
    EXPECT_EQ(game_config_object.compass_brain, 1);
    r.brain->type = brain::hero_type;
    r.step();
    EXPECT_EQ(game_config_object.overlay_flag, 0);
    EXPECT_EQ(game_config_object.overlays_brain, 0);
    EXPECT_EQ(game_config_object.compass_brain, 0);

    delete game_object;
    game_object = nullptr;
    g_frame_counter = frame;
}

}  // namespace
