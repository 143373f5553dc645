#pragma once
// A moving-object world of one flat ground polygon at y = 0, 10000 units
// square, in one room (the given one, or its own); installed while it lives.
#include <span>

#include "render/polygon.h"
#include "tests/support/flat_floor.h"
#include "world/moving_object.h"
#include "world/room.h"

namespace test_support {

class ground_world : public moving_object_world {
public:
    explicit ground_world(room* level_room = nullptr) : in(level_room != nullptr ? level_room : &hall) {
        make_flat_floor(owner, floor, 5000.0f);
        set_moving_world(this);
    }
    ~ground_world() override { set_moving_world(nullptr); }
    int32_t collect_polygons(const vec3&, float, room*, std::span<polygon*> out) override {
        out[0] = &floor;
        return 1;
    }
    polygon* find_floor_polygon(const vec3& p, room*, std::span<polygon* const>) override {
        return p.y >= 0.0f ? &floor : nullptr;
    }
    room* room_of(const polygon&) override { return in; }
    room* room_across(room* from, const vec3&, const vec3&) override { return from; }
    void add_actor(room* r, entity& e) override { r->add_actor(&e); }
    void remove_actor(room* r, entity& e) override { r->remove_actor(&e); }

    polygon_owner owner;
    polygon floor;
    class room hall;
    room* in;
};

}  // namespace test_support
