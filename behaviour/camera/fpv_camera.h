#pragma once
// The first-person camera: the view through the eyes of an actor, the hero
// by default. It keeps the limb it follows, so that a severed head goes on
// showing what it sees.
#include <cstdint>

#include "behaviour/camera/camera.h"

class actor;
class limb;

// The cast slot of the actor viewed, 0 for the hero; the console advances it.
extern int32_t fpv_viewed_actor;

class fpv_camera : public camera_intelligence {
public:
    fpv_camera() : camera_intelligence("fpv") {}

    void think(environment_reference& env, camera& cam) override;
    void enter(environment_reference&, camera&) override { forget_limb(); }
    // The limb belongs to a level: a new game or a game's end lets go of it.
    void forget_limb();

    limb* followed_limb = nullptr;

private:
    // The actor the limb was taken from.
    actor* followed_actor_ = nullptr;
    int32_t remembered_viewed_ = 0;
};
