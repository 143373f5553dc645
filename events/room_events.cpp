// Events that set up the level's rooms and the camera's room. They do their
// work while the script loads, in the order the file is read, even inside a
// block that never runs; a thread that reaches one passes it at once.
#include <cstring>
#include <string>

#include "base/math/vec3.h"
#include "behaviour/camera/camera.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/script_log.h"
#include "game/game.h"
#include "game/score_table.h"
#include "world/entity.h"
#include "world/entity_names.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"

namespace {

// The environment is part of the game object, so null here means only that no game exists.
// named_room turns that into a load error, while create_rooms skips adding the room.
envir* level() { return game_object != nullptr ? &game_object->environment : nullptr; }

// A room the level does not have stops the load with the room's name.
room& named_room(const char* name) {
    envir* world = level();
    room* found = world != nullptr ? world->get_room(name, 1) : nullptr;
    // A missing game and an unknown name end in the same error. The dereference below relies on
    // this call not returning.
    if (found == nullptr) raise_event_parsing_error(std::string("Bad room name passed to envir::get_room(): ") + name);
    return *found;
}

// The common base: the work is done when the statement is read.
class room_event : public event {
public:
    // Used for the prototypes at the end of the file. It takes a keyword and no parameters, so
    // building a prototype touches no room.
    explicit room_event(const char* keyword) : event(keyword) {}
    room_event(int32_t event_id, event* next_event, uint32_t event_flags) : event(event_id, next_event, event_flags) {}
    // The constructor has already done the work, so a thread that passes the statement again, in a
    // loop for instance, does not repeat it.
    void run() override { finish(false); }
};

// Puts room_event beneath the registered class, so that the events below inherit its run and need
// only a constructor.
template <typename derived>
using registered_room_event = registered_event<derived, room_event>;

// Still accepted in scripts, but it ignores its parameters and leaves the rooms as they are; only
// the log shows it was read.
class reset_rooms_event : public registered_room_event<reset_rooms_event> {
public:
    using registered_event::registered_event;
    reset_rooms_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {
        script_log << "OBSOLETE EVENT: reset_rooms\n";
    }
};

// create_rooms(n, "name", ...): the rooms of those names the level lacks.
class create_rooms_event : public registered_room_event<create_rooms_event> {
public:
    using registered_event::registered_event;
    create_rooms_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const int32_t count = truncate_to_int(p[0].get_float());
        // The names follow the count in the statement's other 15 places.
        if (count >= event_parameter_capacity) raise_event_parsing_error("create_rooms: more rooms than a statement holds.");
        script_log << "OBSOLETE EVENT: create rooms\n";
        // The names start at parameter 1, so a count of 3 reads p[1], p[2] and p[3]. A count of
        // zero or less adds nothing.
        for (int32_t i = 1; i <= count; ++i) {
            const char* name = p[static_cast<std::size_t>(i)].get_string();
            // A name as long as name_size is refused too, which leaves a place for the terminating
            // zero.
            if (std::strlen(name) >= static_cast<std::size_t>(room::name_size))
                raise_event_parsing_error(std::string("create_rooms: room name too long: ") + name);
            script_log << "   " << name << "\n";
            envir* world = level();
            // Without a game the remaining names are still checked and logged, but no room is
            // made.
            if (world == nullptr) continue;
            // Only a name the level lacks needs a free place, so a full level still accepts names
            // it already has. Rooms added for earlier names of the statement are there already
            // when a later one raises the error.
            if (world->get_room(name, 1) == nullptr && world->room_count >= envir::room_capacity)
                raise_event_parsing_error("create_rooms: a level holds at most 128 rooms.");
            world->find_or_add_room(name);
        }
    }
};

// add_to_room("room", $fixture)
class add_to_room_event : public registered_room_event<add_to_room_event> {
public:
    using registered_event::registered_event;
    add_to_room_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const char* room_name = p[0].get_string();
        const int32_t fixture_id = p[1].get_entity();
        // The cast gives null both for an id with no entity and for an entity that is not a
        // fixture, so one test covers both. The fixture must exist by the time this statement is
        // read.
        auto* part = dynamic_cast<fixture*>(find_entity(fixture_id));
        if (part == nullptr) raise_event_parsing_error("Couldn't find a fixture of that name.");
        room& into = named_room(room_name);
        script_log << "add_to_room: adding " << name_id::text(fixture_id) << " to room " << room_name << "\n";
        into.add_fixture_public(part);
    }
};

// add_current_to_room("room", <direction>, strength): water or wind that
// carries what is in the room.
class add_current_to_room_event : public registered_room_event<add_current_to_room_event> {
public:
    using registered_event::registered_event;
    add_current_to_room_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const char* room_name = p[0].get_string();
        // Resolved once, during loading: if the position is relative to an entity, later moves of
        // that entity do not alter the current.
        vec3 direction = p[1].get_position().resolve();
        const float strength = p[2].get_float();
        room& into = named_room(room_name);
        script_log << "add_current_to_room: adding " << static_cast<double>(strength) << " to room " << room_name << "\n";
        // A direction of no length gives no current.
        direction.normalize_safe();
        // The direction has length 1 or 0 here, so strength alone sets the size: direction (0, 0,
        // 2) with strength 0.5 gives (0, 0, 0.5), and a negative strength reverses the flow. This
        // is an assignment, so a second statement for the same room replaces the first current
        // instead of adding to it.
        into.current = direction * strength;
    }
};

// light_source_set($entity, level)
class light_source_set_event : public registered_room_event<light_source_set_event> {
public:
    using registered_event::registered_event;
    light_source_set_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        entity* source = find_entity(p[0].get_entity());
        const float value = p[1].get_float();
        if (source == nullptr) raise_event_parsing_error("light_source_set: Couldnt find entity.");
        // The flag is set whatever the level, so a level of 0 still marks the entity as a light
        // source.
        source->light_source = 1;
        source->light_source_level = value;
    }
};

class set_light_level_event : public registered_room_event<set_light_level_event> {
public:
    using registered_event::registered_event;
    set_light_level_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const char* room_name = p[0].get_string();
        const float value = p[1].get_float();
        room& lit = named_room(room_name);
        // The room keeps a whole number while the log shows the value as given: 2.75 is stored as
        // 2 and logged as 2.750000.
        lit.light_level = truncate_to_int(value);
        script_log << "set_light_level:  room " << room_name << " to " << static_cast<double>(value) << "\n";
    }
};

class use_transfer_points_in_room_event : public registered_room_event<use_transfer_points_in_room_event> {
public:
    using registered_event::registered_event;
    use_transfer_points_in_room_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                      const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const char* room_name = p[0].get_string();
        // No statement in this file clears the flag again.
        named_room(room_name).use_transfer_points = 1;
        script_log << "use_transfer_points_in_room: " << room_name << "\n";
    }
};

class scissor_separate_event : public registered_room_event<scissor_separate_event> {
public:
    using registered_event::registered_event;
    scissor_separate_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        // The three strings are read and dropped; no room is changed.
        for (std::size_t i = 0; i < 3; ++i) (void)p[i].get_string();
        script_log << "OBSOLETE EVENT: scissor_separate\n";
    }
};

class set_camera_to_room_event : public registered_room_event<set_camera_to_room_event> {
public:
    using registered_event::registered_event;
    set_camera_to_room_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const char* room_name = p[0].get_string();
        // Logged before the lookup, so a bad room name appears in the log ahead of the error that
        // stops the load.
        script_log << "set_camera_to_room: " << room_name << "\n";
        camera_object.set_room(&named_room(room_name));
    }
};

// set_camera_miny("room", height): the camera stays above the height there.
class set_camera_miny_event : public registered_room_event<set_camera_miny_event> {
public:
    using registered_event::registered_event;
    set_camera_miny_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const char* room_name = p[0].get_string();
        const float height = p[1].get_float();
        room& in = named_room(room_name);
        // Giving a room a minimum height also moves the camera to that room. A script that sets
        // heights for several rooms therefore leaves the camera with the last one read, unless a
        // later set_camera_to_room names another.
        camera_object.set_room(&in);
        in.camera_minimum_height = height;
        script_log << "set_camera_miny: " << room_name << "," << static_cast<double>(height) << "\n";
    }
};

// level_name("name"): the current level's name on the score sheet.
class level_name_event : public registered_room_event<level_name_event> {
public:
    using registered_event::registered_event;
    level_name_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const char* name = p[0].get_string();
        const std::size_t length = std::strlen(name);
        std::array<char, 20>& field = score_table_object.current_level_name();
        // The terminating zero counts towards the 20 places: 19 characters fit, 20 are refused.
        // The test comes before the copy, so a name that is too long leaves the old one in place.
        if (length + 1 > field.size()) raise_event_parsing_error("Level name too long.");
        std::memcpy(field.data(), name, length + 1);
    }
};

}  // namespace

// The prototypes are function statics, built at the first call and kept until the program ends;
// calling again builds nothing more. Each string is the keyword of its statement in the scripts.
void register_room_events() {
    static const reset_rooms_event reset_rooms_prototype("reset_rooms");
    static const create_rooms_event create_rooms_prototype("create_rooms");
    static const add_to_room_event add_to_room_prototype("add_to_room");
    static const add_current_to_room_event add_current_to_room_prototype("add_current_to_room");
    static const light_source_set_event light_source_set_prototype("light_source_set");
    static const set_light_level_event set_light_level_prototype("set_light_level");
    static const use_transfer_points_in_room_event use_transfer_points_prototype("use_transfer_points_in_room");
    static const scissor_separate_event scissor_separate_prototype("scissor_separate");
    static const set_camera_to_room_event set_camera_to_room_prototype("set_camera_to_room");
    static const set_camera_miny_event set_camera_miny_prototype("set_camera_miny");
    static const level_name_event level_name_prototype("level_name");
}
