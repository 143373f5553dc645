#pragma once
// What the geometry and contact tests read of a polygon record: its world
// vertex positions (vertex 0 is not repeated at the end; edge i runs from
// vertex i to vertex i + 1, the last edge back to vertex 0), its world normal
// and centroid, the model-space positions and centroid, and which body vertex
// each slot holds.
// The polygon record (render/polygon.h) builds this view of itself, and its
// forms of the operations forward here.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/math/vec3.h"

struct polygon_shape {
    std::span<const vec3> world{};
    std::span<const vec3> model{};
    // The identity of the body vertex in each slot (an index into the bank).
    std::span<const int32_t> vertex_ids{};
    vec3 world_normal{};
    vec3 world_centroid{};
    vec3 centroid{};
    // Printed as the polygon's number in diagnostics.
    int32_t number = 0;
    // The record's flags word; polygon_hits_polygon_list marks a hit with 0x2.
    uint32_t* flags = nullptr;
    // The record viewed, when the view is of one: two views of the same
    // record are the same polygon.
    const void* record = nullptr;

    size_t vertex_count() const { return world.size(); }
    const vec3& vertex(size_t i) const { return world[i % world.size()]; }
};
