#pragma once
// One blade, club, shield or thrown object described by a .WPN file: its
// mass, three points fixed in the frame of the limb that carries it, four
// switches and three damage factors. Each step the weapon turns its points
// into the world and keeps the triangle its blade swept since the step
// before; a contact turns the blade's motion into thrust, chop and bash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/flag_set.h"
#include "base/math/vec3.h"
#include "render/polygon.h"

class actor;
class limb;
class moving_object;
class room;

// The option "2": each speed term x of the hit damage becomes x * x / 60.
extern int32_t g_squared_damage;

// A swept triangle with its plane: each vertex's model position is the
// sample, its world position the working copy.
struct blade_triangle : polygon_owner {
    blade_triangle();
    // The plane from the sample positions, copied into the working plane.
    void compute_plane();
    polygon face;
};

class weapon {
public:
    static constexpr int32_t flag_loaded = 0;
    static constexpr int32_t flag_sampled = 1;
    static constexpr int32_t flag_default_mode = 2;
    static constexpr int32_t flag_double_sided = 3;
    static constexpr int32_t flag_two_handed = 4;
    static constexpr int32_t flag_edged = 5;
    static constexpr int32_t flag_pushes = 6;
    static constexpr int32_t version = 2;

    weapon();
    virtual ~weapon() = default;
    weapon(const weapon&) = delete;
    weapon& operator=(const weapon&) = delete;

    // Reads the .WPN file; with an actor the weapon is credited to it and
    // carried by the limb in that hand. A string longer than its field, or a
    // malformed file, throws file_error naming the file.
    bool read(const char* file, ::actor* owner, int32_t hand);
    // The per-step sample of the swept blade; nothing until loaded.
    void update_blade();
    // The damage of a contact with a limb that moved by struck_motion this step.
    float hit_damage(float x, float y, float z, limb* struck_limb);
    // An owned weapon answers for the object that carries it.
    vec3& get_owner_position(vec3& out) const;
    room* get_owner_room() const;

    limb* holder_limb = nullptr;
    ::actor* owner_actor = nullptr;
    flag_set flags{};
    int32_t type = 0;
    std::array<char, 80> directory{};
    std::array<char, 30> name{};
    std::array<char, 60> file_name{};
    std::array<char, 60> color_file{};
    std::array<char, 60> rigid_file{};
    float mass = 0.0f;
    vec3 weapon_tip{};
    vec3 blade_tip{};
    vec3 base_point{};
    float dist_to_blade_base = 0.0f;
    // Thrust, chop, bash.
    std::array<float, 3> damage_factor{};
    vec3 prev_base_world{};
    vec3 tip_world{};
    vec3 blade_world{};
    vec3 edge_dir{};
    vec3 tip_motion{};
    blade_triangle sweep{};
    blade_triangle edge_sweep{};

    // --- Owned weapons: carried by a loose object or a projectile's body ---
    // Read from the file with no actor, carried by the object's model limb
    // and appended to g_weapons, which owns it. Refused (std::runtime_error)
    // when the list is full; a bad file throws as read() does and nothing is
    // listed.
    static weapon* make_owned(moving_object& owner, limb* model_limb, const char* file);
    // Every listed weapon carried by the object goes (its object is going).
    static void delete_owned_by(const moving_object* owner);
    static void delete_all();
    // The debug drawing of the blade: twenty points along each edge of the
    // triangle it swept last, in the debug colour plus the owner's number.
    void sample_blade() const;
    // The saved game's record of an owned weapon: the .WPN file it was read
    // from (zero-ended in 32 bytes), the carrying object's entity id and the
    // push flag.
    static constexpr size_t record_size = 40;
    static constexpr size_t record_name_size = 32;
    // Only an owned weapon whose owner has an entity id and whose file name
    // fits the record is saved.
    bool savable() const;
    void save_record(std::span<uint8_t, record_size> out) const;
    // A record whose name is ended, names a file that is there, and whose
    // flag is 0 or 1.
    static bool record_valid(std::span<const uint8_t, record_size> in);
    static int32_t record_owner(std::span<const uint8_t, record_size> in);
    // The listed weapon the record describes, carried by owner (its body is
    // model_limb); a record that is not valid throws file_error.
    static weapon* restore_record(std::span<const uint8_t, record_size> in, moving_object& owner, limb* model_limb);

    // The object that carries an owned weapon, else null.
    moving_object* owner_object = nullptr;
    // The larger of the base point's distances to the two tips.
    float reach = 0.0f;
};

// The owned weapons; the collision step samples each once a step and
// strikes the bodies near it with it.
struct weapon_list {
    static constexpr int32_t capacity = 128;
    std::array<weapon*, capacity> entries{};
    int32_t count = 0;
};
extern weapon_list g_weapons;
