// The fighter's idle, death and looping animations.
#include "actors/fighter.h"

// TODO: the idle animations of a player-controlled fighter.
void fighter::maybe_play_idle_animation() {}
