#pragma once
// The actor base: an entity with a position, an orientation, a velocity, a
// room, a brain, thirteen sounds and a body of limbs indexed by the limb-name
// table. It fixes the order of an actor's work in a step, loads the body
// from the actor's files, keeps the limb table, severs limbs and answers
// position, distance and team queries. The fighter and the tentacle supply
// everything that depends on hit points, attributes, weapons and motion.
#include <array>
#include <cstdint>
#include <memory>

#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "platform/sound_system.h"
#include "world/entity.h"

class blood_spray;
class brain;
class camera;
class environment_reference;
class room;
class token_file;
struct camera_view;

// Eighteen orientations (one, then sixteen, then one) among further words;
// the base keeps the record and does not read it.
struct default_pose_record {
    std::array<so3, 18> orientations{};
};

class actor : public entity {
public:
    static constexpr int32_t sound_count = 13;
    static constexpr size_t directory_size = 80;
    static constexpr int32_t limb_slot_count = limb_name_count;
    // A body holds at most one limb per row of the limb-name table.
    static constexpr int32_t tree_limb_capacity = limb_name_count;
    static constexpr int32_t no_damage_cap = 100000;

    // At the origin, number 0, no name.
    actor();
    actor(float x, float y, float z, environment_reference* env, int32_t actor_number, int32_t name_id);
    ~actor() override;

    // Entity slots.
    class room* room() override { return room_; }
    float light_level() override { return 1.0f; }
    void draw(camera& view) override;
    int32_t reaches_through(scissor*) override { return 0; }
    vec3& position(vec3& out) override { return out = position_; }
    so3& orientation() override { return orientation_; }

    // Actor slots, in the order of the actor's table of operations.
    virtual void pre_control() {}
    virtual void reset_state();
    virtual void prepare_limbs(const camera_view& camera);
    virtual void update();
    virtual void control_step();
    virtual void physics_step() {}
    virtual void integrate_motion(int32_t skip);
    virtual void update_state();
    virtual void update_pose() {}
    virtual void update_weapons() {}
    virtual void set_shared_word(int32_t value);
    virtual float current_height() { return 0.0f; }
    virtual float floor_height() { return 0.0f; }
    virtual void idle_hook(int32_t) {}
    // The subclasses find the room; the base keeps the one it has.
    virtual void update_room() {}
    // Limb status: the subclasses keep hit points; the base has none.
    virtual int32_t limb_destroyed(int32_t) { return 0; }
    virtual float limb_armour(int32_t) { return 0.0f; }
    virtual float limb_max_hp(int32_t) { return 0.0f; }
    virtual float limb_hp(int32_t) { return 0.0f; }
    virtual float hit_points() { return 0.0f; }
    virtual void set_limb_hp(int32_t, float) {}
    virtual void set_hit_points(float) {}
    virtual int32_t blood_color() { return 0; }
    virtual int32_t bleeds() { return 0; }
    virtual void on_limb_severed(limb*) {}
    virtual int32_t max_damage_takeable() { return no_damage_cap; }
    // A blow landed at point with that impulse on the limb of the slot.
    virtual void hit_reaction(const vec3& /*point*/, const vec3& /*impulse*/, int32_t /*slot*/, float /*damage*/) {}
    virtual void on_limb_deleted(limb*) {}
    virtual void rescale(float factor);
    // Whether the actor lives; speech and the sounds ask any actor.
    virtual int32_t is_alive() const { return 1; }

    // The act file is open and past its four leading tokens; prefix is the
    // palette name handed to the bodies. A file that asks for more than the
    // tree holds throws file_error naming it.
    void load_body(token_file& act_file, const char* path, const char* prefix, int32_t colour);
    // "Couldn't find limb %s" for the first missing row 0 to 15 when required.
    void rebuild_limb_table(int32_t required);
    void refresh_limb_table();
    // The cut-off subtree flies off as a loose limb with half the velocity;
    // the wound's spray (or null) streams from it in that colour.
    int32_t sever_limb(limb* cut, float vx, float vy, float vz, blood_spray* spray, int32_t colour);
    void sever_limb_quietly(limb* cut);
    void restore_limb_tree(limb* l);
    int32_t limb_chain_broken(int32_t slot);
    void play_sever_sound();
    void pose_limbs();
    void update_limb_transforms();
    void draw_limbs();
    vec3& bounds_max(vec3& out) const;
    vec3& bounds_min(vec3& out) const;
    void fade_limbs_step();
    void touch_limb_textures();
    void set_room(class room* r);
    so3& limb_world_orientation(so3& out, int32_t slot) const;
    void set_limb_orientation(int32_t slot, const so3& r);
    void premultiply_limb_orientation(int32_t slot, const so3& r);
    void postmultiply_limb_orientation(int32_t slot, const so3& r);
    void reset_limb_orientations(limb* l);
    void nop_hook() {}

    vec3* get_position(vec3& out) const {
        out = position_;
        return &out;
    }
    vec3* get_velocity(vec3& out) const {
        out = velocity;
        return &out;
    }
    vec3& offset_to(vec3& out, const actor& other) const { return out = other.position_ - position_; }
    vec3& horizontal_offset_to(vec3& out, const actor& other) const;
    float distance_to(const actor& other) const;
    static float horizontal_distance_to(const actor& a, const actor& b);
    float inverse_scale() const { return 1.0f / scale; }
    int32_t get_team() const;
    // The hero (the cast's), with the data folder "the_hero\", without
    // regard to case.
    int32_t is_hero_directory() const;

    std::unique_ptr<default_pose_record> default_pose = std::make_unique<default_pose_record>();
    class room* room_ = nullptr;
    int32_t active = 1;
    int32_t state_word = 0;
    vec3 previous_position{};
    vec3 position_{};
    so3 orientation_{};
    // World units per second.
    vec3 velocity{};
    std::array<int32_t, 3> angles{};
    std::array<int32_t, 3> angle_rates{};
    int32_t subclass_word = 0;
    float subclass_float = 5.5f;
    int32_t first_update = 1;
    int32_t reset_word = 0;
    int32_t team = 0;
    environment_reference* environment = nullptr;
    int32_t number = 0;
    // Owned.
    ::brain* brain = nullptr;
    ::brain* brain_in_charge = nullptr;
    int32_t controllable = 1;
    int32_t reserved_flag = 0;
    // With its trailing backslash ("the_hero\").
    std::array<char, directory_size> directory{};
    // Without extension.
    std::array<char, directory_size> body_path{};
    std::array<sample_ref, sound_count> sounds{};
    float scale = 1.0f;
    std::unique_ptr<limb> limb_tree;
    int32_t external_animation = 0;
    std::array<limb*, limb_slot_count> limb_table{};
    float total_mass = 0.0f;
    std::array<float, limb_slot_count> mass_fractions{};
    // Marks the hero where no cast answers (an actor built on its own).
    int32_t hero = 0;
    // How far a ridden fixture carried the actor in this step (the fighting
    // camera moves with it), and the eye's height over the view point.
    vec3 carried_this_step{};
    float eye_offset = 0.0f;
    // Casts the blob shadow only, whatever the detail level asks.
    int32_t blob_shadow_only = 0;
};

// The program-wide word of set_shared_word (a fighter's reset sets it to 7).
extern int32_t g_actor_shared_word;
// Frames per second times the global scale (23.4) and the scaled gravity;
// every fighter reset writes them again.
extern float g_rate_per_second;
inline constexpr int32_t g_frames_per_second = 18;
extern float g_base_gravity;
// The program-wide "draw only the first actor" switch.
extern int32_t g_draw_first_actor_only;
