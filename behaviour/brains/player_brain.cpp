/*
 * Turns one step's keyboard, mouse and joystick state into a fighter's drives, height target, arm
 * servos and actions. think first puts the body and both arms in neutral, then works the camera
 * keys, applies the current script's body group, lays the movement keys over it and ends with one
 * of the sword controls. The order matters, since a later write replaces an earlier one. What goes
 * through the drive_ and do_ helpers is also copied into a script while recording_mask asks for
 * it. The Control setting, applied by set_scheme and then set_sword_mode, decides bindings and
 * sword device.
 */
#include "behaviour/brains/player_brain.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "behaviour/camera/camera.h"
#include "behaviour/camera/camera_subjects.h"
#include "behaviour/scripts/move_script.h"
#include "frontend/control_sets.h"
#include "game/game.h"
#include "game/settings_table.h"
#include "platform/input_device.h"
#include "render/compass.h"
#include "ui/message_queue.h"
#include "world/floor.h"

player_brain::player_brain(button_device* keyboard_device, button_device* mouse_device,
                           button_device* joystick_device, ::actor* driven)
    : keyboard(keyboard_device), mouse(mouse_device), joystick(joystick_device) {
    devices = {keyboard, mouse, joystick};
    // The fighter has to be known before init, because init ends in set_sword_mode, which writes
    // arcade_control on it.
    player_brain::set_actor(driven);
    init();
}

void player_brain::set_actor(::actor* driven) {
    brain::set_actor(driven);
    // An actor that is not a fighter leaves this null; think then does nothing, and the mode
    // setters skip their writes to it.
    fighter = dynamic_cast<::fighter*>(driven);
}

void player_brain::init() {
    sword_mode = 0;
    scheme = 0;
    const control_set configured;
    for (size_t id = 0; id < bindings.size(); ++id) bindings[id] = control_binding(configured.bindings[id]);
    jump_flag = jump_crouch_flag = stand_up_flag = crouch_flag = 0;
    enemy_toggle_flag = standing_still = arcade_move = not_turning = 0;
    forward = turn = side = 0.0f;
    reset_sword_state();
    sheathe_latch = 0;
    compass_held = 0;
    sword_device = nullptr;
    invert = 1;
    recording_mask = 0;
    const int32_t value = setting_value::from_row(setting_rows::control).index;
    // Both calls are needed. For gamepad_arcade set_scheme does the work and set_sword_mode only
    // stores the value; for the other settings it is the other way round.
    set_scheme(value, 1);
    set_sword_mode(value, 1);
}

// Clears only the progress of sword moves. The bindings, the Control setting and the sword device
// stay as they are.
void player_brain::reset_sword_state() {
    last_cell = previous_cell = 9;
    hold_counter = grid_idle = chosen_side = 0;
    arcade_step = 0;
    arcade_current = -1;
    arcade_follow_up = {-1, -1};
    arcade_idle = 1000;
    arcade_last_step = arcade_last_attack = 0;
    wind_up = frame_offset = 0;
    remembered = {};
}

// --- Control setting ------------------------------------------------------

void player_brain::add_default_bindings(int32_t n) {
    const control_set defaults = control_set::control_set_numbered(n);
    for (size_t id = 0; id < bindings.size(); ++id) {
        const key_binding& chord = defaults.bindings[id];
        // A chord of kind 0 is an empty slot in the default set; adding it would give the control
        // a chord that stands for no key.
        if (chord.kind == 0) continue;
        bindings[id].add_chord(chord);
    }
}

namespace {

// Runs before add_default_bindings, so that switching the setting back and forth does not pile up
// chords on a control.
void cut_to_first_chords(std::array<control_binding, control_count>& bindings) {
    for (control_binding& b : bindings) b.keep_first();
}

}  // namespace

void player_brain::set_sword_mode(int32_t value, int32_t load) {
    // A peer's packet can carry 6 or 7: no such setting.
    if (value < control_scheme::keyboard_arcade || value > control_scheme::gamepad_arcade) return;
    // The mode is stored whatever load says. For the joystick and mouse settings load only decides
    // whether the bindings are rebuilt as well, while keyboard_arcade cuts them to their first
    // chords either way.
    sword_mode = value;
    switch (value) {
        case control_scheme::keyboard_arcade:
            invert = 1;
            cut_to_first_chords(bindings);
            sword_device = nullptr;
            if (fighter != nullptr) fighter->arcade_control = 1;
            break;
        case control_scheme::keyboard_qelm:
            invert = 1;
            sword_device = nullptr;
            if (fighter != nullptr) fighter->arcade_control = 0;
            break;
        case control_scheme::joystick_arcade:
        case control_scheme::joystick_qelm:
        case control_scheme::mouse_qelm:
            invert = value == control_scheme::mouse_qelm ? 0 : 1;
            // Only the two settings that steer the blade by an analog position get a device here.
            // With null, the look-around in work_camera_keys falls back to the weapon keys.
            sword_device = value == control_scheme::joystick_qelm ? joystick
                           : value == control_scheme::mouse_qelm  ? mouse
                                                                  : nullptr;
            if (load != 0) {
                cut_to_first_chords(bindings);
                add_default_bindings(value);
            }
            break;
        default:
            break;
    }
}

void player_brain::set_scheme(int32_t value, int32_t load) {
    if (value < control_scheme::keyboard_arcade || value > control_scheme::gamepad_arcade) return;
    scheme = value;
    // The other settings need no more than the stored value here, as set_sword_mode sets up their
    // devices and bindings.
    if (value != control_scheme::gamepad_arcade) return;
    invert = 1;
    sword_device = nullptr;
    if (load != 0) {
        cut_to_first_chords(bindings);
        add_default_bindings(value);
    }
}

// --- Bindings -------------------------------------------------------------

int player_brain::held(int32_t id) const { return bindings[static_cast<size_t>(id)].is_down(devices); }

bool player_brain::pressed(int32_t id) const {
    // Only bit 0 of the transition counts as a press; the other bits are dropped.
    return (bindings[static_cast<size_t>(id)].transition(devices) & 1) != 0;
}

bool player_brain::double_tapped(int32_t id) const {
    return bindings[static_cast<size_t>(id)].double_tapped(devices) != 0;
}

// --- Recording layer ------------------------------------------------------

float player_brain::record_arm(float value, uint8_t operation_a) {
    // Block 1's channels follow block 0's by five.
    if (fighter->control_mode == 1) {
        // Callers name the channel as block 0 has it. Servo c, for instance, passes arm_0_target_a
        // + 2, which becomes arm_0_target_a + 7 for block 1.
        if ((recording_mask & record_arm_b) != 0 && arm_b_script != nullptr)
            arm_b_script->emit_float(static_cast<uint8_t>(operation_a + 5), value);
    } else if ((recording_mask & record_arm_a) != 0 && arm_a_script != nullptr) {
        // Each arm has its own mask bit and script, so one can be recorded while the other is left
        // alone.
        arm_a_script->emit_float(operation_a, value);
    }
    return value;
}

float player_brain::record_body_float(uint8_t operation, float value) {
    if ((recording_mask & record_body) != 0 && body_script != nullptr) body_script->emit_float(operation, value);
    return value;
}

float player_brain::drive_servo_a(float v) {
    // What is recorded is the value the fighter's setter returns, not v, so the script holds what
    // the setter made of the request. The other drive_ helpers do the same.
    return record_arm(fighter->set_servo_a_target(v), script_channel::arm_0_target_a);
}
float player_brain::drive_servo_b(float v) {
    return record_arm(fighter->set_servo_b_target(v), script_channel::arm_0_target_a + 1);
}
float player_brain::drive_servo_c(float v) {
    return record_arm(fighter->set_servo_c_target(v), script_channel::arm_0_target_a + 2);
}
float player_brain::drive_servo_d(float v) {
    return record_arm(fighter->set_servo_d_target(v), script_channel::arm_0_target_a + 3);
}
float player_brain::drive_control_word(float v) {
    return record_arm(fighter->set_control_word(v), script_channel::arm_0_control_word);
}

float player_brain::drive_height(float v) {
    return record_body_float(script_channel::height_target, fighter->set_height_target(v));
}
float player_brain::drive_forward(float v) {
    return record_body_float(script_channel::forward_drive, fighter->set_forward_control(v));
}
float player_brain::drive_side(float v) {
    return record_body_float(script_channel::side_drive, fighter->set_side_control(v));
}
float player_brain::drive_turn(float v) {
    return record_body_float(script_channel::turn_drive, fighter->set_turn_control(v));
}

// Crouching, jumping and standing up are recorded as the height target each call returns, so a
// recording holds the resulting heights and not which of these actions was asked for.
void player_brain::do_crouch() { record_body_float(script_channel::height_target, fighter->crouch()); }
void player_brain::do_jump_crouch() {
    record_body_float(script_channel::height_target, fighter->crouch_and_hold());
}
void player_brain::do_jump() { record_body_float(script_channel::height_target, fighter->jump_crouch_or_stand()); }
void player_brain::do_stand_up() { record_body_float(script_channel::height_target, fighter->stand_up()); }

void player_brain::do_dash(float x, float y, float z) {
    // There is one dash vector, so when two directions are double tapped in the same step the
    // later call replaces the earlier, though both are recorded.
    fighter->dash_vector = {x, y, z};
    if ((recording_mask & record_body) != 0 && body_script != nullptr)
        body_script->emit_vector(script_op::dash, x, y, z);
}

void player_brain::do_toggle_sheath() {
    fighter->toggle_sheath();
    // The toggle goes to arm a's script without looking at control_mode, because think only allows
    // it while control_mode is 0.
    if ((recording_mask & record_arm_a) != 0 && arm_a_script != nullptr)
        arm_a_script->emit_byte(script_op::sheath_toggle);
}

void player_brain::do_climb() {
    // A climb already under way is left alone, and the repeated request is kept out of the
    // recording too.
    if (fighter->climb_state != 0) return;
    fighter->climb_state = 1;
    if ((recording_mask & record_body) != 0 && body_script != nullptr) body_script->emit_byte(script_op::climb);
}

void player_brain::do_tumble(float x, float y, float z) {
    fighter->leap({x, y, z});
    if ((recording_mask & record_body) != 0 && body_script != nullptr)
        body_script->emit_vector(script_op::leap, x, y, z);
}

// --- The play step ----------------------------------------------------------

void player_brain::neutral_arm() {
    // Works on whichever arm control_mode selects, so think calls it once for each. These values
    // pass through the drive_ helpers and are therefore recorded like any other.
    drive_servo_d(0.0f);
    drive_control_word(0.0f);
    drive_servo_c(fighter->servo_c_center());
    drive_servo_b(fighter->servo_b_center());
    drive_servo_a(fighter->servo_a_center());
}

void player_brain::think() {
    if (fighter == nullptr) return;
    // Drives are cleared at every step, so letting go of a key is enough to stop. This comes
    // before the check for life, so that a dead fighter does not keep its last drives or arm
    // targets.
    drive_forward(0.0f);
    drive_side(0.0f);
    drive_turn(0.0f);
    drive_height(fighter->stance_height());
    neutral_arm();
    // The other arm is selected just long enough to neutralise it. The mode must be restored, as
    // the sheathe test and the recording further on depend on it.
    const int32_t own_mode = fighter->control_mode;
    fighter->set_control_mode(own_mode == 0 ? 1 : 0);
    neutral_arm();
    fighter->set_control_mode(own_mode);

    if (fighter->is_alive() == 0) return;

    // Any held control puts off the game's idle deadline by a minute.
    if (game_object != nullptr && game_object->end_frame != 0) {
        // One held control is enough, hence the break. At a frame rate of 30 the deadline moves to
        // 1800 frames from now; an end_frame of 0 means there is no deadline to move.
        for (int32_t id = 0; id < control_count; ++id) {
            if (held(id) == 0) continue;
            game_object->end_frame = g_frame_counter + static_cast<int32_t>(60.0f * game_object->frame_rate);
            break;
        }
    }

    // The overlays and the compass are this machine's view: a remote
    // player's brain, which lets go of the keys it does not hold, would
    // switch them off again in the same step.
    if (type != network_type) {
        const int32_t limb_damage = held(control_id::show_limb_damage) != 0 ? 1 : 0;
        game_config_object.set_overlay_flag(limb_damage);
        game_config_object.overlays_brain = limb_damage;

        if (held(control_id::show_compass) != 0) {
            // Turned to the view once, as the key goes down; a compass on
            // for good swings by itself.
            if (compass_held == 0 && game_config_object.compass_key == 0 && game_object != nullptr &&
                game_object->level_compass != nullptr)
                game_object->level_compass->set_heading(camera_object.orientation());
            compass_held = 1;
        } else {
            compass_held = 0;
        }
        game_config_object.compass_brain = compass_held;
    }

    camera_intelligence* view = camera_object.intelligence;
    if (view != nullptr && type != network_type && view->accepts_camera_keys() != 0) work_camera_keys(*view);

    // The camera is this machine's own: in a network game the other
    // machines drive this fighter without it, so it may not hold the
    // hero's keys back there either (its steering is off there anyway).
    const bool own_view = view != nullptr && network_running() == 0;
    // The keys move the hero when there is no camera intelligence, when a network game runs, or
    // when the intelligence allows it.
    const bool drive = !own_view || view->hero_keys_move_hero() != 0;
    const bool looking_around = own_view && view->is_looking_around() != 0;

    // A toggle sets the latch, and the next step then goes to the else branch whatever the key
    // does, clearing it. Two toggles can therefore not fall in successive steps.
    if (pressed(control_id::sheathe) && sheathe_latch == 0 && fighter->is_paralyzed() == 0 &&
        fighter->is_hidden() == 0 && drive && fighter->control_mode == 0) {
        do_toggle_sheath();
        sheathe_latch = 1;
    } else {
        sheathe_latch = 0;
    }

    if (fighter->weapon_sheathed != 0.0f || fighter->is_hidden() != 0) {
        const environment_reference* env = fighter->environment;
        if (pressed(control_id::action) && fighter->is_paralyzed() == 0 && drive && env != nullptr &&
            env->kind == 0 && !fighter->is_sheathing()) {
            // A hidden fighter comes out of hiding first, so the action is requested in the open.
            if (fighter->is_hidden() != 0) fighter->set_hidden(0);
            fighter->request_action();
        }
    }

    int32_t on_body = 0;
    // The script goes before the keys so that they can override it axis by axis. While script_hold
    // is set on_body stays 0, and the keys have the body to themselves.
    if (fighter->script_hold == 0) on_body = fighter->current_script->apply_body_group();

    // When this fails the movement keys are not read at all, and the body keeps the neutral or
    // script drives set above.
    if (fighter->is_paralyzed() == 0 && fighter->is_hidden() == 0 && drive) {
        jump_flag = jump_crouch_flag = stand_up_flag = crouch_flag = 0;
        arcade_move = 0;
        if (on_body == 0) {
            forward = turn = side = 0.0f;
            fighter->forward_key = 0;
        } else {
            // The marker tells an axis no key touched from one set to zero. Without it, an idle
            // keyboard would write zeros over the drives of the script.
            forward = turn = side = unset_drive;
        }
        read_movement_keys();
        if (forward != unset_drive) drive_forward(forward);
        if (turn != unset_drive) drive_turn(turn);
        if (side != unset_drive) drive_side(side);
        // While a script works the body, the fighter's two words keep their former values.
        if (on_body == 0) {
            fighter->enemy_toggle_word = enemy_toggle_flag;
            fighter->not_turning_word = not_turning;
        }
        // read_movement_keys raises exactly one of these four flags, so the order of the tests
        // does not matter. Standing up is what it picks when no key is held, so it has to give way
        // to a script or it would cancel the script's height at every step.
        if (jump_flag != 0) do_jump();
        if (stand_up_flag != 0 && on_body == 0) do_stand_up();
        if (crouch_flag != 0) do_crouch();
        if (jump_crouch_flag != 0) do_jump_crouch();
    }

    // Looking around takes over the weapon keys, so only the sword is stopped by it and walking
    // goes on. The custom move keys are tried last, and a move started there replaces sword
    // control for this step.
    if (drive && !looking_around && !start_custom_move()) {
        // The arcade settings win over the weapon: a two-fisted fighter gets the grid control only
        // under one of the others, for example mouse_qelm.
        if (sword_mode == control_scheme::keyboard_arcade || sword_mode == control_scheme::joystick_arcade ||
            sword_mode == control_scheme::gamepad_arcade)
            arcade_sword_control();
        else if (fighter->two_fisted() != 0.0f)
            grid_sword_control();
        else
            qelm_sword_control();
    }

    fighter->set_arm_rest_pose();
    fighter->arcade_move_word = arcade_move;
}

void player_brain::work_camera_keys(camera_intelligence& view) {
    environment_reference* env = fighter->environment;
    if (pressed(control_id::shoulder_cam)) {
        game_config_object.select_camera("plom", env);
    } else if (pressed(control_id::scout_cam) && network_running() == 0 && env != nullptr) {
        // The scout looks out of the hero's head.
        ::actor* hero = env->get_hero();
        // Without a living hero that has a HEAD limb there is nothing to look out of, and the
        // current camera stays.
        if (hero != nullptr && camera_limb(*hero, "HEAD") != nullptr && hero->is_alive() != 0)
            game_config_object.select_camera("scout", env);
    }
    // The switch may have changed the current intelligence.
    camera_intelligence& current = camera_object.intelligence != nullptr ? *camera_object.intelligence : view;
    if (pressed(control_id::cam_zoom_in))
        current.zoom_in();
    else if (pressed(control_id::cam_zoom_out))
        current.zoom_out();

    // Switching and zooming stay available in a network game; only steering stops here.
    if (network_running() != 0 || current.takes_steering() == 0) return;
    // The scout is told apart by its name, so this string has to match the one the intelligence
    // carries.
    if (std::strcmp(current.name, "scout") == 0) {
        // Each axis is steered at every step, with a code of its own for no key held: 10 for
        // forward and backward, 9 for the spin keys. Forward wins over backward, and right over
        // left.
        current.steer(held(control_id::move_forward) != 0    ? 0
                      : held(control_id::move_backward) != 0 ? 4
                                                             : 10);
        current.steer(held(control_id::spin_right) != 0  ? 2
                      : held(control_id::spin_left) != 0 ? 6
                                                         : 9);
        return;
    }
    // Looking around lasts only while the key is down, so the end is signalled at each step
    // without it.
    if (held(control_id::cam_look_around) == 0) {
        current.end_look_around();
        return;
    }
    current.begin_look_around();
    if (const auto* analog = dynamic_cast<const ::input_device*>(sword_device)) {
        const auto fraction = [](int32_t position, int32_t range) {
            // The position becomes a share of the axis: x 320 on a range of 640 gives 0.5. A range
            // of 0 gives the middle instead of a division by zero.
            return range != 0 ? static_cast<float>(position) / static_cast<float>(range) : 0.5f;
        };
        current.look_at_fraction(fraction(analog->x, analog->device_field[1]),
                                 fraction(analog->y, analog->device_field[2]));
        return;
    }
    // The weapon keys turn the look, by the first held, clockwise from down.
    static constexpr std::array<std::pair<int32_t, int32_t>, 9> look_keys{{
        {control_id::weapon_down, 0},     {control_id::weapon_down_alt, 0}, {control_id::weapon_down_right, 1},
        {control_id::weapon_right, 2},    {control_id::weapon_up_right, 3}, {control_id::weapon_up, 4},
        {control_id::weapon_up_left, 5},  {control_id::weapon_left, 6},     {control_id::weapon_down_left, 7},
    }};
    // The table order is also the priority. With weapon_right and weapon_up both held, right comes
    // first and code 2 is sent.
    for (const auto& [id, code] : look_keys) {
        if (held(id) == 0) continue;
        current.steer(code);
        break;
    }
}

void player_brain::read_movement_keys() {
    // Joystick arcade has no double-tap dashes. Right is negative x, matching the minus signs on
    // the right-hand turn and side drives below.
    if (sword_mode != control_scheme::joystick_arcade) {
        if (double_tapped(control_id::move_forward)) do_dash(0.0f, 0.0f, 1.0f);
        if (double_tapped(control_id::move_backward)) do_dash(0.0f, 0.0f, -1.0f);
        if (double_tapped(control_id::sidestep_right)) do_dash(-1.0f, 0.0f, 0.0f);
        if (double_tapped(control_id::sidestep_left)) do_dash(1.0f, 0.0f, 0.0f);
    }
    if (held(control_id::move_forward) != 0) {
        fighter->forward_key = 1;
        forward = fighter->max_forward_speed();
    } else if (held(control_id::move_backward) != 0) {
        // Forward wins when both keys are held. The value of back_speed goes in without a minus,
        // unlike the drives to the right.
        forward = fighter->back_speed();
        fighter->forward_key = 0;
    }
    if (held(control_id::spin_right) != 0 || pressed(control_id::spin_right))
        turn = -fighter->turn_rate();
    else if (held(control_id::spin_left) != 0)
        turn = fighter->turn_rate();

    // The jump key wins over crouch. On the first step jump_crouched is 0 and the crouch for the
    // jump begins; once it is set, a leg_stance of 0 keeps the fighter crouched and any other
    // value lets the jump go.
    if (held(control_id::jump) != 0) {
        // jump_crouched: the jump is under way; crouch_held: crouched for it.
        if (fighter->jump_crouched == 0)
            jump_crouch_flag = 1;
        else if (fighter->leg_stance == 0)
            crouch_flag = 1;
        else
            jump_flag = 1;
    } else if (held(control_id::crouch) != 0) {
        // Plain crouching is asked for anew at each step the key is held, since think resets the
        // height to the stance height first.
        crouch_flag = 1;
    } else if (fighter->crouch_held == 0 && fighter->jump_crouched == 0) {
        stand_up_flag = 1;
    } else {
        // Letting go of the key launches the jump.
        jump_flag = 1;
    }

    if (held(control_id::sidestep_right) != 0)
        side = -fighter->side_speed();
    else if (held(control_id::sidestep_left) != 0)
        side = fighter->side_speed();

    // TODO: fighter::drop_held (0) and (1) for USE_ITEM and DROP_ITEM once
    // the held objects and items exist.
    if (pressed(control_id::reset_elev)) fighter->snap_to_floor();
    // The push is given again at each step the key is held, while the water launch below answers
    // only to the press of the same key.
    if (held(control_id::jetpack) != 0) fighter->add_velocity({0.0f, 100.0f, 0.0f});
    if (held(control_id::rope_release) != 0 && fighter->rope != nullptr)
        fighter->release_rope(fighter->position_.x, fighter->position_.y, fighter->position_.z, 0.0f, 0.0f, 0.0f);
    if (pressed(control_id::jetpack)) fighter->start_water_launch();
    if (pressed(control_id::hover)) {
        fighter->hovering = fighter->hovering != 0 ? 0 : 1;
        char text[32] = {};
        std::snprintf(text, sizeof text, "Hovering = %d", fighter->hovering);
        int32_t id = 0;
        g_message_queue.add(id, text, 2, nullptr);
    }
    if (pressed(control_id::climb)) do_climb();
    // Each press starts the countdown again at 10, and the flag stays 1 until it has run out. The
    // press counts only while enemy toggling is switched on.
    if (pressed(control_id::enemy_toggle) && fighter->enemy_toggling != 0) fighter->enemy_switch_countdown = 10;
    enemy_toggle_flag = fighter->enemy_switch_countdown != 0 ? 1 : 0;
    if (pressed(control_id::select_enemy_toggle)) {
        // This comes after the enemy_toggle test, so switching the feature on does not serve a
        // toggle press made in the same step.
        fighter->enemy_toggling = fighter->enemy_toggling != 0 ? 0 : 1;
        char text[40] = {};
        std::snprintf(text, sizeof text, "Enemy Toggling = %d", fighter->enemy_toggling);
        int32_t id = 0;
        g_message_queue.add(id, text, 2, nullptr);
    }
    // A held key leaps again at each step, and each leap is recorded.
    if (held(control_id::tumble) != 0) do_tumble(0.0f, 300.0f, 0.0f);
    // Side movement is left out, so a fighter that only sidesteps still counts as standing still.
    standing_still = forward == 0.0f && turn == 0.0f ? 1 : 0;
    not_turning = turn == 0.0f ? 1 : 0;
}

bool player_brain::start_custom_move() {
    // Only hero and network brains start custom moves; one of player_type returns here and goes on
    // to sword control.
    if (type != hero_type && type != network_type) return false;
    const environment_reference* env = fighter->environment;
    if (env == nullptr || env->kind != 0 || !fighter->is_hand_free()) return false;
    bool started = false;
    for (int32_t i = 0; i < 4; ++i) {
        if (!pressed(control_id::custom_move_0 + i)) continue;
        // Keys 0 to 3 start scripts 3 to 6. The loop does not stop at the first, so with two keys
        // pressed in one step both are started, the higher one last.
        fighter->start_script_with_arg(i + 3, bindings[static_cast<size_t>(control_id::custom_move_0 + i)].first_code(0));
        started = true;
    }
    return started;
}
