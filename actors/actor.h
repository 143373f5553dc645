#pragma once
// The actor base, as far as the sound, speech and force-feedback services
// read it.
// TODO: the rest of the actor (limbs, bodies, brain, damage) comes with
// the actors' own code.
#include <array>
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "platform/sound_system.h"

class actor {
public:
    actor() = default;
    // Out of line: the file that holds it also connects the services below.
    virtual ~actor();

    vec3* get_position(vec3& out) const {
        out = position;
        return &out;
    }
    float inverse_scale() const { return 1.0f / scale; }
    // The hero and its data folder "the_hero\", without regard to case.
    int32_t is_hero_directory() const;
    int32_t is_alive() const { return alive; }

    so3 orientation{};
    vec3 position{};
    int32_t entity_id = -1;
    std::array<char, 64> folder{};
    sound_handle voice{};
    float scale = 1.0f;
    int32_t alive = 1;
    int32_t hero = 0;
};

// Frames per second times the global scale; the fighter's initial state sets it.
extern float g_rate_per_second;
