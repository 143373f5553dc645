#include "tools/writers/training_ground.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "tools/writers/level_builder.h"

namespace writers::training_ground {

namespace {

using level_building::model_builder;

constexpr float unit = 60.0f;
constexpr const char* notes = "training ground sample level";

// A flat face whose corners are given in any winding: it is turned so that
// its normal points along `toward`.
void face_toward(model_builder& m, const std::string& type, const std::string& material,
                 std::vector<vec3> corners, const vec3& toward) {
    vec3 n{};
    vec3::cross(n, corners[1] - corners[0], corners[2] - corners[0]);
    if (vec3::dot(n, toward) < 0.0f) std::reverse(corners.begin() + 1, corners.end());
    std::vector<int32_t> indices;
    for (const vec3& c : corners) indices.push_back(m.vertex(c));
    m.face(type, material, indices);
}

// The four sides of a pit from its rim at 0 down to `bottom`, facing in.
void pit_sides(model_builder& m, float x0, float z0, float x1, float z1, float bottom) {
    face_toward(m, "wall", "stone", {{x0, bottom, z0}, {x1, bottom, z0}, {x1, 0, z0}, {x0, 0, z0}}, {0, 0, 1});
    face_toward(m, "wall", "stone", {{x0, bottom, z1}, {x1, bottom, z1}, {x1, 0, z1}, {x0, 0, z1}}, {0, 0, -1});
    face_toward(m, "wall", "stone", {{x0, bottom, z0}, {x0, bottom, z1}, {x0, 0, z1}, {x0, 0, z0}}, {1, 0, 0});
    face_toward(m, "wall", "stone", {{x1, bottom, z0}, {x1, bottom, z1}, {x1, 0, z1}, {x1, 0, z0}}, {-1, 0, 0});
}

bool inside(float x, float z, float x0, float z0, float x1, float z1) {
    return x >= x0 && x < x1 && z >= z0 && z < z1;
}

typed_off yard() {
    model_builder m(notes);
    const float c = yard_half, t = wall_thickness, h = wall_height;
    const int32_t tiles = static_cast<int32_t>(2.0f * c / tile);
    for (int32_t i = 0; i < tiles; ++i)
        for (int32_t j = 0; j < tiles; ++j) {
            const float x0 = -c + tile * static_cast<float>(i), z0 = -c + tile * static_cast<float>(j);
            // The pool and the lava pit are holes in the flagstones.
            if (inside(x0, z0, pool_x0, pool_z0, pool_x1, pool_z1) || inside(x0, z0, lava_x0, lava_z0, lava_x1, lava_z1))
                continue;
            m.floor(x0, z0, x0 + tile, z0 + tile, 0.0f, "flags");
            m.collider(x0, z0, x0 + tile, z0 + tile, 0.0f);
        }
    m.box({-c - t, 0, -c - t}, {c + t, h, -c}, "stone", "wall");
    m.box({-c - t, 0, c}, {c + t, h, c + t}, "stone", "wall");
    m.box({-c - t, 0, -c}, {-c, h, c}, "stone", "wall");
    m.box({c, 0, -c}, {c + t, h, c}, "stone", "wall");
    // The terrace and its ledge: solid blocks of stone one stands on.
    m.box({terrace_x0, 0, terrace_z0}, {c, terrace_top, c}, "stone", "floor", "", 0.0f, false);
    m.box({ledge_x0, 0, terrace_z0}, {terrace_x0, ledge_top, c}, "stone", "floor", "", 0.0f, false);
    // The pool's basin.
    m.floor(pool_x0, pool_z0, pool_x1, pool_z1, pool_bottom, "stone");
    m.collider(pool_x0, pool_z0, pool_x1, pool_z1, pool_bottom);
    pit_sides(m, pool_x0, pool_z0, pool_x1, pool_z1, pool_bottom);
    // The lava pit's sides; the lava itself is a fixture of its own.
    pit_sides(m, lava_x0, lava_z0, lava_x1, lava_z1, lava_level);
    m.collider(lava_x0, lava_z0, lava_x1, lava_z1, lava_level);
    // The slope: a packed-earth face at 60 degrees up to a shelf against the
    // wall, its east side a wall.
    const float x0 = slope_x0, x1 = slope_x1, foot = slope_foot_z, top = slope_top_z, rise = slope_rise;
    face_toward(m, "floor", "dirt", {{x0, 0, foot}, {x1, 0, foot}, {x1, rise, top}, {x0, rise, top}}, {0, 1, 0});
    m.floor(x0, -c, x1, top, rise, "dirt");
    face_toward(m, "wall", "stone", {{x1, 0, foot}, {x1, rise, top}, {x1, rise, -c}, {x1, 0, -c}}, {1, 0, 0});
    return m.file;
}

// The river face of the pool: hidden, it gives the floor search the water
// height.
typed_off pool() {
    model_builder m(notes);
    m.floor(pool_x0, pool_z0, pool_x1, pool_z1, water_level, "water", "River");
    return m.file;
}

// The pool's water surface: quads of 50 at the model's height 0, placed at
// the water level; its vertices bob on the wave.
typed_off pool_water() {
    model_builder m(notes);
    constexpr float cell = 50.0f;
    const auto nx = static_cast<int32_t>((pool_x1 - pool_x0) / cell);
    const auto nz = static_cast<int32_t>((pool_z1 - pool_z0) / cell);
    std::vector<std::vector<int32_t>> v(static_cast<size_t>(nx + 1), std::vector<int32_t>(static_cast<size_t>(nz + 1)));
    for (int32_t i = 0; i <= nx; ++i)
        for (int32_t j = 0; j <= nz; ++j)
            v[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                m.vertex(pool_x0 + cell * static_cast<float>(i), 0.0f, pool_z0 + cell * static_cast<float>(j));
    for (size_t i = 0; i < static_cast<size_t>(nx); ++i)
        for (size_t j = 0; j < static_cast<size_t>(nz); ++j)
            m.face("water", "water", {v[i][j], v[i][j + 1], v[i + 1][j + 1], v[i + 1][j]});
    return m.file;
}

// The lava face: the terrain object's lava flag makes each of its faces
// lava and lava bed.
typed_off lava() {
    model_builder m(notes);
    m.floor(lava_x0, lava_z0, lava_x1, lava_z1, lava_level, "lava");
    return m.file;
}

// The turning platform: a hexagonal plank disc round its own axis (a face
// has at most six corners).
typed_off turntable() {
    model_builder m(notes);
    constexpr int32_t sides = 6;
    std::array<int32_t, sides> low{}, high{};
    for (int32_t i = 0; i < sides; ++i) {
        // Corners rounded to hundredths, so the file is exact.
        const double a = 2.0 * 3.14159265358979 * (i + 0.5) / sides;
        const auto x = static_cast<float>(std::round(turntable_radius * std::cos(a) * 100.0) / 100.0);
        const auto z = static_cast<float>(std::round(turntable_radius * std::sin(a) * 100.0) / 100.0);
        low[static_cast<size_t>(i)] = m.vertex(x, 0.0f, z);
        high[static_cast<size_t>(i)] = m.vertex(x, turntable_top, z);
    }
    for (size_t i = 0; i < sides; ++i) {
        const size_t j = (i + 1) % sides;
        m.face("floor", "wood", {low[i], high[i], high[j], low[j]});
    }
    // Corners run counterclockwise seen from below: reversed, the top faces up.
    m.face("floor", "planks", {high[5], high[4], high[3], high[2], high[1], high[0]});
    return m.file;
}

struct placed {
    const char* name;
    vec3 world;
    uint32_t flags;
};

// In file order: the room's model, then the fixtures.
constexpr std::array<placed, 5> objects{{
    {"yard.off", {0, 0, 0}, 0x8000},
    {"pool.off", {0, 0, 0}, 0x0004},
    // The pool's water surface (a version 1 object of flag 0x20).
    {"pool_water.off", {0, water_level, 0}, 0x0020},
    {"lava.off", {0, 0, 0}, 0x0040},
    {"turntable.off", {turntable_x, 0, turntable_z}, 0},
}};

}  // namespace

std::map<std::string, typed_off> models() {
    return {{"yard.off", yard()},
            {"pool.off", pool()},
            {"pool_water.off", pool_water()},
            {"lava.off", lava()},
            {"turntable.off", turntable()}};
}

std::vector<std::string> texture_names() { return {"flags", "stone", "planks", "wood", "water", "dirt", "lava"}; }

ter_file terrain_v1() {
    ter_file t;
    t.version = 1;
    // A low afternoon sun from the south-west.
    t.light_schemes.push_back({0.35f, 1.0f, {}, {{0.5f, -1.0f, 0.4f, 0.8f}}});
    for (const placed& p : objects) t.objects.push_back({p.name, p.world * (1.0f / unit), p.flags, {}, false});
    t.sky = "courtyard_sky.ban";
    t.second_name = room_name;
    // In the open middle of the yard, facing each other in pairs.
    t.start_positions = {{0, 0, 0}, {0, 0, 3}, {-3, 0, 0}, {3, 0, 0}};
    t.zones = {{{0, 0, 0}, {0}}};
    return t;
}

std::vector<std::pair<std::string, std::string>> fixture_rooms() {
    return {{"pool.off", room_name}, {"lava.off", room_name}, {"turntable.off", room_name}};
}

bool write(const std::filesystem::path& data_folder) {
    const std::filesystem::path dir = data_folder / folder;
    for (const auto& [name, file] : models())
        if (!file.save(dir / name)) return false;
    return terrain_v1().save(dir / terrain);
}

}  // namespace writers::training_ground
