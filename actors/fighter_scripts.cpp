// The fighter's side of the move scripts: starting scripts by table and
// index, finding one by name, the death script and the stand-up script it
// writes for itself, and three accessors many subsystems lean on: the
// weapon hand's limb, the handedness test and the view position.
#include <bit>
#include <cmath>

#include "actors/fighter.h"
#include "base/math/angles.h"
#include "base/name_compare.h"
#include "behaviour/scripts/move_script.h"
#include "platform/positional_sound.h"

namespace {

// Channels and operations of the byte code the fighter writes.
constexpr int32_t channel_position_y = 12;
constexpr int32_t channel_body_height = 14;
constexpr int32_t channel_servo_a_target = 15;
constexpr int32_t channel_servo_b_target = 16;
constexpr int32_t channel_servo_c_target = 17;
constexpr int32_t channel_velocity_x = 28;
constexpr int32_t channel_velocity_y = 29;
constexpr int32_t channel_velocity_z = 30;
constexpr int32_t channel_forward_drive = 32;
constexpr int32_t channel_side_drive = 33;
constexpr int32_t op_body_rotation = 36;
constexpr int32_t op_limb_rotation = 40;

// The death script holds the velocity at zero, frame after frame.
constexpr int32_t death_script_mask = channel_group::body | channel_group::root_rotation | channel_group::position |
                                      channel_group::body_state;
constexpr int32_t death_script_bytes = 128;
constexpr int32_t stand_up_mask = channel_group::arm_0 | channel_group::body | channel_group::position |
                                  channel_group::limb_rotation;
constexpr int32_t stand_up_bytes = 4096;
constexpr int32_t first_impact_sound = 11;

vec3 column(const so3& r, int32_t c) {
    return {r.m[static_cast<size_t>(c)], r.m[static_cast<size_t>(3 + c)], r.m[static_cast<size_t>(6 + c)]};
}

}  // namespace

bool fighter::get_weapon(int32_t block, limb*& out) const {
    const int32_t row = arm_controls[block == 0 ? 0u : 1u].limb_rows[3];
    out = row >= 0 && row < limb_slot_count ? limb_table[static_cast<size_t>(row)] : nullptr;
    return out != nullptr;
}

bool fighter::is_right_handed() const {
    return std::bit_cast<uint32_t>(attributes->value(RIGHT_HANDED)) == std::bit_cast<uint32_t>(1.0f);
}

void fighter::record_death_script() {
    death_script->start_recording(this, death_script_mask, 0, death_script, death_script_bytes);
    death_script->emit_float(channel_velocity_x, 0.0f);
    death_script->emit_float(channel_velocity_y, 0.0f);
    death_script->emit_float(channel_velocity_z, 0.0f);
    death_script->emit_byte(script_end_of_frame);
    death_script->emit_byte(script_end);
}

void fighter::select_combat_script(int32_t index) {
    if (index < 0 || index >= script_table_size) return;
    move_script* s = combat_scripts[static_cast<size_t>(index)];
    if (s == nullptr) return;
    s->rewind();
    current_script = s;
}

void fighter::select_objective_script(int32_t index) {
    if (index < 0 || index >= script_table_size) return;
    move_script* s = objective_scripts[static_cast<size_t>(index)];
    if (s == nullptr) return;
    s->rewind();
    current_script = s;
}

int32_t fighter::start_move_script(int32_t index) {
    if (index < 0 || index >= move_script_count) return 0;
    move_script* s = &move_scripts[index];
    s->rewind();
    current_script = s;
    s->tick();
    s->apply_body_group();
    s->apply_primary_arm(control_mode);
    return s->apply_secondary_arm(control_mode);
}

void fighter::play_move_script(int32_t index, int32_t frame) {
    if (index < 0 || index >= move_script_count) return;
    move_script* s = &move_scripts[index];
    s->seek_frame(frame);
    current_script = s;
}

int32_t fighter::find_script_name(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < script_table_size; ++i)
        if (equal_no_case(script_names[static_cast<size_t>(i)].data(), name)) return i;
    return -1;
}

void fighter::record_stand_up_script() {
    move_script& s = *recording_script;
    s.start_recording(this, stand_up_mask, 0, nullptr, stand_up_bytes);
    const float rate = g_rate_per_second;
    const float h = rate * 0.5f;

    // Upright: the body's up axis lies along the ground; face the way the
    // head pointed when lying face down, the way the feet pointed face up.
    const vec3 up{0.0f, 1.0f, 0.0f};
    vec3 y = column(orientation_, 1);
    const vec3 z = column(orientation_, 2);
    if (vec3::dot(up, z) > 0.0f) y = y * -1.0f;
    vec3 side{};
    vec3::cross(side, up, y);
    // A body lying with its up axis vertical has no side to stand up to:
    // it keeps the side it has.
    if (vec3::length(side) > 0.0f)
        side.normalize();
    else
        side = column(orientation_, 0);
    vec3 forward{};
    vec3::cross(forward, side, up);
    so3 upright{};
    upright.set_columns(side, up, forward);
    vec3 f{};
    upright.transform_vec({0.0f, 0.0f, 1.0f}, f);
    travel_heading = angle_of(f.z, f.x);

    s.emit_matrix(op_body_rotation, orientation_);
    s.emit_float(channel_forward_drive, 0.0f);
    s.emit_float(channel_side_drive, 0.0f);
    // Lying still for half a second.
    for (int32_t i = 0; static_cast<float>(i) < h;) {
        ++i;
        s.emit_matrix(op_body_rotation, orientation_);
        s.emit_byte(script_end_of_frame);
    }
    // The weapon arm back to its neutral pose.
    const arm_control& arm = arm_controls[0];
    s.emit_float(channel_servo_a_target, arm.servo_a.servo_center());
    s.emit_float(channel_servo_b_target, arm.servo_b.servo_center());
    s.emit_float(channel_servo_c_target, arm.servo_c.servo_center());
    // Rising for another half second: up by the stance, turning upright,
    // the body dipping and the torso bending forward half-way.
    const float stand = stand_height;
    const float stance_crouch = attributes->value(STANCE_CROUCH);
    for (int32_t i = 0; static_cast<float>(i) < h;) {
        ++i;
        const float t = static_cast<float>(i) / h;
        s.emit_float(channel_position_y, (stand - stance_crouch) * t + position_.y);
        const so3 between = so3_interpolate(orientation_, upright, t);
        s.emit_matrix(op_body_rotation, between);
        const float dip = 1.0f - std::fabs(2.0f * t - 1.0f);
        s.emit_float(channel_body_height, stand - (stand - stance_crouch - crouch_height) * dip);
        so3 bend{};
        bend.set_x_rotation(static_cast<int32_t>(dip * 30.0f));
        s.emit_indexed_matrix(op_limb_rotation, limb_row::torso, bend);
        s.emit_byte(script_end_of_frame);
    }
    s.emit_byte(script_end);
    current_script = recording_script;
}

void fighter::play_first_impact_sound() {
    if (is_alive() == 0 || submersion != 0.0f) return;
    positional_sound sound(sounds[first_impact_sound], sound_position{{0.0f, 0.0f, 0.0f}, id}, near_curve);
    sound.play(32767, 0, inverse_scale(), 0);
}

void fighter::start_death_script() {
    if (is_alive() != 0 || current_script == death_script) return;
    current_script->stop();
    current_script = death_script;
    death_script->rewind();
}

vec3& fighter::get_view_position(vec3& out) const {
    out = position_;
    if (leg_stance == 0 || airborne != 0) out = out + view_offset;
    return out;
}

vec3& fighter::step_start_view_position(vec3& out) const {
    out = step_start_position;
    if (step_start_leg_stance == 0 || step_start_airborne != 0) out = out + step_start_view_offset;
    return out;
}
