#pragma once
// A level's water surface: a polygonal body read from a model whose
// vertices bob on the wave (render/water.h) once a step and whose faces are
// drawn flat-lit by the room walk of the room it lies in. The environment
// owns its water surfaces and finds each one's room when it prepares the
// rooms.
#include <cstdint>

#include "render/water.h"
#include "world/polygonal_body.h"

class room;

class water_surface : public polygonal_body {
public:
    // The body of the model (palette and folder passed to it), placed at
    // (x, y, z), each vertex at its first phase.
    water_surface(const char* model, const char* palette, const char* folder, float x, float y, float z);
    ~water_surface() override;

    // One step of the wave: heights and lights from the phases, which move on.
    void update_world() override;
    // The view transform and the faces.
    void draw_surface(const camera_view& camera);

    water_waves waves;
    // Set by the environment from the floor below the surface's centre.
    class room* home_room = nullptr;
};

// Every water surface in existence, oldest first (the room walk draws those
// of the room it is in).
int32_t water_surface_count();
water_surface* water_surface_at(int32_t index);
