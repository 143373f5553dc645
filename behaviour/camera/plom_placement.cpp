// The fighting camera's second half of a step: where along the directions
// the camera must stand so that every framed cylinder fits the view, out of
// the walls (follow, look-around and win views) or inside the room's camera
// volume and out of the fixtures' blockers (combat view), passing from room
// to room only through a portal's opening; then the smoothed move and look.
#include <algorithm>
#include <cmath>

#include "actors/attributes.h"
#include "base/mono_screen.h"
#include "behaviour/camera/camera_geometry.h"
#include "behaviour/camera/camera_subjects.h"
#include "behaviour/camera/plom_camera.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/scissor.h"
#include "world/volume.h"

using camera_geometry::at_length;
using camera_geometry::capped;
using camera_geometry::frames_per_second;
using camera_geometry::normalised;
using camera_geometry::ratio;

namespace {

constexpr uint32_t floor_surface = 0x10000;
constexpr uint32_t height_function = 0x400000;
// Crossing points are tested 10 per cent outside a portal's outline and
// clamped 10 per cent inside it.
constexpr float opening_share = 0.9f;
constexpr float arrived_squared = 36.0f;

float plane_distance(const polygon& p, const vec3& point) {
    return vec3::dot(point - p.world_centroid, p.normals->world_normal);
}

// The crossing of the segment with the portal's plane, moved 10 per cent in
// from the outline when it lies outside it; false when the segment does not
// cross the plane or the crossing is well inside the opening.
bool waypoint_through(const polygon& portal, const vec3& from, const vec3& to, vec3& out) {
    if (portal.normals == nullptr) return false;
    const float a = plane_distance(portal, from), b = plane_distance(portal, to);
    if ((a >= 0.0f) == (b >= 0.0f)) return false;
    const vec3& centre = portal.world_centroid;
    vec3 c = from + (to - from) * (a / (a - b));
    c = centre + (c - centre) / opening_share;
    if (!portal.clamp_point_inside(c)) return false;
    out = centre + (c - centre) * opening_share;
    return true;
}

// The focus F and the portal span a pyramid; the target is moved onto it
// when it lies outside, so that F is seen through the opening.
void walk_edges(const polygon& portal, const vec3& f, vec3& target) {
    const int32_t n = portal.vertex_count;
    if (n < 3) return;
    int32_t direction = 0;
    int32_t j = 0;
    for (int32_t steps = 0; steps <= 2 * n + 2; ++steps) {
        const vec3 a = portal.vertices[static_cast<size_t>(j + 1)]->world;
        const vec3 vj = portal.vertices[static_cast<size_t>(j)]->world;
        const float len = vec3::length(vj - a);
        if (!(len > 0.0f)) return;
        const vec3 e = (vj - a) / len;
        vec3 c1{}, d1{};
        vec3::cross(c1, e, f - a);
        c1.normalize();
        vec3::cross(d1, c1, e);
        const vec3 g = f - a, h = target - a;
        const float t = vec3::dot(h, e), u = vec3::dot(h, d1);
        const float tg = vec3::dot(g, e), ug = vec3::dot(g, d1);
        const float side = vec3::dot(h, c1);
        const float t_a = ratio(tg * u, ug);
        const float t_b = len + ratio((tg - len) * u, ug);
        const auto onto = [&](float along) { target = a + e * along + d1 * u; };
        if (side > 0.0f && t < t_a) {
            if (direction != -1 && j != n - 1) {
                direction = 1;
                ++j;
                continue;
            }
            onto(t_a);
            return;
        }
        if (side > 0.0f && t > t_b) {
            if (direction == 1) {
                onto(t_b);
                return;
            }
            direction = -1;
            j = j == 0 ? n - 1 : j - 1;
            continue;
        }
        if (side > 0.0f) {
            onto(t);
            return;
        }
        if (direction == 1) {
            onto(t_b);
            return;
        }
        if (direction == -1) {
            onto(t_a);
            return;
        }
        if (++j == n) return;
    }
}

}  // namespace

void view_basis::from_direction(view_basis& out, const vec3& d) {
    out.rows[2] = d;
    vec3 side{d.z, 0.0f, -d.x};
    if (d.x == 0.0f && d.z == 0.0f)
        side = {1.0f, 0.0f, 0.0f};
    else
        side.normalize();
    out.rows[0] = side;
    vec3::cross(out.rows[1], d, side);
}

void frustum_fit(const view_frustum& frustum, const vec3& b, float& distance) {
    const float n = frustum.near;
    distance = std::max({distance, b.z + n, n / frustum.half_width * std::fabs(b.x) + b.z,
                         n / frustum.half_height * std::fabs(b.y) + b.z});
}

void keep_above_floor(vec3& point, environment_reference& env, room* in_room, float margin, int32_t polygon_count,
                      polygon** polygons) {
    env.set_floor_hint(polygons, polygon_count);
    polygon* p = env.find_floor_polygon(point.x, point.y, point.z, in_room);
    if (p == nullptr || (p->flags & floor_surface) == 0) return;
    const float h = p->body_depth() + margin;
    if ((p->flags & height_function) != 0)
        point.y = std::max(point.y, env.height_on_polygon(point.x, point.y, point.z, 0, p) + h);
    else
        point.y = std::max(point.y, h);
}

void plom_camera::fit_candidates(camera& cam, const frame& fr, std::array<candidate, 2>& c) {
    view_frustum frustum;
    frustum.near = std::fabs(cam.focal_distance()) * 0.06f;
    for (int32_t k = 0; k < fr.candidate_count; ++k) {
        const vec3& d = fr.candidates[static_cast<size_t>(k)];
        view_basis basis;
        view_basis::from_direction(basis, d);
        const vec3& side = basis.rows[0];
        const vec3 across = normalised({-side.z, 0.0f, side.x});
        float distance = 0.0f;
        for (int32_t i = 0; i < fr.cylinder_count; ++i) {
            const view_cylinder& v = fr.cylinders[static_cast<size_t>(i)];
            const vec3& m = v.centre;
            const std::array<vec3, 6> points{vec3{m.x, m.y + v.low, m.z}, vec3{m.x, m.y + v.high, m.z},
                                             m - side * v.radius,         m + side * v.radius,
                                             m - across * v.radius,       m + across * v.radius};
            for (const vec3& p : points) frustum_fit(frustum, basis.to_basis(p - fr.f), distance);
        }
        if (fr.view == view_kind::combat)
            distance = std::max(distance, hero_attribute(VCYLINDER_MAX_HEIGHT) * cam.attribute(COMBAT_MIN_TARGET_FACTOR));
        c[static_cast<size_t>(k)].target = fr.f + d * distance;
        g_mono.column = 60;
        g_mono.row = k;
        g_mono.write("cz[").write_int(k).write("]=").write_float(distance);
    }
}

void plom_camera::keep_out_of_walls(environment_reference& env, camera& cam, const frame& fr,
                                    std::array<candidate, 2>& c) {
    room* focus_room = room::resolve_room_of_point(fr.hero_room, fr.f);
    // The target's room (across a portal the segment to the base point
    // passes, or the focus's room) and the target moved to 12 in front of
    // the walls between it and the base point.
    const auto clip = [&](vec3& target) -> room* {
        room* r = focus_room;
        if (focus_room != nullptr)
            for (scissor* s : focus_room->scissors) {
                if (s->poly == nullptr || s->poly->normals == nullptr) continue;
                int32_t crossed = 0;
                vec3 hit{};
                if (segment_convex_polygon(target, fr.b, *s->poly, crossed, hit) &&
                    plane_distance(*s->poly, target) < 0.0f) {
                    r = s->other_room;
                    break;
                }
            }
        if (r == nullptr) return r;
        vec3 fixed_end = fr.b;
        room::clip_camera_segment(env.world, r, target, fixed_end, 1.0f, wall_margin, -1.0f, 0, nullptr);
        return r;
    };
    // A wall close behind the hero (or in front of it, in the win view)
    // pulls the target into the hero's body, and the view is the inside of
    // its head. The direction is then turned about the focus, a little more
    // each time and to either side, until the wall leaves the camera outside
    // the body.
    const float near = std::fabs(cam.focal_distance()) * 0.06f;
    const float least = camera_body_radius(*hero) + near;
    const auto inside_body = [&](const vec3& t) {
        return fr.view != view_kind::combat && camera_geometry::horizontal_length_squared(t - fr.hv) < least * least;
    };
    static constexpr std::array<int32_t, 7> turns{32, -32, 64, -64, 96, -96, 128};
    for (int32_t k = 0; k < fr.candidate_count; ++k) {
        candidate& cand = c[static_cast<size_t>(k)];
        const vec3 fitted = cand.target;
        cand.target_room = clip(cand.target);
        if (!inside_body(cand.target)) continue;
        for (const int32_t turn : turns) {
            so3 r;
            r.set_y_rotation(turn);
            vec3 turned{};
            r.transform_vec(fitted - fr.f, turned);
            vec3 t = fr.f + turned;
            room* t_room = clip(t);
            if (inside_body(t)) continue;
            cand.target = t;
            cand.target_room = t_room;
            break;
        }
    }
}

void plom_camera::keep_in_volumes(camera& cam, const frame& fr, std::array<candidate, 2>& c) {
    volume_ = nullptr;
    blocker_count_ = 0;
    room* here = cam.current_room;
    if (here == nullptr) return;
    std::array<room*, room::neighbour_capacity + 1> around{};
    const int32_t near_count = here->get_room_and_neighbours(around.data());
    for (int32_t i = 0; i < near_count; ++i) {
        if (around[static_cast<size_t>(i)] == nullptr) continue;
        for (polygonal_body* body : around[static_cast<size_t>(i)]->fixtures) {
            auto* f = dynamic_cast<fixture*>(body);
            if (f != nullptr && f->camera_volumes && blocker_count_ < blocker_capacity)
                blockers_[static_cast<size_t>(blocker_count_++)] = f->camera_volumes.get();
        }
    }
    volume_set* cv = here->camera_volumes.get();
    if (cv == nullptr) return;

    // Constrains the point by the set and then every blocker; true when it moved.
    const auto constrain = [&](vec3& p, volume_set* set) {
        const vec3 before = p;
        if (set != nullptr) set->contains(p);
        for (int32_t i = 0; i < blocker_count_; ++i) blockers_[static_cast<size_t>(i)]->contains(p);
        return !(p == before);
    };
    const auto room_seen = [&](const vec3& p) {
        return camera_tracks_point_room != 0 ? room::resolve_room_of_point(here, p)
                                             : room::room_across_scissor(here, cam.position, p);
    };
    const float max_height = hero_attribute(VCYLINDER_MAX_HEIGHT);
    const float margin = cam.attribute(CHANGE_ROOM_MARGIN);

    if (pending_room == nullptr) {
        room* fr_room = room_seen(fr.f);
        scissor* s = fr_room != nullptr && fr_room != here && fr_room->camera_volumes ? here->find_scissor_to(fr_room)
                                                                                     : nullptr;
        if (s != nullptr && s->poly != nullptr && plane_distance(*s->poly, fr.hv) < 0.0f) {
            bool target_through = false;
            for (int32_t k = 0; k < fr.candidate_count; ++k)
                if (plane_distance(*s->poly, c[static_cast<size_t>(k)].target) < 0.0f) target_through = true;
            if (target_through && plane_distance(*s->poly, fr.f) < -max_height)
                pending_room = fr_room;
            else if (s->poly->contains_point(fr.f))
                pending_room = fr_room;
        }
    } else if (pending_room != here) {
        scissor* s = here->find_scissor_to(pending_room);
        if (s == nullptr || s->poly == nullptr) {
            pending_room = nullptr;
        } else if (plane_distance(*s->poly, fr.f) > -(hero_attribute(VCYLINDER_MIN_HEIGHT) * margin)) {
            const vec3& centre = s->poly->world_centroid;
            const vec3 q = margin != 0.0f ? centre + (fr.f - centre) / margin : fr.f;
            if (s->poly->contains_point(q)) pending_room = nullptr;
        }
    } else {
        vec3 p = cam.position;
        constrain(p, pending_room->camera_volumes.get());
        if (vec3::length_squared(p - cam.position) < arrived_squared) pending_room = nullptr;
    }

    volume_set* working = cv;
    scissor* exit = nullptr;
    bool pending_in_effect = false;
    if (pending_room == nullptr) {
        room* fr_room = room_seen(fr.f);
        if (fr_room != nullptr && fr_room != here) exit = here->find_scissor_to(fr_room);
    } else if (pending_room != here) {
        vec3 p = cam.position;
        if (constrain(p, pending_room->camera_volumes.get())) {
            exit = here->find_scissor_to(pending_room);
            pending_in_effect = true;
        } else if (pending_room->camera_volumes) {
            // Already within the pending room's volume: it is the working
            // room for the rest of this step.
            working = pending_room->camera_volumes.get();
        }
    }
    volume_ = working;

    float largest = 1.0f;
    for (int32_t k = 0; k < fr.candidate_count; ++k) {
        candidate& cand = c[static_cast<size_t>(k)];
        cand.unclipped = cand.target;
        if (pending_in_effect) {
            constrain(cand.target, pending_room->camera_volumes.get());
            if (exit != nullptr && exit->poly != nullptr) {
                vec3 w{};
                if (waypoint_through(*exit->poly, cam.position, cand.target, w)) {
                    cand.waypoint = w;
                    cand.has_waypoint = true;
                }
            }
        } else {
            constrain(cand.target, working);
            if (exit != nullptr && exit->poly != nullptr && exit->poly->normals != nullptr &&
                plane_distance(*exit->poly, cand.target) >= 0.0f) {
                walk_edges(*exit->poly, fr.f, cand.target);
                constrain(cand.target, working);
            }
            bool hidden = working->segment_hit(fr.f, cand.target) != 0;
            for (int32_t i = 0; i < blocker_count_; ++i)
                if (blockers_[static_cast<size_t>(i)]->segment_hit(fr.f, cand.target) != 0) hidden = true;
            if (hidden) constrain(cand.target, working);
        }
        cand.clip = vec3::length_squared(cand.unclipped - cand.target);
        largest = std::max(largest, cand.clip);
    }
    for (int32_t k = 0; k < fr.candidate_count; ++k) c[static_cast<size_t>(k)].clip /= largest;
}

vec3 plom_camera::move_toward(camera& cam, const frame& fr, const vec3& t, const candidate* waypoint) {
    const vec3 p = cam.position;
    const float max_step = cam.attribute(MAX_MOVE_SPEED) / frames_per_second;
    if (waypoint != nullptr) {
        const vec3& q = waypoint->waypoint;
        const float a = vec3::length(q - p), b = vec3::length(t - q);
        const float step = std::min((a + b) * cam.attribute(MOVE_LATENCY_FACTOR), max_step);
        if (step > a) return b > 0.0f ? q + (t - q) * ((step - a) / b) : q;
        return a > 0.0f ? p + (q - p) * (step / a) : p;
    }
    float factor = cam.attribute(MOVE_LATENCY_FACTOR);
    if (fr.view == view_kind::look_around)
        factor = cam.attribute(LOOK_AROUND_MOVE_LATENCY);
    else if (fr.view == view_kind::combat)
        factor = cam.attribute(vec3::dot(t - p, fr.f - p) > 0.0f ? COMBAT_MOVE_IN_LATENCY_FACTOR
                                                               : COMBAT_MOVE_OUT_LATENCY_FACTOR);
    return p + capped((t - p) * factor, max_step);
}

void plom_camera::place(environment_reference& env, camera& cam, frame& fr) {
    // A camera that was never put into a room takes the room of its eye as
    // seen from the hero's.
    if (cam.current_room == nullptr && fr.hero_room != nullptr)
        cam.set_room(room::resolve_room_of_point(fr.hero_room, cam.position));

    const bool look = fr.view == view_kind::look_around;
    if (look) {
        const vec3 d = fr.look_target - fr.f;
        if (vec3::length(d) > 0.0f) directions[0] = directions[1] = normalised(d);
    } else {
        directions[0] = fr.candidates[0];
        directions[1] = fr.candidate_count > 1 ? fr.candidates[1] : fr.candidates[0];
    }

    std::array<candidate, 2> c{};
    if (look)
        c[0].target = fr.look_target;
    else
        fit_candidates(cam, fr, c);

    if (is_raised() != 0 && !look)
        for (int32_t k = 0; k < fr.candidate_count; ++k) {
            candidate& cand = c[static_cast<size_t>(k)];
            vec3 v = cand.target - fr.f;
            const float length = vec3::length(v);
            if (fr.view == view_kind::follow) {
                float h = vec3::length_xz(v);
                if (h == 0.0f) {
                    v = -fr.forward;
                    h = 1.0f;
                }
                v.y = cam.attribute(OTS_RAISED_TANGENT) * h;
                v = at_length(v, length);
            }
            const float least = cam.attribute(RAISED_DISTANCE);
            if (vec3::length(v) < least) {
                if (vec3::length(v) == 0.0f) v = directions[static_cast<size_t>(k)];
                v = at_length(v, least);
            }
            cand.target = fr.f + v;
        }

    for (candidate& cand : c) cand.unclipped = cand.target;
    volume_ = nullptr;
    blocker_count_ = 0;
    if (fr.view == view_kind::combat) keep_in_volumes(cam, fr, c);
    // A fight in a room without a camera volume would leave the targets as
    // fitted, in the walls or beyond them: the walls are tested instead, as
    // in the other views.
    const bool walls = fr.view != view_kind::combat || volume_ == nullptr;
    if (walls) {
        keep_out_of_walls(env, cam, fr, c);
        if (fr.view == view_kind::combat) {
            float largest = 1.0f;
            for (int32_t k = 0; k < fr.candidate_count; ++k) {
                candidate& cand = c[static_cast<size_t>(k)];
                cand.clip = vec3::length_squared(cand.unclipped - cand.target);
                largest = std::max(largest, cand.clip);
            }
            for (int32_t k = 0; k < fr.candidate_count; ++k) c[static_cast<size_t>(k)].clip /= largest;
        }
    }

    int32_t chosen = 0;
    if (fr.candidate_count == 2) {
        const bool right = camera_is_right_handed(*hero) != 0;
        const vec3 w{fr.hv.z - fr.f.z, 0.0f, fr.f.x - fr.hv.x};
        std::array<float, 2> cost{};
        for (size_t k = 0; k < 2; ++k) {
            cost[k] = vec3::length_squared(c[k].unclipped - cam.position);
            const float s = vec3::dot(c[k].target - fr.hv, w);
            if ((s > 0.0f && right) || (s <= 0.0f && !right)) cost[k] *= 0.5f;
            cost[k] *= 1.0f + c[k].clip * cam.attribute(CLIPPED_TARGET_HATE_FACTOR);
        }
        chosen = cost[1] < cost[0] ? 1 : 0;
    }
    candidate& ch = c[static_cast<size_t>(chosen)];

    vec3 t = ch.target;
    room* here = cam.current_room;
    if (here != nullptr) t.y = std::max(t.y, here->camera_minimum_height);
    const candidate* waypoint = nullptr;
    if (!walls) {
        if (ch.has_waypoint) waypoint = &ch;
    } else if (here != nullptr && ch.target_room != nullptr && ch.target_room != here && env.world != nullptr) {
        scissor* first = env.world->first_scissor_toward(here, ch.target_room);
        if (first != nullptr && first->poly != nullptr && waypoint_through(*first->poly, cam.position, t, ch.waypoint)) {
            ch.has_waypoint = true;
            waypoint = &ch;
        }
    }
    if (std::fabs(t.y - last_target.y) < cam.attribute(MIN_CPOS_YD)) t.y = last_target.y;
    const float dx = t.x - last_target.x, dz = t.z - last_target.z, xz = cam.attribute(MIN_CPOS_XZD);
    if (dx * dx + dz * dz < xz * xz) {
        t.x = last_target.x;
        t.z = last_target.z;
    }
    last_target = t;

    vec3 next = move_toward(cam, fr, t, waypoint);

    if (fr.view == view_kind::combat && waypoint == nullptr) {
        const float latency = cam.attribute(MCD_LATENCY_FACTOR);
        for (size_t i = 0; i < 3; ++i) least_distances[i] += (fr.wanted_least[i] - least_distances[i]) * latency;
        vec3 v = next - fr.f;
        const vec3 before = v;
        const float h = vec3::length_xz(v);
        const float cylinder = v.y >= 0.0f ? least_distances[1] : least_distances[2];
        if (cylinder != 0.0f && cylinder > h) {
            vec3 flat{v.x, 0.0f, v.z};
            if (h == 0.0f) flat = {directions[static_cast<size_t>(chosen)].x, 0.0f, directions[static_cast<size_t>(chosen)].z};
            flat = at_length(flat, cylinder);
            v.x = flat.x;
            v.z = flat.z;
        }
        if (least_distances[0] != 0.0f && least_distances[0] > vec3::length(v)) v = at_length(v, least_distances[0]);
        next = fr.f + v;
        if (!(v == before)) {
            if (volume_ != nullptr) volume_->inside_include(next);
            for (int32_t i = 0; i < blocker_count_; ++i) blockers_[static_cast<size_t>(i)]->contains(next);
        }
    } else {
        least_distances = {0.0f, 0.0f, 0.0f};
    }
    if (fr.view == view_kind::combat) {
        // A camera that comes into the fight from outside the room's volume
        // (a follow view that was on its way through a doorway) would move
        // through the walls beside it: it is taken back inside first.
        if (volume_ != nullptr && waypoint == nullptr && pending_room == nullptr && volume_->contains_point(next) == 0)
            volume_->inside_include(next);
        if (volume_ != nullptr) volume_->inside_any(next);
        for (int32_t i = 0; i < blocker_count_; ++i) blockers_[static_cast<size_t>(i)]->contains(next);
    }
    // The target is clear of walls, but the way to it need not be: beside a
    // thick door frame the straight line to the opening cuts the wall's
    // corner. Where walls are tested the move keeps the target's distance
    // from the walls it meets, and so slides along them.
    if (walls && here != nullptr) {
        vec3 from = cam.position;
        room::clip_camera_segment(env.world, here, next, from, 1.0f, wall_margin, -1.0f, 0, nullptr);
    }

    cam.position = next;
    cam.move_body();

    const float factor = cam.attribute(look ? LOOK_AROUND_FOCUS_LATENCY : FOCUS_LATENCY_FACTOR);
    look_point = look_point + capped((fr.f - look_point) * factor, cam.attribute(MAX_FOCUS_SPEED) / frames_per_second);
    cam.look_at(look_point);
}
