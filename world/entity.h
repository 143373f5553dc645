#pragma once
// The base of every named world object: fixtures, moving objects, actors,
// ropes and blood sprays. An entity with a name id (an index of the entity
// names) is found by that id through the program-wide entity map.
#include <cstdint>
#include <map>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "host/files.h"

class camera;
class room;
class scissor;

class entity {
public:
    entity();
    // Registers the entity when the id is 0 or above.
    entity(int32_t id, uint32_t flags);
    virtual ~entity();
    entity(const entity&) = delete;
    entity& operator=(const entity&) = delete;

    // The room the entity is in, or null.
    virtual class room* room() = 0;
    // 0 to 1; the room drawing sets it before it draws the entity.
    virtual float light_level() { return 1.0f; }
    virtual void draw(camera& view) = 0;
    // Non-zero when the entity pokes through the scissor of its room, so that
    // the room walk draws it on the far side.
    virtual int32_t reaches_through(scissor* portal);
    virtual vec3& position(vec3& out) = 0;
    virtual so3& orientation() = 0;
    // The rotation the entity underwent in the last frame.
    virtual const so3& last_rotation();
    // In a room's second pass, non-zero draws the entity after the others.
    virtual int32_t draws_late() { return 0; }

    // Enters (id, this) into the map unless the map holds the id already; then
    // the first entity keeps it and this one cannot be found.
    void register_id();
    // Removes the map's entry under the id when it is this entity.
    void unregister_id();
    void set_id(int32_t new_id);

    // The entity's share of every saved object record: the id, 4 bytes.
    void save(host::file_stream& stream) const;
    // "Save file corrupt." on a short read.
    void restore(host::file_stream& stream);

    // Index of the entity's name; -1 = no name, not registered.
    int32_t id = -1;
    // 0 = drawn in a room's first pass; non-zero in the second.
    uint32_t flags = 0;
    // Set by a script that makes the entity a source of light, with its level.
    int32_t light_source = 0;
    float light_source_level = 0.0f;
};

// Id to entity, ascending, for the whole program.
std::map<int32_t, entity*>& entity_map();

// Id 0: the entity that started the running script thread; id 1: the camera's
// body; otherwise the registered entity, or null with a line on the mono
// monitor.
entity* find_entity(int32_t id);
// 1 when the map holds the id (0 and 1 are not special here).
int32_t entity_exists(int32_t id);
