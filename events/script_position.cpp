#include "events/script_position.h"

#include "base/math/so3.h"
#include "platform/positional_sound.h"
#include "world/entity.h"

vec3 script_position::resolve() const {
    if (entity_ == -1) return point_;
    ::entity* owner = find_entity(entity_);
    // An entity that has gone leaves the point where it was given.
    if (owner == nullptr) return point_;
    vec3 at{};
    owner->position(at);
    vec3 turned{};
    owner->orientation().transform_vec(point_, turned);
    return at + turned;
}

vec3 resolve_script_position(const vec3& point, int32_t entity) { return script_position(point, entity).resolve(); }

namespace {

// Positional sounds keep their places as point and entity and resolve them here.
const bool g_sounds_resolve_here = (set_sound_position_resolver(&resolve_script_position), true);

}  // namespace
