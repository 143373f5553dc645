// The fighter's control interface: speeds, heights, stance commands and the
// brain hand-over after a move.
#include "actors/fighter.h"

// TODO: the hand-over between brains and the queued script after a move.
void fighter::post_move_step() {}
