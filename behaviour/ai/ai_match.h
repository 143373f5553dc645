#pragma once
// Fighters of a cast played against each other without the game around them:
// one call is one play step in the game step's order (preparation, move
// script ticks, brains, motion and limb placement, then the collision step
// that turns blade contacts into hits). The AI-against-AI runs of the tests
// and benchmarks use it, and its state hash proves a seeded run repeats.
#include <cstdint>

class cast;
class fighter;

// One play step of every active fighter of the cast, in slot order, with
// the blood sprays after the first ten steps. The caller clears the blood
// sprays (g_blood_sprays) when the level goes, as the game does.
void step_cast_fighters(cast& fighters);

// FNV-1a over the bits of every fighter's position, velocity, heading, hit
// points, arm servo positions and, for an AI brain, its combat state.
uint32_t fighters_state_hash(const cast& fighters);

// Why a fighter is misplaced: 0 none; 1 out of the world (no room, a
// position that is not finite, or fallen below -5000); 2 stuck in a wall
// (no floor of the level below its centre, as inside a wall's solid, or
// hanging more than a body's height off the floor below it); 3 sunk into
// the floor (its centre more than 10 units under its own floor, in flight
// too).
int32_t fighter_misplacement(fighter& f);

// The surviving fighters: alive and present.
int32_t living_fighters(const cast& fighters);
