// Events that change where a fixture is, how it is shown and lit, and what
// it rides on: its visibility, its room, its orientation, attaching it to
// another fixture or a trigger set to it, its relighting, its sleep, its fall
// radius and its levelling; and taking a fixture out of the world.
#include <cstdint>
#include <string>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/fixture_event.h"
#include "events/script_log.h"
#include "game/game.h"
#include "world/entity.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/trigger.h"

namespace {

// Frames a sleeping fixture keeps moving before it waits for its room to be
// seen.
constexpr int32_t sleep_grace_frames = 54;
constexpr std::size_t trigger_set_name_limit = 79;

envir* level() { return game_object != nullptr ? &game_object->environment : nullptr; }

so3 transposed(const so3& r) {
    so3 t = r;
    t.transpose();
    return t;
}

so3 product(const so3& a, const so3& b) {
    const so3 out = a.multiply(b);
    return out;
}

vec3 turned(const so3& r, const vec3& v) {
    vec3 out{};
    r.transform_vec(v, out);
    return out;
}

// set_fixture_visibility($fixture, visible): 0 (and anything that truncates
// to 0) hides every polygon.
class set_fixture_visibility_event : public registered_fixture_event<set_fixture_visibility_event> {
public:
    using registered_event::registered_event;
    set_fixture_visibility_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p), visible(truncate_to_int(p[1].get_float())) {}

    void run() override {
        if (bound_fixture == nullptr) raise_event_parsing_error("Couldn't find a fixture of that name.");
        bound_fixture->set_invisible(visible == 0 ? 1 : 0);
        script_log << "set_fixture_visibility: setting visibility of " << fixture_name() << " to " << visible << "\n";
        finish(false);
    }

    int32_t visible = 0;
};

// change_fixture_room($fixture, "room")
class change_fixture_room_event : public registered_fixture_event<change_fixture_room_event> {
public:
    using registered_event::registered_event;
    change_fixture_room_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p) {
        const char* name = p[1].get_string();
        envir* world = level();
        into = world != nullptr ? world->get_room(name, 1) : nullptr;
        if (into == nullptr) raise_event_parsing_error(std::string("Bad room name passed to envir::get_room(): ") + name);
    }

    void run() override {
        if (bound_fixture == nullptr) raise_event_parsing_error("Couldn't find a fixture of that name.");
        if (class room* old = bound_fixture->room(); old != nullptr) old->remove_fixture(bound_fixture);
        into->add_fixture_public(bound_fixture);
        bound_fixture->compute_lighting(0);
        script_log << "change_fixture_room: putting " << fixture_name() << " in room " << into->name.data() << "\n";
        finish(false);
    }

    class room* into = nullptr;
};

// set_fixture_rot($fixture, m1, ..., m9): the matrix row by row, set while
// the script loads.
class set_fixture_rot_event : public registered_fixture_event<set_fixture_rot_event> {
public:
    using registered_event::registered_event;
    set_fixture_rot_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p) {
        so3& turn = bound_fixture->polygonal_body::orientation;
        for (std::size_t i = 0; i < 9; ++i) turn.m[i] = p[i + 1].get_float();
        turn.th = turn.phi = turn.psi = 0;
        bound_fixture->transform();
    }
    void run() override { finish(false); }
};

// attach_fixture_to_fixture($child, $parent): the child keeps the place and
// turn it has relative to the parent as the parent moves.
class attach_fixture_to_fixture_event : public registered_fixture_event<attach_fixture_to_fixture_event> {
public:
    using registered_event::registered_event;
    attach_fixture_to_fixture_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                    const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p), parent_id(p[1].get_entity()) {
        parent = fixture_of_entity(parent_id);
        if (parent == nullptr) raise_event_parsing_error("attach_fixture_to_fixture:  invalid fixture name");
    }

    void bind_names() override {
        fixture_event::bind_names();
        parent = fixture_of_entity(parent_id);
        if (parent == nullptr) raise_event_parsing_error("attach_fixture_to_fixture:  invalid fixture name");
    }

    void enter() override {
        const so3 back = transposed(parent->polygonal_body::orientation);
        offset = turned(back, bound_fixture->polygonal_body::position - parent->polygonal_body::position);
        relative = product(back, bound_fixture->polygonal_body::orientation);
        bound_fixture->attach_to(parent, offset.x, offset.y, offset.z, relative);
    }
    void run() override { finish(false); }

    int32_t parent_id = -1;
    fixture* parent = nullptr;
    vec3 offset{};
    so3 relative{};
};

class detach_fixture_event : public registered_fixture_event<detach_fixture_event> {
public:
    using registered_event::registered_event;
    detach_fixture_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p) {}
    void enter() override { bound_fixture->detach(); }
    void run() override { finish(false); }
};

// attach_trig_set_to_fixture($fixture, "set"): the trigger set follows the
// fixture for as long as the thread stays, which is as long as the fixture
// is in a room.
class attach_trig_set_to_fixture_event : public registered_fixture_event<attach_trig_set_to_fixture_event> {
public:
    using registered_event::registered_event;
    attach_trig_set_to_fixture_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                     const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p),
          set_name(bounded_string(p[1], trigger_set_name_limit, "attach_trig_set_to_fixture", "trigger set name")) {
        if (find_set() == nullptr)
            raise_event_parsing_error("Bad Trigset name passed to envir::get_trigset(): " + set_name);
    }

    void enter() override {
        set = find_set();
        if (set == nullptr) return;
        const so3 back = transposed(bound_fixture->polygonal_body::orientation);
        offset = turned(back, set->position - bound_fixture->polygonal_body::position);
        relative = product(back, set->orientation);
        // Every trigger of a carried set follows it: one that kept the box
        // of the place it was read at would trip there.
        for (trigger& t : set->triggers) t.moving = 1;
        script_log << "attach_trig_set_to_fixture: " << fixture_name() << "+" << set_name << "\n";
    }

    void run() override {
        if (!fixture_present()) return;
        if (set == nullptr) return;
        const so3& carrier = bound_fixture->polygonal_body::orientation;
        set->orientation = product(carrier, relative);
        const vec3 at = bound_fixture->polygonal_body::position + turned(carrier, offset);
        set->set_position(at.x, at.y, at.z);
        set->update_world();
    }

    trigger_set* find_set() const {
        envir* world = level();
        return world != nullptr ? world->get_trigset(set_name.c_str(), 1) : nullptr;
    }

    std::string set_name;
    trigger_set* set = nullptr;
    vec3 offset{};
    so3 relative{};
};

// fixture_set_recalc_lighting($fixture, on): the fixture is lit anew each
// time it moves while its room is in view.
class fixture_set_recalc_lighting_event : public registered_fixture_event<fixture_set_recalc_lighting_event> {
public:
    using registered_event::registered_event;
    fixture_set_recalc_lighting_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                      const event_parameters& p)
        : registered_event(event_id, next_event, event_flags | restore_quiet, p) {
        bound_fixture->relight_request = truncate_to_int(p[1].get_float());
    }
    void run() override { finish(false); }
};

class fixture_sleep_event : public registered_fixture_event<fixture_sleep_event> {
public:
    using registered_event::registered_event;
    fixture_sleep_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p) {}
    void run() override {
        bound_fixture->sleeps_when_unseen = 1;
        bound_fixture->grace_frames = sleep_grace_frames;
        finish(false);
    }
};

// set_fixture_fall_radius($fixture, radius): how high above the floor a
// falling fixture comes to rest.
class set_fixture_fall_radius_event : public registered_fixture_event<set_fixture_fall_radius_event> {
public:
    using registered_event::registered_event;
    set_fixture_fall_radius_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                  const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p), radius(p[1].get_float()) {}
    void run() override {
        bound_fixture->base_height = radius;
        finish(false);
    }
    float radius = 0.0f;
};

class fixture_auto_leveling_event : public registered_fixture_event<fixture_auto_leveling_event> {
public:
    using registered_event::registered_event;
    fixture_auto_leveling_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p), on(truncate_to_int(p[1].get_float())) {}
    void enter() override { bound_fixture->auto_leveling = on; }
    void run() override { finish(false); }
    int32_t on = 0;
};

// fixture_deactivate($fixture): out of its room, neither drawn nor collided
// with. The name is looked up at every entry; a missing one does nothing.
class fixture_deactivate_event : public registered_event<fixture_deactivate_event> {
public:
    using registered_event::registered_event;
    fixture_deactivate_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), entity_id(p[0].get_entity()) {}
    void enter() override {
        fixture* f = fixture_of_entity(entity_id);
        if (f == nullptr) return;
        if (class room* in = f->room(); in != nullptr) in->remove_fixture(f);
    }
    void run() override { finish(false); }
    int32_t entity_id = -1;
};

}  // namespace

void register_fixture_events() {
    static const set_fixture_visibility_event set_fixture_visibility_prototype("set_fixture_visibility");
    static const change_fixture_room_event change_fixture_room_prototype("change_fixture_room");
    static const set_fixture_rot_event set_fixture_rot_prototype("set_fixture_rot");
    static const attach_fixture_to_fixture_event attach_fixture_to_fixture_prototype("attach_fixture_to_fixture");
    static const detach_fixture_event detach_fixture_prototype("detach_fixture");
    static const attach_trig_set_to_fixture_event attach_trig_set_prototype("attach_trig_set_to_fixture");
    static const fixture_set_recalc_lighting_event recalc_lighting_prototype("fixture_set_recalc_lighting");
    static const fixture_sleep_event fixture_sleep_prototype("fixture_sleep");
    static const set_fixture_fall_radius_event fall_radius_prototype("set_fixture_fall_radius");
    static const fixture_auto_leveling_event auto_leveling_prototype("fixture_auto_leveling");
    static const fixture_deactivate_event fixture_deactivate_prototype("fixture_deactivate");
}
