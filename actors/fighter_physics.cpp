// The fighter's physics step: drives become speeds, the leg spring, turning
// and the overspeed fall.
#include "actors/fighter.h"

// TODO: the physics step itself (drives into speeds, the leg spring toward
// the height target, turning, the overspeed fall); a fighter stands still.
void fighter::physics_step() {}
