// The fighter's motion integration and water.
#include "actors/fighter.h"

// TODO: the motion integration itself (floor, flight, water, sliding,
// climbing, riding fixtures); until then the position follows the velocity
// as the actor base moves it.
void fighter::integrate_motion(int32_t skip) { actor::integrate_motion(skip); }
