// Putting the weapon away and taking it out again: the two-stage arm motion,
// the swap between hand and sheath, the hands' models and the ".DEF" file of
// default limb orientations and the sheath pose.
#include <cmath>
#include <cstdio>
#include <string>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/data_file.h"
#include "base/global.h"
#include "base/math/angles.h"
#include "base/mono_screen.h"
#include "base/token_file.h"
#include "host/debug_output.h"
#include "world/polygonal_body.h"

namespace {

// Gives null both for a row outside the table and for an empty slot, so callers need just one
// test.
limb* row_limb_of(const std::array<limb*, actor::limb_slot_count>& table, int32_t row) {
    return row >= 0 && row < actor::limb_slot_count ? table[static_cast<size_t>(row)] : nullptr;
}

// Clamping of servo targets is off while a pose outside the soft limits is set.
struct unclamped {
    // The old value is kept rather than assumed to be on, so nested uses restore correctly.
    int32_t kept = servo_clamp_targets;
    unclamped() { servo_clamp_targets = 0; }
    ~unclamped() { servo_clamp_targets = kept; }
};

// A parent comes before its children, in the order of the children array. The .DEF file holds its
// matrices in this order without a key, so reader and writer must both walk the tree this way.
template <typename Visit>
void each_in_pre_order(limb& l, const Visit& visit) {
    visit(l);
    for (limb* child : l.children)
        if (child != nullptr) each_in_pre_order(*child, visit);
}

}  // namespace

// Putting away runs through state 1 and then 2, taking out through 2 and then 1; state 0 is idle.
// The weapon changes place as state 2 ends.
void fighter::toggle_sheath() {
    limb* hand = row_limb_of(limb_table, arm_controls[0].limb_rows[3]);
    // TODO: no toggle while a projectile launcher is attached or a
    // two-handed carry goes on; a loose object in the hand is let go first.
    if (hand == nullptr || hand->body_count < 2) return;
    // Without a sheathed-weapon limb there is nothing to put the weapon into.
    if (weapon_sheathed == 0.0f && sheath_slots[static_cast<size_t>(sheath_index)] == nullptr) return;
    if (sheath_state == 0) {
        start_sheathing();
        sheath_frames = 0;
    } else if ((sheath_state == 1 && sheath_direction == 1) || (sheath_state == 2 && sheath_direction == 0)) {
        end_sheathing();
    }
}

// The direction follows from where the weapon is now: 1 puts it away, 0 takes it out. The caller
// must zero sheath_frames, or the stage could end on a count left from before.
void fighter::start_sheathing() {
    // TODO: a ready projectile is aimed first; the load factor follows the
    // arm's load.
    if (weapon_sheathed != 0.0f) {
        sheath_state = 2;
        sheath_direction = 0;
    } else {
        sheath_state = 1;
        sheath_direction = 1;
    }
}

// Only the state and the servo factor are reset. Direction and frame count keep their old values
// until the next toggle sets them.
void fighter::end_sheathing() {
    sheath_state = 0;
    set_servo_factor_all(1.0f);
}

// Advances the motion by at most one stage per call, once the arm has settled near the pose that
// set_arm_rest_pose asks for. The early returns freeze the motion in its present state rather than
// cancel it.
void fighter::step_sheathing() {
    if (frame_counter < 10) return;
    if ((is_paralyzed() != 0 || is_hidden() != 0) && scripted_sheathing == 0) return;
    limb* hand = row_limb_of(limb_table, arm_controls[0].limb_rows[3]);
    // Losing the hand in mid-motion ends it; the state test on the next line then returns.
    if (hand == nullptr || hand->body_count < 2) end_sheathing();
    if (sheath_state == 0) return;
    // State 2, where the swap takes place, asks for a closer fit than state 1.
    const float threshold = sheath_state == 1 ? 0.1f : 0.05f;
    // The frame count keeps a stage from ending at once on a measure that was already small. After
    // a toggle the count is 0, so the third call is the first that can end the stage.
    if (arm_controls[0].settle_measure() < threshold && sheath_frames > 1) {
        if (sheath_state == 1) {
            if (sheath_direction == 0)
                end_sheathing();
            else
                sheath_state = 2;
        } else {
            // The swap must come before the state changes. When putting away it is the last act;
            // when taking out, state 1 still follows to bring the arm back with the weapon in
            // hand.
            swap_sheathed_weapon();
            if (sheath_direction == 0) {
                sheath_state = 1;
            } else {
                end_sheathing();
                sheath_state = 0;
            }
        }
        sheath_frames = 0;
    }
    ++sheath_frames;
    // The arm's servos run at double factor in state 2 alone. Setting this on each call also
    // brings the factor back to 1 when the stage has just changed.
    set_servo_factor_all(sheath_state == 2 ? 2.0f : 1.0f);
}

// Gives the arm its targets for the current stage, under the same waiting conditions as
// step_sheathing, so that targets and stages stop and resume together. In state 0 the targets are
// left alone.
void fighter::set_arm_rest_pose() {
    if (frame_counter < 10) return;
    if ((is_paralyzed() != 0 || is_hidden() != 0) && scripted_sheathing == 0) return;
    if (active_control == nullptr) return;
    arm_control& arm = *active_control;
    if (sheath_state == 1) {
        arm.set_control_targets(arm.servo_a.servo_center(), arm.servo_b.servo_low(), arm.servo_c.servo_high(), 0.0f,
                                0.0f);
    } else if (sheath_state == 2) {
        // The object needs a name so that it lives to the end of this block; an unnamed one would
        // turn clamping back on before the targets are set.
        const unclamped off;
        arm.set_control_targets(15.0f, -85.0f, 0.6f, 0.0f, 0.0f);
    }
    // TODO: the two-handed carry pose.
}

// Moves the weapon limb between sheath_slots and the body's limb tree. While the weapon is in hand
// its sheathed limb waits in the slot; while it is sheathed the slot is empty and the limb hangs
// from sheath_limb.
void fighter::swap_sheathed_weapon() {
    sheath_limb = limb_table[limb_row::abdomen] != nullptr ? limb_table[limb_row::abdomen] : limb_table[limb_row::torso];
    arm_control& arm = arm_controls[0];
    limb* hand = row_limb_of(limb_table, arm.limb_rows[3]);
    const size_t slot = static_cast<size_t>(sheath_index);
    if (weapon_sheathed == 0.0f) {
        limb* w = sheath_slots[slot];
        // Nothing has been changed yet but sheath_limb, so a fighter without a sheathed limb or a
        // place to hang it keeps the weapon in hand.
        if (w == nullptr || sheath_limb == nullptr) return;
        sheath_slots[slot] = nullptr;
        hand_model_mode = 1;
        // With no recorded pose, the weapon stays where the hand holds it: the hand's orientation
        // and position are turned into the sheath limb's frame. The transpose serves as the
        // inverse, which holds for a pure rotation.
        if (has_sheath_pose == 0 && hand != nullptr && hand->body != nullptr && sheath_limb->body != nullptr) {
            so3 back = sheath_limb->body->orientation;
            back.transpose();
            w->local_orientation = back.multiply(hand->body->orientation);
            back.transform_vec(hand->body->position - sheath_limb->body->position, w->offset);
        } else if (has_sheath_pose != 0) {
            w->local_orientation = sheath_rot;
            w->offset = sheath_offset;
        }
        sheath_limb->attach_child(w);
        // The wrist's servo positions are kept for the way back, so the drawn weapon returns at
        // the angles it was put away with.
        saved_wrist_z = arm.wrist_z.servo.position;
        saved_wrist_y = arm.wrist_y.servo.position;
        saved_wrist_x = arm.wrist_x.servo.position;
        weapon_sheathed = 1.0f;
    } else {
        limb* w = limb_table[limb_row::sheathed_weapon];
        // A child found on the sheath limb itself is preferred to the entry in the limb table.
        if (sheath_limb != nullptr)
            for (limb* child : sheath_limb->children)
                if (child != nullptr && child->id == limb_row::sheathed_weapon) w = child;
        // The slot takes the pointer before the limb leaves the tree; otherwise the next sheathing
        // would find nothing to attach.
        sheath_slots[slot] = w;
        if (sheath_limb != nullptr) sheath_limb->detach_child(limb_row::sheathed_weapon);
        arm.wrist_z.servo.position = saved_wrist_z;
        arm.wrist_y.servo.position = saved_wrist_y;
        arm.wrist_x.servo.position = saved_wrist_x;
        hand_model_mode = 0;
        weapon_sheathed = 0.0f;
    }
    // The tree has changed, so the table is rebuilt before apply_hand_models looks up hands in it.
    // The hand is looked up again afterwards for the same reason.
    rebuild_limb_table(0);
    apply_hand_models();
    hand = row_limb_of(limb_table, arm.limb_rows[3]);
    if (hand != nullptr && hand->parent != nullptr && hand->parent->body != nullptr) {
        const polygonal_body& b = *hand->parent->body;
        // The hand and its siblings are posed again from the parent's body, so the restored wrist
        // angles and the newly chosen model take their place in this same call.
        for (limb* child : hand->parent->children)
            if (child != nullptr) child->pose_tree(b.position.x, b.position.y, b.position.z, b.orientation);
    }
}

// Swaps without the arm motion, for a fighter whose sheath pose is known. The argument must be 0
// or 1: a 2 would match neither state, and each call would swap the weapon again.
void fighter::instant_sheathe(int32_t sheathed) {
    if (has_sheath_pose == 0) {
        char text[80]{};
        std::snprintf(text, sizeof text, "Actor %d has no default sheathe info.", number);
        fatal_error(text);
    }
    if (weapon_sheathed == 0.0f && sheath_slots[static_cast<size_t>(sheath_index)] == nullptr) return;
    // A motion under way is dropped first, or step_sheathing would later reach its own swap and
    // undo this one.
    end_sheathing();
    if (static_cast<int32_t>(weapon_sheathed) != sheathed) swap_sheathed_weapon();
}

// Turns hand_model_mode into a model for each hand, the active arm and each arm's mode. Mode 0
// keeps the present models, 1 empties the first hand's model to index 0 for a sheathed weapon, and
// 3 and 4 serve a fighter left with one arm. An unknown value changes nothing.
void fighter::apply_hand_models() {
    std::array<int32_t, 2> model{arm_controls[0].current_index, arm_controls[1].current_index};
    int32_t active = 0;
    switch (hand_model_mode) {
    case 0: break;
    case 1: model[0] = 0; break;
    case 2: model = {0, 0}; break;
    case 3: model = {2, 0}; break;
    case 4:
        model = {0, 1};
        active = 1;
        break;
    default: return;
    }
    set_control_mode(active);
    int32_t hands = 0;
    for (size_t i = 0; i < 2; ++i) {
        arm_control& arm = arm_controls[i];
        limb* hand = row_limb_of(limb_table, arm.limb_rows[3]);
        if (hand == nullptr) continue;
        // An index the hand has no body for leaves the present model in place.
        if (model[i] >= 0 && model[i] < hand->body_count) hand->select_body(model[i]);
        arm.select_current_weapon();
        const weapon* w = arm.current_weapon;
        // This reads the mode the first pass has just given arm 0, so the arms must be handled in
        // this order.
        if (i == 1 && arm_controls[0].mode == 2)
            arm.mode = 3;
        else if (w != nullptr && w->flags.test_bit(weapon::flag_loaded) != 0)
            arm.mode = w->flags.test_bit(weapon::flag_two_handed) != 0 ? 2 : 0;
        else
            arm.mode = 1;
        // A two-handed weapon counts once: its first arm has mode 2, and the second has mode 3,
        // which is not counted.
        if (arm.mode == 0 || arm.mode == 2) ++hands;
    }
    ready_hands = hands;
    // TODO: the limb and arm set-up again (setup_arm_control) once it keeps
    // the chosen models.
}

// Must run while both hands are still in the limb table, since it returns early if either is gone.
// It acts only on a two-handed carry.
void fighter::regrip_after_arm_loss(limb* severed) {
    if (row_limb_of(limb_table, arm_controls[0].limb_rows[3]) == nullptr ||
        row_limb_of(limb_table, arm_controls[1].limb_rows[3]) == nullptr || arm_controls[0].mode != 2)
        return;
    // Walking up from the cut finds the arm it belongs to. A cut at the forearm or the upper arm
    // of arm 0 gives mode 4, which makes arm 1 active; one on arm 1 gives mode 3. A cut elsewhere
    // leaves the mode as it was.
    for (limb* l = severed; l != nullptr; l = l->parent) {
        if (l == row_limb_of(limb_table, arm_controls[0].upper_limb)) {
            hand_model_mode = 4;
            break;
        }
        if (l == row_limb_of(limb_table, arm_controls[1].upper_limb)) {
            hand_model_mode = 3;
            break;
        }
    }
    apply_hand_models();
}

void fighter::measure_facing_offset() {
    if (limb_tree == nullptr || limb_tree->body == nullptr) return;
    // The tree is transformed first because the root body's orientation is read just below.
    limb_tree->transform_tree();
    vec3 v{};
    limb_tree->body->orientation.transform_vec({0.0f, 0.0f, 1.0f}, v);
    facing_offset = angle_difference(angle_of(v.z, v.x), static_cast<float>(angles[0]));
}

// Records the pose of a weapon now hanging from sheath_limb, so later swaps use it instead of the
// hand's pose and instant_sheathe becomes possible. Otherwise any earlier pose is kept.
void fighter::capture_sheath_pose() {
    if (weapon_sheathed == 0.0f || sheath_limb == nullptr) return;
    limb* w = limb_table[limb_row::sheathed_weapon];
    if (w == nullptr || w->parent != sheath_limb) return;
    sheath_rot = w->local_orientation;
    sheath_offset = w->offset;
    has_sheath_pose = 1;
}

void fighter::read_sheath_file() {
    const std::string name = std::string(body_path.data()) + ".DEF";
    // A missing file is reported but is no error: the fighter keeps its orientations and
    // def_loaded is not set.
    if (data_file_exists(name.c_str()) == 0) {
        const std::string text = "No " + name + "!\n";
        host::debug_output(text.c_str());
        return;
    }
    token_file in(1);
    in.open(name.c_str());
    // Read whole before anything changes: a short file leaves the fighter
    // as it was.
    std::vector<so3> orientations;
    std::vector<limb*> limbs;
    if (limb_tree != nullptr) each_in_pre_order(*limb_tree, [&](limb& l) { limbs.push_back(&l); });
    // The number of matrices comes from the live tree, not from the file. The tree must therefore
    // have the same limbs in the same order as when the file was written, or the later values
    // shift.
    for (size_t i = 0; i < limbs.size(); ++i) {
        std::array<float, 9> m{};
        for (float& v : m) in.read_float(v);
        so3 r{};
        r.m = m;
        orientations.push_back(r);
    }
    float offset = 0.0f, flag = 0.0f;
    in.read_float(offset);
    in.read_float(flag);
    so3 rot{};
    vec3 at{};
    // The pose follows only when the flag is not zero; with a zero flag a pose the fighter already
    // has stays.
    if (flag != 0.0f) {
        for (float& v : rot.m) in.read_float(v);
        in.read_float(at.x);
        in.read_float(at.y);
        in.read_float(at.z);
    }
    for (size_t i = 0; i < limbs.size(); ++i) limbs[i]->local_orientation = orientations[i];
    facing_offset = offset;
    if (flag != 0.0f) {
        sheath_rot = rot;
        sheath_offset = at;
        has_sheath_pose = 1;
    }
    def_loaded = 1;
}

void fighter::write_sheath_file() {
    limb* hand = row_limb_of(limb_table, arm_controls[0].limb_rows[3]);
    // A sheathed weapon hangs in the tree and would add a matrix of its own, which a reader with
    // the weapon in hand would take for the next limb's.
    if (weapon_sheathed != 0.0f && hand != nullptr && hand->body_count >= 2) {
        g_mono.write("Must unsheath first.");
        return;
    }
    const std::string name = std::string(body_path.data()) + ".DEF";
    token_file out(1);
    out.open_mode(name.c_str(), "w");
    out.write_line("DEF 1");
    out.end_line();
    out.write_line("# Default so3's for each limb");
    if (limb_tree != nullptr)
        each_in_pre_order(*limb_tree, [&](limb& l) {
            for (float v : l.local_orientation.m) out.write_float(v);
            const std::string comment = std::string("# ") + limb_name(l.id);
            out.write_token(comment.c_str());
            out.end_line();
        });
    out.end_line();
    out.write_line("# Default facing offset");
    out.write_float(facing_offset);
    out.end_line();
    out.end_line();
    out.write_line("\n# Contains sheath info");
    if (has_sheath_pose == 0) {
        g_mono.write("Warning: No sheath info.");
        // This is the flag read_sheath_file tests; with 0 it reads no further.
        out.write_line("0");
    } else {
        out.write_line("1");
        out.end_line();
        out.write_line("\n# Default sheath rot");
        for (float v : sheath_rot.m) out.write_float(v);
        out.end_line();
        out.end_line();
        out.write_line("\n# Default sheath offset");
        out.write_float(sheath_offset.x);
        out.write_float(sheath_offset.y);
        out.write_float(sheath_offset.z);
        out.end_line();
    }
    out.close();
}
