// The sword placed by hand: each step the weapon keys or the two axes of the
// sword device set the targets of the active arm's servos (A swings it
// sideways, low = left; B raises it, low = up; C thrusts the blade, low =
// drawn in). Two-fisted fighters use a nine-cell grid of weapon keys and can
// drive either arm.
#include <array>

#include "actors/fighter.h"
#include "behaviour/brains/player_brain.h"
#include "behaviour/scripts/move_script.h"
#include "platform/input_device.h"

namespace {

// The weapon controls in keypad order: cell 0 is keypad 1, cell 8 keypad 9.
constexpr std::array<int32_t, 9> sword_grid{
    control_id::weapon_down_left, control_id::weapon_down_alt, control_id::weapon_down_right,
    control_id::weapon_left,      control_id::weapon_down,     control_id::weapon_right,
    control_id::weapon_up_left,   control_id::weapon_up,       control_id::weapon_up_right,
};
// One past the last grid index, so the key scans can use it as "nothing found yet".
constexpr int32_t no_cell = 9;

// Row 0 is the top row because servo B's low end is up. Cell 7 (keypad 8) gives column 1 and row 2
// - 7 / 3 = 0. With no key both are 1, the rest position.
int32_t grid_column(int32_t cell) { return cell == no_cell ? 1 : cell % 3; }
int32_t grid_row(int32_t cell) { return cell == no_cell ? 1 : 2 - cell / 3; }

float pick(int32_t choice, float low, float rest, float high) {
    return choice == 0 ? low : (choice == 1 ? rest : high);
}

// x over its range; a device without a range reads as centred.
float axis_fraction(int32_t position, int32_t range) {
    return range != 0 ? static_cast<float>(position) / static_cast<float>(range) : 0.5f;
}

}  // namespace

// The control word goes first because the servo limits read after it can depend on it, as the
// analog block in qelm_sword_control shows.
void player_brain::set_arm_pose(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    drive_control_word(static_cast<float>(e));
    drive_servo_d(static_cast<float>(d));
    drive_servo_a(pick(a, fighter->servo_a_min(), fighter->servo_a_center(), fighter->servo_a_max()));
    drive_servo_b(pick(b, fighter->servo_b_min(), fighter->servo_b_center(), fighter->servo_b_max()));
    drive_servo_c(pick(c, fighter->servo_c_min(), fighter->servo_c_center(), fighter->servo_c_max()));
}

// Only the first branch writes the control word. In the other the word stays as the caller left
// it, and only servo C changes.
void player_brain::block_blade() {
    if (fighter->get_control_value() < 0.05f) {
        drive_control_word(1.0f);
        drive_servo_c(fighter->servo_c_max());
    } else {
        drive_servo_c(fighter->servo_c_min());
    }
}

// Drives the active arm first, then parks the other. The player gets the active arm only when the
// script's primary arm call and can_act both return 0; can_act isn't asked when the script returns
// anything else.
void player_brain::qelm_sword_control() {
    const int32_t mode = fighter->control_mode;
    if (fighter->current_script->apply_primary_arm(mode) == 0 && fighter->can_act(mode) == 0) {
        const bool blocking = held(control_id::weapon_block) != 0;
        // A null sword device, or one that isn't an input_device, gives null here and falls
        // through to the keys.
        auto* analog = dynamic_cast<::input_device*>(sword_device);
        if (analog == nullptr) {
            if (blocking) {
                block_blade();
            } else {
                drive_control_word(0.0f);
            }
            // Remembers that no sideways key is held; with up and down it decides the corrections
            // for servos A and B further on.
            bool centred = false;
            if (held(control_id::weapon_right) != 0) {
                drive_servo_a(fighter->servo_a_max());
            } else if (held(control_id::weapon_left) != 0) {
                drive_servo_a(fighter->servo_a_min());
            } else {
                drive_servo_a(fighter->servo_a_center());
                centred = true;
            }
            bool up = false, down = false;
            if (held(control_id::weapon_up) != 0) {
                drive_servo_b(fighter->servo_b_min());
                up = true;
            } else if (held(control_id::weapon_down) != 0 || held(control_id::weapon_down_alt) != 0) {
                drive_servo_b(fighter->servo_b_max());
                down = true;
            } else {
                drive_servo_b(fighter->servo_b_center());
            }
            struct diagonal {
                int32_t id;
                bool up;
                bool right;
            };
            constexpr std::array<diagonal, 4> diagonals{{{control_id::weapon_up_left, true, false},
                                                         {control_id::weapon_up_right, true, true},
                                                         {control_id::weapon_down_left, false, false},
                                                         {control_id::weapon_down_right, false, true}}};
            // A held diagonal key overrides both axes set by the straight keys. The first one held
            // in table order wins.
            for (const diagonal& d : diagonals) {
                if (held(d.id) == 0) continue;
                drive_servo_b(d.up ? fighter->servo_b_min() : fighter->servo_b_max());
                drive_servo_a(d.right ? fighter->servo_a_max() : fighter->servo_a_min());
                up = d.up;
                down = !d.up;
                centred = false;
                break;
            }
            const bool level = !up && !down;
            // Thrusting also narrows the raise of servo B. With a minimum of -60 an upper diagonal
            // aims at about -60 * 0.3333 + 5 = -15, and with a maximum of 60 a lower one aims at
            // 40.
            if (held(control_id::weapon_extend) != 0) {
                drive_servo_c(fighter->servo_c_max());
                if (level) drive_servo_b(fighter->servo_b_center() * 0.3333f);
                if (centred) drive_servo_a(0.0f);
                if (up && !centred) drive_servo_b(fighter->servo_b_min() * 0.3333f + 5.0f);
                if (down && !centred) drive_servo_b(fighter->servo_b_max() - 20.0f);
            } else {
                drive_servo_c(fighter->servo_c_center());
            }
            // Straight up or down uses sideways angle 0 instead of servo A's centre, whether or
            // not the blade is thrust out.
            if (!level && centred) drive_servo_a(0.0f);
        } else {
            // How far the blade is out, from 0 to 1. It also picks the raise limits below, and
            // stays 0 in the other sword modes.
            float e = 0.0f;
            if (sword_mode == control_scheme::joystick_qelm || sword_mode == control_scheme::mouse_qelm) {
                // A fast-moving arm pushes the blade out.
                const float s = fighter->active_control->settle_measure();
                // The ramp 4 * s reaches 1 exactly at the threshold 0.25, so the blade doesn't
                // jump there. At s = 0.1, e is 0.4 and servo C aims at 60% of its centre plus 40%
                // of its maximum.
                if (s > 0.25f) {
                    e = 1.0f;
                    drive_servo_c(fighter->servo_c_max());
                } else {
                    e = 4.0f * s;
                    drive_servo_c(fighter->servo_c_center() * (1.0f - e) + fighter->servo_c_max() * e);
                }
            }
            // A block uses the full raise range, however fast the arm moves; block_blade then sets
            // servo C again.
            if (blocking) e = 0.0f;
            const float low_b = fighter->servo_b_min();
            const float high_b = fighter->servo_b_max();
            // Blends between the full range and the narrowed one that the extend key uses. With
            // low_b = -60 and e = 0.5 the top is -30 - 7.5 = -37.5.
            const float top = low_b * (1.0f - e) + (low_b * 0.3333f + 5.0f) * e;
            const float bottom = high_b * (1.0f - e) + (high_b - 20.0f) * e;
            float low_a = fighter->servo_a_min();
            float high_a = fighter->servo_a_max();
            if (blocking) {
                // The control word selects the block's own sideways limits.
                drive_control_word(1.0f);
                // Read while the control word is 1, then widened by 10 on both sides. Reading them
                // after the word returns to 0 would give the limits of the ordinary stance.
                low_a = fighter->servo_a_min() - 10.0f;
                high_a = fighter->servo_a_max() + 10.0f;
                drive_control_word(0.0f);
            }
            drive_servo_a(low_a + (high_a - low_a) * axis_fraction(analog->x, analog->device_field[1]));
            float v = axis_fraction(analog->y, analog->device_field[2]);
            if (invert != 0) v = 1.0f - v;
            if (sword_mode == control_scheme::mouse_qelm) {
                // Squares the distance from the centre so that small mouse movements move the
                // blade less: 0.6 becomes 0.54, 0.75 stays 0.75, and the response is steeper
                // beyond that.
                const float bend = 4.0f * (v - 0.5f) * (v - 0.5f);
                v = v > 0.5f ? 0.5f + bend : 0.5f - bend;
            }
            const float b = drive_servo_b(top + (bottom - top) * v);
            if (blocking) {
                block_blade();
                const float rest_b = fighter->servo_b_center();
                // A low block snaps fully down. With a rest of 0 and a bottom of 50, a value above
                // 30 goes to 50. The test uses what drive_servo_b returned, not the requested
                // target.
                if (b > rest_b + (high_b - rest_b) * 0.6f) drive_servo_b(high_b);
            }
        }
        drive_servo_d(static_cast<float>(fighter->control_flag2()));
    }

    // The servo getters and drive calls work on the arm of the current control mode, so the mode
    // is switched to park the other arm at its centres and then put back. Leaving it switched
    // would hand the player's next controls to the wrong arm.
    if (fighter->current_script->apply_secondary_arm(mode) == 0) {
        fighter->set_control_mode(mode == 0 ? 1 : 0);
        drive_servo_a(fighter->servo_a_center());
        drive_servo_b(fighter->servo_b_center());
        drive_servo_c(fighter->servo_c_center());
        drive_servo_d(static_cast<float>(fighter->control_flag2()));
        drive_control_word(0.0f);
        fighter->set_control_mode(mode);
    }
}

// Picks which arm the grid keys drive, only when both hands hold weapons of the same type. The
// choice changes only after a pause, so moving between keys during a fight doesn't swap arms.
void player_brain::choose_grid_arm() {
    const weapon* a = fighter->arm_controls[0].current_weapon;
    const weapon* b = fighter->arm_controls[1].current_weapon;
    if (a == nullptr || b == nullptr || a->type != b->type) return;
    ++grid_idle;
    // Taken before a held key clears the counter. After two keyless steps a press on the third
    // raises the counter to 3, so that press can still choose the arm.
    const bool idle = grid_idle > 2;
    int32_t cell = no_cell;
    for (int32_t i = 0; i < static_cast<int32_t>(sword_grid.size()) && cell == no_cell; ++i)
        if (held(sword_grid[static_cast<size_t>(i)]) != 0) cell = i;
    if (cell != no_cell) grid_idle = 0;
    if (idle) {
        // The left column (cells 0, 3 and 6) chooses arm 1; the other cells, and no key at all,
        // choose arm 0.
        chosen_side = cell == 0 || cell == 3 || cell == 6 ? 1 : 0;
        fighter->set_control_mode(chosen_side);
    }
}

void player_brain::grid_sword_control() {
    choose_grid_arm();
    const int32_t mode = fighter->control_mode;
    // Both calls are made whatever they return, unlike in qelm_sword_control, where the second
    // depends on the first.
    const int32_t busy = fighter->can_act(mode);
    const int32_t applied = fighter->current_script->apply_primary_arm(mode);
    if (busy == 0 && applied == 0) {
        int32_t cell = no_cell;
        for (int32_t i = 0; i < static_cast<int32_t>(sword_grid.size()) && cell == no_cell; ++i)
            if (held(sword_grid[static_cast<size_t>(i)]) != 0) cell = i;
        // The arm goes to a new cell only once the key has been held a step.
        const int32_t pose = hold_counter >= 2 ? cell : previous_cell;
        // The pose was picked before the counter moves. From a settled arm, a new key sets the
        // counter to 1, raised to 2 below, while the arm keeps the previous cell; the next step
        // sees 2 and goes to the new cell.
        if (cell != last_cell) {
            previous_cell = last_cell;
            last_cell = cell;
            hold_counter = 1;
        }
        // Counter 0 means the arm has arrived. previous_cell must take the current cell here,
        // because a counter below 2 makes the pose come from previous_cell.
        if (hold_counter > 4 && fighter->active_control->settle_measure() < 0.1f) {
            hold_counter = 0;
            previous_cell = cell;
        }
        if (hold_counter != 0) ++hold_counter;
        // The blade stays out while the arm travels and comes in once settled.
        const int32_t extension = hold_counter == 0 || cell == no_cell ? 1 : 2;
        const int32_t column = grid_column(pose);
        const int32_t row = grid_row(pose);
        set_arm_pose(column, row, extension, 0, 0);
        // The same corrections as for the QELM keys, with row 1 as level and column 1 as centred.
        if (held(control_id::weapon_extend) != 0) {
            drive_servo_c(fighter->servo_c_max());
            if (row == 1) drive_servo_b(fighter->servo_b_center() * 0.3333f);
            if (column == 1) drive_servo_a(0.0f);
            if (row == 0 && column != 1) drive_servo_b(fighter->servo_b_min() * 0.3333f + 5.0f);
            if (row == 2 && column != 1) drive_servo_b(fighter->servo_b_max() - 20.0f);
        } else {
            drive_servo_c(fighter->servo_c_center());
        }
        if (row != 1 && column == 1) drive_servo_a(0.0f);
    }

    // The other arm moves only when it can act and the script leaves it alone. Returning before
    // the mode switch keeps the control mode intact; after the switch, the code always reaches the
    // restoring call at the end.
    const int32_t other = mode == 0 ? 1 : 0;
    const int32_t other_busy = fighter->can_act(other);
    const int32_t other_applied = fighter->current_script->apply_secondary_arm(mode);
    if (other_busy != 0 || other_applied != 0) return;
    fighter->set_control_mode(other);
    // With a two-handed hold the left column keys also pose this arm, the lowest key winning;
    // otherwise it rests, with servo D taken from control_flag2.
    if (fighter->is_holding_two_handed()) {
        if (held(control_id::weapon_down_left) != 0)
            set_arm_pose(0, 2, 2, 0, 0);
        else if (held(control_id::weapon_left) != 0)
            set_arm_pose(1, 1, 2, 0, 0);
        else if (held(control_id::weapon_up_left) != 0)
            set_arm_pose(1, 0, 1, 0, 0);
        else
            set_arm_pose(1, 1, 1, fighter->control_flag2(), 0);
    } else {
        set_arm_pose(1, 1, 1, fighter->control_flag2(), 0);
    }
    fighter->set_control_mode(mode);
}
