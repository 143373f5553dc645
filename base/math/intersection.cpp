#include "base/math/intersection.h"

#include <cmath>

namespace {
vec3 cross_of(const vec3& a, const vec3& b) {
    vec3 r{};
    return vec3::cross(r, a, b);
}

// Either signed zero is 0.
int sign_of(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

float clamp_to(float v, float low, float high) {
    if (v < low) return low;
    if (v > high) return high;
    return v;
}

// The crossing of a-b with a plane from their signed distances (of different sign).
vec3 crossing_point(const vec3& a, const vec3& b, float da, float db) {
    const float den = da - db;
    return {(b.x * da - a.x * db) / den, (b.y * da - a.y * db) / den, (b.z * da - a.z * db) / den};
}

// The closest points of the segments p0-p1 and q0-q1: the parameters s on the
// first and t on the second, both in [0, 1]. Worked in double, as the whole
// of the expression was worked in extended precision; nearly parallel
// segments would lose their answer to cancellation in float.
struct segment_pair {
    double s = 0.0;
    double t = 0.0;
};

double clamp_unit(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

struct dvec {
    double x, y, z;
};
dvec to_d(const vec3& v) { return {v.x, v.y, v.z}; }
dvec sub(const dvec& a, const dvec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot_d(const dvec& a, const dvec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dvec along(const vec3& start, const dvec& d, double k) { return {start.x + d.x * k, start.y + d.y * k, start.z + d.z * k}; }

segment_pair closest_on_segments(const vec3& p0, const vec3& p1, const vec3& q0, const vec3& q1) {
    const dvec d1 = sub(to_d(p1), to_d(p0));
    const dvec d2 = sub(to_d(q1), to_d(q0));
    const dvec r = sub(to_d(p0), to_d(q0));
    const double a = dot_d(d1, d1);
    const double e = dot_d(d2, d2);
    const double f = dot_d(d2, r);
    segment_pair out;
    if (a == 0.0 && e == 0.0) return out;
    if (a == 0.0) {
        out.t = clamp_unit(f / e);
        return out;
    }
    const double c = dot_d(d1, r);
    if (e == 0.0) {
        out.s = clamp_unit(-c / a);
        return out;
    }
    const double b = dot_d(d1, d2);
    const double den = a * e - b * b;
    // Parallel: every s has a partner; start from the first one's start.
    out.s = den > 0.0 ? clamp_unit((b * f - c * e) / den) : 0.0;
    out.t = (b * out.s + f) / e;
    // The partner off the second segment: clamp it and find s for that end.
    if (out.t < 0.0) {
        out.t = 0.0;
        out.s = clamp_unit(-c / a);
    } else if (out.t > 1.0) {
        out.t = 1.0;
        out.s = clamp_unit((b - c) / a);
    }
    return out;
}

struct point_list {
    std::span<vec3> room;
    int32_t& count;

    void append(const vec3& p) {
        if (count >= 0 && static_cast<size_t>(count) < room.size()) {
            room[static_cast<size_t>(count)] = p;
            ++count;
        }
    }
};
}  // namespace

bool capsule_closest_points(const capsule& a, const capsule& b, float& out_distance, vec3& out_vector) {
    // The exact closest points of the two axes: the parameters clamped one
    // after the other, not each on its own, which misses crossing capsules.
    const segment_pair k = closest_on_segments(a.p0, a.p1, b.p0, b.p1);
    const dvec p = along(a.p0, sub(to_d(a.p1), to_d(a.p0)), k.s);
    const dvec q = along(b.p0, sub(to_d(b.p1), to_d(b.p0)), k.t);
    const dvec v = sub(p, q);
    out_vector = {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    out_distance = static_cast<float>(std::sqrt(dot_d(v, v)));
    return out_distance < a.radius + b.radius;
}

bool sphere_touches_polygon(const polygon_shape& poly, float cx, float cy, float cz, float radius) {
    if (poly.world.empty()) return false;
    const vec3& v0 = poly.world[0];
    const vec3& n = poly.world_normal;
    const vec3 rel = vec3{cx, cy, cz} - v0;
    const float h = vec3::dot(rel, n);
    if (h > radius || h < -radius) return false;
    // The circle in which the sphere cuts the plane must reach the polygon's
    // nearest point: the projected centre itself when it lies inside every
    // edge, else the nearest point of the nearest edge. Edges tested one by
    // one miss the corner between two edges that the centre lies outside of.
    const float rho2 = radius * radius - h * h;
    const vec3 q = rel - n * h;
    const size_t count = poly.vertex_count();
    bool inside = count >= 3;
    float nearest2 = -1.0f;
    for (size_t i = 0; i < count; ++i) {
        const vec3 vi = poly.vertex(i) - v0;
        const vec3 e = (poly.vertex(i + 1) - v0) - vi;
        if (vec3::dot(cross_of(q - vi, e), n) > 0.0f) inside = false;
        const float len2 = vec3::length_squared(e);
        const float u = len2 > 0.0f ? clamp_to(vec3::dot(q - vi, e) / len2, 0.0f, 1.0f) : 0.0f;
        const float d2 = vec3::length_squared(q - (vi + e * u));
        if (nearest2 < 0.0f || d2 < nearest2) nearest2 = d2;
    }
    return inside || nearest2 <= rho2;
}

int capsule_polygon_hit(const capsule& c, const polygon_shape& poly, int32_t& out_count, std::span<vec3> out_points,
                        int32_t& out_inside) {
    out_count = 0;
    if (poly.world.empty()) return 0;
    const vec3& n = poly.world_normal;
    const vec3& v0 = poly.world[0];
    const float d0 = vec3::dot(c.p0 - v0, n);
    const float d1 = vec3::dot(c.p1 - v0, n);
    if ((d0 > c.radius && d1 > c.radius) || (d0 < -c.radius && d1 < -c.radius)) return 0;

    out_inside = 1;
    vec3 point{};
    if (d0 > 0.0f && d1 > 0.0f) {
        point = d1 <= d0 ? c.p1 - n * d1 : c.p0 - n * d0;
    } else if ((d0 >= 0.0f && d1 <= 0.0f) || (d0 <= 0.0f && d1 >= 0.0f)) {
        float a0 = std::fabs(d0);
        float a1 = std::fabs(d1);
        if (a0 + a1 < 0.01f) {
            a0 = 0.01f;
            a1 = 0.01f;
        }
        point = c.p0 + (c.p1 - c.p0) * a0 / (a0 + a1);
    } else {
        point = d0 <= d1 ? c.p1 - n * d1 : c.p0 - n * d0;
    }
    point_list points{out_points, out_count};
    points.append(point);

    const size_t count = poly.vertex_count();
    const int s0 = sign_of(vec3::dot(cross_of(poly.vertex(1) - v0, point - poly.vertex(1)), n));
    bool inside = true;
    for (size_t i = 1; i < count && inside; ++i) {
        const vec3& vi = poly.vertex(i);
        const vec3& vn = poly.vertex(i + 1);
        if (sign_of(vec3::dot(cross_of(vn - vi, point - vn), n)) != s0) inside = false;
    }
    if (inside) return 1;

    out_inside = 0;
    out_count = 0;
    int contacts = 0;
    for (size_t i = 0; i < count; ++i) {
        vec3 contact{};
        if (edge_capsule_contact(poly.vertex(i), poly.vertex(i + 1), c, contact)) {
            points.append(contact);
            ++contacts;
        }
    }
    return contacts;
}

bool edge_capsule_contact(const vec3& e0, const vec3& e1, const capsule& c, vec3& out_point) {
    // The exact closest points of the edge and the axis; nearly parallel
    // pairs are not taken from the axis's start, which misses many of them.
    const segment_pair k = closest_on_segments(e0, e1, c.p0, c.p1);
    const dvec on_edge = along(e0, sub(to_d(e1), to_d(e0)), k.s);
    const dvec on_axis = along(c.p0, sub(to_d(c.p1), to_d(c.p0)), k.t);
    out_point = {static_cast<float>(on_edge.x), static_cast<float>(on_edge.y), static_cast<float>(on_edge.z)};
    const dvec gap = sub(on_edge, on_axis);
    return std::sqrt(dot_d(gap, gap)) <= static_cast<double>(c.radius);
}

bool segment_polygon_point(const vec3& a, const vec3& b, const polygon_shape& poly, int32_t& out_crossed,
                           vec3& out_point) {
    // No vertex 0 to measure from: nothing to cross.
    if (poly.world.empty()) {
        out_crossed = 0;
        return false;
    }
    const vec3& v0 = poly.world[0];
    const vec3& n = poly.world_normal;
    const float da = vec3::dot(a - v0, n);
    const float db = vec3::dot(b - v0, n);
    if (sign_of(da) == sign_of(db)) {
        out_crossed = 0;
        return false;
    }
    out_crossed = 1;
    const vec3 x = crossing_point(a, b, da, db);
    out_point = x;
    for (size_t i = 0; i < poly.vertex_count(); ++i) {
        const vec3& vi = poly.vertex(i);
        if (vec3::dot(cross_of(n, poly.vertex(i + 1) - vi), x - vi) < 0.0f) return false;
    }
    return true;
}

bool segment_crosses_polygon(const vec3& a, const vec3& b, const polygon_shape& poly) {
    int32_t crossed = 0;
    vec3 point{};
    return segment_polygon_point(a, b, poly, crossed, point);
}

bool segment_convex_polygon(const vec3& a, const vec3& b, const polygon_shape& poly, int32_t& out_crossed,
                            vec3& out_point) {
    const size_t count = poly.vertex_count();
    if (count < 2) return false;
    for (size_t k = 2; k < count + 1; k += 2) {
        const vec3& vj = poly.vertex(k - 2);
        const vec3& vm = poly.vertex(k - 1);
        const vec3& vk = poly.vertex(k);
        vec3 m = poly.world_normal;
        if (k != 2) {
            m = cross_of(vm - vj, vk - vj);
            m.normalize();
        }
        const float da = vec3::dot(a - vj, m);
        const float db = vec3::dot(b - vj, m);
        if (sign_of(da) == sign_of(db)) {
            out_crossed = 0;
            if (std::fabs(da) >= 1.0f && std::fabs(db) >= 1.0f) return false;
            continue;
        }
        out_crossed = 1;
        const vec3 x = crossing_point(a, b, da, db);
        out_point = x;
        // The edge products are not normalised: the tolerance is in their units.
        if (vec3::dot(cross_of(m, vm - vj), x - vj) >= -1.0f && vec3::dot(cross_of(m, vk - vm), x - vm) >= -1.0f &&
            vec3::dot(cross_of(m, vj - vk), x - vk) >= -1.0f) {
            return true;
        }
    }
    return false;
}

namespace {
// a's edges (from vertex i + 1 to vertex i) against b; stops at the first hit
// when asked to. crossed_plane tells whether any edge crossed b's plane.
bool edges_hit(const polygon_shape& a, const polygon_shape& b, bool stop_at_hit, vec3& out_point,
               bool& crossed_plane) {
    bool hit = false;
    for (size_t i = 0; i < a.vertex_count(); ++i) {
        int32_t crossed = 0;
        if (segment_polygon_point(a.vertex(i + 1), a.vertex(i), b, crossed, out_point)) {
            hit = true;
            if (stop_at_hit) return true;
        }
        if (crossed != 0) crossed_plane = true;
    }
    return hit;
}
}  // namespace

bool polygons_intersect(const polygon_shape& a, const polygon_shape& b, vec3& out_point) {
    bool crossed = false;
    if (edges_hit(a, b, true, out_point, crossed)) return true;
    bool crossed_back = false;
    return crossed && edges_hit(b, a, true, out_point, crossed_back);
}

bool polygon_hits_polygon_list(const polygon_shape& a, std::span<const polygon_shape> list, bool mark,
                               vec3& out_point, const vec3& direction) {
    const bool directed = direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f;
    for (const polygon_shape& p : list) {
        if (directed && vec3::dot(p.world_normal, direction) >= 0.0f) continue;
        bool crossed = false;
        bool hit = edges_hit(a, p, mark, out_point, crossed);
        if (!hit && crossed) {
            bool crossed_back = false;
            hit = edges_hit(p, a, mark, out_point, crossed_back);
        }
        if (hit) {
            if (mark && p.flags != nullptr) *p.flags |= 0x2u;
            return true;
        }
    }
    return false;
}

bool point_within_plane_distance(float px, float py, float pz, float nx, float ny, float nz, float qx, float qy,
                                 float qz, float tolerance) {
    return std::fabs((qx - px) * nx + (qy - py) * ny + (qz - pz) * nz) < tolerance;
}
