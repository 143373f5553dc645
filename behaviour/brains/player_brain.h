#pragma once
// The player brain: a player's keyboard, mouse and joystick turned into a
// fighter's controls each play step: walking, turning, sidestepping, jumping
// and crouching, sheathing, actions, items, and the sword arm under the
// scheme the Control setting chose (QELM in qelm_control.cpp, Arcade in
// arcade_control.cpp). Every control goes through the recording layer, so
// that the Move Editor can capture what the player does as a move script.
#include <array>
#include <cstdint>

#include "behaviour/brains/brain.h"
#include "behaviour/scripts/control_binding.h"

class camera_intelligence;
class fighter;
class move_script;

// The controls by id.
namespace control_id {
inline constexpr int32_t move_forward = 0, move_backward = 1, spin_right = 2, spin_left = 3, sidestep_right = 4,
                         sidestep_left = 5, crouch = 6, jump = 7, climb = 8, sheathe = 9, action = 10;
inline constexpr int32_t weapon_up = 11, weapon_up_right = 12, weapon_right = 13, weapon_down_right = 14,
                         weapon_down = 15, weapon_down_alt = 16, weapon_down_left = 17, weapon_left = 18,
                         weapon_up_left = 19, weapon_extend = 20, weapon_block = 21;
inline constexpr int32_t arcade_block_0 = 22, arcade_attack_0 = 25, custom_move_0 = 28;
inline constexpr int32_t show_limb_damage = 32, show_compass = 33, shoulder_cam = 34, scout_cam = 35,
                         cam_zoom_in = 36, cam_zoom_out = 37, cam_look_around = 38;
inline constexpr int32_t use_item = 39, drop_item = 40, rope_release = 41, enemy_toggle = 42,
                         select_enemy_toggle = 43, tumble = 44, jetpack = 45, hover = 46, reset_elev = 49;
}  // namespace control_id

// The values of the Control setting.
namespace control_scheme {
inline constexpr int32_t keyboard_arcade = 0, keyboard_qelm = 1, joystick_arcade = 2, joystick_qelm = 3,
                         mouse_qelm = 4, gamepad_arcade = 5;
}

class player_brain : public brain {
public:
    // A drive left unset this step.
    static constexpr float unset_drive = -9999.0f;
    static constexpr int32_t record_arm_a = 1, record_body = 2, record_arm_b = 64;

    player_brain(button_device* keyboard_device, button_device* mouse_device, button_device* joystick_device,
                 ::actor* driven);

    void set_actor(::actor* driven) override;
    button_device* input_device() override { return keyboard; }
    int32_t control_mode() override { return sword_mode; }
    void think() override;
    void init();

    // Control setting values; with load the analog and gamepad values also
    // cut the bindings to their first chord and add their default layout.
    void set_sword_mode(int32_t value, int32_t load);
    void set_scheme(int32_t value, int32_t load);
    // The default control set n's bound chords join the bindings as their
    // next alternative.
    void add_default_bindings(int32_t n);

    // Bindings against the brain's devices.
    int held(int32_t id) const;
    bool pressed(int32_t id) const;
    bool double_tapped(int32_t id) const;

    // The recording layer: the fighter's control, and the operation appended
    // to the script of its group when the mask records that group.
    float drive_servo_a(float v);
    float drive_servo_b(float v);
    float drive_servo_c(float v);
    float drive_servo_d(float v);
    float drive_control_word(float v);
    float drive_height(float v);
    float drive_forward(float v);
    float drive_side(float v);
    float drive_turn(float v);
    void do_crouch();
    void do_jump_crouch();
    void do_jump();
    void do_stand_up();
    void do_dash(float x, float y, float z);
    void do_toggle_sheath();
    void do_climb();
    void do_tumble(float x, float y, float z);

    // Camera switches, zoom, and the steering and looking around of the
    // intelligence that takes it (never in a network game).
    void work_camera_keys(camera_intelligence& view);
    void read_movement_keys();
    bool start_custom_move();

    // Sword control. a, b and c pick low, rest or high (0, 1, other) of
    // servos A, B and C of the active block; d is servo D, e the control word.
    void set_arm_pose(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    void qelm_sword_control();
    void choose_grid_arm();
    void grid_sword_control();
    void arcade_sword_control();
    void reset_sword_state();

    // The same actor as the base's, when it is a fighter.
    ::fighter* fighter = nullptr;
    button_device* keyboard = nullptr;
    button_device* mouse = nullptr;
    button_device* joystick = nullptr;
    // The device whose axes steer the sword (joystick in mode 3, mouse in 4).
    button_device* sword_device = nullptr;
    // Keyboard, mouse, joystick: what binding codes index.
    control_devices devices{};
    // The analog vertical axis is used as 1 - y.
    int32_t invert = 1;
    // The Control setting values last applied.
    int32_t scheme = 0;
    int32_t sword_mode = 0;
    std::array<control_binding, control_count> bindings{};

    // This step's actions, set by the movement keys.
    int32_t jump_flag = 0, jump_crouch_flag = 0, stand_up_flag = 0, crouch_flag = 0;
    int32_t enemy_toggle_flag = 0, standing_still = 0, arcade_move = 0, not_turning = 0;
    float forward = 0.0f, turn = 0.0f, side = 0.0f;

    // The nine-cell grid of two-fisted fighters; cell 9 is no key.
    int32_t last_cell = 9, previous_cell = 9, hold_counter = 0, grid_idle = 0, chosen_side = 0;

    // The arcade attack chain.
    int32_t arcade_step = 0, arcade_current = -1;
    std::array<int32_t, 2> arcade_follow_up{-1, -1};
    int32_t arcade_idle = 1000, arcade_last_step = 0, arcade_last_attack = 0;
    int32_t wind_up = 0, frame_offset = 0;
    std::array<int32_t, 3> remembered{};

    int32_t sheathe_latch = 0;
    int32_t compass_held = 0;
    // Not owned; the Move Editor points all three at its one script.
    move_script* body_script = nullptr;
    move_script* arm_a_script = nullptr;
    move_script* arm_b_script = nullptr;
    int32_t recording_mask = 0;

private:
    float record_arm(float value, uint8_t operation_a);
    float record_body_float(uint8_t operation, float value);
    // Blocking: a free hand grips and thrusts the blade out, else draws it in.
    void block_blade();
    void neutral_arm();
};
