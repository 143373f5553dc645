#pragma once
// A fixture: a piece of level geometry that can move (doors, levers, lifts,
// crates, bridges, pendulums, shards). It is a polygonal body read from a
// typed .off model and an entity named after its file, so scripts find it by
// name and the rooms draw its polygons like the rest of the level's.
//
// Motion (translate, rotate, pendulum, bob, fall, riding on a parent) and the
// 372-byte save record are in fixture_motion.cpp; what a fixture asks of the
// rooms and the floor goes through fixture_links.h.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "events/script_position.h"
#include "world/entity.h"
#include "world/polygonal_body.h"

class room;
class volume_set;
class camera;
struct camera_view;
struct level_tables;

class fixture : public polygonal_body, public entity {
public:
    static constexpr uint8_t no_layer = 255;
    // Size of the save record.
    static constexpr size_t record_size = 372;

    // The kind word is ignored. The entity id is the interned base name (the
    // part after the last backslash, extension included). Reads the model
    // "name" with its textures under "folder", places it at (x, y, z) and
    // transforms it. index is the slot in the level's fixture table, -1 for
    // the shards of breakables.
    fixture(const char* name, const char* kind, const char* folder, float x, float y, float z, int32_t index);
    ~fixture() override;

    // Reads the model. A name without ".off" or ".OFF" throws file_error
    // "Only .off's allowed in .ter file."; an unreadable model is a fatal
    // stop; a texture that cannot be loaded throws file_error "<name>: <text>".
    void open_fixture(const char* name, const char* folder);

    // Moves the body; crossing a scissor of its room moves it to the far room.
    void set_position(float x, float y, float z);

    // The body's world transform for fixtures: records the last-step motion,
    // sets the motion countdown, every polygon's world centre and its ground
    // flag (the shading word: 1 when the plane normal's y is above 0.7).
    void update_world() override;
    void transform() { update_world(); }
    using polygonal_body::transform;

    // Camera volumes; each acts only when owner_kind is 1. A box is an
    // ellipsoid (centre, semi-axes, angles), a shape two nodes (p0, r0, p1,
    // r1, stretch, angles).
    void add_camera_box(const vec3& a, const vec3& b, const vec3& c, int32_t owner_kind);
    void add_camera_box_exclusion(const vec3& a, const vec3& b, const vec3& c, int32_t owner_kind);
    void add_camera_shape(const vec3& a, float p, const vec3& b, float q, const vec3& c, const vec3& d,
                          int32_t owner_kind);
    void add_camera_shape_exclusion(const vec3& a, float p, const vec3& b, float q, const vec3& c, const vec3& d,
                                    int32_t owner_kind);

    // Painter layers of the polygons within the room.
    void reset_layers();
    void set_polygon_layer(int32_t polygon_index, uint8_t layer);
    // 1 when no other polygon whose layer is at least level (unassigned ones
    // included) is ordered against the given one.
    int32_t layer_is_clear(int32_t polygon_index, int32_t level) const;
    void draw_layer(const camera_view& view, int32_t layer);

    // Entity part: the body's room, which room::add_fixture sets and
    // room::remove_fixture clears (the member is rigid_body::room).
    class room* room() override { return rigid_body::room; }
    float light_level() override { return 1.0f; }
    // Rooms draw fixtures layer by layer.
    void draw(camera&) override {}
    int32_t reaches_through(scissor*) override { return 0; }
    vec3& position(vec3& out) override {
        out = polygonal_body::position;
        return out;
    }
    so3& orientation() override { return polygonal_body::orientation; }
    const so3& last_rotation() override { return last_step_rotation; }
    int32_t draws_late() override { return 0; }

    // Motion starts (fixture_motion.cpp). Each leaves the active flag to the
    // caller. Seconds become frames of play at 18 a second; angles are radians.
    void start_translate(const vec3& displacement, float seconds);
    void start_rotate_about_axis(const vec3& centre, const vec3& axis, float angle, float seconds);
    // The swing speed comes from amplitude² - start angle²; an amplitude below
    // the start angle starts at rest instead of at a square root of a
    // negative number.
    void start_pendulum(float start_angle, float amplitude, float length, const vec3& axis,
                        const script_position& pivot);
    void start_bob(float period, float amplitude, float start_seconds);
    void stop_bob() { bobbing = 0; }
    void drop_to_floor();
    void attach_to(fixture* new_parent, float x, float y, float z, const so3& relative_rotation);
    void detach() { parent = nullptr; }
    // When the own flag is clear, takes it from the first active fixture up
    // the parent chain and keeps it, even after a detach.
    bool is_active();
    // How a point riding on the fixture moved in the last step.
    vec3 carry_offset(const vec3& point) const;

    // The fixture pass of a frame, in this order over the table: update, then
    // (after breakables and crushers) follow_parent; a later pass calls
    // tick_motion_countdown.
    void update();
    void follow_parent();
    void record_motion();
    void tick_motion_countdown();

    // The 372-byte record, field by field, little-endian. Rooms and the parent
    // are indices into the level's tables.
    void save_record(std::span<uint8_t, record_size> out, const level_tables& level) const;
    // A room or fixture index outside its table (other than -1) throws
    // file_error "Save file corrupt." before anything changes.
    void restore_record(std::span<const uint8_t, record_size> in, const level_tables& level);
    // "Could not save game.  Disk may be full." on a short write.
    void save(host::file_stream& stream, const level_tables& level) const;
    // "Save file corrupt." on a short read.
    void restore(host::file_stream& stream, const level_tables& level);

    // Fixture fields.
    std::unique_ptr<volume_set> camera_volumes;
    // Height of the origin above the lowest vertex at construction.
    float base_height = 0.0f;
    // Largest x-z distance of a vertex from the local centre.
    float footprint_radius = 0.0f;
    int32_t index = -1;
    int32_t auto_leveling = 0;
    std::vector<uint8_t> layers;
    int32_t layered_count = 0;
    int32_t translucent_count = 0;
    float lava_bed_height = 120.0f;
    // The names the world code knows the body's room, local centre and
    // bounding radius by (rigid_body::room, centre and radius).
    class room*& body_room = rigid_body::room;
    vec3& local_centre = rigid_body::centre;
    float& bounding_radius = rigid_body::radius;

    // Motion state.
    int32_t falling = 0;
    int32_t bobbing = 0;
    float bob_period = 0.0f;
    float bob_amplitude = 0.0f;
    // Frames since the bob started.
    float bob_time = 0.0f;
    float fall_target = 0.0f;
    // 0 = unlimited.
    int32_t translate_frames = 0;
    int32_t rotate_frames = 0;
    so3 rotation_step{};
    vec3 rotation_centre{};
    int32_t active = 0;
    int32_t obstacle = 0;
    int32_t pendulum_on = 0;
    float pendulum_length = 0.0f;
    float pendulum_rate = 0.0f;
    // Radians per second and radians.
    float pendulum_speed = 0.0f;
    float pendulum_angle = 0.0f;
    so3 pendulum_frame{};
    so3 pendulum_frame_inverse{};
    script_position pivot{};
    vec3 pendulum_start{};
    int32_t sleeps_when_unseen = 0;
    int32_t grace_frames = 0;
    fixture* parent = nullptr;
    // In the parent's frame.
    vec3 parent_offset{};
    so3 parent_rotation{};
    int32_t reset_pending = 1;
    vec3 last_position{};
    vec3 last_step_translation{};
    so3 last_orientation{};
    so3 last_step_rotation{};
    int32_t motion_countdown = 0;
    // World units per second.
    vec3 velocity{};
};

// The level's tables as the save records index them (envir::save_tables).
struct level_tables {
    std::span<class room* const> rooms{};
    std::span<fixture* const> fixtures{};

    // -1 for null or a room not in the table.
    int32_t room_index(const class room* r) const;
    int32_t fixture_index(const fixture* f) const;
};

// The axis frame F of an axis: columns (c, b, a) with a the normalised axis.
so3 fixture_axis_frame(const vec3& axis);
