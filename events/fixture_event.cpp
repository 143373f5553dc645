/*
 * Looks up fixtures by entity id and keeps the one a statement names; construction and bind_names
 * share one lookup and one parsing error.
 */
#include "events/fixture_event.h"

#include "base/math/vec3.h"
#include "world/entity.h"
#include "world/entity_names.h"
#include "world/fixture.h"

fixture* fixture_of_entity(int32_t entity_id) {
    // The map itself: find_entity would answer id 0 with the thread's
    // activator and write a line for a name that has no entity.
    if (entity_id < 2) return nullptr;
    const auto found = entity_map().find(entity_id);
    // An entity of another kind fails the cast and gives null, just like an id that is not in the
    // map.
    return found != entity_map().end() ? dynamic_cast<fixture*>(found->second) : nullptr;
}

fixture_event::fixture_event(int32_t event_id, event* next_event, uint32_t event_flags,
                             const event_parameters& parameters)
    : event(event_id, next_event, event_flags), fixture_name_id(parameters[0].get_entity()) {
    // An override in a derived class cannot run during construction, so a class with a second name
    // has to bind that itself.
    fixture_event::bind_names();
}

void fixture_event::bind_names() {
    bound_fixture = fixture_of_entity(fixture_name_id);
    if (bound_fixture == nullptr) raise_event_parsing_error("fixture_event:  invalid fixture name");
}

bool fixture_event::fixture_present() {
    if (bound_fixture != nullptr && bound_fixture->room() != nullptr) return true;
    finish(false);
    return false;
}

const char* fixture_event::fixture_name() const { return name_id::text(fixture_name_id); }

vec3 fixture_event::fixture_position() const {
    vec3 at{};
    if (bound_fixture != nullptr) bound_fixture->position(at);
    return at;
}
