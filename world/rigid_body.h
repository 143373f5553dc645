#pragma once
// One polygon model as loaded from an .OFF file: vertices, polygons with
// their planes and flags, placed textures, the impact material, size figures
// and per-vertex lighting. Built from a file once; every further user of the
// same model gets a copy (with a colour variant of its textures).
#include <array>
#include <cstdint>
#include <string>
#include <iosfwd>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "base/static_array.h"
#include "platform/impact_material.h"
#include "render/polygon.h"

class room;
class off_file;
class token_file;

// Polygon flag bits set from the model file (the renderer's own bits are in
// polygon.h).
namespace body_flags {
inline constexpr uint32_t river = 0x100;
inline constexpr uint32_t flag_b = 0x400;
inline constexpr uint32_t flag_c = 0x800;
inline constexpr uint32_t hidden = 0x1000;
inline constexpr uint32_t translucent = 0x2000;
inline constexpr uint32_t value_2 = 0x4000;
inline constexpr uint32_t lava = 0x8000;
inline constexpr uint32_t lava_bed = 0x10000;
inline constexpr uint32_t self_lit = 0x20000;
inline constexpr int32_t translucency_shift = 20;
inline constexpr uint32_t lava_bed_relative = 0x400000;
inline constexpr uint32_t swinvisible = 0x800000;
inline constexpr uint32_t nohero = 0x1000000;
inline constexpr uint32_t nogore = 0x2000000;
inline constexpr uint32_t camclip = 0x4000000;
inline constexpr uint32_t nocamclip = 0x8000000;
inline constexpr uint32_t noropetrap = 0x10000000;
inline constexpr uint32_t danger = 0x20000000;
}  // namespace body_flags

struct light_sphere {
    vec3 centre{};
    float radius = 0.0f;
    float radius_squared = 0.0f;
};

// The light spheres of a room, newest first.
class light_sphere_list {
public:
    // Falloff of the inverse-square light outside a sphere's bright zone.
    static constexpr float falloff = 0.0003f;
    // Spheres one light chain may put down; a chain of tiny spheres along a
    // long segment stops there.
    static constexpr int32_t chain_capacity = 1024;

    void add(const vec3& centre, float radius);
    // A one-node light volume: an ellipsoid with semi-axes a, b and c.
    void add_ellipsoid(const vec3& centre, float a, float b, float c);
    // A two-node light volume: spheres touching along the segment from p0 to
    // p1, their radius growing from r0 to r1. A radius not above 0 or a
    // segment of no length gives only the two end spheres.
    void add_chain(const vec3& p0, float r0, const vec3& p1, float r1);
    // 0 to 0.999: fully lit inside about sqrt(r^2 + 3333) of a centre, then
    // falling with the inverse square of the distance.
    float light_sum(const vec3& p) const;

    int32_t count() const { return static_cast<int32_t>(spheres_.size()); }
    // In list order: 0 is the newest.
    const light_sphere& sphere(int32_t i) const { return spheres_[spheres_.size() - 1 - static_cast<size_t>(i)]; }

private:
    // Oldest first; the list runs from the back.
    std::vector<light_sphere> spheres_;
};

class rigid_body : public polygon_owner {
public:
    static constexpr int32_t name_size = 40;
    static constexpr int32_t limb_cap_capacity = 16;
    static constexpr int32_t registry_capacity = 2048;
    // The mass of a model is the volume of its bounds times 1/216.
    static constexpr float mass_factor = 0.0046296297f;

    static constexpr int32_t lit_with_level = 0;
    static constexpr int32_t never_lit = 1;
    static constexpr int32_t relit_when_moved = 2;

    rigid_body();
    // A copy with its own arrays and the colour variant of each texture; not
    // registered, in no room.
    rigid_body(const rigid_body& source, int32_t colour);
    // The model of the file: palette goes with every plain-layout texture,
    // folder prefixes texture paths, limb_caps collects the limb-cap faces,
    // offset moves a typed-layout model, colour picks a texture variant.
    rigid_body(const char* name, const char* palette, const char* folder, int32_t limb_caps, const vec3& offset,
               int32_t colour);
    ~rigid_body() override;
    rigid_body(const rigid_body&) = delete;
    rigid_body& operator=(const rigid_body&) = delete;

    // Reads the typed layout into the body.
    void open_rigid(const char* name, const char* folder, int32_t limb_caps, int32_t colour);

    // Light of every vertex from the light spheres of its room (and, with
    // neighbours, those of the rooms beyond its scissors), copied into the
    // polygons with their shades.
    void compute_lighting(int32_t with_neighbours);

    void rotate_model(const so3& rotation);
    void translate(const vec3& offset);
    // Moves the model so that the first vertex no polygon uses is at the origin.
    void move_pivot_to_origin();
    void build_vertex_normals() { move_pivot_to_origin(); }
    void recompute_normals();

    // 3 also makes every polygon lava and lava bed.
    void set_polygon_tags(int32_t value);
    void set_polygon_tags_2() { set_polygon_tags(2); }
    void set_polygon_kinds(int32_t value);
    // False when the lists are full.
    bool add_limb_cap(int32_t polygon_index, const char* limb_name);
    void hide_tagged_polygons();
    void show_polygons_of(int32_t limb);

    // 0 for a body without vertices.
    float min_world_y() const;
    uint32_t terrain_flag_8() const { return terrain_flags & 8u; }
    void dump(std::ostream& out) const;
    // To the standard output.
    void dump() const;

    std::array<char, name_size> name{};
    int32_t lighting_mode = lit_with_level;
    int32_t vertex_count = 0;
    int32_t polygon_count = 0;
    int32_t texture_count = 0;
    // First three floats of each vertex's normal record.
    std::vector<vec3> vertex_normals;
    std::vector<polygon> polygons;
    impact_material material;
    uint32_t terrain_flags = 0;
    float mass = 0.0f;
    float radius = 0.0f;
    float moment = 0.0f;
    vec3 centre{};
    vec3 world_centre{};
    vec3 view_centre{};
    ::room* room = nullptr;
    int32_t limb_cap_count = 0;
    std::array<int32_t, limb_cap_capacity> limb_cap_polygons{};
    std::array<int32_t, limb_cap_capacity> limb_cap_limbs{};
    // Set for bodies whose placed textures were made for them (from the file
    // or as a copy's variants); bodies assembled in code keep their owners'.
    int32_t owns_textures = 0;

protected:
    void compute_derived_figures();

private:
    void read_plain(token_file& reader, const char* palette, const char* folder);
    void allocate(int32_t vertices_wanted, int32_t polygons_wanted, int32_t textures_wanted);
    void write_statistics();
};

// The bodies built from files, in order of loading.
extern static_array<rigid_body*> rigid_body_registry;
// The path of a body's picture: the model folder, the current terrain's
// folder and the name, the terrain's own picture; a folder that has none for
// this terrain shares the picture beside its models.
std::string terrain_texture_path(const char* folder, const char* name);

void light_all_rigid_bodies();

// Counts the size of the body being read (56 per vertex, 4 per texture, 216
// per polygon, 288 for the body); the fixture reader counts into it too.
extern int32_t body_size_counter;
// Writes the size line of a body just built to the fixtures log under
// "diagfiles" (the running counter, then the total) and starts the counter
// again.
void write_body_size_line(const char* heading, int32_t polygon_count, int32_t vertex_count, const char* name);
