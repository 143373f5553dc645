/*
 * Decides whether a moving sphere or level face kills a fighter, judging by how far it moved
 * between two updates. Each update saves the old position, takes the new one from the script
 * position or the face's centroid, and then follows the room across scissors. velocity and both
 * crush methods read that pair of positions, so update has to run once per frame before them. The
 * list owns clones, so later changes to the crusher handed in do not reach it.
 */
#include "world/crusher.h"

#include <array>

#include "actors/actor.h"
#include "actors/fighter.h"
#include "base/math/intersection.h"
#include "render/light_scheme.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/rigid_body.h"
#include "world/fixture_links.h"

crusher::crusher(const script_position& where, class room* in_room, float speed)
    : threshold(speed), place(where), position(where.resolve()), previous_position(position), room_(in_room) {
    reset();
}

void crusher::reset() {
    enabled = 1;
    bound_on = 0;
}

void crusher::set_bound(float x, float y, float z) {
    bound_point = {x, y, z};
    bound_on = 1;
}

// Zero until an update has moved the crusher, as both positions start equal. At the rate of 23.4,
// a move of 0.5 in one frame gives 11.7.
vec3 crusher::velocity() const { return (position - previous_position) * g_rate_per_second; }

void crusher::follow_room() {
    room_ = g_fixture_links.room_across(room_, previous_position, position);
}

crushing_sphere::crushing_sphere(const script_position& where, class room* in_room, float sphere_radius,
                                 float speed)
    : crusher(where, in_room, speed), radius(sphere_radius) {}

void crushing_sphere::update() {
    previous_position = position;
    position = place.resolve();
    follow_room();
}

int32_t crushing_sphere::crush(fighter& victim) {
    if (enabled == 0) return 0;
    const capsule own{position, position + vec3{0.0f, 1.0f, 0.0f}, radius};
    float distance = 0.0f;
    vec3 between{};
    if (!capsule_closest_points(own, victim.get_collision_data(), distance, between)) return 0;
    const vec3 v = velocity();
    const vec3 r = v - victim.velocity;
    const vec3 d = victim.position_ - position;
    // r is the crusher's motion as the victim sees it, so a positive product means the two are
    // closing. The negated comparison also rejects NaN.
    if (!(vec3::dot(r, d) > 0.0f)) return 0;
    // The sphere's own speed has to pass too: with a threshold of 5, a fighter running at 10 into
    // a resting sphere passes the first test but fails the second.
    if (!(vec3::length(r) > threshold) || !(vec3::length(v) > threshold)) return 0;
    victim.crush(position, r, nullptr, vec3{});
    return 1;
}

void crushing_sphere::debug_draw() const {
    draw_debug_shape(capsule{position, position + vec3{0.0f, 1.0f, 0.0f}, radius}, 0);
}

crushing_polygon::crushing_polygon(const script_position& where, class room* in_room, class polygon* poly,
                                   float speed)
    : crusher(where, in_room, speed), face(poly) {}

void crushing_polygon::update() {
    previous_position = position;
    // Without a usable face the position stays put, so the velocity becomes zero.
    if (face != nullptr && face->vertex_count > 0) {
        face->compute_world_centroid();
        position = face->world_centroid;
    }
    follow_room();
}

class room* crushing_polygon::room() const {
    const auto* owner = face != nullptr ? dynamic_cast<const rigid_body*>(face->body) : nullptr;
    return owner != nullptr ? owner->rigid_body::room : nullptr;
}

int32_t crushing_polygon::crush(fighter& victim) {
    if (enabled == 0 || face == nullptr || face->normals == nullptr) return 0;
    const vec3& n = face->normals->world_normal;
    // The bound is a plane through bound_point facing along n. With n = (0, 1, 0) and the point at
    // height 10, a victim at 12 goes on and one at 10 or below is spared.
    if (bound_on != 0 && !(vec3::dot(n, victim.position_ - bound_point) > 0.0f)) return 0;
    std::array<vec3, polygon::max_vertices + 1> points{};
    int32_t count = 0;
    int32_t inside = 0;
    const polygon_view view(*face);
    if (capsule_polygon_hit(victim.get_collision_data(), view.shape(), count, points, inside) == 0) return 0;
    const vec3 v = velocity();
    const vec3 r = v - victim.velocity;
    if (!(vec3::dot(r, victim.position_ - position) > 0.0f)) return 0;
    // Only motion along the normal counts, so a face sliding within its own plane gives 0 and does
    // not pass a threshold of 0 or more.
    if (!(vec3::dot(n, r) > threshold) || !(vec3::dot(n, v) > threshold)) return 0;
    victim.crush(position, r, face, bound_point + n * 30.0f);
    return 1;
}

bool crusher_list::add(const crusher& c) {
    if (count_ >= capacity) return false;
    items_[static_cast<size_t>(count_)] = c.clone();
    ++count_;
    return true;
}

void crusher_list::update_all() {
    for (int32_t i = 0; i < count_; ++i) items_[static_cast<size_t>(i)]->update();
}

void crusher_list::clear() {
    for (auto& item : items_) item.reset();
    count_ = 0;
}

crusher_list* g_level_crushers = nullptr;

bool add_level_crusher(const crusher& c) { return g_level_crushers == nullptr || g_level_crushers->add(c); }
