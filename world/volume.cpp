/*
 * Tests points and segments against spheres, ellipsoids and two-sphere hulls, and moves points
 * onto their surfaces, to hold a camera in its allowed space. A shape with axes maps a world point
 * into its own local space, solves there against plain spheres or a cone, and maps the answer
 * back. The mapping reads the fixture's position and orientation afresh, so an attached shape
 * needs no update step. The set keeps include and exclude shapes in two lists; its pull notes the
 * include shape it settled on in last_chosen, which clip_segment reads straight after each pull.
 */
#include "world/volume.h"

#include <algorithm>
#include <cmath>

#include "base/math/geometry.h"
#include "base/math/intersection.h"
#include "render/light_scheme.h"
#include "world/entity.h"

namespace {

constexpr int32_t include_colour = 155;
constexpr int32_t exclude_colour = 252;

vec3 times(const vec3& a, const vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Zero stands for no bound along that axis. With semi-axes (2, 0, 3) an unturned offset of (1, 50,
// 0) becomes (0.5, 0, 0), which is inside however large y is.
float reciprocal(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

// The rotation of a volume's angles (radians), made and transposed.
so3 angle_rotation(const vec3& angles) {
    so3 r;
    r.set_radians_alt(angles.x, angles.y, angles.z);
    // The transpose of a rotation is its inverse: transform then takes a vector into the shape's
    // axes, and transform_inverse takes it back out.
    r.transpose();
    return r;
}

}  // namespace

// The sphere.

volume_shape::volume_shape(const vec3& shape_centre, float shape_radius, entity* attached)
    : centre(shape_centre), fixture(attached), radius(shape_radius) {}

vec3 volume_shape::fixture_position() const {
    vec3 p{};
    if (fixture != nullptr) fixture->position(p);
    return p;
}

// Compares squares, which spares the root. A point exactly on the surface counts as inside.
int32_t volume_shape::contains(const vec3& point) const {
    const vec3 d = point - fixture_position() - centre;
    return vec3::dot(d, d) <= radius * radius ? 1 : 0;
}

int32_t volume_shape::pull_inside(vec3& point) const {
    const vec3 at = fixture_position();
    const vec3 d = point - at - centre;
    const float l2 = vec3::dot(d, d);
    if (l2 <= radius * radius) return 0;
    // Past the test above l2 is greater than zero, so the division holds even for a radius of 0.
    // With radius 2 and an offset of (0, 0, 5) the point lands at (0, 0, 2) from the centre.
    point = centre + d * radius / std::sqrt(l2) + at;
    return 1;
}

int32_t volume_shape::push_outside(vec3& point) const {
    const vec3 at = fixture_position();
    const vec3 d = point - at - centre;
    const float l2 = vec3::dot(d, d);
    if (l2 >= radius * radius) return 0;
    const float length = std::sqrt(l2);
    // At the centre there is no direction to push in: the point stays.
    point = (length != 0.0f ? centre + d * radius / length : centre) + at;
    return 1;
}

int32_t volume_shape::segment_foot(const vec3& from, const vec3& to, vec3& out) const {
    return closest_point_on_segment(centre, from, to, out) ? 1 : 0;
}

vec3& volume_shape::node_position(vec3& out, int32_t) const {
    out = centre;
    return out;
}

void volume_shape::debug_draw(int32_t) const {}

// Shapes with axes.

int32_t volume_shape_axes::contains(const vec3&) const { return 0; }
int32_t volume_shape_axes::pull_inside(vec3&) const { return 0; }
int32_t volume_shape_axes::push_outside(vec3&) const { return 0; }
int32_t volume_shape_axes::segment_foot(const vec3&, const vec3&, vec3&) const { return 0; }

void volume_shape_axes::set_semi_axes(const vec3& axes) {
    semi_axes = axes;
    // Kept in step with semi_axes: to_unit divides by the axes through these and from_unit
    // multiplies by the axes, so changing one alone breaks the round trip.
    reciprocals = {reciprocal(axes.x), reciprocal(axes.y), reciprocal(axes.z)};
}

// The order matters: the offset comes off first, then the fixture's turn, then the shape's own,
// and the scaling last, because the semi-axes lie along the shape's own axes. Unturned, semi-axes
// (2, 4, 1) take an offset of (2, 2, 0) to (1, 0.5, 0).
vec3 volume_shape_axes::to_unit(const vec3& point) const {
    vec3 r = point - fixture_position() - centre;
    if (fixture != nullptr) fixture->orientation().transform_inverse(r.x, r.y, r.z, r);
    rotation.transform(r.x, r.y, r.z, r);
    return times(r, reciprocals);
}

// Undoes to_unit step by step in reverse. Along a semi-axis of 0 the coordinate is lost, and the
// point comes back on the plane through the centre.
vec3 volume_shape_axes::from_unit(const vec3& unit) const {
    vec3 s = times(unit, semi_axes);
    rotation.transform_inverse(s.x, s.y, s.z, s);
    if (fixture != nullptr) fixture->orientation().transform(s.x, s.y, s.z, s);
    return s + fixture_position() + centre;
}

// The ellipsoid.

ellipsoid_volume::ellipsoid_volume(const vec3& shape_centre, const vec3& axes, const vec3& angles, entity* attached) {
    // Inherited members cannot stand in this constructor's initialiser list, so they are assigned
    // here. The inherited radius stays 0; the ellipsoid's tests go by the semi-axes instead.
    centre = shape_centre;
    fixture = attached;
    set_semi_axes(axes);
    rotation = angle_rotation(angles);
}

int32_t ellipsoid_volume::contains(const vec3& point) const {
    const vec3 q = to_unit(point);
    return vec3::dot(q, q) <= 1.0f ? 1 : 0;
}

int32_t ellipsoid_volume::pull_inside(vec3& point) const {
    const vec3 q = to_unit(point);
    const float l2 = vec3::dot(q, q);
    if (l2 <= 1.0f) return 0;
    // The radial projection in unit space: for an elongated ellipsoid not the
    // true nearest point, but what the camera has always been held to.
    point = from_unit(q / std::sqrt(l2));
    return 1;
}

int32_t ellipsoid_volume::push_outside(vec3& point) const {
    const vec3 q = to_unit(point);
    const float l2 = vec3::dot(q, q);
    if (l2 >= 1.0f) return 0;
    const float length = std::sqrt(l2);
    // The push follows the ray from the centre, not the shortest way out. With semi-axes (4, 1, 1)
    // an offset of (1, 0, 0) goes to (4, 0, 0), though the surface is less than 1 away sideways.
    point = from_unit(length != 0.0f ? q / length : q);
    return 1;
}

int32_t ellipsoid_volume::segment_foot(const vec3& from, const vec3& to, vec3& out) const {
    const vec3 qa = to_unit(from);
    const vec3 qb = to_unit(to);
    vec3 w = qb - qa;
    const float l = vec3::length(w);
    // A segment of no length has no foot.
    if (!(l > 0.0f)) return 0;
    w = w / l;
    // In unit space the centre is the origin, so this is the distance along the segment to the
    // point nearest it. From (-3, 0.5, 0) to (3, 0.5, 0), t is 3 of 6 and the foot is (0, 0.5, 0).
    // Beyond either end there is no foot and out is left alone.
    const float t = -vec3::dot(qa, w);
    if (t < 0.0f || t > l) return 0;
    out = from_unit(qa + w * t);
    return 1;
}

// The two-node shape.

two_node_volume::two_node_volume(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                                 const vec3& angles, entity* attached) {
    centre = (p0 + p1) / 2.0f;
    fixture = attached;
    const vec3 axis = p1 - p0;
    node_distance = vec3::length(axis);
    // Two nodes at one place: any axis will do.
    const vec3 u = node_distance > 0.0f ? axis / node_distance : vec3{0.0f, 0.0f, 1.0f};
    vec3 w{};
    vec3::cross(w, vec3{0.0f, 1.0f, 0.0f}, u);
    // The squared length is the squared sine of the angle between the axis and y. Within about two
    // degrees of y the cross product is too short to give a steady direction, so z takes its
    // place.
    if (vec3::length_squared(w) < 0.001f) vec3::cross(w, vec3{0.0f, 0.0f, 1.0f}, u);
    w.normalize();
    vec3 v{};
    // Both inputs are unit vectors at right angles, so v needs no normalising.
    vec3::cross(v, u, w);
    so3 frame;
    frame.m = {w.x, w.y, w.z, v.x, v.y, v.z, u.x, u.y, u.z};
    rotation = angle_rotation(angles);
    combined = rotation.multiply(frame);
    set_semi_axes(stretch);
    // The ends live in the local frame, where to_local has already taken out the fixture. Giving
    // them the fixture as well would subtract its position twice.
    end_0 = volume_shape(vec3{0.0f, 0.0f, -node_distance / 2.0f}, r0, nullptr);
    end_1 = volume_shape(vec3{0.0f, 0.0f, node_distance / 2.0f}, r1, nullptr);
    // A sphere that reaches the other's far side holds it whole: there is no
    // tangent line, and the hull is the larger sphere alone.
    if (std::fabs(r1 - r0) < node_distance) {
        // The condition keeps the sine below 1 in size and the cosine above 0, and rules out a
        // distance of 0. Radii 1 and 4 at distance 5 give 0.6 and 0.8.
        sin_alpha_ = (r1 - r0) / node_distance;
        cos_alpha_ = std::sqrt(1.0f - sin_alpha_ * sin_alpha_);
    } else {
        enclosing_end_ = r1 >= r0 ? 1 : 0;
    }
}

// The same steps as to_unit, but combined also turns the nodes' axis onto z, so the two end
// spheres and the cone between them can be tested directly.
vec3 two_node_volume::to_local(const vec3& point) const {
    vec3 r = point - fixture_position() - centre;
    if (fixture != nullptr) fixture->orientation().transform_inverse(r.x, r.y, r.z, r);
    combined.transform(r.x, r.y, r.z, r);
    return times(r, reciprocals);
}

vec3 two_node_volume::from_local(const vec3& local) const {
    vec3 s = times(local, semi_axes);
    combined.transform_inverse(s.x, s.y, s.z, s);
    if (fixture != nullptr) fixture->orientation().transform(s.x, s.y, s.z, s);
    return s + fixture_position() + centre;
}

int32_t two_node_volume::contains(const vec3& point) const {
    const vec3 local = to_local(point);
    if (end_0.contains(local) || end_1.contains(local)) return 1;
    if (enclosing_end_ >= 0) return 0;
    const vec3 v = local - end_0.centre;
    const float radial = std::sqrt(v.x * v.x + v.y * v.y);
    // Measured from the first node, t runs along the tangent line and h at right angles to it. The
    // line touches the end spheres at t = 0 and t = node_distance * cos_alpha_, and h equals the
    // first radius all along it. With radii 1 and 4 at distance 5, a point at z 2.5 and radial 3
    // has t = 3.8 of 4 and h = 0.9, so it is inside.
    const float t = v.z * cos_alpha_ + radial * sin_alpha_;
    const float h = -v.z * sin_alpha_ + radial * cos_alpha_;
    return t >= 0.0f && t <= node_distance * cos_alpha_ && h <= end_0.radius ? 1 : 0;
}

int32_t two_node_volume::pull_inside(vec3& point) const {
    const vec3 local = to_local(point);
    const vec3 v = local - end_0.centre;
    const float radial = std::sqrt(v.x * v.x + v.y * v.y);
    const float t = v.z * cos_alpha_ + radial * sin_alpha_;
    const float h = -v.z * sin_alpha_ + radial * cos_alpha_;
    const volume_shape* end = nullptr;
    // Picks the part of the hull that faces the point: a cap where t falls off either end of the
    // tangent line, otherwise the cone. An enclosing sphere is the whole hull, so t is not
    // consulted for it.
    if (enclosing_end_ >= 0)
        end = enclosing_end_ == 1 ? &end_1 : &end_0;
    else if (t <= 0.0f)
        end = &end_0;
    else if (t >= node_distance * cos_alpha_)
        end = &end_1;
    if (end != nullptr) {
        vec3 moved = local;
        // The cap's own test decides: a point already inside it is left as it was, without a trip
        // through from_local that could shift it by rounding.
        if (!end->pull_inside(moved)) return 0;
        point = from_local(moved);
        return 1;
    }
    if (!(h > end_0.radius)) return 0;
    // Perpendicularly onto the cone: along the tangent line's outward normal.
    const vec3 out_of_axis = radial > 0.0f ? vec3{v.x / radial, v.y / radial, 0.0f} : vec3{1.0f, 0.0f, 0.0f};
    const vec3 normal = out_of_axis * cos_alpha_ + vec3{0.0f, 0.0f, -sin_alpha_};
    // With radii 1 and 4 at distance 5, a point at radial 5 and z 0 has h = 4. Moving it 3 against
    // the normal (0.8, -0.6) gives radial 2.6 and z 1.8, where h is 1.
    point = from_local(v - normal * (h - end_0.radius) + end_0.centre);
    return 1;
}

vec3& two_node_volume::node_position(vec3& out, int32_t index) const {
    const vec3& local = index == 0 ? end_0.centre : end_1.centre;
    combined.transform_inverse(local.x, local.y, local.z, out);
    out = out + centre;
    return out;
}

void two_node_volume::debug_draw(int32_t colour) const {
    vec3 p0{};
    vec3 p1{};
    node_position(p0, 0);
    node_position(p1, 1);
    if (end_0.radius == end_1.radius) {
        draw_debug_shape(capsule{p0, p1, end_0.radius}, colour);
        return;
    }
    // A capsule of no length draws as a ring.
    draw_debug_shape(capsule{p0, p0, end_0.radius}, colour);
    draw_debug_shape(capsule{p1, p1, end_1.radius}, colour);
}

// The set.

void volume_set::add_include_ellipsoid(const vec3& centre, const vec3& semi_axes, const vec3& angles, entity* fixture) {
    // Going to the front makes the latest shape the first one tried, which matters where the first
    // match wins, as in push_out_of_excludes.
    includes.push_front(std::make_unique<ellipsoid_volume>(centre, semi_axes, angles, fixture));
}

void volume_set::add_exclude_ellipsoid(const vec3& centre, const vec3& semi_axes, const vec3& angles, entity* fixture) {
    excludes.push_front(std::make_unique<ellipsoid_volume>(centre, semi_axes, angles, fixture));
}

void volume_set::add_include_two_node(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                                      const vec3& angles, entity* fixture) {
    includes.push_front(std::make_unique<two_node_volume>(p0, r0, p1, r1, stretch, angles, fixture));
}

void volume_set::add_exclude_two_node(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                                      const vec3& angles, entity* fixture) {
    excludes.push_front(std::make_unique<two_node_volume>(p0, r0, p1, r1, stretch, angles, fixture));
}

void volume_set::add_include(std::unique_ptr<volume_shape> shape) {
    // A null shape is dropped here, because the loops over the lists call through each entry
    // unchecked.
    if (shape) includes.push_front(std::move(shape));
}

void volume_set::add_exclude(std::unique_ptr<volume_shape> shape) {
    if (shape) excludes.push_front(std::move(shape));
}

int32_t volume_set::contains_point(const vec3& point) const {
    bool inside = false;
    for (const auto& shape : includes)
        if (shape->contains(point)) {
            inside = true;
            break;
        }
    return inside && !in_exclude(point) ? 1 : 0;
}

int32_t volume_set::in_exclude(const vec3& point) const {
    for (const auto& shape : excludes)
        if (shape->contains(point)) return 1;
    return 0;
}

// Works on copies, so the point changes only when it lies outside every include shape. An empty
// list answers 0 with last_chosen null, the same answer as for a point already inside.
int32_t volume_set::pull_inside(vec3& point) {
    last_chosen = nullptr;
    auto it = includes.begin();
    if (it == includes.end()) return 0;
    last_chosen = it->get();
    vec3 best = point;
    if (!(*it)->pull_inside(best)) return 0;
    float best_distance = vec3::length(point - best);
    for (++it; it != includes.end(); ++it) {
        vec3 copy = point;
        if (!(*it)->pull_inside(copy)) {
            last_chosen = it->get();
            return 0;
        }
        const float distance = vec3::length(point - copy);
        // Strictly less, so of two equally near shapes the one earlier in the list is kept.
        if (distance < best_distance) {
            best = copy;
            best_distance = distance;
            last_chosen = it->get();
        }
    }
    point = best;
    return 1;
}

// At most one exclude moves the point, the first in list order that holds it; the rest are not
// tried from the new place.
int32_t volume_set::push_out_of_excludes(vec3& point) const {
    for (const auto& shape : excludes)
        if (shape->push_outside(point)) return 1;
    return 0;
}

int32_t volume_set::constrain(vec3& point) {
    if (!pull_inside(point)) return 0;
    // The answer is that of the push alone: a point that was pulled but then met no exclude has
    // moved, yet gives 0.
    return push_out_of_excludes(point);
}

int32_t volume_set::steer_segment(const vec3& from, vec3& to) const {
    int32_t steered = 0;
    for (const auto& shape : excludes) {
        vec3 foot{};
        if (!shape->segment_foot(from, to, foot) || !shape->contains(foot)) continue;
        vec3 d = foot - shape->centre;
        // A foot on the negative z side is mirrored about the centre first, so the push turns the
        // segment towards positive z.
        if (d.z < 0.0f) {
            d.z = -d.z;
            foot = shape->centre + d;
        }
        shape->push_outside(foot);
        const float length = vec3::length(to - from);
        vec3 direction = foot - from;
        const float reach = vec3::length(direction);
        if (reach != 0.0f) direction = direction / reach;
        // Only the direction changes. From the origin to (10, 0, 0), a foot pushed to (3, 0, 4)
        // gives the direction (0.6, 0, 0.8) and a new end at (6, 0, 8). Later shapes are tested
        // against this new segment.
        to = from + direction * length;
        steered = 1;
    }
    return steered;
}

void volume_set::clip_segment(vec3& out, const vec3& from, const vec3& to) {
    vec3 a = from;
    pull_inside(a);
    // Must be read before the next pull, which overwrites last_chosen.
    const volume_shape* shape_a = last_chosen;
    vec3 b = to;
    pull_inside(b);
    const volume_shape* shape_b = last_chosen;
    out = b;
    // The equality test comes first because both are null when there are no includes; past it,
    // neither is. For one shape or two that overlap at a or b, the pulled end stands.
    if (shape_a == shape_b || shape_a->contains(b) || shape_b->contains(a)) return;
    vec3 a_nodes[2]{};
    vec3 b_nodes[2]{};
    shape_a->node_position(a_nodes[0], 0);
    // A one-node shape fills both slots with its node, so the loops below can try two by two for
    // any pair.
    shape_a->node_position(a_nodes[1], shape_a->node_count() > 1 ? 1 : 0);
    shape_b->node_position(b_nodes[0], 0);
    shape_b->node_position(b_nodes[1], shape_b->node_count() > 1 ? 1 : 0);
    const vec3* best_a = &a_nodes[0];
    const vec3* best_b = &b_nodes[0];
    float best = vec3::length(a_nodes[0] - b_nodes[0]);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const float distance = vec3::length(a_nodes[i] - b_nodes[j]);
            if (distance < best) {
                best = distance;
                best_a = &a_nodes[i];
                best_b = &b_nodes[j];
            }
        }
    // The radii play no part: nodes at (0, 0, 0) and (10, 0, 0) give (5, 0, 0).
    out = (*best_a + *best_b) / 2.0f;
}

void volume_set::debug_draw() const {
    for (const auto& shape : includes) shape->debug_draw(include_colour);
    for (const auto& shape : excludes) shape->debug_draw(exclude_colour);
}
