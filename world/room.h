#pragma once
// A room of the level: the fixtures whose geometry lies in it, the scissors
// that lead out of it, the entities in it and the settings scripts change.
// Drawing starts in the camera's room and walks out through the scissors
// (room_walk.cpp); the floor search looks at a room and its neighbours.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/vec3.h"
#include "world/rigid_body.h"

class polygonal_body;
class polygon;
class scissor;
class entity;
class envir;
class volume_set;
struct camera_view;

// Counts completed top-level room walks; rooms keep its value when drawn or
// visited.
extern int32_t frame_stamp;

class room {
public:
    static constexpr int32_t name_size = 32;
    static constexpr int32_t fixture_capacity = 256;
    static constexpr int32_t scissor_capacity = 16;
    static constexpr int32_t entity_capacity = 96;
    static constexpr int32_t translucent_capacity = 64;
    static constexpr uint8_t no_layer = 255;
    // Callers give room for this many neighbours (one more with the room).
    static constexpr int32_t neighbour_capacity = 16;

    room();
    ~room();
    room(const room&) = delete;
    room& operator=(const room&) = delete;

    void reset();

    // Past a list's capacity the entry is refused with a line on the mono
    // monitor, and the answer is 0.
    int32_t add_fixture(polygonal_body* fixture);
    int32_t add_fixture_public(polygonal_body* fixture) { return add_fixture(fixture); }
    void remove_fixture(polygonal_body* fixture);
    int32_t add_scissor(scissor* s);
    int32_t add_actor(entity* e);
    void remove_actor(entity* e);
    void mark_visited();

    void add_ellipsoid_volume(const vec3& centre, const vec3& semi_axes, const vec3& angles, int32_t kind);
    void add_ellipsoid_exclusion(const vec3& centre, const vec3& semi_axes, const vec3& angles, int32_t kind);
    void add_two_node_volume(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                             const vec3& angles, int32_t kind);
    void add_two_node_exclusion(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                                const vec3& angles, int32_t kind);

    // out holds 16 (17 with this room).
    int32_t get_neighbour_rooms(room** out) const;
    int32_t get_room_and_neighbours(room** out);
    scissor* find_scissor_to(const room* other) const;
    int32_t is_same_or_neighbour(const room* other) const;

    // The static forms answer null for a null room.
    static room* room_across_scissor(room* self, const vec3& from, const vec3& to);
    static room* resolve_room_of_point(room* self, const vec3& point);

    void assign_polygon_layers(int32_t level);
    void revoke_polygon_layers(int32_t level);
    void rebuild_translucent_list();

    // The top-level call passes no scissor, no deferred list, a count and
    // no room it came from (room_walk.cpp).
    void draw(scissor* entry_scissor, entity** deferred, int32_t* deferred_count, const room* from_room);
    static int32_t clip_camera_segment(envir* world, room* self, vec3& start, vec3& end, float pull_factor,
                                       float standoff, float minimum_normal_height, int32_t candidate_count,
                                       polygon** candidates);

    // The layer byte of polygon p of the listed fixture i.
    uint8_t polygon_layer(size_t fixture, size_t p) const { return fixture_layers[fixture][p]; }
    // Also kept in the fixture record when the body is a fixture.
    void set_polygon_layer(size_t fixture, size_t p, uint8_t layer);
    // Layer bytes for bodies put on the list without add_fixture.
    void sync_layers();

    int32_t index = -1;
    std::array<char, name_size> name{};
    int32_t second_pass_count = 0;
    // 0..31.
    int32_t light_level = 31;
    // Bodies and fixtures alike: the room keeps the layer bytes of each listed
    // body beside it (a fixture's own copy follows them).
    // TODO: one list of fixture pointers, and the bytes in the fixture only,
    // when every caller lists fixtures.
    std::vector<polygonal_body*> fixtures;
    std::vector<std::vector<uint8_t>> fixture_layers;
    std::vector<scissor*> scissors;
    std::vector<entity*> entities;
    std::vector<polygonal_body*> translucent_fixtures;
    std::unique_ptr<volume_set> camera_volumes;
    int32_t use_transfer_points = 0;
    float camera_minimum_height = -10000.0f;
    std::unique_ptr<light_sphere_list> light_spheres;
    // The global frame stamp when the room was last drawn or visited.
    int32_t frame_stamp = 0;
    int32_t layer_count = 0;
    int32_t fixture_moved = 0;
    int32_t always_depth_compared = 0;
    int32_t layers_stale = 0;
    vec3 current{};
    int32_t search_mark = 0;
};

// The number of translucent polygons of a body.
int32_t translucent_polygon_count(const polygonal_body& body);
