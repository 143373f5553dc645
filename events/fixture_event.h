#pragma once
// The base of the statements that act on a level fixture named by their
// first parameter ($name). The name is bound to the fixture while the
// statement loads and again after a restore, so a script that names no
// fixture stops where it stands instead of acting on nothing later.
#include <cstdint>

#include "events/event.h"

class fixture;
struct vec3;

class fixture_event : public event {
public:
    explicit fixture_event(const char* keyword) : event(keyword) {}
    // Reads parameter 0 as the fixture's entity name and binds it.
    fixture_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& parameters);

    // "fixture_event:  invalid fixture name" when the name names no fixture.
    void bind_names() override;

    // True when the fixture is bound and stands in a room; otherwise the
    // event is finished here and the caller does nothing more this frame.
    bool fixture_present();

    // The fixture's name as the trace lines write it.
    const char* fixture_name() const;
    vec3 fixture_position() const;

    int32_t fixture_name_id = -1;
    ::fixture* bound_fixture = nullptr;
};

// The fixture whose entity part carries the id, or null.
fixture* fixture_of_entity(int32_t entity_id);

// registered_event for the classes built on fixture_event.
template <typename derived>
using registered_fixture_event = registered_event<derived, fixture_event>;
