#pragma once
// Thrown objects and magic missiles described by .PRJ files. A projectile is
// activated in its holder's hand, launched, flies as a moving object, and
// ends by its lifetime, by coming to rest, or one step after a magic hit; it
// can then be activated again. Between flights its body is parked out of the
// world: it leaves its room and neither moves nor is saved.
#include <array>
#include <cstdint>
#include <string>

#include "base/math/intersection.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "platform/positional_sound.h"
#include "platform/sound_system.h"

class actor;
class free_weapon;
class limb;
class moving_object;
class room;
class sprite;
class weapon;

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
    // The launch sound (empty for none) plays at each launch and travels
    // with the projectile.
    projectile(const char* file_name, int32_t shots, const sample_ref& launch_sound = {});
    ~projectile();
    projectile(const projectile&) = delete;
    projectile& operator=(const projectile&) = delete;

    static void delete_all();
    static void update_all();
    // Whether a listed projectile flies the object as its body or trail.
    static bool uses_body(const moving_object* object);
    // A body that goes before its projectile is no longer flown.
    static void forget_body(const moving_object* object);
    static void forget_sprite(const sprite* picture);

    void activate(room* r);
    void deactivate();
    void launch(const vec3& v);
    vec3& get_position(vec3& out) const;
    vec3& get_motion(vec3& out) const;
    float get_speed() const;
    void set_velocity(float x, float y, float z);
    // At the limb's world place plus its rotation applied to (x, y, z), turned
    // as the limb is.
    void place_at_limb(const limb& l, float x, float y, float z);
    void set_placement(const vec3& at, const so3& rotation);
    // While the rooms are not held (rooms_fixed 0), the body follows its
    // place across the scissors it passed since the last call; the previous
    // place then becomes the place. The holder calls it every step.
    void track_rooms();
    // Model projectiles only: thins and lengthens the model along its y axis
    // (x = z = 1 / (min(s, 1.3) + 0.2), y = s x s + 0.1).
    void stretch(float s);
    // Turns the model's y axis along the direction.
    void orient_along(const vec3& direction);
    int32_t predict_segment(capsule& out) const;
    // The file's sound, once an activation, where the projectile is; it is
    // not kept (nothing stops it).
    void start_flight_sound();
    // Stops the launch sound that travels with the projectile.
    void stop_sound() const { carried_sound.stop(); }
    void set_hit_flag(int32_t n) { hit_countdown = n; }
    int32_t is_physical() const { return type == projectile_file::magic_bolt ? 0 : 1; }
    // Past 32 actors an addition is refused.
    void set_ignored(actor* a, int32_t add);
    int32_t ignores_actor(const actor* a) const;

    int32_t type = 0;
    int32_t model_kind = 0;
    // Motion flags the body and the trail get at each activation.
    uint32_t body_flags = 0, trail_flags = 0;
    float speed = 0.0f, min_range = 0.0f, ideal_range = 0.0f, range_tolerance = 0.0f;
    float strike_damage = 0.0f, mass = 0.0f;
    int32_t active = 0, age = 0, launched = 0, struck = 0, rooms_fixed = 0, hit_countdown = 0;
    // 1 once the model's weapon dealt a blow in this flight: it deals one.
    int32_t blade_struck = 0;
    int32_t shots = -1, reload_frames = 0, lifetime_frames = 0;
    float bolt_length = 0.0f;
    float trail_scale = 1.0f;
    int32_t flight_sound_started = 0;
    sample_ref launch_sound;
    // The launch sound as it plays, at the projectile's place.
    positional_sound carried_sound;
    // The file's sound, or empty for "none".
    sample_ref flight_sound;
    // The light words a missile pack hands its released bodies.
    int32_t light_a = 0, light_b = 0;
    std::array<actor*, ignored_capacity> ignored{};
    int32_t ignored_count = 0;
    // A model projectile flies the free weapon of its model, which the
    // free-weapon list owns; a sprite projectile flies its first picture
    // (image) with the second (trail) swelling about it, both owned by the
    // sprite list. Each is null when not made, or once its owner let it go.
    free_weapon* body = nullptr;
    sprite* image = nullptr;
    sprite* trail = nullptr;
    // The model's weapon from the file's .WPN, in the weapon list, or null.
    weapon* blade = nullptr;
    // A projectile whose body went keeps the room, place and motion of its
    // flight here and stays in motion until its lifetime ends.
    room* in_room = nullptr;
    vec3 position{};
    vec3 velocity{};
    int32_t frozen = 1;
    int32_t in_motion = 0;
    int32_t last_move_result = 0;

private:
    // The object that flies (the model's free weapon or the first picture's
    // moving object), or null.
    moving_object* lead() const;
    // Runs f on the body, then the trail, as moving objects (f's second
    // argument: whether it is the trail); a picture takes back what f set.
    template <class F>
    void each_flown(F&& f);
};

struct projectile_list {
    std::array<projectile*, projectile::list_capacity> entries{};
    int32_t count = 0;
    // Whether the list still holds it: the game's deletion frees them all,
    // so a holder's pointer may be stale.
    bool holds(const projectile* p) const {
        for (int32_t i = 0; i < count; ++i)
            if (entries[static_cast<size_t>(i)] == p) return true;
        return false;
    }
};
extern projectile_list g_projectiles;
