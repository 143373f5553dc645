#pragma once
// A room of the level: its fixtures, drawn from the camera's room outward
// through the scissors, with the rasterizer's depth and light switches set
// for each group of objects.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/rigid_body.h"

class polygonal_body;
class scissor;
class entity;

class room {
public:
    // The top-level call passes no scissor, no deferred list, a count and
    // no room it came from.
    // TODO: the scissor walk, the polygon layers of fixtures and the entity
    // passes are not built yet: the fixtures draw as one layer and there
    // are no entities.
    void draw(const scissor* entry_scissor, entity** deferred, int32_t* deferred_count, const room* from_room);

    std::vector<polygonal_body*> fixtures;
    std::vector<polygonal_body*> translucent_fixtures;
    // 0..31, written into the light scheme in force when the room draws.
    int32_t light_level = 5;
    // Layer 0 is drawn depth-compared too.
    int32_t always_depth_compared = 0;

    // Callers give room for this many neighbours.
    static constexpr int32_t neighbour_capacity = 16;
    // For each scissor in order, its room that is not this one; the count.
    // TODO: the scissors; until then a room has no neighbours.
    int32_t get_neighbour_rooms(room** out) const;

    // The spheres lighting the bodies in the room; null until the first.
    std::unique_ptr<light_sphere_list> light_spheres;
    // The global frame stamp when the room was last drawn or visited.
    int32_t frame_stamp = 0;
};

// Completed top-level room walks.
extern int32_t frame_stamp;
