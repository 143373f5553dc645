#pragma once
// Falling weather: particles around the camera that move by one velocity a
// frame and are drawn as short streaks after the rooms; one that falls below
// the bottom comes back in front of the camera.
#include <array>
#include <cstdint>

#include "base/math/vec3.h"
#include "render/camera_view.h"

struct weather_particle {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t colour = 0;
};

class weather {
public:
    static constexpr int32_t capacity = 1000;

    // Play starts it with 100 particles between 1000 and 0. A count outside
    // 0..1000 is taken as the nearest of those.
    void start(int32_t count, float top, float bottom);
    // Moves every particle one frame, respawns those below the bottom and
    // draws each as a world line from its tail to its position.
    void draw();
    // Puts the particle at a random place in front of the camera (the
    // runtime generator), coloured by its depth along the view.
    void respawn(weather_particle& p, const camera_view& camera) const;

    float top = 0.0f;
    float bottom = 0.0f;
    int32_t count = 0;
    vec3 velocity{15.0f, -60.0f, 23.0f};
    std::array<weather_particle, capacity> particles{};
};

extern weather weather_object;
