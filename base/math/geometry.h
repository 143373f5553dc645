#pragma once
// Closest points, plane-side tests and the depth order of polygons, the
// base-2 logarithm table of the rasterizer and the clamp of a direction into
// a cone of up to six directions (the joint limits of limbs).
#include <array>
#include <cstdint>
#include <span>

#include "base/math/polygon_shape.h"
#include "base/math/screen_vector.h"
#include "base/math/vec3.h"

// Whether the foot of p lies on the segment a-b; out is the foot, or the
// nearer end when it does not.
bool closest_point_on_segment(const vec3& p, const vec3& a, const vec3& b, vec3& out);
// Records of six floats whose first three are a position (model vertices).
bool find_vertex(const vec3& p, std::span<const std::array<float, 6>> records, int32_t& out_index);

bool polygons_share_edge(const polygon_shape& a, const polygon_shape& b);
// No vertex of a in front of (behind) b's plane; distances below 0.01 count as 0.
bool polygon_behind(const polygon_shape& a, const polygon_shape& b);
bool polygon_in_front(const polygon_shape& a, const polygon_shape& b);
// 1: b behind a or a in front of b; -1 the reverse; 0 no order needed or
// possible; 2 undecided.
int polygon_depth_order(const polygon_shape& a, const polygon_shape& b);
int polygon_depth_order_alt(const polygon_shape& a, const polygon_shape& b);

// Entry i is the index of the highest set bit of i; entry 0 is -1.
extern std::array<int32_t, 513> log2_table;
void build_log2_table();

// Keeps p inside the cone spanned by up to six unit directions. The sign
// matrix lives in static storage: one call at a time.
void clamp_to_direction_cone(vec3& out, const vec3& p, int32_t count, const vec3* directions);
vec3 closest_on_arc(const vec3& q, const vec3& a, const vec3& b, int32_t& s);
bool direction_graph_has_cycle(int32_t node, int32_t depth);

float point_line_distance(const vec3& p, const vec3& a, const vec3& b, vec3& out, bool& out_inside);
bool segments_cross_xz(vec3 a, vec3 b, vec3 c, vec3 d, vec3& out);
int point_hull_test(const vec3& p, std::span<const std::array<float, 6>> records);
int side_sign(vec3 p, vec3 q, vec3 n);
int classify_polygon(const polygon_shape& poly, const vec3& point, const vec3& normal);
int classify_pair(const polygon_shape& a, const polygon_shape& b, const vec3& point, const vec3& normal);
bool find_separating_plane(const polygon_shape& a, const polygon_shape& b, vec3& out_point, vec3& out_normal);
// Screen points; z is ignored.
bool edge_side(ivec3 p0, ivec3 p1, ivec3 p2);
// No check of the discriminant: callers pass equations with real roots.
void quadratic_roots(float a, float b, float c, float& out_r1, float& out_r2);
float quadratic_root(float a, float b, float c);
float polygon_radius(const polygon_shape& poly);
// TODO: the polygon form reads the camera's position (behaviour).
bool polygon_faces_camera_far(const polygon_shape& poly, const vec3& camera_position);
