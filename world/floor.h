#pragma once
// The floor search's per-room grids and the environment reference: the
// handle through which actors, the camera, the AI and the scripts ask the
// world where the floor is.
#include <array>
#include <cstdint>

#include "base/math/vec3.h"
#include "world/node_pool.h"

class actor;
class cast;
class polygon;
class envir;
class room;

// A 10 x 10 grid over a room's x-z extent; cell (a, b) is 10 a + b.
struct room_grid {
    static constexpr int32_t cells_per_side = 10;
    static constexpr int32_t cell_limit = 1000;

    room_grid() : pool(200, 6000) {}

    float x_origin = 0.0f, x_end = 0.0f;
    float z_origin = 0.0f, z_end = 0.0f;
    float cell_size = 0.0f;
    float half_cell = 0.0f;
    std::array<node_pool::node*, cells_per_side * cells_per_side> cells{};
    node_pool pool;
    int32_t node_count = 0;
};

// The polygon flags the floor search reads.
namespace floor_flags {
inline constexpr uint32_t river = 0x100;
inline constexpr uint32_t class_c = 0x800;
inline constexpr uint32_t hidden = 0x1000;
inline constexpr uint32_t lava = 0x8000;
inline constexpr uint32_t lava_bed = 0x10000;
inline constexpr uint32_t relative_lava_bed = 0x400000;
inline constexpr uint32_t nohero = 0x1000000;
inline constexpr uint32_t camclip = 0x4000000;
inline constexpr uint32_t nocamclip = 0x8000000;
}  // namespace floor_flags

// The "no floor" height.
inline constexpr float no_floor = -10000.0f;

// 1 when the polygon's ground flag (world normal height above 0.7, written
// into the shading word by every fixture transform) is set.
int32_t polygon_is_walkable(const polygon& p);

class environment_reference {
public:
    environment_reference() = default;
    environment_reference(int32_t kind, void* target);

    int32_t river_surface_height(float x, float y, float z, room* in_room, float& out);
    float floor_height_ex(float x, float y, float z, int32_t walkable_only, polygon*& out_polygon, room* in_room);
    float floor_height(float x, float y, float z, int32_t walkable_only, room* in_room);
    float height_on_polygon(float x, float y, float z, int32_t walkable_only, const polygon* p);
    vec3& floor_slope(vec3& out, float x, float y, float z, room* in_room);
    vec3& polygon_slope(vec3& out, float x, float y, float z, const polygon* p);
    void set_floor_hint(polygon** list, int32_t count);
    void set_floor_flag(int32_t value);
    int32_t collect_polygons(polygon** out, int32_t max, float x, float y, float z, float radius, room* in_room,
                             uint32_t skip_mask, uint32_t keep_mask);
    polygon* find_floor_polygon(float x, float y, float z, room* in_room);
    // The cast's answers; a reference without a cast has no actors.
    // TODO: the Move Editor's viewer answers these for a kind-1 reference
    // with its one actor; the path map and the game's colour tables answer
    // the rest of the reference with their owners.
    actor* nearest_enemy(actor* seeker);
    actor* nearest_enemy_nearby(actor* seeker);
    actor* actor_at(int32_t slot);
    actor* find_actor(int32_t number);
    actor* get_hero();
    int32_t cast_count();

    // 0 the level of a game, 1 one actor shown alone, 2 the level with its cast.
    int32_t kind = 0;
    void* game = nullptr;
    void* viewer = nullptr;
    void* extra = nullptr;
    envir* world = nullptr;
    class cast* cast = nullptr;
};

// The reference in use; the game points it at its own.
extern environment_reference* g_environment_reference;
