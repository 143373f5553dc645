#pragma once
// A fighter with arm limits and a weapon hand, driven by a player brain:
// what the player brain's tests share.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "actors/fighter.h"
#include "behaviour/brains/key_queue.h"
#include "behaviour/brains/player_brain.h"
#include "behaviour/scripts/move_script.h"
#include "platform/input_device.h"
#include "tools/writers/move_writer.h"

namespace player_rig {

// DirectInput scan codes the tests bind.
constexpr uint8_t key_2 = 3, key_w = 17, key_j = 36, key_s = 31, key_1 = 2, key_u = 22, key_e = 18, key_l = 38, key_r = 19,
                  key_d = 32, key_c = 46, key_letter_t = 20, key_f3 = 61, key_f5 = 63;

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

}  // namespace player_rig
