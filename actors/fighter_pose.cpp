// The fighter's pose update: head, arms, body, gait and the arm solver.
#include "actors/fighter.h"

// TODO: the rest of the pose update (head look, the arm solver that turns
// the control servos into the arms' wanted rotations and so the joint
// targets, the gait and leg posing, body twist and tilt); until then the
// arm joints chase the targets they were given and the other limbs keep
// their local orientations.
void fighter::update_pose() {
    // The chest and neck are posed afresh each step before the arms add
    // their share.
    for (int32_t row : {limb_row::torso, limb_row::neck, limb_row::abdomen}) set_limb_orientation(row, so3{});
    for (int32_t block = 0; block < 2; ++block) {
        arm_control& arm = arm_controls[static_cast<size_t>(block)];
        const int32_t bicep = arm.limb_rows[1];
        if (arm.mode == 3 || bicep < 0 || bicep >= limb_slot_count || limb_table[static_cast<size_t>(bicep)] == nullptr)
            continue;
        if (pose_reset != 0) arm.stop_joints();
        arm.step_joints();
        apply_arm_pose(block);
    }
    pose_reset = 0;
}
