#pragma once
// The camera: the one viewpoint the world is drawn from.
class entity;

// TODO: orientation, position, focal distance, intelligences, room, shake,
// under-water state and attributes come with the camera.
class camera {
public:
    // TODO: a moving_object built with moving_object::moving_object_named
    // ("camera"), so that it is the entity of id 1; until moving objects exist
    // the builder of the body points this at it.
    entity* body = nullptr;
};

extern camera camera_object;
