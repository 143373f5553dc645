#include "events/script_position.h"

#include "platform/positional_sound.h"
#include "world/entity.h"
#include "world/fixture.h"

vec3 script_position::resolve() const {
    if (entity_ < 0) return point_;
    ::entity* owner = find_entity(entity_);
    // An entity that has gone leaves the point where it was given.
    if (owner == nullptr) return point_;
    vec3 at{};
    owner->position(at);
    vec3 turned{};
    owner->orientation().transform_vec(point_, turned);
    return at + turned;
}

so3 script_position::get_orientation() const {
    if (entity_ < 0) return so3{};
    ::entity* owner = find_entity(entity_);
    // Only fixtures have a base orientation of their own.
    if (auto* part = dynamic_cast<fixture*>(owner); part != nullptr) return part->orientation();
    return so3{};
}

vec3 resolve_script_position(const vec3& point, int32_t entity) { return script_position(point, entity).resolve(); }

namespace {

// Positional sounds keep their places as point and entity and resolve them here.
// TODO: a looping sound started by a script should resolve "$trigger"
// against the activator of the thread that started it; outside the runner
// no thread is current, and the sound keeps its bare point.
const bool g_sounds_resolve_here = (set_sound_position_resolver(&resolve_script_position), true);

}  // namespace
