#pragma once
// A position given in a script: a point, absolute or relative to an entity
// (turned by the entity's orientation), resolved to world coordinates when
// used.
#include <cstdint>

#include "base/math/vec3.h"

class script_position {
public:
    script_position() = default;
    // entity -1: absolute; any other id: relative to that entity.
    script_position(const vec3& point, int32_t entity) : point_(point), entity_(entity) {}

    vec3 resolve() const;

    const vec3& point() const { return point_; }
    int32_t entity() const { return entity_; }

private:
    vec3 point_{};
    int32_t entity_ = -1;
};

// The same as a free function, for the services below this layer.
vec3 resolve_script_position(const vec3& point, int32_t entity);
