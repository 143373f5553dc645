#pragma once
// The builder of the sample levels' models: faces designed in world units
// around the model's origin, y up, textured from the level folder's texture
// set by material, and the standard, collide, river and crush face types
// the levels use. Shared by the sample levels' writers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/vec3.h"
#include "tools/writers/off_writer.h"

namespace writers::level_building {

// The level's surfaces: a texture of the level's folder each, with the size
// in world units of one repeat of its picture. The water surface is a body
// that does not repeat its pictures: one picture spans two of its cells
// exactly, so that none crosses the picture's edge.
struct material {
    const char* name;
    float repeat;
    std::array<uint32_t, 3> colour;  // what a flat drawing would show
};
inline constexpr std::array<material, 8> materials{{{"flags", 192.0f, {0x98, 0x8c, 0x70}},
                                                    {"stone", 128.0f, {0x80, 0x80, 0x78}},
                                                    {"planks", 128.0f, {0x8b, 0x5a, 0x2b}},
                                                    {"wood", 96.0f, {0x8b, 0x5a, 0x2b}},
                                                    {"metal", 64.0f, {0xb0, 0xb8, 0xc0}},
                                                    {"water", 100.0f, {0x30, 0x60, 0xb0}},
                                                    {"dirt", 160.0f, {0x7a, 0x5c, 0x3c}},
                                                    {"lava", 120.0f, {0xe0, 0x50, 0x10}}}};
// The courtyard's own materials: the first six.
inline constexpr size_t courtyard_material_count = 6;

inline const material& material_named(const std::string& name) {
    for (const material& m : materials)
        if (name == m.name) return m;
    return materials[1];
}

inline constexpr const char* axis_names[3] = {"x", "y", "z"};

// A model designed in world units around its own origin, y up, each face
// wound so that the cross product of its first two edges points out of the
// solid (into the room for floors and walls seen from inside). Each face is
// textured with its material, projected along the axis its normal is nearest.
class model_builder {
public:
    explicit model_builder(const char* notes = "courtyard sample level") {
        file.version = 3;
        file.scale = 1.0f;
        file.notes = notes;
        file.notes_2 = "made by make_sample_data";
        // The portals' surface: portals are never drawn.
        off_surface_text portal;
        portal.name = "portal";
        portal.colour = {0, 0, 0};
        file.surfaces.push_back(portal);
    }
    int32_t vertex(float x, float y, float z) { return file.add_world_vertex({x, y, z}); }
    int32_t vertex(const vec3& v) { return vertex(v.x, v.y, v.z); }
    void face(const std::string& type, const std::string& material_name, std::vector<int32_t> corners) {
        use_type(type);
        file.add_world_face(type, surface(material_name, corners), corners);
    }
    // A flat quad from a across to c (b and d the other corners, in drawing
    // order), cut into cells no longer than `cell` along either edge.
    void panel(const std::string& type, const std::string& material_name, const vec3& a, const vec3& b, const vec3& c,
               const vec3& d, float cell) {
        const int32_t nu = cells_along(vec3::length(b - a), cell);
        const int32_t nv = cells_along(vec3::length(d - a), cell);
        std::vector<std::vector<int32_t>> grid(static_cast<size_t>(nu + 1), std::vector<int32_t>(static_cast<size_t>(nv + 1)));
        for (int32_t i = 0; i <= nu; ++i)
            for (int32_t j = 0; j <= nv; ++j) {
                const float s = static_cast<float>(i) / static_cast<float>(nu);
                const float t = static_cast<float>(j) / static_cast<float>(nv);
                // c = b + d - a for the flat quads used here.
                const vec3 p = a + (b - a) * s + (d - a) * t + (c - b - d + a) * (s * t);
                grid[static_cast<size_t>(i)][static_cast<size_t>(j)] = vertex(p);
            }
        for (size_t i = 0; i < static_cast<size_t>(nu); ++i)
            for (size_t j = 0; j < static_cast<size_t>(nv); ++j)
                face(type, material_name, {grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1]});
    }
    // (x0, z0) .. (x1, z1) at height y, facing up.
    void floor(float x0, float z0, float x1, float z1, float y, const std::string& material_name,
               const std::string& type = "floor", float cell = 0.0f) {
        panel(type, material_name, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, cell);
    }
    // An unseen copy of a floor that loose objects and sprites land on (the
    // floor search for walkers leaves such faces out).
    void collider(float x0, float z0, float x1, float z1, float y) { floor(x0, z0, x1, z1, y, "stone", "collide"); }
    // A box from its lowest to its highest corner with outward faces, each
    // cut into cells of at most `cell`; the bottom face may take a type of
    // its own, and faces no one sees may be left out.
    void box(const vec3& low, const vec3& high, const std::string& material_name, const std::string& type = "solid",
             const std::string& bottom_type = "", float cell = 0.0f, bool bottom = true) {
        auto corner = [&](int32_t i) {
            return vec3{(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z};
        };
        auto add = [&](int a, int b, int c, int d, const std::string& t) {
            panel(t, material_name, corner(a), corner(b), corner(c), corner(d), cell);
        };
        add(0, 4, 6, 2, type);
        add(1, 3, 7, 5, type);
        if (bottom) add(0, 1, 5, 4, bottom_type.empty() ? type : bottom_type);
        add(2, 6, 7, 3, type);
        add(0, 2, 3, 1, type);
        add(4, 5, 7, 6, type);
    }
    void add_type(const std::string& name, const std::string& text) {
        if (std::find(type_names.begin(), type_names.end(), name) != type_names.end()) return;
        type_names.push_back(name);
        file.types.push_back(text);
    }

    typed_off file;

private:
    static int32_t cells_along(float length, float cell) {
        if (!(cell > 0.0f)) return 1;
        return std::max(1, static_cast<int32_t>(std::ceil(length / cell - 0.001f)));
    }
    // The surface of a material projected along the face's main axis.
    std::string surface(const std::string& material_name, const std::vector<int32_t>& corners) {
        if (material_name == "portal") return material_name;
        const auto at = [&](size_t i) {
            const vec3& f = file.vertices[static_cast<size_t>(corners[i])];
            return vec3{-f.x, f.y, f.z};
        };
        vec3 n{};
        vec3::cross(n, at(1) - at(0), at(2) - at(0));
        const float x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
        const int32_t axis = x >= y && x >= z ? 0 : y >= z ? 1 : 2;
        const std::string name = material_name + "_" + axis_names[axis];
        for (const off_surface_text& s : file.surfaces)
            if (s.name == name) return name;
        const material& m = material_named(material_name);
        off_surface_text t;
        t.name = name;
        t.colour = m.colour;
        t.texture_image = std::string(m.name) + ".bmp";
        t.texture_flags = axis == 0 ? 1u : axis == 1 ? 2u : 0u;
        t.texture_size = {m.repeat, m.repeat, m.repeat};
        file.surfaces.push_back(t);
        return name;
    }
    void use_type(const std::string& type) {
        if (type == "River")
            // Hidden (flag D): the water surface over it shows the pool; the
            // face stays for the floor search's water height.
            add_type(type, off_standard_type(type, false, false, false, true, "compute", 0, 0, {}, "translucent"));
        else if (type == "water")
            // The water surface: drawn after what stands in it and blended
            // with it, three parts water to one of what lies under it.
            add_type(type, off_standard_type(type, false, false, false, false, "compute", 0, 0, {}, "-xluc2"));
        else if (type == "collide")
            // Flag C: what moving objects bounce off; flag D hides it;
            // "-camclip" keeps it in the rooms' floor grids.
            add_type(type, off_standard_type(type, false, false, true, true, "compute", 0, 0, {}, "-camclip"));
        else if (type == "crush")
            add_type(type, off_standard_type(type, false, false, false, false, "compute", 0, 0, {}, "-crusher 1"));
        else
            add_type(type, off_standard_type(type));
    }
    std::vector<std::string> type_names;
};

}  // namespace writers::level_building
