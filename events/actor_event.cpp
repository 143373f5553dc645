#include "events/actor_event.h"

#include "base/errors.h"
#include "world/entity.h"

actor_event::actor_event(int32_t event_id, event* next_event, uint32_t event_flags,
                         const event_parameters& parameters)
    : event(event_id, next_event, event_flags), actor_id(parameters[0].get_entity()) {}

entity& actor_event::actor() {
    entity* e = find_entity(actor_id);
    if (e == nullptr) throw irregular_termination_required("Irregular event thread termination.");
    return *e;
}

// TODO: the debug monitor's count of look-ups a frame and the profiler's
// "  Actor Move" section come with the monitor.
entity* actor_event::find_actor() {
    cached_actor = find_entity(actor_id);
    return cached_actor;
}
