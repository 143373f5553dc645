// The sword under the Arcade settings: three attack keys start the
// fighter's arcade move scripts 0 to 2, which can be held, chained into a
// follow-up and queued slightly early; three block keys put the arms into
// fixed guard poses.
//
// A chain: start (step 0), an optional hold, an optional follow-up at the
// link frame (step 1), the stop at the end frame. An unchained attack stops
// at its link frame; a new one may start only after span steps more.
#include <array>

#include "actors/actor.h"
#include "actors/fighter.h"
#include "behaviour/brains/player_brain.h"
#include "behaviour/scripts/move_script.h"
#include "world/floor.h"

namespace {

// Attacks 1 and 2 take a follow-up while they run; attack 0 winds up longer.
constexpr std::array<int32_t, 3> arcade_link_counts{1, 2, 2};
// Columns of arcade_stage_frames, one row per attack. The first two are the last frames of step 0
// and step 1; hold_frame is the frame after which a held key freezes the attack, and hold_skip is
// added to the start frame of the follow-up after a hold.
enum stage_field { link_frame = 0, end_frame = 1, hold_frame = 2, hold_skip = 3 };

}  // namespace

// Runs the sword for one frame. The order matters: the script poses the main arm, the chain
// advances, the keys are read against the advanced chain, the other arm follows, and the blocks
// come last so that they override all of it.
void player_brain::arcade_sword_control() {
    ::fighter& f = *fighter;
    if ((f.is_sheathing() || !f.is_hand_free()) && f.held_object == 0) return;

    bool near = false;
    if (f.weapon_sheathed == 0.0f && f.environment != nullptr) {
        const ::actor* enemy = f.environment->nearest_enemy(&f);
        near = enemy != nullptr && ::actor::horizontal_distance_to(f, *enemy) <= 4.0f * f.get_radius();
    }

    const int32_t mode = f.control_mode;
    int32_t busy = f.can_act(mode);
    if (busy == 0) {
        // During the wind-up the script is kept at its current frame and the arm is posed here
        // instead. The chain below stands still until the counter reaches zero.
        if (wind_up > 0) {
            set_arm_pose(2, 1, 1, 0, 0);
            f.current_script->replay_to_current_frame();
            busy = 1;
            --wind_up;
        } else {
            busy |= f.current_script->apply_primary_arm(mode);
        }
    }

    const auto stage = [&](int32_t attack, stage_field field) {
        return f.arcade_stage_frames[static_cast<size_t>(attack)][field];
    };
    // The chain has two steps; the follow-up table one entry per step.
    const auto follow_up = [&](int32_t step) -> int32_t& { return arcade_follow_up[step == 0 ? 0u : 1u]; };

    move_script& s = *f.current_script;
    int32_t frame = 0;
    if (s.is_active() == 0) {
        arcade_step = 0;
        arcade_current = -1;
        arcade_move = 0;
        // Counts the frames since the last attack ended, which the wait for a new attack is
        // measured by.
        ++arcade_idle;
    } else if (wind_up == 0) {
        arcade_idle = 0;
        if (standing_still != 0 && frame_offset == 0) arcade_move = 1;
        if (arcade_current >= 0) {
            frame = s.frame;
            // Holding the attack's own key in step 0 freezes the script and queues the same attack
            // as its follow-up, replacing one queued before. On release the script runs on to the
            // link frame and the chain continues from there.
            if (held(control_id::arcade_attack_0 + arcade_current) != 0 &&
                frame > stage(arcade_current, hold_frame) && arcade_step == 0) {
                s.replay_to_current_frame();
                follow_up(0) = arcade_current;
                frame = frame - 1;
                frame_offset = stage(arcade_current, hold_skip);
            }
            const int32_t limit = stage(arcade_current, arcade_step == 0 ? link_frame : end_frame);
            if (frame > limit) {
                const int32_t next = follow_up(arcade_step);
                if (next >= 0) {
                    // A follow-up enters its script at its own link frame, skipping the opening:
                    // with link 20 and a hold_skip of 5 it starts at frame 25, without a hold at
                    // 20.
                    const int32_t from = stage(next, arcade_step == 0 ? link_frame : end_frame) + frame_offset;
                    arcade_current = next;
                    // Emptying the slot of the next step makes the chain end after step 1.
                    follow_up(arcade_step + 1) = -1;
                    f.play_move_script(next, from);
                    remembered = {};
                    ++arcade_step;
                    arcade_last_step = arcade_step;
                    arcade_last_attack = next;
                } else {
                    s.stop();
                    arcade_step = 0;
                    arcade_current = -1;
                }
                frame_offset = 0;
            }
        }
    }

    int32_t key = -1;
    // The lowest key wins when several are down, and a remembered press counts like a fresh one.
    for (int32_t k = 0; k < 3 && key < 0; ++k)
        if (pressed(control_id::arcade_attack_0 + k) || remembered[static_cast<size_t>(k)] != 0) key = k;
    if (key >= 0) {
        const int32_t link = stage(arcade_last_attack, link_frame);
        const int32_t end = stage(arcade_last_attack, end_frame);
        // With link 20 and end 40 the span is 15. After an unchained attack a press is remembered
        // from idle frame 13 and starts an attack from 16; in step 1 it is remembered from frame
        // 35 and starts one from 38. After a chain with a follow-up there is no wait.
        const int32_t span = end - link - 5;
        const bool idle_chain = arcade_current < 0;
        if ((arcade_step == 1 && frame > end - 6) ||
            (idle_chain && (arcade_last_step != 0 || arcade_idle > span - 3)))
            remembered[static_cast<size_t>(key)] = 1;
        if ((idle_chain && (arcade_last_step != 0 || arcade_idle > span)) || (arcade_step == 1 && frame > end - 3)) {
            // A near enemy or a two-fisted grip skips the wind-up, so the attack begins at once.
            if (!near && f.two_fisted() == 0.0f)
                wind_up = arcade_link_counts[static_cast<size_t>(key)] == 1 ? 9 : 7;
            f.start_move_script(key);
            remembered = {};
            arcade_step = 0;
            arcade_last_step = 0;
            arcade_current = key;
            arcade_last_attack = key;
            follow_up(0) = -1;
            if (standing_still != 0 && frame_offset == 0) {
                arcade_move = 1;
                f.arcade_move_value = f.current_script->move_vector_a.z;
            }
        } else if (!idle_chain && arcade_step == 0 &&
                   arcade_link_counts[static_cast<size_t>(arcade_current)] > 1) {
            // Only attacks 1 and 2 get here, and a later press replaces an earlier one. Attack 0
            // continues only by being held.
            follow_up(0) = key;
        }
    } else if (busy == 0) {
        if (near || wind_up > 0)
            set_arm_pose(2, 1, 1, 0, 0);
        else
            set_arm_pose(1, 1, 1, 0, 0);
    }

    const int32_t other = mode == 0 ? 1 : 0;
    const int32_t other_busy = f.can_act(other);
    const int32_t other_applied = f.current_script->apply_secondary_arm(mode);
    if (other_busy == 0 && other_applied == 0) {
        // The pose goes to the arm of the current control mode, so the mode is switched for the
        // call and put back.
        f.set_control_mode(other);
        set_arm_pose(1, 1, 1, f.control_flag2(), 0);
        f.set_control_mode(mode);
    }

    const bool extend = held(control_id::weapon_extend) != 0;
    const bool block_2 = held(control_id::arcade_block_0 + 2) != 0;
    const bool block_1 = held(control_id::arcade_block_0 + 1) != 0;
    const bool block_0 = held(control_id::arcade_block_0) != 0;
    // Later poses replace earlier ones: any block beats the extended arm, and of several blocks
    // the highest number wins.
    if (extend) set_arm_pose(1, 1, 1, 0, 1);
    if (block_2)
        set_arm_pose(2, 0, 1, 0, 1);
    else if (block_1)
        set_arm_pose(2, 1, 1, 0, 1);
    else if (block_0)
        set_arm_pose(2, 2, 1, 0, 1);

    f.set_control_mode(other);
    if (block_2)
        set_arm_pose(1, 0, 2, 0, 0);
    else if (block_1 || extend)
        set_arm_pose(1, 1, 1, 0, 0);
    else if (block_0)
        set_arm_pose(1, 2, 1, 0, 0);
    f.set_control_mode(mode);

    // A block breaks off the attack, even one started earlier in this same call; extending the
    // weapon alone does not.
    if (block_0 || block_1 || block_2) {
        f.current_script->stop();
        arcade_step = 0;
        arcade_current = -1;
    }
}
