#pragma once
// A moving object: an entity that lives freely in the world with a position,
// a velocity and an orientation, in exactly one room's actor list at a time.
// It falls under gravity, bounces off the level's polygons (keeping 0.6 of
// its speed), comes to rest on ground and crosses rooms through scissors.
// Sprites, loose weapons, severed limbs and the camera's body derive from it.
// Its motion runs at the scaled rate (23.4 steps of a second, gravity 1014).
#include <array>
#include <cstdint>
#include <span>

#include "base/flag_set.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "world/entity.h"

class polygon;
class room;
class projectile;
class sprite;

// What a moving object asks of the level: the polygons near it, the floor
// below it, rooms and their actor lists. The defaults ask the environment
// reference in use (no polygons and no floor without one) and the rooms.
class moving_object_world {
public:
    virtual ~moving_object_world() = default;
    // Up to out.size() polygons within radius of the centre, from the room,
    // whose flags have bit 0x800; the number stored.
    virtual int32_t collect_polygons(const vec3& centre, float radius, room* start, std::span<polygon*> out);
    // The floor polygon below the point, searching from the room (null: no
    // hint); hint is the candidate list of the last collection, or empty.
    virtual polygon* find_floor_polygon(const vec3& point, room* start, std::span<polygon* const> hint);
    // The room of the body that owns the polygon.
    virtual room* room_of(const polygon& floor);
    virtual room* room_across(room* from, const vec3& a, const vec3& b);
    virtual void add_actor(room* r, entity& e);
    virtual void remove_actor(room* r, entity& e);
};

// The world every moving object asks; never null.
moving_object_world& moving_world();
// Null puts the defaults back.
void set_moving_world(moving_object_world* world);

// The scaled gravity (600 x 1.3 x 1.3) and the program-wide gravity switch
// (on from start-up; the cheat console toggles it).
// TODO: these belong with the game's program-wide values.
extern float g_gravity;
extern int32_t g_world_gravity;

class moving_object : public entity {
public:
    static constexpr int32_t flag_moving = 0;
    static constexpr int32_t flag_tests_bodies = 1;
    static constexpr int32_t flag_weightless = 2;
    static constexpr int32_t flag_restore_from_anchor = 4;
    static constexpr size_t record_size = 164;
    // Candidates of one step.
    static constexpr int32_t polygon_query_capacity = 2000;

    // A null room is found from the floor below the position.
    moving_object(const vec3& at, const vec3& speed, uint32_t motion_flags, float object_radius, class room* in_room,
                  uint32_t entity_flags, int32_t entity_id);
    // Without any room; the owner sets it.
    moving_object(const vec3& at, const vec3& speed, uint32_t motion_flags, float object_radius,
                  uint32_t entity_flags, int32_t entity_id);
    // Interns the name (added when new) and takes it as the id; nothing moves.
    explicit moving_object(const char* entity_name);
    ~moving_object() override;

    void init(const vec3& at, const vec3& speed, uint32_t motion_flags, float object_radius);
    void set_room(class room* r);
    // The room of the floor below, when there is one.
    void update_room();

    // Entity part.
    class room* room() override { return room_; }
    float light_level() override { return light; }
    void draw(camera&) override {}
    // Whether the object pokes through the scissor's portal polygon toward
    // the room it was seen from: within its radius of the plane and inside
    // the outline.
    int32_t reaches_through(scissor* portal) override;
    int32_t reaches_through_polygon(const polygon& portal) const;
    vec3& position(vec3& out) override {
        out = position_;
        return out;
    }
    so3& orientation() override { return orientation_; }

    virtual void set_position(const vec3& at) { position_ = at; }
    // One motion step.
    virtual void move();
    // 1 when it tests against bodies and lies strictly inside the sphere.
    // TODO: take the body once bodies keep their world bounding sphere.
    virtual int32_t near_body(const vec3& sphere_centre, float sphere_radius) const;
    virtual void transform(camera&) {}
    virtual void render() {}
    virtual int32_t is_carried() const { return 0; }

    // The 164-byte record, field by field, little-endian; rooms are indices
    // of the level's room table.
    void save_record(std::span<uint8_t, record_size> out, std::span<class room* const> rooms) const;
    // A room index outside the table (other than -1) throws file_error
    // "Save file corrupt." before anything changes. The carrier link is
    // never followed: the carrier stays null.
    void restore_record(std::span<const uint8_t, record_size> in, std::span<class room* const> rooms);
    void save(host::file_stream& stream, std::span<class room* const> rooms) const;
    // "Save file corrupt." on a short read.
    void restore(host::file_stream& stream, std::span<class room* const> rooms);

    float light = 1.0f;
    vec3 anchor{};
    vec3 position_{};
    vec3 previous_position{};
    // 0 free flight, 1 bounced, 2 fell below the world.
    int32_t move_result = 0;
    // World units per second.
    vec3 velocity{};
    so3 orientation_{};
    vec3 spin_angles{};
    vec3 spin_rates{};
    flag_set motion{};
    float radius = 0.0f;
    float lower_bound = -1.0e16f;
    float upper_bound = 1.0e16f;
    std::array<int32_t, 2> two_words{};
    int32_t one_word = 0;
    // The projectile carrying the object in flight, or null.
    projectile* carrier = nullptr;

protected:
    class room* room_ = nullptr;
};

// The world's part of sprites (render/sprite.h): each sprite gets a moving
// object of its own as its base, in the room's entity list, that moves it,
// finds and crosses its rooms, saves its 164-byte record and draws it; and
// sprite files are read by the .OFF reader. Installed by the first level
// environment; a second call changes nothing.
void install_sprite_world_hooks();
// The moving object behind a sprite, made on first use, with the sprite's
// motion fields (place, velocity, flags, size) taken in; after changing it
// sprite_body_changed hands them back to the sprite. A sprite whose body
// holds its held word (two_words[0], as a parked projectile's) does not move.
moving_object& sprite_body(sprite& s);
void sprite_body_changed(sprite& s);
// The body as it stands, without taking the sprite's fields in (safe while
// the body moves); null before it is made.
moving_object* sprite_body_as_is(const sprite& s);
// Takes every sprite out of the rooms of the table (an environment being
// cleared leaves no sprite pointing at its rooms).
void release_sprites_from_rooms(std::span<class room> rooms);
