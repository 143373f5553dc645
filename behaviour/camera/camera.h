#pragma once
// The camera: the one viewpoint the world is drawn from. What the renderer
// reads (rotation, position, projection factor) is its camera_view share.
#include "render/camera_view.h"

#include <cstdint>

class entity;
class environment_reference;
class room;

// TODO: the orientation kept apart from the view rotation, intelligences,
// shake, under-water state and attributes come with the camera.
class camera : public camera_view {
public:
    // TODO: a moving_object built with moving_object::moving_object_named
    // ("camera"), so that it is the entity of id 1; until moving objects exist
    // the builder of the body points this at it.
    entity* body = nullptr;
    // The room that holds the eye point, or null.
    room* current_room = nullptr;

    // Makes intelligence index (0 to 4) current; -1 for any other index.
    // TODO: the old intelligence's leave, the attributes' reset and the new
    // one's enter with the environment come with the intelligences.
    int32_t set_intelligence(int32_t index, environment_reference* environment);
    // The current intelligence, -1 for none.
    int32_t intelligence_index() const { return current_intelligence; }
    int32_t current_intelligence = -1;
};

inline constexpr int32_t camera_intelligence_count = 5;
// "user", "fpv", "plom", "scout" and "zanko" in list order; null outside 0 to 4.
const char* get_camera_intelligence_name(int32_t index);

extern camera camera_object;
