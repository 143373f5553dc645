#pragma once
// What fixtures and crushers ask of the rooms and of the floor search, in one
// replaceable table, so the motion code runs against a flat test floor and
// without a level.
// TODO: connect to the rooms (room::room_across_scissor, room::add_fixture,
// room::remove_fixture, the frame stamps, the layer count and the
// fixture-moved flag) and to the environment's floor height below a point,
// once those land; the defaults do the least.
#include <cstdint>

#include "base/math/vec3.h"

class room;
class fixture;

struct fixture_links {
    // The room across the first scissor of `from` that the segment a-b
    // crosses; `from` when none. Default: `from`.
    class room* (*room_across)(class room* from, const vec3& a, const vec3& b);
    // Takes the fixture off its room's lists (its room becomes null).
    void (*leave_room)(fixture& f);
    // Appends the fixture to the room's lists (its room becomes r).
    void (*join_room)(fixture& f, class room* r);
    // Non-zero when the room was last drawn more than one walk ago.
    int32_t (*room_unseen)(const class room* r);
    // A fixture of the room moved this frame: when the room has painter
    // layers, it sets the room's fixture-moved flag.
    void (*fixture_moved)(class room* r);
    // The floor height below a point, no room hint.
    float (*floor_height_below)(const vec3& point);
};

// The defaults: no scissors, the rooms' fixture lists of world/room.h, every
// room drawn, no painter layers, a floor at -10000.
fixture_links default_fixture_links();
extern fixture_links g_fixture_links;
