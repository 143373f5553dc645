#include "actors/fighter.h"

fighter::~fighter() = default;

void fighter::crush(const vec3&, const vec3&, polygon* anchor, const vec3& plane) {
    if (alive == 0) return;
    crush_anchor = anchor;
    crush_plane = plane;
    alive = 0;
}
