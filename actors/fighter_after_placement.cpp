// The fighter's step after its limbs are placed: re-centring, the world
// push-out, the weapons' blades and the death countdown.
#include "actors/fighter.h"

// TODO: the step after limb placement itself (re-centring on the body,
// applying the world collision's push-out, the blades of the held weapons,
// the death countdown that clears `present`).
void fighter::update_weapons() {}
