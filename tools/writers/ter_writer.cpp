#include "tools/writers/ter_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/writers/level_builder.h"
#include "tools/writers/sample_lever.h"

namespace writers {

namespace {

std::string number(float v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return text;
}

std::string point(const vec3& v) { return number(v.x) + " " + number(v.y) + " " + number(v.z); }

}  // namespace

std::string ter_file::text() const {
    std::ostringstream out;
    out << "ter " << version << "\n";
    out << "# terrain written by the project's writer\n";
    if (version == 1) {
        out << light_schemes.size() << "\n";
        for (const ter_light_scheme& l : light_schemes) {
            out << number(l.first) << " " << number(l.second) << "\n" << l.points.size() << "\n";
            for (const auto& p : l.points)
                out << number(p[0]) << " " << number(p[1]) << " " << number(p[2]) << " " << number(p[3]) << "\n";
            out << l.directions.size() << "\n";
            for (const auto& d : l.directions)
                out << number(d[0]) << " " << number(d[1]) << " " << number(d[2]) << " " << number(d[3]) << "\n";
        }
    }
    out << objects.size() << "\n";
    for (const ter_object& o : objects) {
        out << o.name << " ";
        if (version == 1) {
            out << point(o.position) << " 0 " << o.flags;
            if (o.extra_floats) out << " 0 0 0";
        } else {
            out << point(o.position) << " " << point(o.angles);
        }
        out << "\n";
    }
    if (version == 1) {
        out << sky << "\n" << second_name << "\n" << start_positions.size() << "\n";
        for (const vec3& s : start_positions) out << point(s) << "\n";
        out << zones.size() << "\n";
        for (const auto& z : zones) {
            out << point(z.first);
            for (int32_t link : z.second) out << " " << link;
            out << "\n";
        }
    }
    return out.str();
}

bool ter_file::save(const std::filesystem::path& path) const {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary);
    file << text();
    return static_cast<bool>(file);
}

namespace sample_level {

namespace {

using namespace level_building;

constexpr float unit = 60.0f;


// Merlons along a wall top from a to b (x or z constant), each `width`
// wide with gaps of `gap`, rising `height` over the wall.
void battlements(model_builder& m, const vec3& a, const vec3& b, float thickness, float width, float gap,
                 float height) {
    const bool along_x = a.z == b.z;
    const float from = along_x ? a.x : a.z, to = along_x ? b.x : b.z;
    const auto count = static_cast<int32_t>((to - from + gap) / (width + gap));
    const float used = static_cast<float>(count) * width + static_cast<float>(count - 1) * gap;
    float at = from + (to - from - used) / 2.0f;
    for (int32_t i = 0; i < count; ++i, at += width + gap) {
        if (along_x)
            m.box({at, a.y, a.z}, {at + width, a.y + height, a.z + thickness}, "stone", "wall", "", 0.0f, false);
        else
            m.box({a.x, a.y, at}, {a.x + thickness, a.y + height, at + width}, "stone", "wall", "", 0.0f, false);
    }
}

// The square of flagstones round the tentacle's pit, and the pit: a stone
// floor and four walls facing into it.
void tentacle_pit(model_builder& m) {
    const float s0 = pit_square_low, s1 = pit_square_high, lo = pit_low, hi = pit_high, b = pit_bottom;
    for (const std::array<float, 4>& r : {std::array<float, 4>{s0, s0, s1, lo}, std::array<float, 4>{s0, hi, s1, s1},
                                          std::array<float, 4>{s0, lo, lo, hi}, std::array<float, 4>{hi, lo, s1, hi}}) {
        m.floor(r[0], r[1], r[2], r[3], 0.0f, "flags");
        m.collider(r[0], r[1], r[2], r[3], 0.0f);
    }
    m.floor(lo, lo, hi, hi, b, "stone");
    m.collider(lo, lo, hi, hi, b);
    m.face("wall", "stone", {m.vertex(hi, b, lo), m.vertex(hi, 0, lo), m.vertex(lo, 0, lo), m.vertex(lo, b, lo)});
    m.face("wall", "stone", {m.vertex(lo, b, hi), m.vertex(lo, 0, hi), m.vertex(hi, 0, hi), m.vertex(hi, b, hi)});
    m.face("wall", "stone", {m.vertex(lo, b, lo), m.vertex(lo, 0, lo), m.vertex(lo, 0, hi), m.vertex(lo, b, hi)});
    m.face("wall", "stone", {m.vertex(hi, b, hi), m.vertex(hi, 0, hi), m.vertex(hi, 0, lo), m.vertex(hi, b, lo)});
}

typed_off arena() {
    model_builder m;
    constexpr float tile = 300.0f;
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            const float x0 = -court_half + tile * static_cast<float>(i);
            const float z0 = -court_half + tile * static_cast<float>(j);
            // The pool takes the place of one square of flagstones.
            if (x0 == pool_low && z0 == pool_low) continue;
            if (x0 == pit_square_low && z0 == pit_square_low) {
                tentacle_pit(m);
                continue;
            }
            m.floor(x0, z0, x0 + tile, z0 + tile, 0.0f, "flags");
            m.collider(x0, z0, x0 + tile, z0 + tile, 0.0f);
        }
    const float h = court_wall_height, t = wall_thickness, c = court_half, g = gate_half_width;
    m.box({-c - t, 0, -c - t}, {c + t, h, -c}, "stone", "wall");
    m.box({-c - t, 0, -c}, {-c, h, c}, "stone", "wall");
    m.box({c, 0, -c}, {c + t, h, c}, "stone", "wall");
    m.box({-c - t, 0, c}, {-g, h, c + t}, "stone", "wall");
    m.box({g, 0, c}, {c + t, h, c + t}, "stone", "wall");
    m.box({-g, gate_height, c}, {g, h, c + t}, "stone", "wall");
    // The gate's threshold, up to the hall's floor.
    m.floor(-g, c, g, c + t, 0.0f, "flags");
    m.collider(-g, c, g, c + t, 0.0f);
    // Battlements on the courtyard's walls, standing on their outer half.
    constexpr float merlon = 50.0f, crenel = 40.0f, rise = 40.0f;
    const float half = t / 2.0f;
    battlements(m, {-c - t, h, -c - t}, {c + t, h, -c - t}, half, merlon, crenel, rise);
    battlements(m, {-c - t, h, c + half}, {c + t, h, c + half}, half, merlon, crenel, rise);
    battlements(m, {-c - t, h, -c}, {-c - t, h, c}, half, merlon, crenel, rise);
    battlements(m, {c + half, h, -c}, {c + half, h, c}, half, merlon, crenel, rise);
    // The pool's basin: a bottom and four sides facing the water.
    m.floor(pool_low, pool_low, pool_high, pool_high, pool_bottom, "stone");
    m.collider(pool_low, pool_low, pool_high, pool_high, pool_bottom);
    const float lo = pool_low, hi = pool_high, b = pool_bottom;
    m.face("wall", "stone", {m.vertex(hi, b, lo), m.vertex(hi, 0, lo), m.vertex(lo, 0, lo), m.vertex(lo, b, lo)});
    m.face("wall", "stone", {m.vertex(lo, b, hi), m.vertex(lo, 0, hi), m.vertex(hi, 0, hi), m.vertex(hi, b, hi)});
    m.face("wall", "stone", {m.vertex(lo, b, lo), m.vertex(lo, 0, lo), m.vertex(lo, 0, hi), m.vertex(lo, b, hi)});
    m.face("wall", "stone", {m.vertex(hi, b, hi), m.vertex(hi, 0, hi), m.vertex(hi, 0, lo), m.vertex(hi, b, lo)});
    for (int32_t i = 0; i < 4; ++i) {
        const float f = static_cast<float>(i);
        m.box({stairs_x0, 0, stairs_z0 + step_depth * f}, {stairs_x1, step_rise * (f + 1), stairs_z0 + step_depth * (f + 1)},
              "stone", "floor", "", 0.0f, false);
    }
    return m.file;
}

typed_off hall() {
    model_builder m;
    const float w = hall_half_width, t = wall_thickness, g = gate_half_width;
    // Fine cells: the hall is lit vertex by vertex by its torches and lamps.
    constexpr float cell = 75.0f;
    m.floor(-w, hall_near_z, w, hall_far_z, 0.0f, "planks", "floor", cell);
    m.collider(-w, hall_near_z, w, hall_far_z, 0.0f);
    m.box({-w - t, 0, hall_near_z}, {-w, hall_height, hall_far_z}, "stone", "wall", "", cell, false);
    m.box({w, 0, hall_near_z}, {w + t, hall_height, hall_far_z}, "stone", "wall", "", cell, false);
    m.box({-w - t, 0, hall_far_z}, {w + t, hall_height, hall_far_z + t}, "stone", "wall", "", cell, false);
    const float front = hall_near_z + 20.0f;
    m.box({-w, 0, hall_near_z}, {-g, hall_height, front}, "stone", "wall", "", cell, false);
    m.box({g, 0, hall_near_z}, {w, hall_height, front}, "stone", "wall", "", cell, false);
    m.box({-g, gate_height, hall_near_z}, {g, hall_height, front}, "stone", "wall", "", cell, false);
    // A plank ceiling on beams across the hall.
    m.box({-w - t, hall_height, hall_near_z}, {w + t, hall_height + 20, hall_far_z + t}, "planks", "ceiling", "", cell);
    for (float z = hall_near_z + 120.0f; z < hall_far_z - 60.0f; z += 150.0f)
        m.box({-w, hall_height - 24, z - 10}, {w, hall_height, z + 10}, "wood", "ceiling", "", 0.0f, true);
    // Iron chandeliers hanging from two of the beams: a square ring on a rod.
    for (const float z : chandelier_z) {
        constexpr float r = 35.0f, bar = 3.0f, low = 185.0f, high = 191.0f;
        m.box({-r, low, z - r}, {r, high, z - r + 2 * bar}, "metal");
        m.box({-r, low, z + r - 2 * bar}, {r, high, z + r}, "metal");
        m.box({-r, low, z - r + 2 * bar}, {-r + 2 * bar, high, z + r - 2 * bar}, "metal");
        m.box({r - 2 * bar, low, z - r + 2 * bar}, {r, high, z + r - 2 * bar}, "metal");
        m.box({-bar, high, z - bar}, {bar, hall_height - 24, z + bar}, "metal", "solid", "", 0.0f, false);
    }
    m.face("floor", "flags",
           {m.vertex(ramp_x0, 0, ramp_z0), m.vertex(ramp_x0, dais_height, ramp_z1), m.vertex(ramp_x1, dais_height, ramp_z1),
            m.vertex(ramp_x1, 0, ramp_z0)});
    m.floor(ramp_x0, ramp_z1, ramp_x1, hall_far_z, dais_height, "flags");
    // The dais's side toward the hall's middle.
    m.face("wall", "stone",
           {m.vertex(ramp_x1, 0, ramp_z0), m.vertex(ramp_x1, dais_height, ramp_z1), m.vertex(ramp_x1, dais_height, hall_far_z),
            m.vertex(ramp_x1, 0, hall_far_z)});
    return m.file;
}

// The crate and its pieces are modelled about the crate's middle, so that
// each piece thrown from there starts where it stood in the crate and goes
// when it reaches the floor. The textures stay where they were on a crate
// standing on its origin.
void centre_textures(model_builder& m) {
    for (off_surface_text& t : m.file.surfaces)
        if (!t.texture_image.empty()) t.texture_centre = {0.0f, -crate_half, 0.0f};
}

typed_off crate() {
    model_builder m;
    const float h = crate_half;
    m.box({-h, -h, -h}, {h, h, h}, "planks", "solid", "", 0.0f, false);
    centre_textures(m);
    return m.file;
}

typed_off pillar() {
    model_builder m;
    constexpr float height = 300.0f;
    // A hexagon of corners rounded to hundredths, so the file is exact.
    constexpr std::array<std::array<float, 2>, 6> corners{
        {{22.0f, 0.0f}, {11.0f, 19.05f}, {-11.0f, 19.05f}, {-22.0f, 0.0f}, {-11.0f, -19.05f}, {11.0f, -19.05f}}};
    std::array<int32_t, 6> bottom{}, top{};
    for (size_t i = 0; i < 6; ++i) {
        bottom[i] = m.vertex(corners[i][0], 0.0f, corners[i][1]);
        top[i] = m.vertex(corners[i][0], height, corners[i][1]);
    }
    for (size_t i = 0; i < 6; ++i) {
        const size_t j = (i + 1) % 6;
        m.face("solid", "stone", {bottom[i], top[i], top[j], bottom[j]});
    }
    m.face("solid", "stone", {top[5], top[4], top[3], top[2], top[1], top[0]});
    return m.file;
}

typed_off door() {
    model_builder m;
    m.box({-50, 0, -5}, {50, 200, 5}, "planks", "door");
    m.box({25, 95, -8}, {40, 105, -5}, "metal", "door");
    return m.file;
}

// The lift's platform: standing on its top; its underside crushes.
typed_off lift() {
    model_builder m;
    const float hx = (lift_x1 - lift_x0) / 2, hz = (lift_z1 - lift_z0) / 2;
    m.box({-hx, lift_top - 10, -hz}, {hx, lift_top, hz}, "metal", "floor", "crush");
    return m.file;
}

typed_off pool() {
    model_builder m;
    m.floor(pool_low, pool_low, pool_high, pool_high, water_level, "water", "River");
    return m.file;
}

// The pool's water surface: a grid of quads at the model's height 0 over the
// basin, placed at the water level; its vertices bob on the wave.
typed_off pool_water() {
    model_builder m;
    constexpr int32_t cells = 6;
    const float step = (pool_high - pool_low) / cells;
    std::array<std::array<int32_t, cells + 1>, cells + 1> v{};
    for (int32_t i = 0; i <= cells; ++i)
        for (int32_t j = 0; j <= cells; ++j)
            v[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                m.vertex(pool_low + step * static_cast<float>(i), 0.0f, pool_low + step * static_cast<float>(j));
    for (size_t i = 0; i < cells; ++i)
        for (size_t j = 0; j < cells; ++j)
            m.face("water", "water", {v[i][j], v[i][j + 1], v[i + 1][j + 1], v[i + 1][j]});
    return m.file;
}

// The level's sprite list: a model whose textured surfaces are the sprites,
// each the size of its texture extent at its texture centre.
typed_off banners() {
    typed_off f;
    f.version = 3;
    f.notes = "courtyard banners and torches";
    f.notes_2 = "made by make_sample_data";
    for (const sprite_placement& p : sprites()) {
        off_surface_text t;
        t.name = p.name;
        t.texture_image = std::string(p.texture) + ".bmp";
        // Along z: the sprites face the viewer whatever the axis says.
        t.texture_flags = 0;
        t.texture_size = {p.width, p.height, 1.0f};
        // The file's frame is mirrored in x.
        t.texture_centre = {-p.position.x, p.position.y, p.position.z};
        f.surfaces.push_back(t);
    }
    return f;
}

typed_off gate_scissors() {
    model_builder m;
    m.add_type("gate", off_scissor_type("gate", "arena", "hall"));
    m.add_type("arena_view", off_volume_type("arena_view", "positive", "arena"));
    const float g = gate_half_width;
    // Seen from the courtyard: its normal points back into the courtyard.
    m.file.faces.push_back({"gate", "portal", 0, {}});
    const std::array<int32_t, 4> v{m.vertex(-g, 0, gate_z), m.vertex(-g, gate_height, gate_z),
                                   m.vertex(g, gate_height, gate_z), m.vertex(g, 0, gate_z)};
    m.file.faces.back().indices = {v[3], v[2], v[1], v[0]};
    // The fighting camera's room: all of the court inside the walls, tall
    // enough that a fight beside a wall still leaves the camera a band of
    // heights between the flagstones and the battlements behind the hero.
    m.file.volumes.push_back({"arena_view", {1.0f, 0.7f, 1.0f}, {}, {{{0.0f, 200.0f, 0.0f}, 570.0f}}});
    return m.file;
}

typed_off hall_lights() {
    model_builder m;
    m.add_type("lamp", off_volume_type("lamp", "positive", "hall"));
    // A pool of light around each torch, and the hanging lamps down the
    // middle of the hall, one sphere after another.
    for (const light_placement& l : lights()) {
        typed_off::volume v{"lamp", {1, 1, 1}, {}, {}};
        // Nodes are in the file's frame, mirrored in x.
        v.nodes.push_back({{-l.from.x, l.from.y, l.from.z}, l.radius});
        if (!(l.to == l.from)) v.nodes.push_back({{-l.to.x, l.to.y, l.to.z}, l.radius});
        m.file.volumes.push_back(v);
    }
    return m.file;
}

typed_off gate_triggers() {
    model_builder m;
    m.add_type("gate_trigger", off_trigger_type("gate_trigger", true, "anyone", "rising_edge", false, 0.0f, 360.0f));
    const float g = gate_half_width;
    const std::array<int32_t, 4> v{m.vertex(-g, 1, court_half), m.vertex(-g, 1, court_half + wall_thickness),
                                   m.vertex(g, 1, court_half + wall_thickness), m.vertex(g, 1, court_half)};
    m.file.faces.push_back({"gate_trigger", "portal", 0, {v[3], v[2], v[1], v[0]}});
    return m.file;
}

// --- The props: the crate's pieces, the pressure plate and the gate -------

// The crate's boards as they stand in it, each 5 thick, and two splinters
// from its corners.
std::vector<std::pair<std::string, typed_off>> crate_pieces() {
    const float h = crate_half, b = 5.0f;
    struct board {
        const char* name;
        vec3 low, high;
    };
    const board boards[] = {
        {"lid_a.off", {-h, h - b, -h}, {0, h, h}},        {"lid_b.off", {0, h - b, -h}, {h, h, h}},
        {"front.off", {-h + b, -h, -h}, {h - b, h - b, -h + b}}, {"back.off", {-h + b, -h, h - b}, {h - b, h - b, h}},
        {"left.off", {-h, -h, -h}, {-h + b, h - b, h}},   {"right.off", {h - b, -h, -h}, {h, h - b, h}},
    };
    std::vector<std::pair<std::string, typed_off>> out;
    for (const board& p : boards) {
        model_builder m("crate piece");
        m.box(p.low, p.high, "planks");
        centre_textures(m);
        out.emplace_back(p.name, m.file);
    }
    // A wedge split off a corner post: a triangular prism along y.
    for (const float side : {-1.0f, 1.0f}) {
        model_builder m("crate splinter");
        const float x0 = side * (h - 12.0f), x1 = side * h;
        const std::array<int32_t, 6> v{m.vertex(x0, -h + 10, -h), m.vertex(x1, -h + 10, -h), m.vertex(x1, -h + 10, -h + 8),
                                       m.vertex(x0, h - 10, -h),  m.vertex(x1, h - 10, -h),  m.vertex(x1, h - 10, -h + 8)};
        // Wound outwards whichever side the corner is on.
        const auto face = [&](std::vector<int32_t> c) {
            if (side > 0) std::reverse(c.begin(), c.end());
            m.face("solid", "wood", c);
        };
        face({v[0], v[2], v[1]});
        face({v[3], v[4], v[5]});
        face({v[0], v[1], v[4], v[3]});
        face({v[1], v[2], v[5], v[4]});
        face({v[2], v[0], v[3], v[5]});
        centre_textures(m);
        out.emplace_back(side < 0 ? "splint_a.off" : "splint_b.off", m.file);
    }
    return out;
}

// The hall's pressure plate: an iron plate a little proud of the planks,
// its edges bevelled down to the floor so that nobody trips on it.
typed_off plate() {
    model_builder m;
    const float r = plate_half, top = 2.0f, edge = 6.0f;
    m.floor(-r + edge, -r + edge, r - edge, r - edge, top, "metal");
    const std::array<vec3, 4> inner{{{-r + edge, top, -r + edge}, {-r + edge, top, r - edge}, {r - edge, top, r - edge},
                                     {r - edge, top, -r + edge}}};
    const std::array<vec3, 4> outer{{{-r, 0, -r}, {-r, 0, r}, {r, 0, r}, {r, 0, -r}}};
    for (size_t i = 0; i < 4; ++i) {
        const size_t j = (i + 1) % 4;
        m.face("floor", "metal", {m.vertex(outer[i]), m.vertex(outer[j]), m.vertex(inner[j]), m.vertex(inner[i])});
    }
    return m.file;
}

// The trigger set of the plate: one face just above the floor over it.
typed_off plate_trigger() {
    model_builder m;
    m.add_type("gate_plate", off_trigger_type("gate_plate", false, "anyone", "rising_edge", false, 0.0f, 360.0f));
    const float r = plate_half;
    const float z = plate_z;
    m.file.faces.push_back({"gate_plate", "portal", 0,
                            {m.vertex(r, 1, z - r), m.vertex(r, 1, z + r), m.vertex(-r, 1, z + r), m.vertex(-r, 1, z - r)}});
    return m.file;
}

// An iron portcullis in the gate, its top hidden in the lintel while it is
// down: bars every 25 across the opening, four cross bars and spikes below.
typed_off portcullis() {
    model_builder m;
    const float g = gate_half_width, d = 3.0f, bar = 3.0f;
    for (float x = -g + 12.5f; x < g; x += 25.0f) {
        m.box({x - bar, 8, -d}, {x + bar, portcullis_height, d}, "metal");
        // The spike under the bar.
        const std::array<int32_t, 5> v{m.vertex(x - bar, 8, -d), m.vertex(x + bar, 8, -d), m.vertex(x + bar, 8, d),
                                       m.vertex(x - bar, 8, d), m.vertex(x, 0, 0)};
        m.face("solid", "metal", {v[0], v[1], v[4]});
        m.face("solid", "metal", {v[1], v[2], v[4]});
        m.face("solid", "metal", {v[2], v[3], v[4]});
        m.face("solid", "metal", {v[3], v[0], v[4]});
    }
    for (const float y : {40.0f, 100.0f, 160.0f, 210.0f})
        m.box({-g + 2, y, -d - 1}, {g - 2, y + 8, -d}, "metal");
    return m.file;
}

struct placed {
    const char* name;
    vec3 world;
    uint32_t flags;
    bool extra_floats;
};

// The objects of the level, in file order; positions in world units. The
// sprite list comes after the rooms' models, so its sprites find their floor.
const std::array<placed, 17>& objects() {
    static const std::array<placed, 17> list{{
        {"arena.off", {0, 0, 0}, 0x8000, false},
        {"hall.off", {0, 0, 0}, 0x8000, false},
        {"gate_scis.off", {0, 0, 0}, 0x200, false},
        {"hall_lights.off", {0, 0, 0}, 0x200, false},
        {"gate_trig.off", {0, 0, 0}, 0x100, false},
        {"crate.off", {300, crate_half, 240}, 0x0400 | 0x0001, true},
        {"pillar_a.off", {-240, 0, 360}, 0, false},
        {"pillar_b.off", {240, 0, 360}, 0, false},
        {"pool.off", {0, 0, 0}, 0x0004, false},
        {"door.off", {-180, 0, 690}, 0, false},
        {"lift.off", {180, 0, 960}, 0, false},
        {"banners.off", {0, 0, 0}, 0x0010, false},
        // The hall's lever (sample_lever.h): its plinth, and the handle that
        // "lever.vue" swings.
        {sample_lever::base_model, sample_lever::base_position(), 0, false},
        {sample_lever::handle_model, sample_lever::pivot_position(), 0, false},
        // The props: the hall's pressure plate with its trigger, and the
        // gate's portcullis, down.
        {"ttrig.off", {0, 0, 0}, 0x100, false},
        {"plate.off", {0, 0, plate_z}, 0, false},
        {"gate.off", {0, 0, portcullis_z}, 0, false},
    }};
    return list;
}

}  // namespace

std::map<std::string, typed_off> models() {
    std::map<std::string, typed_off> out{{"arena.off", arena()},       {"hall.off", hall()},
            {"gate_scis.off", gate_scissors()}, {"hall_lights.off", hall_lights()},
            {"gate_trig.off", gate_triggers()}, {"crate.off", crate()},
            {"pillar_a.off", pillar()},   {"pillar_b.off", pillar()},
            {"pool.off", pool()},         {"door.off", door()},
            {"lift.off", lift()},         {"pool_water.off", pool_water()},
            {"banners.off", banners()},   {"ttrig.off", plate_trigger()},
            {"plate.off", plate()},       {"gate.off", portcullis()}};
    out.merge(sample_lever::models());
    return out;
}

std::vector<std::string> texture_names() {
    std::vector<std::string> out;
    for (size_t i = 0; i < courtyard_material_count; ++i) out.emplace_back(materials[i].name);
    for (const sprite_placement& s : sprites())
        if (std::find(out.begin(), out.end(), s.texture) == out.end()) out.emplace_back(s.texture);
    return out;
}

const std::vector<sprite_placement>& sprites() {
    static const std::vector<sprite_placement> list = [] {
        std::vector<sprite_placement> out{
            // Either side of the gate, on the courtyard's wall.
            {"banner_w", "banner", {-180, 170, 595}, 60, 120},
            {"banner_e", "banner", {180, 170, 595}, 60, 120},
            // Torches on the hall's side walls, two a side, and two on its
            // back wall either side of the dais.
            {"torch_w1", "torch", {-285, 150, 800}, 24, 48},
            {"torch_e1", "torch", {285, 150, 800}, 24, 48},
            {"torch_w2", "torch", {-285, 150, 1080}, 24, 48},
            {"torch_e2", "torch", {285, 150, 1080}, 24, 48},
            {"torch_b1", "torch", {-175, 150, 1225}, 24, 48},
            {"torch_b2", "torch", {175, 150, 1225}, 24, 48},
        };
        // A candle on each corner of each chandelier.
        static const char* const names[] = {"candle_a", "candle_b", "candle_c", "candle_d",
                                            "candle_e", "candle_f", "candle_g", "candle_h"};
        size_t n = 0;
        for (const float z : chandelier_z)
            for (const float dx : {-31.0f, 31.0f})
                for (const float dz : {-31.0f, 31.0f}) out.push_back({names[n++], "torch", {dx, 198, z + dz}, 8, 16});
        return out;
    }();
    return list;
}

const std::vector<light_placement>& lights() {
    static const std::vector<light_placement> list = [] {
        std::vector<light_placement> out;
        // A pool of light around each torch, a larger one under each
        // chandelier.
        for (const sprite_placement& s : sprites())
            if (std::string(s.texture) == "torch" && s.width > 10)
                out.push_back({s.position + vec3{0, 15, 0}, s.position + vec3{0, 15, 0}, 80.0f});
        for (const float z : chandelier_z) out.push_back({{0, 190, z}, {0, 190, z}, 120.0f});
        return out;
    }();
    return list;
}

std::vector<water_placement> waters() { return {{"pool_water.off", {0, water_level, 0}}}; }

ter_file terrain_v1() {
    ter_file t;
    t.version = 1;
    // Daylight: a high sun from the south-west and the warm light of the
    // hall's hearth.
    t.light_schemes.push_back({0.35f, 1.0f, {{0.0f, 200.0f, 940.0f, 400.0f}}, {{0.4f, -1.0f, 0.3f, 0.8f}}});
    for (const placed& p : objects())
        t.objects.push_back({p.name, p.world * (1.0f / unit), p.flags, {}, p.extra_floats});
    t.sky = "courtyard_sky.ban";
    t.second_name = "arena";
    t.start_positions = {{0, 0, -6}, {6, 0, 0}, {0, 0, 15}, {-3, 0, 19}};
    t.zones = {{{0, 0, 0}, {0, 1}}, {{0, 0, 15}, {1, 0}}};
    return t;
}

ter_file terrain_v2() {
    ter_file t;
    t.version = 2;
    for (const placed& p : objects()) {
        // Version 2 has no sprite lists.
        if ((p.flags & 0x0010) != 0) continue;
        const vec3 f = p.world * (1.0f / unit);
        t.objects.push_back({p.name, {-f.x, f.y, f.z}, 0, {0, 0, 0}, false});
    }
    return t;
}

std::vector<std::pair<std::string, std::string>> fixture_rooms() {
    return {{"crate.off", "arena"}, {"pillar_a.off", "arena"}, {"pillar_b.off", "arena"},
            {"pool.off", "arena"},  {"door.off", "hall"},       {"lift.off", "hall"},
            {sample_lever::base_model, "hall"}, {sample_lever::handle_model, "hall"}};
}

std::vector<std::pair<std::string, std::string>> prop_rooms() {
    return {{"plate.off", "hall"}, {"gate.off", "arena"}};
}

std::string shard_list() {
    std::string text = "lst 1\n" + std::string(crash_sound) + "\n";
    const auto pieces = crate_pieces();
    text += std::to_string(pieces.size()) + "\n";
    for (const auto& [name, model] : pieces) text += name + "\n";
    return text;
}

bool write_shards(const std::filesystem::path& data_folder) {
    const std::filesystem::path dir = data_folder / "SHARDS" / shard_set;
    for (const auto& [name, model] : crate_pieces())
        if (!model.save(dir / name)) return false;
    std::ofstream list(dir / (std::string(shard_set) + ".LST"), std::ios::binary);
    list << shard_list();
    return static_cast<bool>(list);
}

bool write(const std::filesystem::path& data_folder) {
    const std::filesystem::path dir = data_folder / folder;
    for (const auto& [name, file] : models())
        if (!file.save(dir / name)) return false;
    if (!write_shards(data_folder)) return false;
    if (!sample_lever::write_animation(dir)) return false;
    return terrain_v1().save(dir / terrain) && terrain_v2().save(dir / mirrored_terrain);
}

}  // namespace sample_level

}  // namespace writers
