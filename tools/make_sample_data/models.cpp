// "models\": the sample set's own models, each in the typed layout (name.off,
// version 3) and the plain layout (name_plain.off, version 1): a crate, a
// pillar, a door, a sword, a shield, a throwing stone and the floor, walls and stairs of a
// small courtyard. Designed in world units (about a centimetre; a fighter
// stands some 180 tall), y up, every face wound so that the cross product of
// its first two edges points out of the solid. Textures are named by material
// ("stone", "wood", "metal"), one surface per material and projection axis.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/off_writer.h"

namespace {

struct face {
    std::string material;
    std::string type;
    std::vector<int32_t> indices;
};

struct model {
    explicit model(std::string model_name) : name(std::move(model_name)) {}

    std::string name;
    float typed_scale = 1.0f;
    std::vector<vec3> vertices;
    std::vector<face> faces;

    int32_t vertex(float x, float y, float z) {
        vertices.push_back({x, y, z});
        return static_cast<int32_t>(vertices.size()) - 1;
    }
    // A box from its lowest to its highest corner, outward faces.
    void box(const vec3& low, const vec3& high, const std::string& material, const std::string& type = "solid",
             bool top = true) {
        std::array<int32_t, 8> v{};
        for (int32_t i = 0; i < 8; ++i)
            v[static_cast<size_t>(i)] =
                vertex((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
        auto add = [&](int a, int b, int c, int d) {
            faces.push_back({material, type, {v[static_cast<size_t>(a)], v[static_cast<size_t>(b)],
                                              v[static_cast<size_t>(c)], v[static_cast<size_t>(d)]}});
        };
        add(0, 4, 6, 2);
        add(1, 3, 7, 5);
        add(0, 1, 5, 4);
        if (top) add(2, 6, 7, 3);
        add(0, 2, 3, 1);
        add(4, 5, 7, 6);
    }
};

// The axis a face's texture is projected along: its normal's largest part.
int32_t face_axis(const model& m, const face& f) {
    const vec3& a = m.vertices[static_cast<size_t>(f.indices[0])];
    const vec3& b = m.vertices[static_cast<size_t>(f.indices[1])];
    const vec3& c = m.vertices[static_cast<size_t>(f.indices[2])];
    vec3 n{};
    vec3::cross(n, b - a, c - a);
    const float x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
    if (x >= y && x >= z) return 0;
    return y >= z ? 1 : 2;
}

const char* const axis_names[3] = {"x", "y", "z"};

std::array<uint32_t, 3> material_colour(const std::string& material) {
    if (material == "wood") return {0x8b, 0x5a, 0x2b};
    if (material == "metal") return {0xb0, 0xb8, 0xc0};
    return {0x80, 0x80, 0x78};
}

// Palette colours of the plain layout's flat polygons.
int32_t material_palette_colour(const std::string& material) {
    if (material == "wood") return 40;
    if (material == "metal") return 24;
    return 16;
}

// The texture projection: one repeat of the picture every 64 units.
constexpr float texture_repeat = 64.0f;

writers::typed_off typed_form(const model& m) {
    writers::typed_off file;
    file.version = 3;
    file.scale = m.typed_scale;
    file.notes = m.name + " (sample model)";
    file.notes_2 = "made by make_sample_data";
    file.declarations.push_back(
        "polygon standard { bool pass bool flag_b bool flag_c bool hidden enum shading { compute yes no } int a int b "
        "float3 v string options }");
    std::vector<std::string> types;
    std::map<std::string, bool> surfaces;
    for (const face& f : m.faces) {
        if (std::find(types.begin(), types.end(), f.type) == types.end()) types.push_back(f.type);
        const int32_t axis = face_axis(m, f);
        const std::string surface = f.material + "_" + axis_names[axis];
        if (surfaces.emplace(surface, true).second) {
            writers::off_surface_text s;
            s.name = surface;
            s.colour = material_colour(f.material);
            s.texture_image = f.material + ".bmp";
            s.texture_flags = axis == 0 ? 1u : axis == 1 ? 2u : 0u;
            // The size is scaled and the centre mirrored and scaled on reading.
            const float size = texture_repeat / m.typed_scale;
            s.texture_size = {size, size, size};
            s.texture_centre = {0.0f, 0.0f, 0.0f};
            s.extra = "DIFF c0";
            file.surfaces.push_back(s);
        }
    }
    for (const std::string& type : types) file.types.push_back(writers::off_standard_type(type));
    for (const vec3& v : m.vertices) file.add_world_vertex(v);
    for (const face& f : m.faces)
        file.add_world_face(f.type, f.material + "_" + axis_names[face_axis(m, f)], f.indices);
    return file;
}

writers::plain_off plain_form(const model& m) {
    writers::plain_off file;
    file.variant = "TMOFF";
    file.unused_count = 0;
    std::map<std::string, int32_t> textures;
    for (const face& f : m.faces) {
        const int32_t axis = face_axis(m, f);
        const std::string key = f.material + "_" + axis_names[axis];
        auto found = textures.find(key);
        if (found == textures.end()) {
            writers::plain_off::texture t;
            t.file_name = f.material + ".txm";
            t.size = {texture_repeat, texture_repeat, texture_repeat};
            t.axis = axis;
            t.detail = 1;
            found = textures.emplace(key, static_cast<int32_t>(file.textures.size())).first;
            file.textures.push_back(t);
        }
        file.polygons.push_back({f.indices, material_palette_colour(f.material), found->second});
    }
    file.vertices = m.vertices;
    return file;
}

model crate() {
    model m("crate");
    m.box({-30.0f, 0.0f, -30.0f}, {30.0f, 60.0f, 30.0f}, "wood");
    return m;
}

// A hexagonal prism standing on the floor.
model pillar() {
    model m("pillar");
    constexpr float radius = 22.0f;
    constexpr float height = 300.0f;
    constexpr float pi = 3.14159265f;
    std::array<int32_t, 6> bottom{};
    std::array<int32_t, 6> top{};
    for (int32_t i = 0; i < 6; ++i) {
        const float angle = static_cast<float>(i) * pi / 3.0f;
        const float x = std::round(radius * std::cos(angle) * 100.0f) / 100.0f;
        const float z = std::round(radius * std::sin(angle) * 100.0f) / 100.0f;
        bottom[static_cast<size_t>(i)] = m.vertex(x, 0.0f, z);
        top[static_cast<size_t>(i)] = m.vertex(x, height, z);
    }
    for (size_t i = 0; i < 6; ++i) {
        const size_t j = (i + 1) % 6;
        m.faces.push_back({"stone", "solid", {bottom[i], top[i], top[j], bottom[j]}});
    }
    m.faces.push_back({"stone", "solid", {top[5], top[4], top[3], top[2], top[1], top[0]}});
    m.faces.push_back({"stone", "solid", {bottom[0], bottom[1], bottom[2], bottom[3], bottom[4], bottom[5]}});
    return m;
}

// A door leaf standing on the floor, its hinge edge at x = -50 and a metal
// handle near the other edge on its -z side.
model door() {
    model m("door");
    m.box({-50.0f, 0.0f, -5.0f}, {50.0f, 200.0f, 5.0f}, "wood", "door");
    m.box({25.0f, 95.0f, -8.0f}, {40.0f, 105.0f, -5.0f}, "metal", "door");
    return m;
}

// Grip at the origin, blade along +y, with the pivot vertex (used by no
// face) in the middle of the grip.
model sword() {
    model m("sword");
    m.box({-2.0f, -20.0f, -2.0f}, {2.0f, 0.0f, 2.0f}, "wood", "blade");
    m.box({-10.0f, 0.0f, -3.0f}, {10.0f, 4.0f, 3.0f}, "metal", "blade");
    const size_t first = m.vertices.size();
    m.box({-3.0f, 4.0f, -0.75f}, {3.0f, 90.0f, 0.75f}, "metal", "blade", false);
    const int32_t tip = m.vertex(0.0f, 100.0f, 0.0f);
    const auto corner = [&](int32_t i) { return static_cast<int32_t>(first) + i; };
    for (const auto& edge : {std::array<int32_t, 2>{2, 6}, {6, 7}, {7, 3}, {3, 2}})
        m.faces.push_back({"metal", "blade", {corner(edge[0]), corner(edge[1]), tip}});
    m.vertex(0.0f, -10.0f, 0.0f);
    return m;
}

// A hexagonal board facing -z with a boss in front and a grip behind; the
// pivot vertex (used by no face) is in the grip.
model shield() {
    model m("shield");
    constexpr float radius = 35.0f;
    constexpr float pi = 3.14159265f;
    std::array<int32_t, 6> front{};
    std::array<int32_t, 6> back{};
    for (int32_t i = 0; i < 6; ++i) {
        const float angle = static_cast<float>(i) * pi / 3.0f + pi / 6.0f;
        const float x = std::round(radius * std::cos(angle) * 100.0f) / 100.0f;
        const float y = std::round(radius * std::sin(angle) * 100.0f) / 100.0f;
        front[static_cast<size_t>(i)] = m.vertex(x, y, -2.0f);
        back[static_cast<size_t>(i)] = m.vertex(x, y, 2.0f);
    }
    for (size_t i = 0; i < 6; ++i) {
        const size_t j = (i + 1) % 6;
        m.faces.push_back({"metal", "solid", {front[i], front[j], back[j], back[i]}});
    }
    m.faces.push_back({"wood", "solid", {front[5], front[4], front[3], front[2], front[1], front[0]}});
    m.faces.push_back({"wood", "solid", {back[0], back[1], back[2], back[3], back[4], back[5]}});
    m.box({-6.0f, -6.0f, -6.0f}, {6.0f, 6.0f, -2.0f}, "metal");
    m.box({-2.0f, -8.0f, 2.0f}, {2.0f, 8.0f, 6.0f}, "wood");
    m.vertex(0.0f, 0.0f, 4.0f);
    return m;
}

// The courtyard: a 1200 x 1200 floor of 4 x 4 flagstones at y = 0, walls
// 300 high and 40 thick around it, and four steps rising along +z. Written
// at scale 10 in the typed layout.
model court_floor() {
    model m("court_floor");
    m.typed_scale = 10.0f;
    constexpr int32_t tiles = 4;
    constexpr float half = 600.0f;
    constexpr float step = 2.0f * half / tiles;
    std::array<std::array<int32_t, tiles + 1>, tiles + 1> grid{};
    for (int32_t i = 0; i <= tiles; ++i)
        for (int32_t j = 0; j <= tiles; ++j)
            grid[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                m.vertex(-half + step * static_cast<float>(i), 0.0f, -half + step * static_cast<float>(j));
    for (size_t i = 0; i < tiles; ++i)
        for (size_t j = 0; j < tiles; ++j)
            m.faces.push_back({"stone", "floor", {grid[i][j], grid[i][j + 1], grid[i + 1][j + 1], grid[i + 1][j]}});
    return m;
}

model court_walls() {
    model m("court_walls");
    m.typed_scale = 10.0f;
    m.box({-640.0f, 0.0f, 600.0f}, {640.0f, 300.0f, 640.0f}, "stone", "wall");
    m.box({-640.0f, 0.0f, -640.0f}, {640.0f, 300.0f, -600.0f}, "stone", "wall");
    m.box({-640.0f, 0.0f, -600.0f}, {-600.0f, 300.0f, 600.0f}, "stone", "wall");
    m.box({600.0f, 0.0f, -600.0f}, {640.0f, 300.0f, 600.0f}, "stone", "wall");
    return m;
}

model court_stairs() {
    model m("court_stairs");
    m.typed_scale = 10.0f;
    for (int32_t i = 0; i < 4; ++i) {
        const float f = static_cast<float>(i);
        m.box({-100.0f, 0.0f, 40.0f * f}, {100.0f, 25.0f * (f + 1.0f), 40.0f * (f + 1.0f)}, "stone", "floor");
    }
    return m;
}

// A fist-sized throwing stone: a lopsided octahedron, its corners pulled
// in and out so that it tumbles like a rock, not a die.
model rock() {
    model m("rock");
    const std::array<vec3, 6> corners{{{9.0f, 1.5f, -1.0f},
                                       {-7.5f, -1.0f, 2.0f},
                                       {1.0f, 8.0f, 1.5f},
                                       {-1.5f, -6.5f, -0.5f},
                                       {0.5f, 2.0f, 7.0f},
                                       {2.0f, -1.0f, -8.5f}}};
    for (const vec3& c : corners) m.vertex(c.x, c.y, c.z);
    // One face per octant, wound outward: x, y, z for an even number of
    // negative axes, else x, z, y.
    for (int32_t octant = 0; octant < 8; ++octant) {
        const int32_t x = (octant & 1) != 0 ? 1 : 0;
        const int32_t y = (octant & 2) != 0 ? 3 : 2;
        const int32_t z = (octant & 4) != 0 ? 5 : 4;
        const int32_t negatives = ((octant & 1) != 0) + ((octant & 2) != 0) + ((octant & 4) != 0);
        if (negatives % 2 == 0)
            m.faces.push_back({"stone", "solid", {x, y, z}});
        else
            m.faces.push_back({"stone", "solid", {x, z, y}});
    }
    return m;
}

}  // namespace

void write_sample_models(const sample_paths& paths) {
    const std::filesystem::path folder = paths.data / "models";
    for (const model& m : {crate(), pillar(), door(), sword(), shield(), court_floor(), court_walls(), court_stairs(),
                          rock()}) {
        if (!typed_form(m).save(folder / (m.name + ".off")) || !plain_form(m).save(folder / (m.name + "_plain.off")))
            throw std::runtime_error("cannot write the model " + m.name);
    }
}

TALVANE_SAMPLE_GENERATOR(410, write_sample_models);
