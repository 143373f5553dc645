/*
 * Answers geometric questions about segments, polygons and cones of directions, mostly from signed
 * distances along a normal with small tolerances. The polygon ordering and the separating-plane
 * search combine simple side tests into one verdict. The cone clamp fills a shared table of sides
 * and then searches it as a graph, so two clamps must not run at the same time. log2_table reads
 * as zeros until build_log2_table has run.
 */
#include "base/math/geometry.h"

#include <cmath>

#include "base/mono_screen.h"

namespace {
vec3 cross_of(const vec3& a, const vec3& b) {
    vec3 r{};
    return vec3::cross(r, a, b);
}

int sign_of(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// Plane distance of a polygon vertex, with values within 0.01 taken as 0.
float plane_distance(const vec3& v, const polygon_shape& plane_of) {
    const float d = vec3::dot(v - plane_of.world_centroid, plane_of.world_normal);
    return std::fabs(d) < 0.01f ? 0.0f : d;
}

// The cone clamp's state, shared by every call.
std::array<std::array<int32_t, 6>, 6> g_cone_signs{};
std::array<int32_t, 6> g_cone_node_state{};
int32_t g_cone_count = 0;

// Path depths run from 0 to 5 for at most six nodes, so both marks lie above any depth and never
// look like a node on the current path.
constexpr int32_t node_unvisited = 7;
constexpr int32_t node_finished = 8;
}  // namespace

// For a = (0,0,0), b = (10,0,0) and p = (12,3,0), t is 12, so out is b and the result false. out
// holds the direction on the way, so it must not be p, a or b itself.
bool closest_point_on_segment(const vec3& p, const vec3& a, const vec3& b, vec3& out) {
    vec3 d{};
    vec3::subtract(d, b, a);
    const float len = vec3::length(d);
    // A segment of no length would give a NaN direction and leave it in out:
    // give its only point, and no foot on it (t is never within [0, L]).
    if (len == 0.0f) {
        out = a;
        return false;
    }
    out.set(d.x / len, d.y / len, d.z / len);
    const vec3 u = out;
    const float t = vec3::dot(p - a, u);
    if (t >= 0.0f && t <= len) {
        out.set(a.x + t * u.x, a.y + t * u.y, a.z + t * u.z);
        return true;
    }
    out = t < 0.0f ? a : b;
    return false;
}

bool find_vertex(const vec3& p, std::span<const std::array<float, 6>> records, int32_t& out_index) {
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        if (std::fabs(r[0] - p.x) < 0.1f && std::fabs(r[1] - p.y) < 0.1f && std::fabs(r[2] - p.z) < 0.1f) {
            out_index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool polygons_share_edge(const polygon_shape& a, const polygon_shape& b) {
    if (&a == &b || (a.world.data() == b.world.data() && !a.world.empty())) return true;
    if (a.record != nullptr && a.record == b.record) return true;
    int c = 0;
    for (const int32_t va : a.vertex_ids) {
        for (const int32_t vb : b.vertex_ids) {
            if (va == vb) ++c;
        }
    }
    if (c >= 3) {
        g_mono.write("Polygons ").write_int(a.number).write(" and ").write_int(b.number).write("share >1 verts.\n");
    }
    return c == 2;
}

// A vertex on b's plane counts as behind here and as in front in polygon_in_front, so a coplanar
// polygon passes both tests.
bool polygon_behind(const polygon_shape& a, const polygon_shape& b) {
    for (const vec3& v : a.world) {
        if (plane_distance(v, b) > 0.0f) return false;
    }
    return true;
}

bool polygon_in_front(const polygon_shape& a, const polygon_shape& b) {
    for (const vec3& v : a.world) {
        if (plane_distance(v, b) < 0.0f) return false;
    }
    return true;
}

// 1 puts a on the front side, -1 puts b there, 0 means no order, and 2 means each polygon
// straddles the other's plane. Coplanar polygons give 0, since each is behind the other.
int polygon_depth_order(const polygon_shape& a, const polygon_shape& b) {
    if (polygons_share_edge(a, b)) return 0;
    if (polygon_behind(b, a)) return polygon_behind(a, b) ? 0 : 1;
    if (polygon_in_front(b, a)) return polygon_in_front(a, b) ? 0 : -1;
    if (polygon_behind(a, b)) return -1;
    if (!polygon_in_front(a, b)) return 2;
    return 1;
}

// The tests of b against a's plane have the opposite signs to polygon_depth_order, while those of
// a against b's plane keep theirs, so the two results are not interchangeable.
int polygon_depth_order_alt(const polygon_shape& a, const polygon_shape& b) {
    if (polygons_share_edge(a, b)) return 0;
    if (polygon_in_front(b, a)) return polygon_behind(a, b) ? 0 : 1;
    if (polygon_behind(b, a)) return polygon_in_front(a, b) ? 0 : -1;
    if (polygon_behind(a, b)) return polygon_in_front(b, a) ? 0 : -1;
    if (!polygon_in_front(a, b)) return 2;
    return polygon_behind(b, a) ? 0 : 1;
}

std::array<int32_t, 513> log2_table{};

void build_log2_table() {
    for (int32_t i = 0; i <= 512; ++i) {
        int32_t n = -1;
        // Counts the shifts down to zero, less one: 5 goes 5, 2, 1 and gives 2, 512 gives 9, and 0
        // stays at -1.
        for (int32_t v = i; v != 0; v >>= 1) ++n;
        log2_table[static_cast<size_t>(i)] = n;
    }
}

vec3 closest_on_arc(const vec3& q, const vec3& a, const vec3& b, int32_t& s) {
    s = 0;
    // Directions less than 0.1 apart have a cross product too short for a reliable normal, so they
    // are treated as the single ray along a.
    if (vec3::length_squared(a - b) < 0.01f) return a * std::fmax(vec3::dot(q, a), 0.0f);
    vec3 n = cross_of(a, b);
    n.normalize();
    const float h = vec3::dot(q, n);
    s = h > 0.0f ? 1 : -1;
    const vec3 r = q - n * h;
    // Unit vectors a and b both give 0 here, so r must be beyond the chord between them: for the x
    // and y axes, (0.6, 0.6, 0) gives 0.2 and is kept.
    if (vec3::dot(r - a, a + b) > 0.0f) return r;
    s = 0;
    const float da = vec3::dot(r, a);
    const float db = vec3::dot(r, b);
    if (db < da && da > 0.0f) return a * da;
    if (db > 0.0f) return b * db;
    return vec3{};
}

bool direction_graph_has_cycle(int32_t node, int32_t depth) {
    auto& state = g_cone_node_state;
    if (state[static_cast<size_t>(node)] == node_finished) return false;
    bool found = false;
    for (int32_t k = 0; k < g_cone_count && !found; ++k) {
        if (g_cone_signs[static_cast<size_t>(node)][static_cast<size_t>(k)] != 1) continue;
        state[static_cast<size_t>(node)] = depth;
        // An edge back to a node on the current path (a state below depth) is a cycle.
        found = true;
        if (state[static_cast<size_t>(k)] >= depth) found = direction_graph_has_cycle(k, depth + 1);
    }
    state[static_cast<size_t>(node)] = node_finished;
    return found;
}

void clamp_to_direction_cone(vec3& out, const vec3& p, int32_t count, const vec3* directions) {
    if (count > 6) count = 6;
    if (count <= 0) {
        out.zero();
        return;
    }
    if (count == 1) {
        out = directions[0] * std::fmax(vec3::dot(p, directions[0]), 0.0f);
        return;
    }
    g_cone_count = count;
    const float len = vec3::length(p);
    const vec3 u = len <= 0.1f ? vec3{} : vec3{p.x / len, p.y / len, p.z / len};
    float best_distance = 1e32f;
    vec3 best{};
    for (int32_t i = 0; i <= count - 2; ++i) {
        for (int32_t j = 1; j <= count - 1; ++j) {
            int32_t s = 0;
            const vec3 c = len * closest_on_arc(u, directions[i], directions[j], s);
            g_cone_signs[static_cast<size_t>(i)][static_cast<size_t>(j)] = s;
            const float d = vec3::length_squared(c - p);
            if (d < best_distance) {
                best_distance = d;
                best = c;
            }
        }
    }
    // Swapping two directions flips their normal and so the side. Mirroring also supplies column
    // 0, which the loop above never writes.
    for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
        for (size_t j = k; j < static_cast<size_t>(count); ++j) g_cone_signs[j][k] = -g_cone_signs[k][j];
    }
    g_cone_node_state.fill(node_unvisited);
    for (int32_t node = 0; node < count; ++node) {
        // A cycle such as 0 to 1 to 2 to 0 means p is on the inner side of faces that close around
        // it, so it is already in the cone and stays unchanged.
        if (direction_graph_has_cycle(node, 0)) {
            out = p;
            return;
        }
    }
    out = best;
}

// Works on the endless line, so out may lie beyond a or b, which out_inside tells. a and b must
// differ, as their distance is a divisor.
float point_line_distance(const vec3& p, const vec3& a, const vec3& b, vec3& out, bool& out_inside) {
    const vec3 d = b - a;
    const float len = vec3::length(d);
    const vec3 u{d.x / len, d.y / len, d.z / len};
    const float t = vec3::dot(p - a, u);
    out.set(a.x + t * u.x, a.y + t * u.y, a.z + t * u.z);
    out_inside = t >= 0.0f && t <= len;
    return vec3::length(p - out);
}

bool segments_cross_xz(vec3 a, vec3 b, vec3 c, vec3 d, vec3& out) {
    vec3 u = b - a;
    u.normalize_safe();
    const float sc = (c.x - a.x) * u.z - u.x * (c.z - a.z);
    const float sd = (d.x - a.x) * u.z - u.x * (d.z - a.z);
    if (sign_of(sc) == sign_of(sd)) return false;
    const float ac = std::fabs(sc);
    const float ad = std::fabs(sd);
    const float sum = ac + ad;
    // Each end is weighted by the other's distance: sc = 1 and sd = -3 give three quarters of c
    // and a quarter of d.
    out.set(c.x * ad / sum + d.x * ac / sum, c.y * ad / sum + d.y * ac / sum, c.z * ad / sum + d.z * ac / sum);
    if (vec3::dot(out - a, u) <= 0.0f) return false;
    return vec3::dot(out - b, u) < 0.0f;
}

int point_hull_test(const vec3& p, std::span<const std::array<float, 6>> records) {
    const size_t count = records.size();
    if (count < 2) return 1;
    auto point = [&](size_t i) { return vec3{records[i][0], records[i][1], records[i][2]}; };
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            // A plane through p and two of the points with the rest on one side leaves p outside,
            // giving 0; if no pair has one, the result is 1.
            vec3 n = cross_of(point(i) - p, point(j) - p);
            if (vec3::length(n) < 0.1f) return 1;
            n.normalize();
            int side = 0;
            bool passes = true;
            for (size_t k = 0; k < count && passes; ++k) {
                if (k == i || k == j) continue;
                float d = vec3::dot(point(k) - p, n);
                if (std::fabs(d) < 0.1f) d = 0.0f;
                // The first point off the plane picks the side, and later ones must be more than
                // 0.1 out on it: with side 1, 0.3 passes and -0.3 fails.
                if (side == 0) {
                    if (d != 0.0f) side = d > 0.0f ? 1 : -1;
                } else if (sign_of(d - 0.1f * static_cast<float>(side)) != side) {
                    passes = false;
                }
            }
            if (passes) return 0;
        }
    }
    return 1;
}

int side_sign(vec3 p, vec3 q, vec3 n) { return vec3::dot(p - q, n) > 0.0f ? 1 : -1; }

int classify_polygon(const polygon_shape& poly, const vec3& point, const vec3& normal) {
    bool all_behind = true;
    bool all_front = true;
    for (const vec3& v : poly.world) {
        const float d = vec3::dot(v - point, normal);
        if (d > 0.01f) all_behind = false;
        if (d < -0.01f) all_front = false;
    }
    // A polygon lying within 0.01 of the plane satisfies both tests, and so does an empty one;
    // both give -1.
    if (all_behind) return -1;
    if (all_front) return 1;
    return 0;
}

int classify_pair(const polygon_shape& a, const polygon_shape& b, const vec3& point, const vec3& normal) {
    const int ca = classify_polygon(a, point, normal);
    const int cb = classify_polygon(b, point, normal);
    if (ca == -1 && cb == 1) return -1;
    if (ca == 1 && cb == -1) return 1;
    return 0;
}

bool find_separating_plane(const polygon_shape& a, const polygon_shape& b, vec3& out_point, vec3& out_normal) {
    for (size_t i = 0; i < a.vertex_count(); ++i) {
        const vec3& point = a.vertex(i);
        vec3 ea = a.vertex(i + 1) - point;
        ea.normalize_safe();
        for (size_t j = 0; j < b.vertex_count(); ++j) {
            vec3 eb = b.vertex(j + 1) - b.vertex(j);
            eb.normalize_safe();
            // Parallel edges give a zero normal, which puts both polygons at -1 and so never
            // counts as separating.
            const vec3 normal = cross_of(ea, eb);
            const int side = classify_pair(a, b, point, normal);
            if (side == -1) {
                out_point = point;
                out_normal = normal;
                return true;
            }
            if (side == 1) {
                out_point = point;
                // Turned round so that a is on the back side of the returned plane in both cases.
                out_normal = -normal;
                return true;
            }
        }
    }
    return false;
}

bool edge_side(ivec3 p0, ivec3 p1, ivec3 p2) {
    // 32-bit products that wrap as the machine's do, without signed overflow.
    auto w = [](int32_t v) { return static_cast<uint32_t>(v); };
    const uint32_t r = (w(p0.x) - w(p1.x)) * (w(p2.y) - w(p1.y)) + (w(p0.y) - w(p1.y)) * (w(p1.x) - w(p2.x));
    // Points in line give false. With p1 = (0,0) and p2 = (10,0), p0 = (5,-3) gives 30 and true,
    // (5,3) gives -30 and false; z plays no part.
    return static_cast<int32_t>(r) > 0;
}

// a must not be 0, and a negative b * b - 4ac makes both roots NaN. For 1, -3, 2 the results are
// r1 = 2 and r2 = 1; with a negative a, r1 is the smaller.
void quadratic_roots(float a, float b, float c, float& out_r1, float& out_r2) {
    const float root = std::sqrt(b * b - 4.0f * a * c);
    out_r1 = (root - b) / (2.0f * a);
    out_r2 = -(root + b) / (2.0f * a);
}

float quadratic_root(float a, float b, float c) {
    float r1 = 0.0f;
    float r2 = 0.0f;
    quadratic_roots(a, b, c, r1, r2);
    return r1;
}

float polygon_radius(const polygon_shape& poly) {
    float r = 0.0f;
    for (const vec3& v : poly.model) r = std::fmax(r, vec3::length(v - poly.centroid));
    return r;
}

bool polygon_faces_camera_far(const polygon_shape& poly, const vec3& camera_position) {
    // For a unit normal this is the camera's height above the plane: a radius of 5 needs more than
    // 10.
    return vec3::dot(camera_position - poly.world_centroid, poly.world_normal) > 2.0f * polygon_radius(poly);
}
