#pragma once
// What the room walk tells an observer (tests, debug displays) as it draws:
// a room entered, its own geometry drawn, each entity drawn, its water
// surfaces drawn, the room left, each with the clip rectangle in force (left,
// right, top, bottom).
#include <array>
#include <cstdint>

class room;
class entity;

enum class room_walk_event : int32_t { enter, geometry, entity, leave, water };
using room_walk_hook = void (*)(room_walk_event what, const room& r, const entity* e,
                                const std::array<int32_t, 4>& clip);
extern room_walk_hook room_walk_observer;

// The debug display of the rooms' camera volumes.
extern int32_t debug_volume_display;

// The rasterizer's entity-drawing switch: 1 while a room's entities draw.
// TODO: kept here until the rasterizer reads it.
extern int32_t raster_entity_drawing;
