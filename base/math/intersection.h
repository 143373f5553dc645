#pragma once
// Contact tests of the collision step, the limbs and weapons, the room walk
// and the camera, in world space. Polygons run counter-clockwise about their
// normal.
#include <cstdint>
#include <span>

#include "base/math/polygon_shape.h"
#include "base/math/vec3.h"

// The points within radius of the segment p0-p1.
struct capsule {
    vec3 p0{};
    vec3 p1{};
    float radius = 0.0f;
};

// out_vector runs from B's closest axis point to A's; true when they touch.
bool capsule_closest_points(const capsule& a, const capsule& b, float& out_distance, vec3& out_vector);
bool sphere_touches_polygon(const polygon_shape& poly, float cx, float cy, float cz, float radius);
// The number of contacts. out_points has room for one per edge plus one; a
// contact beyond its room is counted but not stored.
int capsule_polygon_hit(const capsule& c, const polygon_shape& poly, int32_t& out_count, std::span<vec3> out_points,
                        int32_t& out_inside);
bool edge_capsule_contact(const vec3& e0, const vec3& e1, const capsule& c, vec3& out_point);
bool segment_crosses_polygon(const vec3& a, const vec3& b, const polygon_shape& poly);
bool segment_polygon_point(const vec3& a, const vec3& b, const polygon_shape& poly, int32_t& out_crossed,
                           vec3& out_point);
// Tests the triangles (V0, V1, V2), (V2, V3, V4) ... with a tolerance of 1.0.
bool segment_convex_polygon(const vec3& a, const vec3& b, const polygon_shape& poly, int32_t& out_crossed,
                            vec3& out_point);
bool polygons_intersect(const polygon_shape& a, const polygon_shape& b, vec3& out_point);
// With a non-zero direction only the polygons facing against it are tested.
bool polygon_hits_polygon_list(const polygon_shape& a, std::span<const polygon_shape> list, bool mark,
                               vec3& out_point, const vec3& direction);
bool point_within_plane_distance(float px, float py, float pz, float nx, float ny, float nz, float qx, float qy,
                                 float qz, float tolerance);
