/*
 * Gives a fighter's attributes one numbered list of keywords and routes each number to the float
 * that really holds its value, either a slot in the object's own array or a field of the owning
 * fighter and its two arm blocks. bind_all sets up those routes and has to run first, because get
 * returns 0 and apply does nothing for a number without a binding. Attribute files, the computed
 * defaults and the text dump then all go through the same bindings. The saved record holds plain
 * values at fixed offsets and no addresses, so after read_record the routes have to be made again
 * by bind_all.
 */
#include "actors/attributes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>

#include "actors/arm_control.h"
#include "actors/fighter.h"
#include "base/name_compare.h"
#include "base/token_file.h"
#include "game/record_bytes.h"

namespace {

// The position of a string is its attribute number: find returns it, and bind_all uses it for
// index arithmetic over whole runs of keywords. The order must therefore match the constants such
// as RIGHT_HANDED, and the peg, scale, range and limit runs must keep their inner pattern. The
// array is sized by attribute_count, so a dropped string would leave a null pointer for
// build_names to copy from.
const std::array<const char*, attribute_count> keyword_strings = {
    "RACE",
    "MASS",
    "JUMP_STRENGTH",
    "JUMP_HEIGHT",
    "STAND_HEIGHT",
    "CROUCH_HEIGHT",
    "TUCK_HEIGHT",
    "ROT_RADIUS",
    "FACING_VEL_RATIO",
    "BACK_SPEED_MULT",
    "RUN_SPEED_MULT",
    "SIDE_SPEED_MULT",
    "SPEED",
    "RIGHT_ARM_STRENGTH",
    "LEFT_ARM_STRENGTH",
    "QUICKNESS",
    "ROTATIONAL_QUICKNESS",
    "DECEL_QUICKNESS_BOOST",
    "STABILITY",
    "ATTACK_SWAY",
    "ATT_SYNC_ARMS_TO_BODY",
    "ATT_LEFT_ARM_BODY_SWING",
    "ATT_RIGHT_ARM_BODY_SWING",
    "ATT_RIGHT_BLADE_AIM_RIGHT",
    "ATT_RIGHT_BLADE_AIM_LEFT",
    "ATT_LEFT_BLADE_AIM_RIGHT",
    "ATT_LEFT_BLADE_AIM_LEFT",
    "RIGHT_HANDED",
    "RIGHT_WRIST_PHI_PEG_LOW",
    "RIGHT_WRIST_PHI_PEG_HIGH",
    "RIGHT_WRIST_PSI_PEG_LOW",
    "RIGHT_WRIST_PSI_PEG_HIGH",
    "RIGHT_ELBOW_PHI_PEG_LOW",
    "RIGHT_ELBOW_PHI_PEG_HIGH",
    "RIGHT_BICEP_PSI_PEG_LOW",
    "RIGHT_BICEP_PSI_PEG_HIGH",
    "RIGHT_SHOULDER_PHI_PEG_LOW",
    "RIGHT_SHOULDER_PHI_PEG_HIGH",
    "RIGHT_SHOULDER_THETA_PEG_LOW",
    "RIGHT_SHOULDER_THETA_PEG_HIGH",
    "LEFT_WRIST_PHI_PEG_LOW",
    "LEFT_WRIST_PHI_PEG_HIGH",
    "LEFT_WRIST_PSI_PEG_LOW",
    "LEFT_WRIST_PSI_PEG_HIGH",
    "LEFT_ELBOW_PHI_PEG_LOW",
    "LEFT_ELBOW_PHI_PEG_HIGH",
    "LEFT_BICEP_PSI_PEG_LOW",
    "LEFT_BICEP_PSI_PEG_HIGH",
    "LEFT_SHOULDER_PHI_PEG_LOW",
    "LEFT_SHOULDER_PHI_PEG_HIGH",
    "LEFT_SHOULDER_THETA_PEG_LOW",
    "LEFT_SHOULDER_THETA_PEG_HIGH",
    "ATT_RIGHT_WRIST_PHI_SCALE",
    "ATT_LEFT_WRIST_PHI_SCALE",
    "ATT_RIGHT_WRIST_PSI_SCALE",
    "ATT_LEFT_WRIST_PSI_SCALE",
    "ATT_RIGHT_ELBOW_PHI_SCALE",
    "ATT_LEFT_ELBOW_PHI_SCALE",
    "ATT_RIGHT_BICEP_PSI_SCALE",
    "ATT_LEFT_BICEP_PSI_SCALE",
    "ATT_RIGHT_SHOULDER_PHI_SCALE",
    "ATT_LEFT_SHOULDER_PHI_SCALE",
    "ATT_RIGHT_SHOULDER_THETA_SCALE",
    "ATT_LEFT_SHOULDER_THETA_SCALE",
    "ATT_RIGHT_WRIST_PHI_RANGE",
    "ATT_LEFT_WRIST_PHI_RANGE",
    "ATT_RIGHT_WRIST_PSI_RANGE",
    "ATT_LEFT_WRIST_PSI_RANGE",
    "ATT_RIGHT_ELBOW_PHI_RANGE",
    "ATT_LEFT_ELBOW_PHI_RANGE",
    "ATT_RIGHT_BICEP_PSI_RANGE",
    "ATT_LEFT_BICEP_PSI_RANGE",
    "ATT_RIGHT_SHOULDER_PHI_RANGE",
    "ATT_LEFT_SHOULDER_PHI_RANGE",
    "ATT_RIGHT_SHOULDER_THETA_RANGE",
    "ATT_LEFT_SHOULDER_THETA_RANGE",
    "RIGHT_PSI_LOW",
    "RIGHT_PSI_CENTER",
    "RIGHT_PSI_HIGH",
    "RIGHT_THETA_LOW",
    "RIGHT_THETA_CENTER",
    "RIGHT_THETA_HIGH",
    "RIGHT_RHO_LOW",
    "RIGHT_RHO_CENTER",
    "RIGHT_RHO_HIGH",
    "LEFT_PSI_LOW",
    "LEFT_PSI_CENTER",
    "LEFT_PSI_HIGH",
    "LEFT_THETA_LOW",
    "LEFT_THETA_CENTER",
    "LEFT_THETA_HIGH",
    "LEFT_RHO_LOW",
    "LEFT_RHO_CENTER",
    "LEFT_RHO_HIGH",
    "RIGHT_TM_PSI_LOW",
    "RIGHT_TM_PSI_CENTER",
    "RIGHT_TM_PSI_HIGH",
    "RIGHT_TM_THETA_LOW",
    "RIGHT_TM_THETA_CENTER",
    "RIGHT_TM_THETA_HIGH",
    "RIGHT_TM_RHO_LOW",
    "RIGHT_TM_RHO_CENTER",
    "RIGHT_TM_RHO_HIGH",
    "LEFT_TM_PSI_LOW",
    "LEFT_TM_PSI_CENTER",
    "LEFT_TM_PSI_HIGH",
    "LEFT_TM_THETA_LOW",
    "LEFT_TM_THETA_CENTER",
    "LEFT_TM_THETA_HIGH",
    "LEFT_TM_RHO_LOW",
    "LEFT_TM_RHO_CENTER",
    "LEFT_TM_RHO_HIGH",
    "RIGHT_BM_PSI_LOW",
    "RIGHT_BM_PSI_CENTER",
    "RIGHT_BM_PSI_HIGH",
    "RIGHT_BM_THETA_LOW",
    "RIGHT_BM_THETA_CENTER",
    "RIGHT_BM_THETA_HIGH",
    "RIGHT_BM_RHO_LOW",
    "RIGHT_BM_RHO_CENTER",
    "RIGHT_BM_RHO_HIGH",
    "LEFT_BM_PSI_LOW",
    "LEFT_BM_PSI_CENTER",
    "LEFT_BM_PSI_HIGH",
    "LEFT_BM_THETA_LOW",
    "LEFT_BM_THETA_CENTER",
    "LEFT_BM_THETA_HIGH",
    "LEFT_BM_RHO_LOW",
    "LEFT_BM_RHO_CENTER",
    "LEFT_BM_RHO_HIGH",
    "MAIN_NOSE_X",
    "MAIN_NOSE_Y",
    "MAIN_NOSE_Z",
    "OFF_NOSE_X",
    "OFF_NOSE_Y",
    "OFF_NOSE_Z",
    "BLADE_AIM_HELPER_SPEED",
    "BLADE_AIM_LOW_SPEED",
    "TIME_DOWN",
    "TIME_RISING",
    "ELASTICITY",
    "MAX_FLIP_RATE",
    "QUICK_THRUST",
    "QUICK_DIST",
    "QUICK_FOOT_LIFT",
    "PRE_JUMP_HUNCH",
    "CHEST_TILT_SCALE",
    "BASE_CHEST_TILT",
    "STANCE_BODY_THETA",
    "STANCE_INTERFOOT_PCT",
    "STANCE_INTRAFOOT_Z",
    "STANCE_FOOT_DISP",
    "STANCE_FOOT_H_DISP",
    "STANCE_FOOT_FORWARD",
    "STANCE_HUNCH_ANGLE",
    "STANCE_EXIT_SPEED",
    "STANCE_BOUNCE",
    "STANCE_SWAY",
    "STANCE_CROUCH",
    "STANCE_DEFAULT_OFFSET_X",
    "STANCE_DEFAULT_OFFSET_Z",
    "GAIT_BOUNCE",
    "GAIT_LATERAL_SWAY",
    "GAIT_PACE_LENGTH",
    "GAIT_ARM_SWING_SCALE",
    "MAX_FOOT_SPAN",
    "MIN_FOOT_SPAN",
    "GAIT_PACE_LENGTH_MAX_SPEED",
    "GAIT_FOOT_LIFT_PCT",
    "GAIT_FOOT_H_DISP",
    "BLEEDS",
    "BLOOD_COLOR_RED",
    "BLOOD_COLOR_GREEN",
    "BLOOD_COLOR_BLUE",
    "DEFAULT_STANCE",
    "VCYLINDER_YADJUST",
    "VCYLINDER_MIN_HEIGHT",
    "VCYLINDER_MAX_HEIGHT",
    "VCYLINDER_RADIUS",
    "VCYLINDER_YMIDFACTOR",
    "HANDLE_X",
    "HEAD_SPEED",
    "CAN_SWIM",
    "SWIM_DEPTH",
    "WATER_LAUNCH_STRENGTH",
    "WATER_NATIVE",
    "THROWING_ACCURACY",
    "BODY_CAPSULE_BASE_Y_ADJUST",
    "BODY_CAPSULE_END_Y_ADJUST",
    "TREAD_WATER_TIME",
    "SIZE",
    "IMMORTAL",
    "TWO_FISTED",
    "STATIC_WRIST_AIMING",
    "PEACEFUL",
    "USE_OLD_RESIZING",
    "MAX_DAMAGE",
    "BREAKS_THINGS",
    "ARM_STRENGTH_BOOST"
};

// Filled on first use by find or name; the pointers that name hands out point into this table and
// stay valid for the life of the program.
std::array<std::array<char, attribute_table::name_size>, attribute_count> keyword_table{};
bool keyword_table_built = false;

// The six joints of an arm that keywords reach, in keyword order.
::servo& arm_joint_servo(arm_control& block, int32_t joint_index) {
    // wrist_y, the seventh joint of the chain, has no keyword. Every index past 4 falls to
    // shoulder_y, so callers keep it within 0 to 5, as k / 2 does for k below 12.
    switch (joint_index) {
    case 0: return block.wrist_z.servo;     // WRIST_PHI
    case 1: return block.wrist_x.servo;     // WRIST_PSI
    case 2: return block.elbow.servo;       // ELBOW_PHI
    case 3: return block.shoulder_x.servo;  // BICEP_PSI
    case 4: return block.shoulder_z.servo;  // SHOULDER_PHI
    default: return block.shoulder_y.servo; // SHOULDER_THETA
    }
}

// Within a limit group of nine: PSI is servo B, THETA servo A, RHO servo C.
::servo& limit_servo(arm_control& block, int32_t group, int32_t which) {
    // TM limits go to the hold alternative (alt1), BM limits to the
    // control word's (alt2), which the selector asks first.
    if (group == 1) return which == 0 ? block.alt1_b : which == 1 ? block.alt1_a : block.alt1_c;
    if (group == 2) return which == 0 ? block.alt2_b : which == 1 ? block.alt2_a : block.alt2_c;
    // The casts reach the servo base of each selector, so the plain keywords set the selector's
    // own limits rather than those of an alternative.
    return which == 0 ? static_cast<::servo&>(block.servo_b)
                      : which == 1 ? static_cast<::servo&>(block.servo_a) : static_cast<::servo&>(block.servo_c);
}

// LOW and HIGH go to the soft limits here; the hard limits, low and high, belong to the PEG
// keywords. CENTER becomes the servo's start value.
float* limit_value(::servo& s, int32_t part) { return part == 0 ? &s.soft_low : part == 1 ? &s.start : &s.soft_high; }

// Masks off the sign bit before the test, so -0.0 (0x80000000) counts as zero just as 0.0 does.
bool non_zero_ignoring_sign(float value) { return (std::bit_cast<uint32_t>(value) & 0x7fffffffu) != 0; }

}  // namespace

// Each row is cleared first and at most name_size - 1 characters are copied, so every row ends in
// a zero even if a keyword fills it. Running it twice gives the same table.
void attribute_table::build_names() {
    for (size_t i = 0; i < keyword_strings.size(); ++i) {
        auto& row = keyword_table[i];
        row = {};
        std::strncpy(row.data(), keyword_strings[i], row.size() - 1);
    }
    keyword_table_built = true;
}

// Linear search that ignores case; the first match wins. With quiet non-zero a miss gives -1,
// which lets read_file throw its own message with the file's name; with quiet zero a miss throws
// here. A null text counts as a miss.
int32_t attribute_table::find(const char* text, int32_t quiet) {
    if (!keyword_table_built) build_names();
    if (text != nullptr)
        for (int32_t i = 0; i < attribute_count; ++i)
            if (equal_no_case(keyword_table[static_cast<size_t>(i)].data(), text)) return i;
    if (quiet != 0) return -1;
    throw std::runtime_error(std::string("Invalid attribute: ") + (text != nullptr ? text : ""));
}

// An index outside the table gives an empty string, not null, so the result can be printed
// directly.
const char* attribute_table::name(int32_t index) {
    if (!keyword_table_built) build_names();
    return index >= 0 && index < attribute_count ? keyword_table[static_cast<size_t>(index)].data() : "";
}

// Only the count, marks and words are reset; rows, copies and names keep their old contents.
// write_record saves the full capacity whatever the count is, so those leftovers still reach a
// record and record_valid checks their rows too.
void pouch::clear() {
    count = 0;
    marks = {};
    words = {};
}

actor_attributes::actor_attributes() = default;

// Points each attribute at its storage, and with mark_unset non-zero also overwrites that storage
// with the unset marker, including the fighter's own fields. Handedness is read from the values
// array, so RIGHT_HANDED must be in place before the call; changing it later does not swap the
// arms until bind_all runs again. The bindings are raw addresses into this object and its owner,
// so neither may move while they are in use.
void actor_attributes::bind_all(int32_t mark_unset) {
    for (attribute_binding& b : bindings) b = attribute_binding{};
    bound_count = 0;
    // Decided once, before any value is marked.
    const bool right_handed = non_zero_ignoring_sign(values[RIGHT_HANDED]);
    // Block 0 drives the weapon hand, so it is the right arm of a right-handed fighter and the
    // left arm of a left-handed one. For a left-handed fighter the RIGHT_ keywords therefore land
    // in block 1.
    arm_control* right = owner != nullptr ? &owner->arm_controls[right_handed ? 0 : 1] : nullptr;
    arm_control* left = owner != nullptr ? &owner->arm_controls[right_handed ? 1 : 0] : nullptr;
    for (int32_t i = 0; i < attribute_count; ++i) {
        // The default home is the object's own array. Attributes that no case below redirects stay
        // there, as do all of them when there is no owner.
        float* target = &values[static_cast<size_t>(i)];
        if (owner != nullptr) {
            fighter& f = *owner;
            switch (i) {
            case JUMP_HEIGHT: target = &f.jump_height; break;
            case STAND_HEIGHT: target = &f.stand_height; break;
            case CROUCH_HEIGHT: target = &f.crouch_height; break;
            case TUCK_HEIGHT: target = &f.tuck_height; break;
            case MAX_FOOT_SPAN: target = &f.max_foot_span; break;
            case MIN_FOOT_SPAN: target = &f.min_foot_span; break;
            case MAIN_NOSE_X: target = &f.main_nose.x; break;
            case MAIN_NOSE_Y: target = &f.main_nose.y; break;
            case MAIN_NOSE_Z: target = &f.main_nose.z; break;
            case OFF_NOSE_X: target = &f.off_nose.x; break;
            case OFF_NOSE_Y: target = &f.off_nose.y; break;
            case OFF_NOSE_Z: target = &f.off_nose.z; break;
            case STANCE_DEFAULT_OFFSET_X: target = &f.stance_default_offset.x; break;
            case STANCE_DEFAULT_OFFSET_Z: target = &f.stance_default_offset.z; break;
            case RIGHT_ARM_STRENGTH: target = &right->arm_strength; break;
            case LEFT_ARM_STRENGTH: target = &left->arm_strength; break;
            default:
                // The pegs run arm by arm: twelve for the right, then twelve for the left, in low
                // and high pairs per joint. LEFT_ELBOW_PHI_PEG_HIGH is 17 past the start, so k is
                // 5: joint 2 is the elbow, and the odd k picks its high limit.
                if (i >= RIGHT_WRIST_PHI_PEG_LOW && i <= LEFT_SHOULDER_THETA_PEG_HIGH) {
                    const int32_t k = (i - RIGHT_WRIST_PHI_PEG_LOW) % 12;
                    ::servo& s = arm_joint_servo(i <= RIGHT_SHOULDER_THETA_PEG_HIGH ? *right : *left, k / 2);
                    target = k % 2 == 0 ? &s.low : &s.high;
                } else if (i >= ATT_RIGHT_WRIST_PHI_SCALE && i <= ATT_LEFT_SHOULDER_THETA_RANGE) {
                    // Here right and left alternate within each joint, twelve scales first and
                    // then twelve ranges. ATT_LEFT_BICEP_PSI_RANGE is 19 past the start, so k is
                    // 7: odd means left, 7 / 2 = 3 is shoulder_x, and lying past the first range
                    // keyword it goes to range instead of factor_b.
                    const int32_t k = (i - ATT_RIGHT_WRIST_PHI_SCALE) % 12;
                    ::servo& s = arm_joint_servo(k % 2 == 0 ? *right : *left, k / 2);
                    target = i < ATT_RIGHT_WRIST_PHI_RANGE ? &s.factor_b : &s.range;
                } else if (i >= RIGHT_PSI_LOW && i <= LEFT_BM_RHO_HIGH) {
                    // Three groups of 18 (plain, TM, BM), each with nine limits for the right arm
                    // and then nine for the left. LEFT_TM_THETA_HIGH is k = 32: group 1, within =
                    // 14, so the left arm; (14 % 9) / 3 = 1 is THETA, hence alt1_a, and 14 % 3 = 2
                    // is soft_high.
                    const int32_t k = i - RIGHT_PSI_LOW;
                    const int32_t within = k % 18;
                    arm_control& block = within < 9 ? *right : *left;
                    target = limit_value(limit_servo(block, k / 18, (within % 9) / 3), within % 3);
                }
                break;
            }
        }
        attribute_binding& b = bindings[static_cast<size_t>(i)];
        // One target per attribute is bound here, though a binding can hold several: apply writes
        // to each of them, while get reads only the first.
        b.count = 1;
        b.targets[0] = target;
        ++bound_count;
        // Marking comes after the arms were chosen above; it also overwrites RIGHT_HANDED itself,
        // so reading the handedness inside the loop could give a different arm partway through.
        if (mark_unset != 0) *target = unset;
    }
}

// An index out of range, an unbound attribute and a null target all read as 0, so a result of 0
// does not prove that the attribute was set.
float actor_attributes::get(int32_t index) const {
    if (index < 0 || index >= binding_capacity) return 0.0f;
    const attribute_binding& b = bindings[static_cast<size_t>(index)];
    return b.count >= 1 && b.targets[0] != nullptr ? *b.targets[0] : 0.0f;
}

// Changes the stored value in place, so the order of calls matters: from 10, "* 2" and then "+ 5"
// gives 25, the other way round 30. An operator other than these three leaves the value alone.
void actor_attributes::apply(int32_t index, char op, float operand) {
    if (index < 0 || index >= binding_capacity) return;
    const attribute_binding& b = bindings[static_cast<size_t>(index)];
    for (int32_t k = 0; k < b.count && k < static_cast<int32_t>(b.targets.size()); ++k) {
        float* t = b.targets[static_cast<size_t>(k)];
        if (t == nullptr) continue;
        if (op == '*') *t *= operand;
        if (op == '+') *t += operand;
        if (op == '=') *t = operand;
    }
}

// Reads triples of keyword, operator and number until the token EOF, in any letter case. The lines
// act one after another on the current values, so a later line can scale what an earlier one set.
void actor_attributes::read_file(const char* path) {
    token_file file(file_version);
    file.open(path);
    for (;;) {
        char keyword[token_file::line_size]{};
        file.next_token(keyword);
        if (equal_no_case(keyword, "EOF")) break;
        char op[token_file::line_size]{};
        file.next_token(op);
        float operand = 0.0f;
        file.read_float(operand);
        const int32_t index = attribute_table::find(keyword, 1);
        // The lines before a bad keyword have already been applied when this throws, so the
        // attributes are then partly changed.
        if (index < 0)
            throw std::runtime_error(std::string("Invalid attribute: ") + keyword + " in " + file.name.data());
        // Only the first character of the operator token counts.
        apply(index, op[0], operand);
    }
    file.close();
}

// The file is read first because many defaults below are worked out from values such as MASS,
// SPEED and MAX_FOOT_SPAN. In turn, whatever the file says for a keyword that is set here is
// overwritten. bind_all must have run, since set goes through apply.
void actor_attributes::load_defaults() {
    read_file("misc\\default.att");
    fighter* f = owner;
    const auto set = [this](int32_t index, float v) { apply(index, '=', v); };
    // Without a fighter these measurements are 0, and so are the defaults that are multiples of
    // them, such as QUICK_DIST and MAX_DAMAGE.
    const float upper_arm_length = f != nullptr ? f->upper_arm_length : 0.0f;
    const float full_height = f != nullptr ? f->full_height : 0.0f;
    const float leg_length = f != nullptr ? f->leg_length : 0.0f;
    const float sole_depth = f != nullptr ? f->sole_depth : 0.0f;
    const float toe_length = f != nullptr ? f->toe_length : 0.0f;
    const float head_top = f != nullptr ? f->head_top : 0.0f;
    const float shoulder_width = f != nullptr ? f->shoulder_width : 0.0f;
    const float arm_length = f != nullptr ? f->arm_length : 0.0f;

    set(ARM_STRENGTH_BOOST, 1.0f);
    set(RIGHT_ARM_STRENGTH, 1.0f);
    set(LEFT_ARM_STRENGTH, 1.0f);
    if (f != nullptr) {
        // The boost and both strengths were just set to 1, so they add no scale of their own to
        // this measurement. Both arms then get the inverse of the smaller result: 4 and 5 give
        // 0.25 for each.
        const float weakest = std::min(f->arm_strength(0), f->arm_strength(1));
        set(RIGHT_ARM_STRENGTH, 1.0f / weakest);
        set(LEFT_ARM_STRENGTH, 1.0f / weakest);
    }
    set(ATT_RIGHT_BLADE_AIM_RIGHT, 1.0f);
    set(ATT_LEFT_BLADE_AIM_RIGHT, 1.0f);
    set(ATT_RIGHT_BLADE_AIM_LEFT, 0.5f);
    set(ATT_LEFT_BLADE_AIM_LEFT, 0.5f);
    set(ATT_SYNC_ARMS_TO_BODY, 0.0f);
    set(ATT_RIGHT_ARM_BODY_SWING, 0.5f);
    set(ATT_LEFT_ARM_BODY_SWING, 0.5f);
    set(BLADE_AIM_LOW_SPEED, upper_arm_length * 0.75f);
    set(BLADE_AIM_HELPER_SPEED, upper_arm_length * 2.0f);
    set(MAX_FLIP_RATE, full_height / get(MASS) * 358.4f);
    set(QUICK_THRUST, (f != nullptr ? f->max_forward_speed() : 0.0f) * 4.0f);
    set(QUICK_DIST, leg_length * 2.0f);
    set(QUICK_FOOT_LIFT, sole_depth * 2.0f);
    set(STANCE_EXIT_SPEED, get(SPEED) * 0.8f);
    set(STANCE_BOUNCE, full_height * full_height * 0.0002f);
    set(STANCE_FOOT_DISP, get(MAX_FOOT_SPAN) * 0.2f);
    set(STANCE_FOOT_FORWARD, get(RIGHT_HANDED));
    set(STANCE_FOOT_H_DISP, get(MAX_FOOT_SPAN) * 0.15f);
    // Tells the fighter's loader that its files give no default stance offset.
    set(STANCE_DEFAULT_OFFSET_X, -999.0f);
    set(STANCE_DEFAULT_OFFSET_Z, -999.0f);
    set(GAIT_PACE_LENGTH, get(MAX_FOOT_SPAN) * 2.0f);
    set(GAIT_PACE_LENGTH_MAX_SPEED, get(SPEED) * 1.6f);
    set(GAIT_FOOT_H_DISP, 0.0f);
    set(VCYLINDER_YADJUST, 0.0f);
    set(VCYLINDER_MIN_HEIGHT, full_height);
    set(VCYLINDER_MAX_HEIGHT, full_height);
    set(VCYLINDER_RADIUS, full_height * 0.5f);
    set(VCYLINDER_YMIDFACTOR, 0.65f);
    // Puts the main nose on the weapon hand's side: with a shoulder width of 2 its x is 1 for a
    // right-handed fighter and -1 for a left-handed one. The off nose is its mirror in x, read
    // back through get, so the main nose has to be set first.
    const float s = get(RIGHT_HANDED) != 0.0f ? 1.0f : -1.0f;
    set(MAIN_NOSE_X, s * shoulder_width * 0.5f);
    set(MAIN_NOSE_Y, head_top * 0.75f);
    set(MAIN_NOSE_Z, 0.0f);
    set(OFF_NOSE_X, -get(MAIN_NOSE_X));
    set(OFF_NOSE_Y, get(MAIN_NOSE_Y));
    set(OFF_NOSE_Z, get(MAIN_NOSE_Z));
    set(STABILITY, toe_length * 0.5f);
    set(ATTACK_SWAY, 1.0f);
    set(CHEST_TILT_SCALE, 1.0f);
    set(BASE_CHEST_TILT, 0.0f);
    set(HANDLE_X, 0.0f);
    set(HEAD_SPEED, 1.0f);
    set(RACE, 0.0f);
    set(IMMORTAL, 0.0f);
    for (auto& row : limb_bytes) row.fill(0);

    float reach = 0.0f;
    if (f != nullptr) {
        // The weapon in block 0 supplies the reach for both blocks below. An empty hand gives 0,
        // and MAX_DAMAGE then ends up 0.
        const weapon* held = f->arm_controls[0].current_weapon;
        // The weapon's reach from the grip: its longer point.
        const float weapon_reach =
            held != nullptr ? std::max(vec3::length(held->weapon_tip), vec3::length(held->blade_tip)) : 0.0f;
        // The blocks can differ here only by hand_length, so the arm with the longer hand decides
        // the reach.
        for (const arm_control& block : f->arm_controls) {
            const float r = weapon_reach * (block.hand_length + arm_length) * 1.3f;
            if (r > reach) reach = r;
        }
    }
    float d = reach * 0.005f;
    // Damage grows slower than reach: a reach of 200 gives d = 1 and MAX_DAMAGE 200, while 1600
    // gives d = 8, a power of about 4 and roughly 800. Below a reach of 20 it drops straight to 0.
    d = d < 0.1f ? 0.0f : std::pow(d, 0.667f);
    set(MAX_DAMAGE, d * 200.0f);
    // A plain member and not an attribute: no keyword reaches it, and the record stores it by
    // itself.
    max_damage_takeable = 10000;
    set(BREAKS_THINGS, f != nullptr && f->get_mass() >= 70.0f ? 1.0f : 0.0f);
}

void actor_attributes::write_all() {
    std::string folder = owner != nullptr ? owner->directory.data() : "";
    // The directory can end in a backslash, which has to go because the folder's name also becomes
    // the file's name: "Ogre\" leads to "Ogre\Ogre.ALL".
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::string file_name = folder + "\\" + folder + ".ALL";
    token_file file(file_version);
    file.open_mode(file_name.c_str(), "w");
    file.write_line("ALL 1");
    for (int32_t i = 0; i < attribute_count; ++i) {
        // Values are read through the bindings, so the dump shows the fighter's live fields and
        // not the unused slots of the values array. The lines have the keyword, operator and
        // number form that read_file takes.
        const attribute_binding& b = bindings[static_cast<size_t>(i)];
        if (b.count < 1 || b.targets[0] == nullptr) continue;
        file.write_token(attribute_table::name(i));
        file.write_token("=");
        const float v = *b.targets[0];
        // The exact compare works because bind_all stores this same constant. Once apply has
        // scaled or shifted an unset value it no longer matches and is written as an ordinary
        // number.
        if (v == unset)
            file.write_token("-9999");
        else
            file.write_float_value(v);
        file.end_line();
    }
    file.write_line("EOF");
    file.close();
}

// A write outside the table is dropped and limb_byte answers 0 for the same indices, so callers
// need no range check of their own.
void actor_attributes::set_limb_byte(int32_t limb, int32_t index, uint8_t v) {
    if (limb < 0 || limb >= limb_rows || index < 0 || index >= limb_bytes_per_row) return;
    limb_bytes[static_cast<size_t>(limb)][static_cast<size_t>(index)] = v;
}

uint8_t actor_attributes::limb_byte(int32_t limb, int32_t index) const {
    if (limb < 0 || limb >= limb_rows || index < 0 || index >= limb_bytes_per_row) return 0;
    return limb_bytes[static_cast<size_t>(limb)][static_cast<size_t>(index)];
}

// --- The saved record ---

namespace {

// Where each part of the record lies; the bytes from bindings_at on stay
// zero, since bindings are addresses and are made again on restore.
constexpr size_t name_at = 4;
// Two floats, the current and the maximum hit points, fill the bytes up to 52.
constexpr size_t hit_points_at = 44;
constexpr size_t values_at = 52;
// Each offset is built from the one before it, so a new attribute moves every later part by four
// bytes and records written earlier no longer line up.
constexpr size_t limb_tables_at = values_at + 4 * attribute_count;
// Three float tables, one after another: armour, hit points and maximum hit points per limb.
constexpr size_t words_at = limb_tables_at + 3 * 4 * actor_attributes::limb_rows;
constexpr size_t tether_at = words_at + 7 * 4;
// Skips two tethers of 20 bytes and the four bytes of max_damage_takeable.
constexpr size_t objective_at = tether_at + 2 * 20 + 4;
constexpr size_t pouch_at = objective_at + 4 * std::tuple_size_v<ai_objective_record>;
constexpr size_t pouch_copies_at = pouch_at + 4 * pouch::capacity;
constexpr size_t pouch_names_at = pouch_copies_at + world_item::record_size * pouch::capacity;
constexpr size_t pouch_marks_at = pouch_names_at + pouch::name_size * pouch::capacity;
// Eight bytes per pouch place: all the marks come first, then all the words.
constexpr size_t pouch_count_at = pouch_marks_at + 8 * pouch::capacity;
constexpr size_t limb_bytes_at = pouch_count_at + 4;
constexpr size_t bindings_at =
    limb_bytes_at + static_cast<size_t>(actor_attributes::limb_rows * actor_attributes::limb_bytes_per_row);
// Stops the build if the parts outgrow the fixed record size, which would otherwise let
// write_record run past the span.
static_assert(bindings_at <= actor_attributes::record_size);

void put_floats(uint8_t* out, std::span<const float> in) {
    for (size_t i = 0; i < in.size(); ++i) record_bytes::put_f32(out + 4 * i, in[i]);
}
void get_floats(std::span<float> out, const uint8_t* in) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = record_bytes::get_f32(in + 4 * i);
}
// A tether takes 20 bytes: its words from the start and the entity at 16, which leaves room for
// exactly four words.
void put_tether(uint8_t* out, const tether_record& t) {
    for (size_t i = 0; i < t.words.size(); ++i) record_bytes::put_i32(out + 4 * i, t.words[i]);
    record_bytes::put_i32(out + 16, t.entity);
}
tether_record get_tether(const uint8_t* in) {
    tether_record t;
    for (size_t i = 0; i < t.words.size(); ++i) t.words[i] = record_bytes::get_i32(in + 4 * i);
    t.entity = record_bytes::get_i32(in + 16);
    return t;
}

}  // namespace

// Saves the members directly, without going through the bindings. Attributes that live in the
// fighter are therefore not collected here; their slots hold whatever the values array contains.
void actor_attributes::write_record(std::span<uint8_t, record_size> out) const {
    using namespace record_bytes;
    // Clears the gaps as well, so the first four bytes and the tail from bindings_at on are the
    // same in every record.
    std::fill(out.begin(), out.end(), uint8_t{0});
    uint8_t* o = out.data();
    std::memcpy(o + name_at, name.data(), name.size());
    o[name_at + name_size - 1] = 0;
    put_f32(o + hit_points_at, hit_points);
    put_f32(o + hit_points_at + 4, max_hit_points);
    put_floats(o + values_at, values);
    put_floats(o + limb_tables_at, limb_armour);
    put_floats(o + limb_tables_at + 4 * limb_rows, limb_hit_points);
    put_floats(o + limb_tables_at + 8 * limb_rows, limb_max_hit_points);
    put_f32(o + words_at, armour_lead);
    put_f32(o + words_at + 4, armour_bonus);
    put_i32(o + words_at + 8, blood_color_index);
    put_i32(o + words_at + 12, hidden);
    put_i32(o + words_at + 16, paralyzed);
    put_i32(o + words_at + 20, alive);
    put_i32(o + words_at + 24, landed);
    put_tether(o + tether_at, tether);
    put_tether(o + tether_at + 20, position_lock);
    put_i32(o + tether_at + 40, max_damage_takeable);
    for (size_t i = 0; i < ai_objective.size(); ++i) put_i32(o + objective_at + 4 * i, ai_objective[i]);
    for (size_t i = 0; i < pouch::capacity; ++i) {
        put_i32(o + pouch_at + 4 * i, pouch.rows[i]);
        pouch.copies[i].put(o + pouch_copies_at + world_item::record_size * i);
        std::memcpy(o + pouch_names_at + pouch::name_size * i, pouch.names[i].data(), pouch::name_size);
        // The last byte of place i, one before the start of place i + 1, is forced to zero so that
        // a full name still ends inside its slot.
        o[pouch_names_at + pouch::name_size * (i + 1) - 1] = 0;
        put_i32(o + pouch_marks_at + 4 * i, pouch.marks[i]);
        put_i32(o + pouch_marks_at + 4 * (pouch::capacity + i), pouch.words[i]);
    }
    put_i32(o + pouch_count_at, pouch.count);
    for (size_t r = 0; r < limb_bytes.size(); ++r)
        std::memcpy(o + limb_bytes_at + limb_bytes_per_row * r, limb_bytes[r].data(), limb_bytes_per_row);
}

// Mirrors write_record part by part, so a change in one needs the same change in the other. The
// count and rows are taken as they come, which makes record_valid the check to run beforehand.
// Bindings are left alone: call bind_all afterwards, when RIGHT_HANDED is restored, and with
// mark_unset 0, or the restored values are overwritten.
void actor_attributes::read_record(std::span<const uint8_t, record_size> in) {
    using namespace record_bytes;
    const uint8_t* p = in.data();
    std::memcpy(name.data(), p + name_at, name.size());
    name.back() = '\0';
    hit_points = get_f32(p + hit_points_at);
    max_hit_points = get_f32(p + hit_points_at + 4);
    get_floats(values, p + values_at);
    get_floats(limb_armour, p + limb_tables_at);
    get_floats(limb_hit_points, p + limb_tables_at + 4 * limb_rows);
    get_floats(limb_max_hit_points, p + limb_tables_at + 8 * limb_rows);
    armour_lead = get_f32(p + words_at);
    armour_bonus = get_f32(p + words_at + 4);
    blood_color_index = get_i32(p + words_at + 8);
    hidden = get_i32(p + words_at + 12);
    paralyzed = get_i32(p + words_at + 16);
    alive = get_i32(p + words_at + 20);
    landed = get_i32(p + words_at + 24);
    tether = get_tether(p + tether_at);
    position_lock = get_tether(p + tether_at + 20);
    max_damage_takeable = get_i32(p + tether_at + 40);
    for (size_t i = 0; i < ai_objective.size(); ++i) ai_objective[i] = get_i32(p + objective_at + 4 * i);
    for (size_t i = 0; i < pouch::capacity; ++i) {
        pouch.rows[i] = get_i32(p + pouch_at + 4 * i);
        pouch.copies[i] = world_item::get(p + pouch_copies_at + world_item::record_size * i);
        std::memcpy(pouch.names[i].data(), p + pouch_names_at + pouch::name_size * i, pouch::name_size);
        pouch.names[i].back() = '\0';
        pouch.marks[i] = get_i32(p + pouch_marks_at + 4 * i);
        pouch.words[i] = get_i32(p + pouch_marks_at + 4 * (pouch::capacity + i));
    }
    pouch.count = get_i32(p + pouch_count_at);
    for (size_t r = 0; r < limb_bytes.size(); ++r)
        std::memcpy(limb_bytes[r].data(), p + limb_bytes_at + limb_bytes_per_row * r, limb_bytes_per_row);
}

// Accepts a pouch count from 0 to the capacity and rows from -1 up to the last table row. All
// places are checked, even those past the count, because read_record copies them all.
bool actor_attributes::record_valid(std::span<const uint8_t, record_size> in) {
    const int32_t n = record_bytes::get_i32(in.data() + pouch_count_at);
    if (n < 0 || n > pouch::capacity) return false;
    for (size_t i = 0; i < pouch::capacity; ++i) {
        const int32_t row = record_bytes::get_i32(in.data() + pouch_at + 4 * i);
        if (row < -1 || row >= world_item::table_rows) return false;
    }
    return true;
}
