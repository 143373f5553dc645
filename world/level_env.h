#pragma once
// The level environment: the static world of one level, everything the
// terrain file, the scene and the level's script put into it that is not an
// actor: fixtures, trigger and scissor sets, rooms, light schemes, start
// positions, the level-wide polygon table and the rooms' floor grids.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/vec3.h"
#include "render/light_scheme.h"
#include "world/crusher.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/room.h"

class polygon;
class polygonal_body;
class fixture;
class crusher;
class scissor;
class scissor_set;
class trigger_set;
class water_surface;
class breakable;
class fixture_box;
struct trigger_list;

class envir {
public:
    static constexpr int32_t fixture_capacity = 1024;
    static constexpr int32_t fixture_name_size = 16;
    static constexpr int32_t water_capacity = 10;
    static constexpr int32_t trigger_set_capacity = 16;
    static constexpr int32_t scissor_set_capacity = 16;
    static constexpr int32_t room_capacity = 128;
    static constexpr int32_t zone_capacity = 20;
    static constexpr int32_t light_scheme_capacity = 8;
    static constexpr int32_t start_position_capacity = 64;
    static constexpr int32_t polygon_capacity = 8192;
    static constexpr int32_t sky_name_size = 40;
    static constexpr int32_t breakable_capacity = 64;
    static constexpr int32_t fixture_box_capacity = 64;

    struct fixture_name {
        std::array<char, fixture_name_size> name{};
        int32_t copy = 0;
    };
    struct zone {
        vec3 point{};
        std::array<int32_t, zone_capacity> links{};
    };

    envir();
    ~envir();
    envir(const envir&) = delete;
    envir& operator=(const envir&) = delete;

    void clear();

    // Lists past their capacity stop the program with a message naming the
    // list (the arrays are the level's limits; dropping an entry would load a
    // different level without a word).
    fixture* add_fixture(const char* model_path, const char* colour_folder, const char* level_folder, float x,
                                float y, float z);
    // Before add_fixture, for the terrain's fixtures: a name already
    // registered in any case, or longer than 15 characters, stops the program.
    void register_fixture_name(const char* name);
    // A water surface of the model (the palette and folder go to its body)
    // at the point; past 10 the program stops like the other lists.
    water_surface* add_water(const char* model, const char* palette, const char* folder, float x, float y, float z);
    trigger_set* add_trigger_set(const char* file_path, float x, float y, float z);
    scissor_set* add_scissor_set(const char* file_path, float x, float y, float z, int32_t kind);
    // A name that does not fit the room's 31 characters stops the program.
    room* find_or_add_room(const char* name);
    void add_start_position(const vec3& point);

    fixture* get_fixture(const char* name, int32_t quiet);
    trigger_set* get_trigset(const char* name, int32_t quiet);
    room* get_room(const char* name, int32_t quiet);
    void get_trigger(const char* name, trigger_list& out);

    // An index below 0 or not below the count: "Too few start positions."
    vec3& get_start_position(vec3& out, int32_t index) const;
    vec3& nearest_start_position(vec3& out, const vec3& point) const;

    // 1 when the copy was listed; 0 with 63 listed already.
    int32_t add_crusher(const crusher& c);

    // A breakable of the shard set, not yet made from a fixture (the make
    // events make it). Past 64 the program stops like the other lists.
    breakable* add_breakable(const char* set_name);
    // The terrain's: 1 when the fixture was made breakable; 0 with 63 listed.
    int32_t add_breakable_fixture(fixture* f, const char* set_name);
    // An empty box for the event that sets it; past 64 the program stops.
    fixture_box* add_fixture_box();
    // The terrain's: 1 when the box was made; 0 with 63 listed.
    int32_t add_fixture_box_for(fixture* f);
    // The flying pieces of every breakable that is breaking go at once.
    void reset_breakables();
    // After a restore: a breakable stands again exactly when its fixture is
    // back in a room (a broken one's record keeps it out of every room).
    void match_breakables_to_fixtures();
    int32_t breakable_count() const { return static_cast<int32_t>(breakables.size()); }
    int32_t fixture_box_count() const { return static_cast<int32_t>(fixture_boxes.size()); }

    // Fixtures, breakables, crushers, then the riders on their parents.
    void update_fixtures();
    void refresh_fixtures();
    // One step of every water surface's wave, in list order.
    void update_waters();
    // Each water surface's room: the room of the floor below its centre
    // (none when there is no floor there). Needs the room grids.
    void place_waters();

    // The first scissor of a on a path to b that crosses the fewest scissors.
    scissor* first_scissor_toward(room* a, room* b);

    // Floors (floor.cpp).
    void prepare_rooms();
    void build_room_grids();
    int32_t collect_cell_polygons(polygon** out, int32_t max, float cx, float y, float cz, float r, room* in_room);
    int32_t collect_polygons(polygon** out, int32_t max, float x, float y, float z, float radius, room* in_room,
                             uint32_t skip_mask, uint32_t keep_mask);
    polygon* find_floor_polygon(float x, float y, float z, room* in_room, int32_t lowest_fallback);
    float height_on_polygon(float x, float y, float z, int32_t walkable_only, const polygon* p) const;
    float floor_height_and_polygon(float x, float y, float z, int32_t walkable_only, polygon*& out_polygon,
                                   room* in_room);
    float floor_height(float x, float y, float z, int32_t walkable_only, room* in_room);
    vec3& polygon_slope(vec3& out, float x, float y, float z, const polygon* p) const;
    vec3& floor_slope(vec3& out, float x, float y, float z, room* in_room);
    // 1 with the height of the room's highest river polygon under the point;
    // 0 with -10000 when there is none.
    int32_t river_surface_height(float x, float y, float z, room* in_room, float& out_height);
    void set_floor_hint(polygon** list, int32_t count);
    void set_floor_flag(int32_t value) { floor_flag = value; }

    // The level-wide id of a polygon entered in the table (its index there).
    int32_t polygon_id(const polygon& p) const;

    int32_t fixture_count() const { return static_cast<int32_t>(fixtures.size()); }
    // The rooms in use and the fixtures, as save records index them; valid
    // until the next call or until the level changes.
    level_tables save_tables();
    int32_t room_count = 0;
    int32_t trigger_set_count() const { return static_cast<int32_t>(trigger_sets.size()); }
    int32_t water_count() const { return static_cast<int32_t>(waters.size()); }
    int32_t scissor_set_count() const { return static_cast<int32_t>(scissor_sets.size()); }

    std::vector<std::unique_ptr<fixture>> fixtures;
    std::vector<fixture_name> fixture_names;
    std::vector<vec3> fixture_home_positions;
    crusher_list crushers;
    std::vector<std::unique_ptr<breakable>> breakables;
    std::vector<std::unique_ptr<fixture_box>> fixture_boxes;
    std::vector<std::unique_ptr<water_surface>> waters;
    std::vector<std::unique_ptr<trigger_set>> trigger_sets;
    std::vector<std::unique_ptr<scissor_set>> scissor_sets;
    // Always 128 records; the first room_count are in use.
    std::vector<room> rooms;
    std::vector<std::unique_ptr<room_grid>> room_grids;
    int32_t zone_count = 0;
    std::array<zone, zone_capacity> zones{};
    int32_t light_scheme_count = 0;
    std::array<light_scheme, light_scheme_capacity> light_schemes{};
    int32_t object_count = 0;
    std::array<char, sky_name_size> sky_name{};
    std::array<char, sky_name_size> second_name{};
    std::vector<vec3> start_positions;
    std::vector<polygon*> polygon_table;
    polygon** floor_hint_list = nullptr;
    int32_t floor_hint_count = 0;
    int32_t floor_flag = -1;

private:
    std::vector<room*> saved_room_table_;
    std::vector<fixture*> saved_fixture_table_;
};

// Copies text into a fixed field; false (the field untouched) when it does
// not fit with its NUL.
template <size_t N>
bool copy_name(std::array<char, N>& field, const char* text) {
    size_t n = 0;
    while (text[n] != '\0') {
        if (++n >= N) return false;
    }
    field.fill('\0');
    for (size_t i = 0; i < n; ++i) field[i] = text[i];
    return true;
}
