// The fighter's pose update: head, arms, body, gait and the arm solver.
#include "actors/fighter.h"

// TODO: the pose update itself (head look, arm poses and the arm solver, the
// gait and leg posing, body twist and tilt); until then every limb keeps its
// local orientation, so a loaded fighter stands in the pose its models have.
void fighter::update_pose() {}
