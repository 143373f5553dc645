// The fighter's state update: the per-step state machines and the status.
#include "actors/fighter.h"

// TODO: the state update itself (paralysis, death at 0 hit points, the
// state machines of items, sheaths and swimming, servo D and the head
// servos); until then the orientation follows the angles as for any actor.
void fighter::update_state() { actor::update_state(); }
