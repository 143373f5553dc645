#include "events/script_position.h"

#include "platform/positional_sound.h"

vec3 script_position::resolve() const {
    // TODO: a relative position is the entity's position plus the point
    // turned by the entity's orientation; the entity table (world/) is not
    // there yet, so it resolves as its bare point.
    return point_;
}

namespace {

vec3 resolve_for_sounds(const vec3& point, int32_t entity) { return script_position(point, entity).resolve(); }

// Positional sounds keep their places as point and entity and resolve them here.
const bool g_sounds_resolve_here = (set_sound_position_resolver(&resolve_for_sounds), true);

}  // namespace
