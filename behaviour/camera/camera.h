#pragma once
// The camera: the one viewpoint the world is drawn from. What the renderer
// reads (rotation, position, projection factor) is its camera_view share.
#include "render/camera_view.h"

class entity;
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
};

extern camera camera_object;
