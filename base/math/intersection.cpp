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

// A direction of no length stays zero instead of becoming NaN.
vec3 unit_or_zero(const vec3& v, float len) {
    if (len == 0.0f) return vec3{};
    return {v.x / len, v.y / len, v.z / len};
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
    const vec3 da = a.p1 - a.p0;
    const vec3 db = b.p1 - b.p0;
    const vec3 r = a.p0 - b.p0;
    const float aa = vec3::dot(da, da);
    const float ab = vec3::dot(da, db);
    const float bb = vec3::dot(db, db);
    const float c = vec3::dot(r, da);
    const float f = vec3::dot(r, db);
    float den = ab * ab - aa * bb;
    // Parallel (or nearly): a small negative stands in for 0.
    if (den > -0.1f) den = -0.1f;
    const float s = clamp_to((ab * (-f) + c * bb) / den, 0.0f, 1.0f);
    const float t = clamp_to((aa * (-f) + ab * c) / den, 0.0f, 1.0f);
    const vec3 p = a.p0 + da * s;
    const vec3 q = b.p0 + db * t;
    out_vector = p - q;
    out_distance = vec3::length(out_vector);
    return out_distance < a.radius + b.radius;
}

bool sphere_touches_polygon(const polygon_shape& poly, float cx, float cy, float cz, float radius) {
    if (poly.world.empty()) return false;
    const vec3& v0 = poly.world[0];
    const vec3& n = poly.world_normal;
    const vec3 rel = vec3{cx, cy, cz} - v0;
    const float h = vec3::dot(rel, n);
    if (h > radius || h < -radius) return false;
    const float rho = std::sqrt(radius * radius - h * h);
    const vec3 q = rel - n * h;
    for (size_t i = 0; i < poly.vertex_count(); ++i) {
        const vec3 vi = poly.vertex(i) - v0;
        const vec3 e = (poly.vertex(i + 1) - v0) - vi;
        const float k = vec3::dot(cross_of(q - vi, e), n);
        if (k <= 0.0f) continue;
        const float len = vec3::length(e);
        const float dist = k / len;
        if (!(dist < rho)) return false;
        const float u = vec3::dot(q - vi, e) / len;
        if (u < 0.0f) {
            if (!(u * u + dist * dist <= rho * rho)) return false;
        } else if (u > len) {
            if (!((u - len) * (u - len) + dist * dist <= rho * rho)) return false;
        }
    }
    return true;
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
    const vec3 e = e1 - e0;
    const float len_e = vec3::length(e);
    const vec3 ue = unit_or_zero(e, len_e);
    const vec3 a = c.p0 - e0;
    const vec3 d = c.p1 - c.p0;
    const float len_d = vec3::length(d);
    const vec3 ud = unit_or_zero(d, len_d);
    const float cos_ed = vec3::dot(ud, ue);
    const float g = vec3::dot(a, ue);
    float s = 0.0f;
    if (cos_ed >= -0.9f && cos_ed <= 0.9f) s = (g * cos_ed - vec3::dot(a, ud)) / (1.0f - cos_ed * cos_ed);
    s = clamp_to(s, 0.0f, len_d);
    const float t = cos_ed * s + g;
    const float tc = clamp_to(t, 0.0f, len_e);
    out_point = e0 + ue * tc;
    if (vec3::length((a + ud * s) - ue * t) > c.radius) return false;
    if (tc == t) return true;
    const vec3 w = ue * tc - a;
    const float v = clamp_to(vec3::dot(w, ud), 0.0f, len_d);
    return vec3::length(ue * tc - (a + ud * v)) <= c.radius;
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
