// Events that make a level's fixtures breakable, solid or in the way of the
// AI, add crushers, break a breakable on command, say who may break it and
// report whether it is broken. The records go into the environment while the
// script loads, so its lists are complete before play starts; a thread that
// reaches such a statement only finishes it.
#include <cstdint>
#include <string>

#include "base/global.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "events/fixture_event.h"
#include "events/script_position.h"
#include "game/game.h"
#include "world/breakable.h"
#include "world/crusher.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"

namespace {

// The shard set's name field keeps 39 characters.
constexpr std::size_t model_name_limit = shard_set::name_size - 1;

envir& level() {
    if (game_object == nullptr) raise_event_parsing_error("No level to put the statement in.");
    return game_object->environment;
}

// A full list stops the load where the statement stands.
breakable* new_breakable(const char* model) {
    envir& world = level();
    if (world.breakable_count() >= envir::breakable_capacity) raise_event_parsing_error("Too many breakables.");
    return world.add_breakable(model);
}

// The first whole breakable of the fixture; with broken_too, one that has
// shattered when no whole one is left.
breakable* breakable_of(const fixture* f, bool broken_too) {
    if (game_object == nullptr || f == nullptr) return nullptr;
    breakable* broken = nullptr;
    for (const auto& b : game_object->environment.breakables) {
        if (b->body != f) continue;
        if (b->intact != 0) return b.get();
        if (broken == nullptr) broken = b.get();
    }
    return broken_too ? broken : nullptr;
}

// A stop at run time, with the statement's place.
[[noreturn]] void stop_at(const event& e, const char* text) { fatal_error(event_source_text(e, text).c_str()); }

// make_breakable($fixture, "model"): a crate of the shard set's kind.
class make_breakable_event : public registered_fixture_event<make_breakable_event> {
public:
    using registered_event::registered_event;
    make_breakable_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p),
          record(new_breakable(bounded_string(p[1], model_name_limit, "make_breakable", "model").c_str())) {}
    void enter() override { record->make(bound_fixture); }
    void run() override { finish(false); }
    breakable* record = nullptr;
};

// make_unbreakable($fixture): a box that blades bounce off.
class make_unbreakable_event : public registered_fixture_event<make_unbreakable_event> {
public:
    using registered_event::registered_event;
    make_unbreakable_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p) {
        envir& world = level();
        if (world.fixture_box_count() >= envir::fixture_box_capacity) raise_event_parsing_error("Too many fixture boxes.");
        box = world.add_fixture_box();
    }
    void enter() override { box->set(bound_fixture); }
    void run() override { finish(false); }
    fixture_box* box = nullptr;
};

// make_breakable_pair($fixture, $broken, "model"): the second fixture stands
// in the first's place once it shatters.
class make_breakable_pair_event : public registered_fixture_event<make_breakable_pair_event> {
public:
    using registered_event::registered_event;
    make_breakable_pair_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p), second_name_id(p[1].get_entity()) {
        bind_second();
        record = new_breakable(bounded_string(p[2], model_name_limit, "make_breakable_pair", "model").c_str());
    }
    void bind_names() override {
        fixture_event::bind_names();
        bind_second();
    }
    void enter() override { record->make_pair(bound_fixture, second); }
    void run() override { finish(false); }

    void bind_second() {
        second = fixture_of_entity(second_name_id);
        if (second == nullptr) raise_event_parsing_error("make_breakable_pair:  invalid fixture name");
    }

    breakable* record = nullptr;
    fixture* second = nullptr;
    int32_t second_name_id = -1;
};

// make_obstacle($fixture): AI fighters steer round it.
class make_obstacle_event : public registered_fixture_event<make_obstacle_event> {
public:
    using registered_event::registered_event;
    make_obstacle_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p) {
        bound_fixture->obstacle = 1;
    }
    void run() override { finish(false); }
};

// destroy_breakable($fixture): the crate breaks as if struck, whoever may
// break it.
class destroy_breakable_event : public registered_fixture_event<destroy_breakable_event> {
public:
    using registered_event::registered_event;
    destroy_breakable_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p) {}
    void run() override {
        if (breakable* b = breakable_of(bound_fixture, false); b != nullptr) b->shatter();
        finish(false);
    }
};

// box_broken($fixture): the condition is 1 once the crate has shattered; for
// if, not and wait.
class box_broken_event : public registered_fixture_event<box_broken_event> {
public:
    using registered_event::registered_event;
    box_broken_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p) {}

    void bind_names() override {
        record = nullptr;
        fixture_event::bind_names();
    }
    void enter() override {
        // A crate smashed before the statement is first reached is broken,
        // not missing: a wait on it goes on at once.
        if (record == nullptr) record = breakable_of(bound_fixture, true);
        if (record == nullptr) stop_at(*this, "box_broken: breakable not found");
    }
    void run() override {
        if (current_event_thread != nullptr) current_event_thread->condition = record->intact == 0 ? 1 : 0;
        finish(false);
    }

    breakable* record = nullptr;
};

// set_who_can_break($fixture, who): 0 anyone, 1 only the hero, 2 anyone but
// the hero, 3 nobody.
class set_who_can_break_event : public registered_fixture_event<set_who_can_break_event> {
public:
    using registered_event::registered_event;
    set_who_can_break_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p), who(truncate_to_int(p[1].get_float())) {}
    void enter() override {
        if (breakable* b = breakable_of(bound_fixture, false); b != nullptr) b->kind = who;
    }
    void run() override { finish(false); }
    int32_t who = 0;
};

// add_crushing_sphere(<centre>, "room", radius, crush speed): a crusher at
// the centre, which follows an entity when the centre is given relative to
// one.
class add_crushing_sphere_event : public registered_event<add_crushing_sphere_event> {
public:
    using registered_event::registered_event;
    add_crushing_sphere_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          centre(p[0].get_position()),
          radius(p[2].get_float()),
          crush_speed(p[3].get_float()) {
        const char* room_name = p[1].get_string();
        envir& world = level();
        in_room = world.get_room(room_name, 1);
        if (in_room == nullptr)
            raise_event_parsing_error(std::string("Bad room name passed to envir::get_room(): ") + room_name);
        const crushing_sphere sphere(centre, in_room, radius, crush_speed);
        if (world.add_crusher(sphere) == 0) raise_event_parsing_error("Too many crushing spheres.");
    }
    void run() override { finish(false); }

    script_position centre{};
    float radius = 0.0f;
    float crush_speed = 0.0f;
    class room* in_room = nullptr;
};

// set_bound_on_crusher($fixture, <bound>): the fixture's crushing face
// crushes only on the far side of the bound.
class set_bound_on_crusher_event : public registered_fixture_event<set_bound_on_crusher_event> {
public:
    using registered_event::registered_event;
    set_bound_on_crusher_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags, p), bound(p[1].get_position()) {}
    void run() override {
        const crusher_list& list = level().crushers;
        crusher* found = nullptr;
        for (int32_t i = 0; i < list.count() && found == nullptr; ++i) {
            crusher* c = list.at(i);
            const polygon* face = c->polygon();
            if (face != nullptr && face->body == static_cast<const polygon_owner*>(bound_fixture)) found = c;
        }
        if (found == nullptr) stop_at(*this, "set_bound_on_crusher : Bad crusher name.");
        const vec3 at = bound.resolve();
        found->set_bound(at.x, at.y, at.z);
        finish(false);
    }
    script_position bound{};
};

}  // namespace

void register_breakable_events() {
    static const make_breakable_event make_breakable_prototype("make_breakable");
    static const make_unbreakable_event make_unbreakable_prototype("make_unbreakable");
    static const make_breakable_pair_event make_breakable_pair_prototype("make_breakable_pair");
    static const make_obstacle_event make_obstacle_prototype("make_obstacle");
    static const destroy_breakable_event destroy_breakable_prototype("destroy_breakable");
    static const box_broken_event box_broken_prototype("box_broken");
    static const set_who_can_break_event set_who_can_break_prototype("set_who_can_break");
    static const add_crushing_sphere_event add_crushing_sphere_prototype("add_crushing_sphere");
    static const set_bound_on_crusher_event set_bound_on_crusher_prototype("set_bound_on_crusher");
}
