#pragma once
// The fighter: an actor with a body of limbs, locomotion, damage and death.
// TODO: everything of the fighter beyond what the crushers ask of it (the
// limbs, attributes, motion, the collision capsule from the body, damage,
// the death animation and "z_crush.wav") comes with the fighter's own code.
#include <cstdint>

#include "actors/actor.h"
#include "base/math/intersection.h"
#include "base/math/vec3.h"

class polygon;

class fighter : public actor {
public:
    fighter() = default;
    ~fighter() override;

    // The capsule the world collides the body with.
    const capsule& get_collision_data() const { return collision_capsule; }
    // Death under a crusher: only a living fighter; it keeps the anchor polygon
    // and the plane point that hold the body against the crusher.
    // TODO: the crush sound, death animation 2 and perish.
    virtual void crush(const vec3& point, const vec3& closing, polygon* anchor, const vec3& plane);

    capsule collision_capsule{};
    // World units per second.
    vec3 velocity{};
    polygon* crush_anchor = nullptr;
    vec3 crush_plane{};
};
