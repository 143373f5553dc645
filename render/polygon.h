#pragma once
// The face record of every 3D object (bodies, fixtures, limbs, ropes, sprites,
// portals, camera volumes, water, shadows): vertices, per-vertex light and
// texture coordinates, normals, colour, shading kind, texture and flags, and
// the operations on one face. The per-frame pipeline that culls, clips and
// fills the face works on the same record (polygon_pipeline.h).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/math/polygon_shape.h"
#include "base/math/vec3.h"

struct so3;
struct tmap;
struct screen_vertex;

// The model-side vertex of an object: object space, then world space.
struct body_vertex {
    vec3 model{};
    vec3 world{};
};

struct polygon_normals {
    vec3 model_normal{};
    vec3 world_normal{};
    // The camera rotation applied to the world normal, by the drawing caller.
    vec3 view_normal{};
};

// What the renderer reads of the body that owns a polygon. The world's
// polygonal_body derives from it; a polygon's vertex slots point into
// `vertices`, and the index of a slot there is the index of its light and of
// its view vertex.
struct polygon_owner {
    polygon_owner() = default;
    polygon_owner(const polygon_owner&) = delete;
    polygon_owner& operator=(const polygon_owner&) = delete;
    virtual ~polygon_owner() = default;

    // Gives the vertices ids that no other owner's vertices have (for the
    // shared-edge test); call after sizing `vertices`.
    void number_vertices();

    std::vector<body_vertex> vertices;
    std::vector<float> vertex_lights;
    std::vector<polygon_normals> normals;
    std::vector<tmap*> tmaps;
    // polygon::body_depth.
    float depth = 0.0f;
    int32_t first_vertex_id = 0;
};

class polygon;

// The maths' view of a polygon (base/math/polygon_shape.h): its own copies of
// the world and model positions, so it lives only as long as it is used.
class polygon_view {
public:
    explicit polygon_view(const polygon& p);
    // The same, with the flags word writable (a marked hit sets 0x2 there).
    explicit polygon_view(polygon& p);
    polygon_view(const polygon_view&) = delete;
    polygon_view& operator=(const polygon_view&) = delete;

    const polygon_shape& shape() const { return shape_; }
    operator const polygon_shape&() const { return shape_; }

private:
    std::array<vec3, 6> world_{};
    std::array<vec3, 6> model_{};
    std::array<int32_t, 6> ids_{};
    polygon_shape shape_{};
};

class polygon {
public:
    static constexpr int32_t max_vertices = 6;
    // Slot n repeats slot 0.
    static constexpr int32_t slot_count = max_vertices + 1;

    static constexpr uint32_t flag_replacement_texture = 0x1;
    static constexpr uint32_t flag_marked = 0x2;
    static constexpr uint32_t flag_drawn = 0x4;
    static constexpr uint32_t flag_vertex_removed = 0x8;
    static constexpr uint32_t flag_crosses_near = 0x10;
    static constexpr uint32_t flag_crosses_far = 0x20;
    static constexpr uint32_t flag_bound = 0x80;
    static constexpr uint32_t flag_repeat = 0x200;
    static constexpr uint32_t flag_affine = 0x400;
    static constexpr uint32_t flag_hidden = 0x1000;
    static constexpr uint32_t flag_translucent = 0x2000;
    static constexpr uint32_t flag_uniform_light = 0x20000;
    static constexpr uint32_t flag_uniform_shade = 0x80000;
    static constexpr uint32_t flag_translucency_kind = 0x300000;
    static constexpr uint32_t flag_low_detail_hidden = 0x800000;
    static constexpr uint32_t flag_keep_texture = 0x2000000;

    static constexpr int32_t kind_flat = 0;
    static constexpr int32_t kind_textured = 1;
    static constexpr int32_t kind_none = 2;
    static constexpr int32_t kind_flat_portal = 3;
    static constexpr int32_t kind_shadow = 4;
    static constexpr int32_t kind_wire = 5;

    polygon();
    // n outside 0..6 is taken as the nearest of those.
    explicit polygon(int32_t n);

    void set_vertex_count(int32_t n);
    // Slot i takes the vertex and the light pointed to (0 for none); slot 0
    // also fills the closing slot n.
    void set_vertex(int32_t i, body_vertex* vertex, const float* light);
    void copy_from(const polygon& source, polygon_owner& new_body);
    void reload_lights();

    void compute_model_normal(int32_t i, polygon_normals* normals_array);
    void compute_world_normal(int32_t i, polygon_normals* normals_array);
    // From entries 0, 1 and 2 of the current vertex list.
    void compute_view_normal();
    // Into `centroid` and `world_centroid`.
    void compute_centroid();
    void compute_world_centroid();
    bool contains_point(const vec3& p) const;
    // False when p lies inside every edge; else p moves onto the boundary.
    bool clamp_point_inside(vec3& p) const;

    void update_shade_step();
    void light_from_scheme();
    float light_at(float x, float y, float z) const;
    void planarise_quad_lights();

    void set_tmap(::tmap* map, const so3& rotation, const vec3& offset);
    void get_uv_bounds(float& min_u, float& min_v, float& max_u, float& max_v) const;
    void check_uv();
    void replace_texture(bool on);

    float body_depth() const;
    bool is_hidden() const;
    bool is_translucent() const;
    // Flag bits 20 and 21 as a number.
    int32_t translucency_kind() const { return static_cast<int32_t>((flags >> 20) & 3u); }

    polygon_view shape() const { return polygon_view(*this); }
    polygon_view shape() { return polygon_view(*this); }

    // The per-frame pipeline, in calling order (polygon_pipeline.cpp).
    void begin(const body_vertex* body_vertices, screen_vertex* screen_vertices);
    void set_first_vertex(const body_vertex* body_vertices, screen_vertex* screen_vertices);
    bool test_backface();
    void cull(int32_t near_z, int32_t far_z);
    void cull_normalised(int32_t near_z, int32_t far_z);
    void clip_near(float near_z);
    void clip_to_window(int32_t top, int32_t bottom, int32_t left, int32_t right);
    void draw();
    vec3 screen_max() const;
    vec3 screen_min() const;
    void print() const;
    void remove_vertex(int32_t i);
    void insert_vertex(int32_t i);

    int32_t vertex_count = 0;
    std::array<body_vertex*, slot_count> vertices{};
    std::array<float, slot_count> lights{};
    std::array<float, slot_count> us{};
    std::array<float, slot_count> vs{};
    polygon_normals* normals = nullptr;
    vec3 centroid{};
    vec3 world_centroid{};
    int32_t colour = 1;
    int32_t shade_step = 31;
    uint32_t flags = 0x48;
    int32_t spare_word = 0;
    int32_t kind = 0;
    int32_t tag = 1;
    // Printed as the polygon's number in diagnostics.
    int32_t number = 0;
    polygon_owner* body = nullptr;
    ::tmap* tmap = nullptr;
    float spare_float = -1000.0f;
    int32_t pass = 0;
    int32_t shading_word = 0;
};

// The i / 3 table of vertex indexing, filled by the first polygon built.
extern std::array<uint8_t, 768> vertex_index_table;

// The colour of a polygon whose texture coordinates check_uv refuses.
extern int32_t bad_uv_colour;
// The flicker state of point lights (light_from_scheme).
extern int32_t flicker_seed;

// Replacement textures: pairs (base tmap, replacement tmap), up to 1536.
struct texture_replacement {
    ::tmap* base = nullptr;
    ::tmap* replacement = nullptr;
};
inline constexpr int32_t texture_replacement_capacity = 1536;
extern std::array<texture_replacement, texture_replacement_capacity> texture_replacements;
extern int32_t texture_replacement_count;
extern int32_t texture_replacement_failures;
// The name of the variant texture the next replace_texture(true) loads.
extern std::array<char, 80> replacement_texture_name;
void release_texture_replacements();

// Script events, weapons, brains and the water call these; they do nothing.
void enable_fogging_hook();
void disable_fogging_hook();
void polygon_empty_hook();
void polygon_water_hook();

// The geometry operations of base/math on polygon records.
bool polygons_share_edge(const polygon& a, const polygon& b);
bool polygon_behind(const polygon& a, const polygon& b);
bool polygon_in_front(const polygon& a, const polygon& b);
int polygon_depth_order(const polygon& a, const polygon& b);
int polygon_depth_order_alt(const polygon& a, const polygon& b);
int classify_polygon(const polygon& poly, const vec3& point, const vec3& normal);
int classify_pair(const polygon& a, const polygon& b, const vec3& point, const vec3& normal);
bool find_separating_plane(const polygon& a, const polygon& b, vec3& out_point, vec3& out_normal);
float polygon_radius(const polygon& poly);
// The camera's position is the render camera's.
bool polygon_faces_camera_far(const polygon& poly);
bool sphere_touches_polygon(const polygon& poly, float cx, float cy, float cz, float radius);
struct capsule;
int capsule_polygon_hit(const capsule& c, const polygon& poly, int32_t& out_count, std::span<vec3> out_points,
                        int32_t& out_inside);
bool segment_crosses_polygon(const vec3& a, const vec3& b, const polygon& poly);
bool segment_polygon_point(const vec3& a, const vec3& b, const polygon& poly, int32_t& out_crossed,
                           vec3& out_point);
bool segment_convex_polygon(const vec3& a, const vec3& b, const polygon& poly, int32_t& out_crossed,
                            vec3& out_point);
bool polygons_intersect(const polygon& a, const polygon& b, vec3& out_point);
// list holds count records; with mark the hit polygon gets flag 0x2.
bool polygon_hits_polygon_list(const polygon& a, polygon* list, int32_t count, bool mark, vec3& out_point,
                               const vec3& direction);
