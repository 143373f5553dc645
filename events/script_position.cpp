#include "events/script_position.h"

#include "events/event_thread.h"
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

sound_position sound_position_of(const script_position& position) {
    sound_position place{position.point(), position.entity()};
    if (position.entity() != 0) return place;
    ::entity* activator = current_event_thread != nullptr ? current_event_thread->activator : nullptr;
    if (activator != nullptr && activator->id > 1 && entity_map().count(activator->id) != 0 &&
        entity_map().at(activator->id) == activator) {
        place.entity = activator->id;
    } else {
        place.point = position.resolve();
        place.entity = -1;
    }
    return place;
}

namespace {

// Positional sounds keep their places as point and entity and resolve them here.
const bool g_sounds_resolve_here = (set_sound_position_resolver(&resolve_script_position), true);

}  // namespace
