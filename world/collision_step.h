#pragma once
// The one place where the bodies of a level touch each other, once a step
// after everything has moved: blades against blades and bodies, the cuts the
// hits decided, clashes, bodies pushed apart, lava, and the footing.
#include <cstdint>

class actor;

// Teammates make no blade contacts unless friendly fire is on.
int32_t same_side(const actor& a, const actor& b);
// count is at most 40; the actors of the cast in their order.
void collision_step(actor* const* actors, int32_t count);
