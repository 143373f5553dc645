#pragma once
// One node of an actor's body: a joint carrying one to six alternative
// bodies (one current), an offset from its parent's joint, an orientation
// relative to its parent and up to eight children. The tree is posed from
// the actor's position once a frame, drawn, measured, cut and saved.
#include <array>
#include <cstdint>
#include <memory>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "host/files.h"
#include "platform/impact_material.h"

class actor;
class fighter;
class polygonal_body;
class room;
struct body_vertex;
struct camera_view;
struct joint;

// How the draw pass tints a limb by its damage.
enum class limb_tint : int32_t { none, red, yellow, green };

// The tint of a limb with that hit-point ratio (a maximum not above zero
// counts as 1.0), hit state and configuration switches.
limb_tint limb_damage_tint(float hit_points, float max_hit_points, int32_t hit_state, int32_t overlay_or_demo,
                           int32_t countdown);

class limb {
public:
    static constexpr int32_t body_capacity = 6;
    static constexpr int32_t child_capacity = 8;
    static constexpr size_t directory_size = 32;
    // One saved limb: the current body's world position, then the local
    // orientation as nine floats row by row and the three angle words.
    static constexpr size_t record_size = 60;

    // The spare node of a fighter: no bodies, no children.
    limb();
    // Loads each body file through the shared model registry, moved by
    // minus the offset. The directory must fit its 31 characters and the
    // count 1 to 6 (the loader refuses other files before this).
    limb(const char* const* body_files, int32_t body_count, const char* prefix, const char* dir,
         const impact_material& limb_material, int32_t limb_id, ::actor* owner, float x, float y, float z,
         int32_t colour);
    // Deletes the free weapons made of this limb, has a holder let go of
    // it, then frees the loaded subtree and the bodies, and tells the owner.
    ~limb();
    limb(const limb&) = delete;
    limb& operator=(const limb&) = delete;

    // One given body (a weapon taken into the hand).
    void set_single_body(std::unique_ptr<polygonal_body> new_body, const impact_material& limb_material,
                         int32_t limb_id);
    void select_body(int32_t index);
    // Takes ownership of the child.
    void set_child(int32_t slot, std::unique_ptr<limb> child);
    // Into the first empty slot (only `children` changes); posed at once.
    int32_t attach_child(limb* child);
    // The child leaves both arrays and goes to the caller; null when no
    // child has that id.
    std::unique_ptr<limb> detach_child(int32_t limb_id);
    limb* find_by_id(int32_t limb_id);
    limb* find_attached(int32_t limb_id);
    bool is_in_chain(const limb* target) const;
    vec3& offset_from_root(vec3& out) const;
    bool is_vertex_of_chain(const body_vertex* vertex) const;
    float child_offset_length(int32_t slot) const;
    float child_offset_height(int32_t slot) const;
    vec3& point_motion(vec3& out, const vec3& world_point) const;
    void mark_severed();

    // Whole-tree visitors over this limb and its attached children.
    void transform_tree();
    void prepare_tree(const camera_view& camera);
    void draw_tree(::actor* owner);
    void update_world_centres();
    void touch_textures_tree();
    void fade_step_tree();
    void translate_tree(const vec3& v);
    void set_room_tree(room* r);
    void store_world_orientations();
    void rescale_tree(float factor);
    void reapply_scale();
    void derive_local_orientations();
    vec3& world_max_tree(vec3& out) const;
    vec3& world_min_tree(vec3& out) const;

    void center_of_mass(vec3& centre, float& mass) const;
    float inertia_about_axis(const vec3& point, const vec3& axis) const;
    void pose_tree(float x, float y, float z, const so3& parent_orientation);
    void bind_skin();
    void open_wounds(limb* cut_from);

    // Depth first over `loaded_children`, parent first.
    void save(host::file_stream& stream) const;
    // "Restore file corrupt." on a short read.
    void restore(host::file_stream& stream);

    int32_t id = -1;
    int32_t hit_state = 0;
    ::actor* actor = nullptr;
    std::array<char, directory_size> directory{};
    polygonal_body* body = nullptr;
    int32_t body_index = 0;
    int32_t body_count = 0;
    std::array<std::unique_ptr<polygonal_body>, body_capacity> bodies;
    limb* parent = nullptr;
    int32_t child_count = 0;
    std::array<limb*, child_capacity> children{};
    // The tree is owned through these; severing leaves them in place.
    std::array<std::unique_ptr<limb>, child_capacity> loaded_children;
    vec3 offset{};
    vec3 loaded_offset{};
    so3 local_orientation{};
    vec3 previous_position{};
    so3 previous_orientation{};
    // 1.0 when a blade touched the limb this step.
    float hit_mark = 0.0f;
    int32_t severable = 0;
    ::joint* joint = nullptr;
    int32_t keep_orientation = 0;
    int32_t severed = 0;
    so3 stored_orientation{};
    impact_material material{};
    fighter* holder = nullptr;
    int32_t pose_locked = 0;
    float scale = 1.0f;
};
