#pragma once
// Pre-recorded motion of named objects: the keyframe tracks of a .vue file,
// played on the level's fixtures (levers, crates) and on the limbs of actors
// whose bodies carry the track names (getting up, dying, pulling a lever).
// One program-wide list holds every animation of the level and advances the
// playing ones once per frame of play, after the fixtures.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"

class actor;
class animation;
class fixture;
class limb;
class polygonal_body;

// One key of a track; each channel is (value, a, b, c, d), the cubic from
// this key to the next in the fraction of the way there.
struct animation_key {
    int32_t kind = 0;
    int32_t frame = 0;
    int32_t used = 0;
    so3 orientation{};
    std::array<std::array<float, 5>, 3> channels{};
    animation_key* next = nullptr;

    float value(int32_t channel, float u) const;
};

struct animation_object {
    static constexpr size_t name_size = 80;
    // Keys a track may hold while it is read.
    static constexpr int32_t key_capacity = 400;

    // The track at frame f into `current` (the key before, the key after and
    // the fraction between them are kept beside it).
    void evaluate(float f);

    std::array<char, name_size> name{};
    int32_t kind = 0;
    int32_t key_count = 0;
    // In file order; while bound to a limb the first and last are the lead
    // keys.
    std::vector<animation_key*> keys;
    // The read keys; an animation that shares another's holds the same
    // storage, so the keys live as long as either does.
    std::shared_ptr<std::vector<animation_key>> storage;
    animation_key lead_in{}, lead_out{};
    animation_key current{};
    animation_key* current_prev = nullptr;
    animation_key* current_next = nullptr;
    float current_fraction = 0.0f;

    // What the track drives.
    polygonal_body* body = nullptr;
    fixture* driven_fixture = nullptr;
    limb* driven_limb = nullptr;
    animation_object* parent = nullptr;
    animation* owner = nullptr;
    int32_t applied = 0;
    // 1 while the body follows the track (the last 3 frames of a held end
    // excepted).
    int32_t body_animated = 0;
    vec3 attached_offset{};
};

// The cubic coefficients of every key of the track.
void compute_track_cubics(animation_object& object);

class animation {
public:
    static constexpr int32_t actor_capacity = 40;
    static constexpr size_t name_size = 80;
    static constexpr size_t file_name_size = 256;
    // Frames of the lead-in to the first key and of the lead-out to the
    // rest pose.
    static constexpr int32_t lead_in_frames = 4;
    static constexpr int32_t lead_out_frames = 3;

    animation();
    ~animation();
    animation(const animation&) = delete;
    animation& operator=(const animation&) = delete;

    // Reads the file, or shares the keys of an animation of the list read
    // from the same file. "%s is not a valid format." for a .vue that does
    // not start with VERSION, "%s is not a valid animation file." for a
    // file of another kind, "%s has too many keys." past 400 keys of one
    // track (all file_error).
    void load(const char* file, const char* animation_name, int32_t relative);
    // Past 40 actors the binding is refused (returns 0).
    int32_t bind_to_actor(actor* a);
    // The actor leaves the animation (it is being deleted).
    void unbind_actor(const actor* a);
    void attach_body(fixture* f) { attached_body = f; }
    void set_loop(int32_t first, int32_t last);
    void stop_loop() { looping = 0; }
    void set_origin(float x, float y, float z);
    void move_origin(float dx, float dy, float dz);
    void step_back() { current_frame -= 1; }
    // The limbs it drives take the current frame's pose again and keep it
    // through the actor's next pose (the actor's own update runs after the
    // animation list's).
    void reapply_to_limbs();
    void play();
    void update();
    void finish();
    int32_t is_interaction() const;

    int32_t kind = 0;
    int32_t frame_count = 0;
    std::vector<std::unique_ptr<animation_object>> objects;
    int32_t actor_count = 0;
    std::array<int32_t, actor_capacity> actor_ids{};
    std::array<actor*, actor_capacity> actors{};
    int32_t actor_relative = 0;
    int32_t owns_data = 0;
    int32_t bound_to_limbs = 0;
    animation* source = nullptr;
    int32_t current_frame = 0;
    int32_t playing = 0;
    int32_t lead_frames = 0;
    int32_t hold_end = 0;
    int32_t looping = 0;
    int32_t first_loop_frame = 0, last_loop_frame = 0;
    std::array<char, name_size> name{};
    std::array<char, file_name_size> file_name{};
    vec3 carry_offset{};
    vec3 carry_position{};
    int32_t carry_box = 0;
    vec3 attached_start_position{};
    so3 attached_start_inverse{};
    fixture* attached_body = nullptr;
    so3 turn{};
    vec3 anchor{};
    vec3 origin{};
    int32_t owner = 0;
    int32_t allow_severing = 0;

private:
    void read_vue(const char* file);
    void share_from(const animation& from);
    void add_lead_keys();
    void apply_object(animation_object& object, int32_t frame, const vec3& o);
    // The frame at which playing ends.
    int32_t end_frame() const { return frame_count - 3 * hold_end; }
};

class animation_list {
public:
    static constexpr int32_t capacity = 256;

    // Takes ownership; the owner word is 0 for a script's animation, 1 for
    // a fighter's own.
    animation* add(std::unique_ptr<animation> a, int32_t owner);
    animation* find(const char* name) const;
    animation* find_file(const char* file) const;
    void update_all();
    void remove(animation* a);
    void purge_unowned();
    animation* find_for_actor(const actor* a) const;
    void stop_for_actor(const actor* a);
    void stop_all();
    int32_t count() const { return static_cast<int32_t>(entries.size()); }
    animation* at(int32_t i) const { return entries[static_cast<size_t>(i)].get(); }
    void clear() { entries.clear(); }

private:
    std::vector<std::unique_ptr<animation>> entries;
};

// The program's list.
animation_list& the_animation_list();
