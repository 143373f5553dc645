#pragma once
// The base of the statements that act on a named actor or world object: the
// first parameter is the entity ($name), found again each time the event
// acts, so that a script whose actor is gone stops cleanly.
#include <cstdint>

#include "events/event.h"

class entity;

class actor_event : public event {
public:
    explicit actor_event(const char* keyword) : event(keyword) {}
    // Reads parameter 0 as the entity.
    actor_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& parameters);

    // After a restore the entity is looked up anew.
    void bind_names() override { cached_actor = nullptr; }

    // The entity; irregular_termination_required when none has the id, which
    // ends every thread in this event.
    entity& actor();
    // The entity or null, kept in cached_actor.
    entity* find_actor();

    int32_t actor_id = -1;
    entity* cached_actor = nullptr;
};

// registered_event for the classes built on actor_event.
template <typename derived>
class registered_actor_event : public actor_event {
public:
    explicit registered_actor_event(const char* keyword) : actor_event(keyword) {}
    registered_actor_event(int32_t event_id, event* next_event, uint32_t event_flags,
                           const event_parameters& parameters)
        : actor_event(event_id, next_event, event_flags, parameters) {}
    event* create(int32_t event_id, event* next_event, uint32_t event_flags,
                  const event_parameters& parameters) const override {
        return new derived(event_id, next_event, event_flags, parameters);
    }
};
