#pragma once
// Breakables: fixtures a blade can smash (crates, boxes). Breaking one hides
// the fixture, shows its broken version when it has one, and throws the
// pieces of its shard set with a crash sound; the pieces fall and go when
// they reach the floor. A fixture box is the opposite: the box of a fixture
// that blades bounce off without breaking it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"

class fixture;
class polygon;
class room;

// One shard set: the pieces of one kind of breakable, loaded once from
// "SHARDS\<name>\<name>.LST".
struct shard_set {
    static constexpr int32_t name_size = 40;
    static constexpr int32_t sound_size = 256;
    static constexpr int32_t shard_capacity = 128;

    std::array<char, name_size> name{};
    std::array<char, sound_size> sound{};
    int32_t shard_count = 0;
    std::array<std::unique_ptr<fixture>, shard_capacity> models{};
    // Half the extent of all the shards' vertices along x.
    float half_size = 0.0f;
    // 1 while a breakable of this set is bursting.
    int32_t in_use = 0;
};

// The program's table of shard sets.
namespace shard_sets {
inline constexpr int32_t capacity = 32;

// The table itself; made before the first level so that it outlives every
// level held in static storage.
std::array<shard_set, capacity>& table();
int32_t count();
shard_set& at(int32_t index);
// At terrain opening: no set loaded, none in use (the models stay until
// they are freed or loaded over).
void clear();
// At environment clearing: every loaded model deleted.
void free_all();
// The first set of that name (exact compare), else the set loaded and
// appended.
int32_t find_or_load(const char* name);
// A list that cannot be read throws the token reader's file_error; a 33rd
// set, a count outside 0 to 128, a name too long for its field or a shard
// model that is not there throw file_error naming the list.
int32_t load(const char* name);
}  // namespace shard_sets

class breakable {
public:
    static constexpr int32_t anyone = 0;
    static constexpr int32_t hero_only = 1;
    static constexpr int32_t not_the_hero = 2;
    static constexpr int32_t nobody = 3;

    // Finds or loads the set; the record is cleared otherwise.
    explicit breakable(const char* set_name);
    ~breakable();
    breakable(const breakable&) = delete;
    breakable& operator=(const breakable&) = delete;

    void make(fixture* f) { make_pair(f, nullptr); }
    // The fixture stands, intact; the pair (the broken version) waits out
    // of sight until the fixture breaks.
    void make_pair(fixture* f, fixture* broken);
    // Fixture, intact and bursting cleared.
    void reset();
    // The standing fixture's room; null once broken.
    class room* room() const;
    // The point the pieces fly from and the blade test is made about.
    vec3 centre() const;
    // 1 when the blade's swept triangle reaches the sphere of the radius
    // about the centre.
    int32_t contains_blade(const polygon& blade) const;
    // Nothing while another breakable of the set bursts, or once broken.
    void shatter();
    // Every step: the flying pieces move, turn and fall.
    void update();
    // The flying pieces go at once (level load and restore).
    void stop_burst();

    int32_t set = -1;
    int32_t shard_count = 0;
    int32_t bursting = 0;
    int32_t intact = 0;
    // Half the fixture's extent along x.
    float radius = 0.0f;
    fixture* body = nullptr;
    fixture* pair = nullptr;
    std::vector<float> drop_levels;
    // Units per second.
    std::vector<vec3> velocities;
    std::vector<so3> spins;
    std::vector<int32_t> active;
    int32_t kind = anyone;
};

class fixture_box {
public:
    fixture_box() = default;
    // The box of the fixture's vertices in its own axes, about its position.
    void set(fixture* f);
    class room* room() const;
    // 1 when the blade's swept triangle meets the box; out is the fixture's
    // position plus the way to the mean of the blade's points, kept within
    // the fixture's radius.
    int32_t blade_contact(vec3& out, const polygon& blade) const;

    vec3 low{1e16f, 1e16f, 1e16f};
    vec3 high{-1e16f, -1e16f, -1e16f};
    fixture* body = nullptr;
};
