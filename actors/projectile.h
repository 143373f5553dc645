#pragma once
// Thrown objects and magic missiles described by .PRJ files. A projectile is
// activated in its holder's hand, launched, flies as a moving object, and
// ends by its lifetime, by coming to rest, or one step after a magic hit; it
// can then be activated again.
#include <array>
#include <cstdint>
#include <string>

#include "base/math/intersection.h"
#include "base/math/vec3.h"

class actor;
class moving_object;
class room;

// The fields of a .PRJ file as read.
struct projectile_file {
    static constexpr int32_t thrown_object = 0;
    static constexpr int32_t magic_bullet = 1;
    static constexpr int32_t magic_bolt = 2;

    int32_t image_count = 1;
    std::array<std::string, 2> images{};
    int32_t type = thrown_object;
    // 0 a model (.OFF), 1 sprites.
    int32_t model_kind = 0;
    // Width and height of each sprite (a third value is read and not used).
    std::array<std::array<float, 2>, 2> sprite_size{};
    // Empty for "none".
    std::string weapon;
    float speed = 0.0f, strike_damage = 0.0f, mass = 0.0f;
    int32_t lifetime_frames = 0, reload_frames = 0;
    float min_range = 0.0f, ideal_range = 0.0f, range_tolerance = 0.0f;
    // Empty for "none".
    std::string flight_sound;
};

// Throws file_error with the reader's texts on a bad file.
projectile_file read_projectile_file(const char* name);

class projectile {
public:
    static constexpr int32_t list_capacity = 64;
    static constexpr int32_t ignored_capacity = 32;

    // Joins the list; a full list or a bad file throws and leaves no entry.
    projectile(const char* file_name, int32_t shots);
    ~projectile();
    projectile(const projectile&) = delete;
    projectile& operator=(const projectile&) = delete;

    static void delete_all();
    static void update_all();
    // Whether a listed projectile flies the object as its body or trail.
    static bool uses_body(const moving_object* object);

    void activate(room* r);
    void deactivate();
    void launch(const vec3& v);
    vec3& get_motion(vec3& out) const;
    float get_speed() const;
    void set_velocity(float x, float y, float z) { velocity = {x, y, z}; }
    int32_t predict_segment(capsule& out) const;
    void set_hit_flag(int32_t n) { hit_countdown = n; }
    int32_t is_physical() const { return type == projectile_file::magic_bolt ? 0 : 1; }
    // Past 32 actors an addition is refused.
    void set_ignored(actor* a, int32_t add);
    int32_t ignores_actor(const actor* a) const;

    int32_t type = 0;
    int32_t model_kind = 0;
    float speed = 0.0f, min_range = 0.0f, ideal_range = 0.0f, range_tolerance = 0.0f;
    float strike_damage = 0.0f, mass = 0.0f;
    int32_t active = 0, age = 0, launched = 0, struck = 0, rooms_fixed = 0, hit_countdown = 0;
    int32_t shots = -1, reload_frames = 0, lifetime_frames = 0;
    float bolt_length = 0.0f;
    float trail_scale = 1.0f;
    int32_t flight_sound_started = 0;
    // The light words a missile pack hands its released bodies.
    int32_t light_a = 0, light_b = 0;
    std::array<actor*, ignored_capacity> ignored{};
    int32_t ignored_count = 0;
    // TODO: the body (a loose weapon of the model's limb, or a sprite), the
    // trail sprite, the weapon, the sounds and the bolt's stretching come
    // with free weapons and sprites; until then the record keeps the room,
    // position and motion of its flight itself and a launched projectile
    // stays in motion until its lifetime ends.
    moving_object* body = nullptr;
    moving_object* trail = nullptr;
    room* in_room = nullptr;
    vec3 position{};
    vec3 velocity{};
    int32_t frozen = 1;
    int32_t in_motion = 0;
    int32_t last_move_result = 0;
};

struct projectile_list {
    std::array<projectile*, projectile::list_capacity> entries{};
    int32_t count = 0;
};
extern projectile_list g_projectiles;
