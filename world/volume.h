#pragma once
// Camera volumes: the include shapes of a room or fixture, inside whose union
// the camera must stay, and its exclude shapes, out of which it must stay. A
// one-node volume of a scissor-set file is an ellipsoid, a two-node volume the
// rounded hull of two spheres.
//
// A shape attached to a fixture moves and turns with it: every test takes the
// point relative to the fixture's position and centre first, and shapes with
// a rotation turn it into the fixture's frame. The centre is an offset that
// moves with the fixture but does not turn with it.
#include <cstdint>
#include <forward_list>
#include <memory>

#include "base/math/so3.h"
#include "base/math/vec3.h"

class entity;

// The base, and itself the sphere.
class volume_shape {
public:
    volume_shape() = default;
    volume_shape(const vec3& centre, float radius, entity* fixture);
    virtual ~volume_shape() = default;

    virtual int32_t contains(const vec3& point) const;
    // Outside: moves the point onto the surface and answers 1; inside, 0.
    virtual int32_t pull_inside(vec3& point) const;
    // Inside: moves the point onto the surface and answers 1; outside, 0.
    virtual int32_t push_outside(vec3& point) const;
    // The point of the segment nearest the centre; 1 when it lies within it.
    virtual int32_t segment_foot(const vec3& from, const vec3& to, vec3& out) const;
    virtual int32_t node_count() const { return 1; }
    virtual vec3& node_position(vec3& out, int32_t index) const;
    virtual void debug_draw(int32_t colour) const;

    vec3 centre{};
    // The fixture the shape moves with; null in the world. Only its entity
    // position and orientation are used.
    entity* fixture = nullptr;
    float radius = 0.0f;

protected:
    // The fixture's position, or zero.
    vec3 fixture_position() const;
};

// Shapes with semi-axes and a rotation. Its own tests all answer 0.
class volume_shape_axes : public volume_shape {
public:
    int32_t contains(const vec3& point) const override;
    int32_t pull_inside(vec3& point) const override;
    int32_t push_outside(vec3& point) const override;
    int32_t segment_foot(const vec3& from, const vec3& to, vec3& out) const override;

    vec3 semi_axes{};
    // 0 for a semi-axis of 0: a flat shape does not bound that axis.
    vec3 reciprocals{};
    so3 rotation{};

protected:
    volume_shape_axes() = default;
    void set_semi_axes(const vec3& axes);
    // World point to the shape's unit space, and back.
    vec3 to_unit(const vec3& point) const;
    vec3 from_unit(const vec3& unit) const;
};

class ellipsoid_volume : public volume_shape_axes {
public:
    // angles in radians.
    ellipsoid_volume(const vec3& centre, const vec3& semi_axes, const vec3& angles, entity* fixture);

    int32_t contains(const vec3& point) const override;
    int32_t pull_inside(vec3& point) const override;
    int32_t push_outside(vec3& point) const override;
    int32_t segment_foot(const vec3& from, const vec3& to, vec3& out) const override;
};

// The convex hull of two spheres, stretched per axis and turned. Its local
// frame runs z along the nodes' axis with the nodes at -L/2 and L/2.
class two_node_volume : public volume_shape_axes {
public:
    two_node_volume(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch, const vec3& angles,
                    entity* fixture);

    int32_t contains(const vec3& point) const override;
    int32_t pull_inside(vec3& point) const override;
    int32_t node_count() const override { return 2; }
    vec3& node_position(vec3& out, int32_t index) const override;
    void debug_draw(int32_t colour) const override;

    volume_shape end_0{};
    volume_shape end_1{};
    float node_distance = 0.0f;
    // The angle rotation times the axis frame (the axis frame applies first).
    so3 combined{};

private:
    vec3 to_local(const vec3& point) const;
    vec3 from_local(const vec3& local) const;
    // The outer tangent line of the two end circles: sin and cos of its slope.
    float sin_alpha_ = 0.0f;
    float cos_alpha_ = 1.0f;
    // 0 or 1 when that end sphere holds the other one whole (no tangent line:
    // the hull is that sphere); -1 otherwise.
    int32_t enclosing_end_ = -1;
};

class volume_set {
public:
    volume_set() = default;
    volume_set(const volume_set&) = delete;
    volume_set& operator=(const volume_set&) = delete;

    void add_include_ellipsoid(const vec3& centre, const vec3& semi_axes, const vec3& angles, entity* fixture);
    void add_exclude_ellipsoid(const vec3& centre, const vec3& semi_axes, const vec3& angles, entity* fixture);
    void add_include_two_node(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                              const vec3& angles, entity* fixture);
    void add_exclude_two_node(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                              const vec3& angles, entity* fixture);
    // Takes a shape built elsewhere.
    void add_include(std::unique_ptr<volume_shape> shape);
    void add_exclude(std::unique_ptr<volume_shape> shape);

    // Inside some include shape and no exclude shape.
    int32_t contains_point(const vec3& point) const;
    int32_t in_exclude(const vec3& point) const;
    // Moves an outside point to the nearest of the include shapes' pulled
    // points; 1 when it moved.
    int32_t pull_inside(vec3& point);
    int32_t push_out_of_excludes(vec3& point) const;
    // Pulls inside; when the point was inside an include shape answers 0 at
    // once, else pushes it out of the excludes.
    int32_t constrain(vec3& point);
    // Turns the segment's end around the exclude shapes it passes through,
    // keeping its length; 1 when it steered.
    int32_t steer_segment(const vec3& from, vec3& to) const;
    // From a point in one include shape to a point in another, disjoint one:
    // the middle of the gap between their nearest nodes.
    void clip_segment(vec3& out, const vec3& from, const vec3& to);
    void debug_draw() const;

    // The names other callers know these by.
    int32_t first_hit(const vec3& point) const { return in_exclude(point); }
    int32_t inside_include(vec3& point) { return pull_inside(point); }
    int32_t inside_any(vec3& point) const { return push_out_of_excludes(point); }
    int32_t segment_hit(const vec3& from, vec3& to) const { return steer_segment(from, to); }
    int32_t contains(vec3& point) { return constrain(point); }

    // New shapes go to the front.
    std::forward_list<std::unique_ptr<volume_shape>> includes;
    std::forward_list<std::unique_ptr<volume_shape>> excludes;
    // The include shape the last pull inside chose; null when none.
    const volume_shape* last_chosen = nullptr;
};
