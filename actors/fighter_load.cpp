// Loading a fighter whose body, weapon models and stats are in: measuring
// the body from its limb models, the floor under it, the arm blocks and
// servos, the player's arcade and custom moves, the arcade frame tables,
// the attribute file, the sheaths and the brain.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/math/angles.h"
#include "base/token_file.h"
#include "behaviour/brains/brain.h"
#include "behaviour/brains/secondary_ai_brain.h"
#include "behaviour/scripts/move_script.h"
#include "frontend/melee_setup.h"
#include "host/debug_output.h"
#include "render/palette_manager.h"
#include "world/floor.h"
#include "world/polygonal_body.h"

namespace {

constexpr int32_t frame_file_version = 1;
// Mark in both x and z of stance_default_offset that says no stance offset was given. load() looks
// for it once the attribute file has been read.
constexpr float no_stance_offset = -999.0f;

// Null stands for a row out of range as well as for an empty slot. The helpers below take null and
// answer zero or do nothing, so measure_body() needs no check before each measurement.
const limb* row(const fighter& f, int32_t r) {
    return r >= 0 && r < actor::limb_slot_count ? f.limb_table[static_cast<size_t>(r)] : nullptr;
}

float offset_height(const limb* l, int32_t slot) { return l != nullptr ? l->child_offset_height(slot) : 0.0f; }
float offset_length(const limb* l, int32_t slot) { return l != nullptr ? l->child_offset_length(slot) : 0.0f; }
vec3 joint_offset(const limb* l) { return l != nullptr ? l->offset : vec3{}; }

// Calls f with each model-space vertex and its index. A limb without a body makes no calls, so the
// caller's starting value comes through unchanged and has to be one the caller can deal with.
template <typename F>
void each_model_vertex(const limb* l, F&& f) {
    if (l == nullptr || l->body == nullptr) return;
    for (size_t i = 0; i < l->body->vertices.size(); ++i) f(l->body->vertices[i].model, i);
}

// The absolute value makes a left and a right hand measure alike, whichever way along x the model
// extends. A missing model gives 0.
float widest_x(const limb* l) {
    float w = 0.0f;
    each_model_vertex(l, [&](const vec3& v, size_t) { w = std::max(w, std::fabs(v.x)); });
    return w;
}

float lowest_y(const limb* l) {
    float low = 500.0f;
    each_model_vertex(l, [&](const vec3& v, size_t) { low = std::min(low, v.y); });
    return low;
}

// The mean of the vertices on the sole (within 0.1 of the lowest).
vec3 sole_centre(const limb* l) {
    // The lowest point needs a pass of its own before any vertex can be judged. With a lowest y of
    // -3.0, a vertex at -2.95 belongs to the sole and one at -2.8 does not.
    const float low = lowest_y(l);
    vec3 sum{};
    int32_t n = 0;
    each_model_vertex(l, [&](const vec3& v, size_t) {
        if (v.y - low <= 0.1f) {
            sum = sum + v;
            ++n;
        }
    });
    // A foot without vertices has n at 0, and the zero vector avoids the division.
    return n > 0 ? sum / static_cast<float>(n) : vec3{};
}

// A custom move is a file of the "moves" folder: a name from the registry
// that would reach any other folder is not taken.
bool plain_move_name(const char* name) {
    // Two dots in a row are refused anywhere in the name, so "a..b" fails too, while a single dot
    // inside a longer name passes.
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strstr(name, "..") != nullptr)
        return false;
    // The cast matters where char is signed: letters above 127 would be negative there and be
    // refused as control characters.
    for (const char* c = name; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/' || *c == ':' || static_cast<unsigned char>(*c) < 32) return false;
    return true;
}

std::string move_file(const char* name) { return std::string("moves\\") + name + ".dmv"; }

}  // namespace

// Fills out with count integers in file order; the caller owns the array and must give it room for
// that many. load() checks that the file exists before it calls this and has default tables for
// when it does not.
void read_frame_table(const char* file, int32_t* out, size_t count) {
    token_file reader(frame_file_version);
    reader.open(file);
    for (size_t i = 0; i < count; ++i) reader.read_int(out[i]);
    reader.close();
}

// --- Measuring ----------------------------------------------------------------

void fighter::compute_gait_heights() {
    // The leg is the long side of a right triangle whose base is half the foot span. An ankle_drop
    // of 50 and a span of 60 give sqrt(2500 - 900) = 40. The absolute value keeps the root real
    // when half the span is longer than the drop.
    const float half_span = min_foot_span / 2.0f;
    gait_leg_height = std::sqrt(std::fabs(ankle_drop * ankle_drop - half_span * half_span));
    // knee_step_angle counts 128 to the half turn, so this turns it into radians. At 0 the shin
    // lies folded back along the thigh and the result is the difference of their lengths; at 64
    // they stand square, and lengths of 30 and 40 give about 50.
    const float a = knee_step_angle * 3.14f / 128.0f;
    const float across = thigh_length * std::sin(a);
    const float along = thigh_length * std::cos(a) - shin_length;
    tuck_leg_height = std::sqrt(across * across + along * along);
}

// The order of the steps matters: limb lengths come first, then the foot spans, then
// compute_gait_heights(), and last the body heights built from its results. The lengths are read
// from the limb models as they are now, so a rescaled body has to be measured again.
void fighter::measure_body() {
    const limb* waist = row(*this, limb_row::waist);
    const limb* torso = row(*this, limb_row::torso);
    const limb* abdomen = row(*this, limb_row::abdomen);
    const limb* right_shoulder = row(*this, limb_row::right_shoulder);
    const limb* left_shoulder = row(*this, limb_row::left_shoulder);
    const limb* left_thigh = row(*this, limb_row::left_thigh);
    const limb* left_shin = row(*this, limb_row::left_shin);
    const limb* left_foot = row(*this, limb_row::left_foot);
    const limb* head = row(*this, limb_row::head);

    hip_drop = offset_height(waist, 2);
    torso_rise = offset_height(torso, 2);
    abdomen_rise = abdomen != nullptr ? offset_height(abdomen, 0) : 0.0f;
    // Both shoulder limbs must be there for their joints to be used. If either is missing, the
    // width is taken between the two biceps.
    const bool shoulders = right_shoulder != nullptr && left_shoulder != nullptr;
    shoulder_width = vec3::length(shoulders ? joint_offset(right_shoulder) - joint_offset(left_shoulder)
                                            : joint_offset(row(*this, limb_row::right_bicep)) -
                                                  joint_offset(row(*this, limb_row::left_bicep)));
    // Starts below any real vertex so that the first one replaces it. The sum for chest_extent
    // uses it only when the torso has vertices, or the huge negative start would become the
    // measurement.
    float front = -1.0e30f;
    each_model_vertex(torso, [&](const vec3& v, size_t) { front = std::max(front, v.z); });
    vec3 torso_place{};
    if (torso != nullptr) torso->offset_from_root(torso_place);
    // The torso's place relative to the root is added because the vertices are in the torso's own
    // space. predict_landing() ends its fall once the body is this close to the floor.
    chest_extent = (torso != nullptr && torso->body != nullptr && !torso->body->vertices.empty() ? front : 0.0f) +
                   torso_place.z;
    // A body with separate shoulder limbs has the upper arm split over two limbs, so both parts
    // are added.
    upper_arm_length = offset_length(row(*this, limb_row::right_bicep), 0) +
                       (right_shoulder != nullptr ? offset_length(right_shoulder, 0) : 0.0f);
    forearm_length = offset_length(row(*this, limb_row::right_forearm), 0);
    const bool right = is_right_handed();
    weapon_hand_length = widest_x(row(*this, right ? limb_row::right_hand : limb_row::left_hand));
    off_hand_length = widest_x(row(*this, right ? limb_row::left_hand : limb_row::right_hand));
    thigh_length = offset_length(left_thigh, 0);
    shin_length = offset_length(left_shin, 0);
    // Adding the two joint offsets gives the way from the thigh joint to the foot joint in the
    // model's own pose. Its length closes the triangle formed with the thigh and the shin.
    const vec3 ankle = joint_offset(left_shin) + joint_offset(left_foot);
    const float d = vec3::length(ankle);
    const auto h = static_cast<float>(triangle_height(thigh_length, shin_length, d));
    // The knee's height h over the line from hip to ankle splits the leg into two right triangles.
    // Thigh and shin of 50 with d at 80 give h = 30 and a = b = 40. The absolute values keep
    // rounding from putting a negative number under the root.
    const float a = std::sqrt(std::fabs(thigh_length * thigh_length - h * h));
    const float b = std::sqrt(std::fabs(shin_length * shin_length - h * h));
    // Angles count 256 to the turn and lose their fraction here. With a = 40 and h = 30 the angle
    // is about 26.2, so 26 is kept, hip_angle becomes -26 and knee_angle 52. A straight leg has h
    // = 0 and gives 0 for both.
    const auto big_a = static_cast<int32_t>(angle_of(a, h));
    const auto big_b = static_cast<int32_t>(angle_of(b, h));
    hip_angle = static_cast<float>(-big_a);
    knee_angle = static_cast<float>(big_a + big_b);
    ankle_forward = ankle.z;
    // The ankle lies below the thigh joint, so the sign is turned to make the drop a positive
    // distance. sole_depth is negated for the same reason.
    ankle_drop = -ankle.y;
    sole_depth = -lowest_y(left_foot);
    float toe = -500.0f;
    each_model_vertex(left_foot, [&](const vec3& v, size_t) { toe = std::max(toe, v.z); });
    toe_length = toe;
    left_sole = sole_centre(left_foot);
    right_sole = sole_centre(row(*this, limb_row::right_foot));
    float top = -1.0e30f;
    head_top_vertex = 0;
    each_model_vertex(head, [&](const vec3& v, size_t i) {
        // The strict comparison keeps the first vertex when several share the greatest height.
        if (v.y > top) {
            top = v.y;
            head_top_vertex = static_cast<int32_t>(i);
        }
    });
    head_top = offset_length(row(*this, limb_row::neck), 0) +
               (head != nullptr && head->body != nullptr && !head->body->vertices.empty() ? top : 0.0f);
    hip_joint_y = joint_offset(left_thigh).y;
    foot_diagonal = std::sqrt(sole_depth * sole_depth + toe_length * toe_length);
    leg_length = thigh_length + shin_length;
    arm_length = upper_arm_length + forearm_length;
    max_foot_span = leg_length;
    // Must be set before compute_gait_heights(), which halves it for the base of its triangle. A
    // leg_length of 100 gives a span of 80 and a base of 40.
    min_foot_span = 0.8f * leg_length;
    compute_gait_heights();
    // The heights from here on are those of the body's position above the floor, not of the hip.
    // Subtracting hip_joint_y makes the change: a gait_leg_height of 80, a hip_joint_y of -10 and
    // a sole_depth of 5 give a stand_height of 95.
    crouch_height = (thigh_length + shin_length + sole_depth) / 2.0f - hip_joint_y;
    tuck_height = tuck_leg_height - hip_joint_y;
    stand_height = gait_leg_height - hip_joint_y + sole_depth;
    jump_height = stand_height + foot_diagonal;
    body_radius = 0.5f * leg_length;
    full_height = sole_depth + leg_length + head_top + hip_drop + abdomen_rise + torso_rise;
    half_shoulder_width = 0.5f * shoulder_width;
    const std::array<float, 13> first{hip_drop,         torso_rise,     abdomen_rise,       shoulder_width,
                                      chest_extent,     upper_arm_length, forearm_length,   weapon_hand_length,
                                      off_hand_length,  thigh_length,   shin_length,        hip_angle,
                                      knee_angle};
    for (size_t i = 0; i < first.size(); ++i) measurement_copies[i] = first[i];
}

void fighter::set_up_arm_tables() {
    // Exactly 0 means left-handed; any other value counts as right-handed. The weapon and off
    // tables are filled as mirror images, so code that goes through them need not ask about
    // handedness again.
    if (attributes->value(RIGHT_HANDED) == 0.0f) {
        weapon_shoulder_limb = limb_row::left_shoulder;
        weapon_arm_limbs = {limb_row::left_bicep, limb_row::left_forearm, limb_row::left_hand};
        off_shoulder_limb = limb_row::right_shoulder;
        off_arm_limbs = {limb_row::right_bicep, limb_row::right_forearm, limb_row::right_hand};
        handedness_sign = -1;
    } else {
        weapon_shoulder_limb = limb_row::right_shoulder;
        weapon_arm_limbs = {limb_row::right_bicep, limb_row::right_forearm, limb_row::right_hand};
        off_shoulder_limb = limb_row::left_shoulder;
        off_arm_limbs = {limb_row::left_bicep, limb_row::left_forearm, limb_row::left_hand};
        handedness_sign = 1;
    }
}

// Needs measure_body() and the attribute defaults first: full_height sets the stops of two servos,
// and the shoulder width and the mass go into the two joints.
void fighter::set_up_body_servos() {
    waist_turn_servo.init(0.11f, 0.3f, -60.0f, 0.0f, 60.0f, -64.0f, 64.0f);
    gait_servo_e.init(0.11f, 0.3f, -60.0f, 0.0f, 60.0f, -64.0f, 64.0f);
    const float mass = attributes->value(MASS);
    // TODO: the limits of the two body joints' servos come with the gait.
    root_turn_joint.setup(nullptr, this, limb_tree.get(), 0, 1, 0, shoulder_width / 2.0f, mass, 0.0f, 0.0f, 0.0f);
    torso_bend_joint.setup(nullptr, this, limb_table[limb_row::torso], 0, 0, 1, 0.66f * shoulder_width, mass / 2.0f,
                           0.0f, 0.0f, 0.0f);
    gait_servo_a.init(0.11f, 0.3f, -full_height, 0.0f, full_height, -full_height, full_height);
    gait_servo_b.init(0.11f, 0.3f, -full_height, 0.0f, full_height, -full_height, full_height);
    gait_servo_c.init(0.11f, 0.3f, 0.0f, 0.0f, 1.0f, 0.0f, 1.1f);
    gait_servo_d.init(0.21f, 0.56f, -64.0f, 0.0f, 64.0f, -64.0f, 64.0f);
}

// Takes the values the arms and servos work with from the attributes, so it has to run again after
// these change. It sets the servos' factor a, and both load() and reload_and_rescale() call
// set_servo_factor_all() after it.
void fighter::setup_arm_control() {
    compute_gait_heights();
    for (int32_t hand = 0; hand < 2; ++hand)
        arm_controls[static_cast<size_t>(hand)].set_joint_load_factor(arm_strength(hand));
    for (arm_control& block : arm_controls) block.set_joint_soft_limits();
    const float head_speed = attributes->value(HEAD_SPEED);
    body_servo_a.set_factor_a(head_speed);
    body_servo_b.set_factor_a(head_speed);
    // HEAD_SPEED is a divisor here and has to be other than 0.
    reciprocal_head_speed_a = reciprocal_head_speed_b = 1.0f / head_speed;
    const float s1 = arm_strength(1);
    const float s0 = arm_strength(0);
    // Both arms share the body's servos, so the weaker one sets their factor: strengths of 0.8 and
    // 1.2 give 0.8.
    const float weaker = s1 < s0 ? s1 : s0;
    for (servo* s : {&waist_turn_servo, &gait_servo_e, &gait_servo_c, &gait_servo_a, &gait_servo_b, &gait_servo_d})
        s->set_factor_a(weaker);
    attributes->blood_color_index = palette_manager_object.base.nearest_color(
        attributes->value(BLOOD_COLOR_RED), attributes->value(BLOOD_COLOR_GREEN), attributes->value(BLOOD_COLOR_BLUE),
        true);
}

void fighter::arrange_weapon_arms() {
    // TODO: what the hands hold beyond their weapons (objects, luggage,
    // thrown things) comes with the fighter's object handling.
    for (arm_control& block : arm_controls) {
        // Block 0 must get its mode before block 1, which depends on it. When block 0 holds a
        // loaded two-handed weapon (mode 2), block 1 becomes mode 3 whatever it holds itself.
        // Otherwise a loaded weapon gives 0 or 2, and an arm without one gives 1.
        if (block.index == 1 && arm_controls[0].mode == 2)
            block.mode = 3;
        else if (block.current_weapon != nullptr && block.current_weapon->flags.test_bit(weapon::flag_loaded) != 0)
            block.mode = block.current_weapon->flags.test_bit(weapon::flag_two_handed) != 0 ? 2 : 0;
        else
            block.mode = 1;
    }
    // Counts by mode, so it has to follow the loop.
    count_ready_hands();
    fit_weapon_radii();
    setup_arm_control();
}

// Counts blocks in modes 0 and 2. Two one-handed weapons give 2, while one two-handed weapon gives
// 1, because the arm that joins it is in mode 3.
void fighter::count_ready_hands() {
    ready_hands = 0;
    for (const arm_control& block : arm_controls)
        if (block.mode == 0 || block.mode == 2) ++ready_hands;
}

// TODO: the held weapons' bodies take their radius from the weapon records
// with the fighter's weapon handling.
void fighter::fit_weapon_radii() {}
// TODO: a carried object follows the weapon block's limb with the fighter's
// object handling.
void fighter::bind_carried_object() {}
// TODO: the weapon model list "%s_fwp.lst" comes with the sheaths.
void fighter::load_weapon_models() {}
// TODO: the mirrored arm pose comes with the fighter's arm poses.
void fighter::mirror_arm_pose(int32_t) {}

// The size change works on top of the current values, so calls multiply: a factor of 2 given twice
// makes the body four times as large. The limbs are rescaled first, because the load that follows
// measures them.
void fighter::reload_and_rescale(float factor, int32_t flags) {
    rescale(factor);
    // While this is set, load() stops once it has measured the body and stood it on the floor. A
    // full load would read the attribute file again and set up the arm blocks afresh.
    rescaling = 1;
    load(flags, 1);
    rescaling = 0;
    setup_arm_control();
    set_servo_factor_all(1.0f);
    // What depends on size follows it: lengths by the factor, the mass by
    // its cube, and the arms' strength by its square (its cube with the
    // new resizing).
    const bool new_resizing = attributes->value(USE_OLD_RESIZING) == 0.0f;
    for (int32_t length : {STANCE_FOOT_DISP, STANCE_FOOT_H_DISP, JUMP_STRENGTH, VCYLINDER_YADJUST,
                           VCYLINDER_MIN_HEIGHT, VCYLINDER_MAX_HEIGHT, VCYLINDER_RADIUS, SWIM_DEPTH})
        attributes->value(length) *= factor;
    // The loop above has already multiplied JUMP_STRENGTH once, so with the new resizing it grows
    // by the square: a factor of 2 gives 4 times the strength.
    if (new_resizing) attributes->value(JUMP_STRENGTH) *= factor;
    // A mass of 80 at a factor of 1.5 becomes 270.
    attributes->value(MASS) *= factor * factor * factor;
    attributes->value(MAX_FLIP_RATE) /= factor;
    sheath_offset = sheath_offset * factor;
    for (arm_control& block : arm_controls) {
        const limb* hand = limb_table[static_cast<size_t>(block.limb_rows[3])];
        weapon* w = block.current_weapon;
        // An arm with no hand limb or no weapon keeps its values, its strength included.
        if (hand == nullptr || w == nullptr) continue;
        w->weapon_tip = w->weapon_tip * factor;
        w->blade_tip = w->blade_tip * factor;
        w->dist_to_blade_base *= factor;
        // At a factor of 2 the strength grows 4 times, or 8 times with the new resizing.
        block.arm_strength *= factor * factor;
        if (new_resizing) block.arm_strength *= factor;
    }
    // TODO: the move scripts' length scale, the body-sway servos' stops
    // truncated to whole numbers and the body radius follow the size once
    // their owners keep them.
}

// Turns the models of the two arms in opposite directions about z. A call with the other sense
// turns them back. Nothing happens unless DEFAULT_STANCE is exactly 1.0.
void fighter::turn_arm_models(int32_t sense) {
    if (std::bit_cast<uint32_t>(attributes->value(DEFAULT_STANCE)) != std::bit_cast<uint32_t>(1.0f)) return;
    so3 left{}, right{};
    left.set_z_rotation(sense != 0 ? 32 : -32);
    right.set_z_rotation(sense != 0 ? -32 : 32);
    const std::array<std::array<int32_t, 2>, 4> pairs{{{limb_row::left_shoulder, limb_row::right_shoulder},
                                                       {limb_row::left_bicep, limb_row::right_bicep},
                                                       {limb_row::left_forearm, limb_row::right_forearm},
                                                       {limb_row::left_hand, limb_row::right_hand}}};
    for (size_t p = 0; p < pairs.size(); ++p)
        for (int32_t side = 0; side < 2; ++side) {
            limb* l = limb_table[static_cast<size_t>(pairs[p][static_cast<size_t>(side)])];
            if (l == nullptr) continue;
            const so3& r = side == 0 ? left : right;
            for (auto& b : l->bodies)
                if (b != nullptr) b->rotate_model(r);
            // The shoulder's offset stays, since it hangs on a part that is not turned here.
            // Further down the arm the parent has turned, so the offset must turn with it or the
            // joints would come apart. The copy keeps the input whole while the result is written
            // over the same vector.
            if (p > 0) r.transform_vec(vec3(l->offset), l->offset);
        }
    // TODO: the weapon models of the fighter's model list turn with the
    // weapon hand once the sheaths load them.
}

// --- Loading ------------------------------------------------------------------

void fighter::load(int32_t flags, int32_t keep_size) {
    // Comes first because the standing height and the probe for the floor below both use the
    // measurements.
    measure_body();
    body_height = height_target = stand_height;
    set_up_arm_tables();

    ground_y = position_.y;
    if (environment != nullptr) {
        polygon* below = nullptr;
        // The probe starts half a body height above the old position, so a floor slightly above
        // that position can still be found. ground_y keeps the old height, while position_ is then
        // raised or lowered to stand on the floor.
        floor_height_ = environment->floor_height_ex(position_.x, ground_y + full_height / 2.0f, position_.z, 0, below,
                                                     room());
        foot_floor_heights = {floor_height_, floor_height_};
        ground_polygon = ground_polygon_2 = below;
        position_.y = floor_height_ + body_height;
    }
    // The rescaling pass ends here. The steps below belong to the first load and would undo
    // attributes already scaled.
    if (rescaling != 0) return;

    arm_controls[0].set_up(this, 0);
    arm_controls[1].set_up(this, 1);
    count_ready_hands();
    fit_weapon_radii();
    bind_carried_object();
    // Entry 3 of the block's limb rows is the hand. The rows are filled by set_up(), so this
    // cannot move above it.
    const limb* hand = limb_table[static_cast<size_t>(arm_controls[0].limb_rows[3])];
    if (hand != nullptr && hand->body_count == 1) weapon_sheathed = 1.0f;

    // Defaults go in before the attribute file is read further down, so that a value missing from
    // the file still has one.
    attributes->load_defaults();
    set_up_body_servos();

    // A fighter without an environment does not count as alone and loads its moves and frame
    // tables like the others.
    const bool alone = environment != nullptr && environment->kind == 1;
    if (!alone) {
        if ((flags & 1) != 0) load_player_moves();
        std::string folder = directory.data();
        // The separator is added again below, so one at the end is dropped to avoid doubling it.
        if (!folder.empty() && folder.back() == '\\') folder.pop_back();
        const std::string drawback = folder + "\\DRAWBACK.FRM";
        if (data_file_exists(drawback.c_str()) != 0)
            read_frame_table(drawback.c_str(), drawback_frames.data(), drawback_frames.size());
        else
            drawback_frames.fill(5);
        const std::string stages = std::string(body_path.data()) + "_arcstage.FRM";
        if (data_file_exists(stages.c_str()) != 0) {
            std::array<int32_t, 12> read{};
            read_frame_table(stages.c_str(), read.data(), read.size());
            // The file's twelve numbers are laid out as three rows of four: number 7, counted from
            // 0, goes to row 1, column 3.
            for (size_t i = 0; i < read.size(); ++i) arcade_stage_frames[i / 4][i % 4] = read[i];
        } else
            arcade_stage_frames = {{{14, 30, 3, 7}, {9, 25, 9, 7}, {9, 25, 9, 7}}};
    }

    attributes->read_file((std::string(body_path.data()) + ".ATT").c_str());
    read_sheath_file();
    setup_arm_control();
    arrange_weapon_arms();
    set_servo_factor_all(1.0f);
    update_strike_reach();

    // Only the mark in both x and z counts as missing. A fighter that is alone may go without the
    // offsets; for any other the load fails with an exception.
    if (stance_default_offset.x == no_stance_offset && stance_default_offset.z == no_stance_offset) {
        if (!alone) {
            char text[64];
            std::snprintf(text, sizeof text, "Actor %d:No Stance Default Offsets", number);
            throw std::runtime_error(text);
        }
    } else {
        stance_frames += 10;
    }
    // A size no file gave (the unset mark) leaves the body as it is.
    const float size = attributes->value(SIZE);
    // The inner load gets keep_size 1, so the size is applied once. A size of exactly 1 needs no
    // second pass.
    if (keep_size == 0 && size != 1.0f && size != actor_attributes::unset) reload_and_rescale(size, flags);
}

// Fills slots 0 to 2 with the arcade moves and 3 to 6 with the custom ones. A slot whose capacity
// is not 0 already holds a script and is left alone, so calling this again loads only what is
// still empty.
void fighter::load_player_moves() {
    for (int32_t i = 0; i < 3; ++i) {
        move_script& s = move_scripts[i];
        if (s.capacity != 0) continue;
        char name[token_file::line_size];
        std::snprintf(name, sizeof name, "%sarcade%d.scr", directory.data(), i);
        // A fighter without its arcade moves plays without them.
        try {
            s.load(name, this);
        } catch (const file_error&) {
        }
    }
    for (int32_t i = 0; i < 4; ++i) {
        move_script& s = move_scripts[3 + i];
        if (s.capacity != 0) continue;
        char chosen[32]{};
        // The last argument selects the name: 0 asks for the chosen move, 1 further down for the
        // slot's default. A chosen name that is refused or whose file fails falls through to the
        // default.
        move_default_name(body_path.data(), i, chosen, 0);
        bool loaded = false;
        if (plain_move_name(chosen)) {
            try {
                s.load(move_file(chosen).c_str(), this);
                loaded = true;
            } catch (const file_error&) {
            }
        }
        if (loaded) continue;
        // The slot goes back to its default, which must load.
        move_default_name(body_path.data(), i, chosen, 1);
        // Stands outside the try block, so a failure here leaves this method and ends the load.
        s.load(move_file(chosen).c_str(), this);
    }
}

void fighter::make_brain(int32_t type, int32_t code) {
    delete brain;
    // A brain of the AI type takes its code from ai_info_code, and the code passed in is ignored.
    brain = create_brain(type, type == brain::ai_type ? ai_info_code : code, this);
    brain_in_charge = brain;
    // The helper is reset with the new brain's input device, so the main brain has to exist first.
    // Other types leave the secondary brain as it was.
    if (type == 1 || type == 2) {
        delete secondary_brain;
        auto* helper = new secondary_ai_brain(this, 1);
        helper->reset(brain->input_device());
        secondary_brain = helper;
    }
}
