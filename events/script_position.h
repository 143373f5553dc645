#pragma once
// A position given in a script: a point, absolute or relative to an entity
// (turned by the entity's orientation), resolved to world coordinates when
// used. A relative position looks its entity up at every resolve, so it
// follows the entity as it moves and turns; id 0 is the activator of the
// running script thread ("$trigger").
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"

class script_position {
public:
    script_position() = default;
    // An id of 0 or more: relative to that entity; any other: absolute.
    script_position(const vec3& point, int32_t entity) : point_(point), entity_(entity >= 0 ? entity : -1) {}

    // The point itself when absolute, and when the entity is missing.
    vec3 resolve() const;
    // The entity's base orientation when relative (a fixture's own, the
    // identity for any other entity); the identity when absolute or missing.
    so3 get_orientation() const;

    const vec3& point() const { return point_; }
    int32_t entity() const { return entity_; }
    uint32_t relative() const { return entity_ >= 0 ? 1u : 0u; }

private:
    vec3 point_{};
    int32_t entity_ = -1;
};

// The same as a free function, for the services below this layer.
vec3 resolve_script_position(const vec3& point, int32_t entity);

struct sound_position;
// Where a sound a script starts now is heard from. The sound system resolves
// a looping sound every frame, long after the thread that started it ran, so
// a position relative to "$trigger" is tied to that thread's activator by the
// activator's own id; an activator without one gives the point where it is
// now, and no activator the bare point.
sound_position sound_position_of(const script_position& position);
