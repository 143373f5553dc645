#pragma once
// One flat ground polygon at y = 0, a square from -half to half in x and z,
// facing up and marked as ground the way a fixture's transform marks it.
#include "render/polygon.h"

namespace test_support {

inline void make_flat_floor(polygon_owner& owner, polygon& floor, float half) {
    owner.vertices.resize(4);
    owner.normals.resize(1);
    const vec3 corners[4] = {{-half, 0.0f, -half}, {-half, 0.0f, half}, {half, 0.0f, half}, {half, 0.0f, -half}};
    floor.set_vertex_count(4);
    for (size_t i = 0; i < 4; ++i) {
        owner.vertices[i].world = owner.vertices[i].model = corners[i];
        floor.set_vertex(static_cast<int32_t>(i), &owner.vertices[i], nullptr);
    }
    floor.body = &owner;
    floor.normals = &owner.normals[0];
    floor.normals->world_normal = {0.0f, 1.0f, 0.0f};
    floor.flags |= 0x800;
    floor.shading_word = 1;
}

}  // namespace test_support
