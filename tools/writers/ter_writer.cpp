#include "tools/writers/ter_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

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

constexpr float unit = 60.0f;

struct colour_surface {
    const char* name;
    std::array<uint32_t, 3> colour;
};
constexpr std::array<colour_surface, 7> surfaces{{{"stone", {0x80, 0x80, 0x78}},
                                                  {"flags", {0x98, 0x8c, 0x70}},
                                                  {"hall", {0x78, 0x68, 0x60}},
                                                  {"wood", {0x8b, 0x5a, 0x2b}},
                                                  {"metal", {0xb0, 0xb8, 0xc0}},
                                                  {"water", {0x30, 0x60, 0xb0}},
                                                  {"portal", {0, 0, 0}}}};

// A model designed in world units around its own origin, y up, each face
// wound so that the cross product of its first two edges points out of the
// solid (into the room for floors and walls seen from inside).
class model_builder {
public:
    model_builder() {
        file.version = 3;
        file.scale = 1.0f;
        file.notes = "courtyard sample level";
        file.notes_2 = "made by make_sample_data";
        for (const colour_surface& s : surfaces) {
            off_surface_text t;
            t.name = s.name;
            t.colour = s.colour;
            file.surfaces.push_back(t);
        }
    }
    int32_t vertex(float x, float y, float z) { return file.add_world_vertex({x, y, z}); }
    void face(const std::string& type, const std::string& surface, std::vector<int32_t> corners) {
        use_type(type);
        file.add_world_face(type, surface, corners);
    }
    // (x0, z0) .. (x1, z1) at height y, facing up.
    void floor(float x0, float z0, float x1, float z1, float y, const std::string& surface,
               const std::string& type = "floor") {
        face(type, surface, {vertex(x0, y, z0), vertex(x0, y, z1), vertex(x1, y, z1), vertex(x1, y, z0)});
    }
    // An unseen copy of a floor that loose objects and sprites land on (the
    // floor search for walkers leaves such faces out).
    void collider(float x0, float z0, float x1, float z1, float y) { floor(x0, z0, x1, z1, y, "stone", "collide"); }
    // A box from its lowest to its highest corner with outward faces; the
    // bottom face may take a type of its own.
    void box(const vec3& low, const vec3& high, const std::string& surface, const std::string& type = "solid",
             const std::string& bottom_type = "") {
        std::array<int32_t, 8> v{};
        for (int32_t i = 0; i < 8; ++i)
            v[static_cast<size_t>(i)] =
                vertex((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
        auto add = [&](int a, int b, int c, int d, const std::string& t) {
            face(t, surface,
                 {v[static_cast<size_t>(a)], v[static_cast<size_t>(b)], v[static_cast<size_t>(c)],
                  v[static_cast<size_t>(d)]});
        };
        add(0, 4, 6, 2, type);
        add(1, 3, 7, 5, type);
        add(0, 1, 5, 4, bottom_type.empty() ? type : bottom_type);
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
    void use_type(const std::string& type) {
        if (type == "River")
            // Hidden (flag D): the water surface over it shows the pool; the
            // face stays for the floor search's water height.
            add_type(type, off_standard_type(type, false, false, false, true, "compute", 0, 0, {}, "translucent"));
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

typed_off arena() {
    model_builder m;
    constexpr float tile = 300.0f;
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            const float x0 = -court_half + tile * static_cast<float>(i);
            const float z0 = -court_half + tile * static_cast<float>(j);
            // The pool takes the place of one flagstone.
            if (x0 == pool_low && z0 == pool_low) continue;
            m.floor(x0, z0, x0 + tile, z0 + tile, 0.0f, (i + j) % 2 == 0 ? "flags" : "stone");
            m.collider(x0, z0, x0 + tile, z0 + tile, 0.0f);
        }
    const float h = court_wall_height, t = wall_thickness, c = court_half;
    m.box({-c - t, 0, -c - t}, {c + t, h, -c}, "stone", "wall");
    m.box({-c - t, 0, -c}, {-c, h, c}, "stone", "wall");
    m.box({c, 0, -c}, {c + t, h, c}, "stone", "wall");
    m.box({-c - t, 0, c}, {-gate_half_width, h, c + t}, "stone", "wall");
    m.box({gate_half_width, 0, c}, {c + t, h, c + t}, "stone", "wall");
    m.box({-gate_half_width, gate_height, c}, {gate_half_width, h, c + t}, "stone", "wall");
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
              "stone", "floor");
    }
    return m.file;
}

typed_off hall() {
    model_builder m;
    const float w = hall_half_width, t = wall_thickness;
    m.floor(-w, hall_near_z, w, hall_far_z, 0.0f, "hall");
    m.collider(-w, hall_near_z, w, hall_far_z, 0.0f);
    m.box({-w - t, 0, hall_near_z}, {-w, hall_height, hall_far_z}, "hall", "wall");
    m.box({w, 0, hall_near_z}, {w + t, hall_height, hall_far_z}, "hall", "wall");
    m.box({-w - t, 0, hall_far_z}, {w + t, hall_height, hall_far_z + t}, "hall", "wall");
    m.box({-w, 0, hall_near_z}, {-gate_half_width, hall_height, hall_near_z + 20}, "hall", "wall");
    m.box({gate_half_width, 0, hall_near_z}, {w, hall_height, hall_near_z + 20}, "hall", "wall");
    m.box({-gate_half_width, gate_height, hall_near_z}, {gate_half_width, hall_height, hall_near_z + 20}, "hall", "wall");
    m.box({-w - t, hall_height, hall_near_z}, {w + t, hall_height + 20, hall_far_z + t}, "hall", "ceiling");
    m.face("floor", "stone",
           {m.vertex(ramp_x0, 0, ramp_z0), m.vertex(ramp_x0, dais_height, ramp_z1), m.vertex(ramp_x1, dais_height, ramp_z1),
            m.vertex(ramp_x1, 0, ramp_z0)});
    m.floor(ramp_x0, ramp_z1, ramp_x1, hall_far_z, dais_height, "stone");
    return m.file;
}

typed_off crate() {
    model_builder m;
    m.box({-30, 0, -30}, {30, 60, 30}, "wood");
    return m.file;
}

typed_off pillar() {
    model_builder m;
    constexpr float radius = 22.0f, height = 300.0f;
    // A hexagon of corners rounded to hundredths, so the file is exact.
    constexpr std::array<std::array<float, 2>, 6> corners{
        {{22.0f, 0.0f}, {11.0f, 19.05f}, {-11.0f, 19.05f}, {-22.0f, 0.0f}, {-11.0f, -19.05f}, {11.0f, -19.05f}}};
    (void)radius;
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
    m.box({-50, 0, -5}, {50, 200, 5}, "wood", "door");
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
    m.file.volumes.push_back({"arena_view", {1.0f, 0.5f, 1.0f}, {}, {{{0.0f, 150.0f, 0.0f}, 500.0f}}});
    return m.file;
}

typed_off hall_lights() {
    model_builder m;
    m.add_type("lamp", off_volume_type("lamp", "positive", "hall"));
    m.file.volumes.push_back({"lamp", {1, 1, 1}, {}, {{{0.0f, 150.0f, 940.0f}, 200.0f}}});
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

struct placed {
    const char* name;
    vec3 world;
    uint32_t flags;
    bool extra_floats;
};

// The objects of the level, in file order; positions in world units. The
// sprite list comes after the rooms' models, so its sprites find their floor.
const std::array<placed, 12>& objects() {
    static const std::array<placed, 12> list{{
        {"arena.off", {0, 0, 0}, 0x8000, false},
        {"hall.off", {0, 0, 0}, 0x8000, false},
        {"gate_scis.off", {0, 0, 0}, 0x200, false},
        {"hall_lights.off", {0, 0, 0}, 0x200, false},
        {"gate_trig.off", {0, 0, 0}, 0x100, false},
        {"crate.off", {300, 0, 240}, 0x0400 | 0x0001, true},
        {"pillar_a.off", {-240, 0, 360}, 0, false},
        {"pillar_b.off", {240, 0, 360}, 0, false},
        {"pool.off", {0, 0, 0}, 0x0004, false},
        {"door.off", {-180, 0, 660}, 0, false},
        {"lift.off", {180, 0, 960}, 0, false},
        {"banners.off", {0, 0, 0}, 0x0010, false},
    }};
    return list;
}

}  // namespace

std::map<std::string, typed_off> models() {
    return {{"arena.off", arena()},       {"hall.off", hall()},
            {"gate_scis.off", gate_scissors()}, {"hall_lights.off", hall_lights()},
            {"gate_trig.off", gate_triggers()}, {"crate.off", crate()},
            {"pillar_a.off", pillar()},   {"pillar_b.off", pillar()},
            {"pool.off", pool()},         {"door.off", door()},
            {"lift.off", lift()},         {"pool_water.off", pool_water()},
            {"banners.off", banners()}};
}

const std::vector<sprite_placement>& sprites() {
    static const std::vector<sprite_placement> list{
        // Either side of the gate, on the courtyard's wall.
        {"banner_w", "banner", {-170, 150, 590}, 50, 100},
        {"banner_e", "banner", {170, 150, 590}, 50, 100},
        // Torches on the hall's side walls.
        {"torch_w", "torch", {-280, 150, 940}, 30, 30},
        {"torch_e", "torch", {280, 150, 940}, 30, 30},
    };
    return list;
}

std::vector<water_placement> waters() { return {{"pool_water.off", {0, water_level, 0}}}; }

std::map<std::string, bmp_picture> sprite_textures() {
    std::map<std::string, bmp_picture> out;
    // Colour indices of the test palette's layout (8 x brightness + hue);
    // 0 is the see-through key.
    auto index = [](int32_t hue, int32_t brightness) { return static_cast<uint8_t>(8 * brightness + hue); };
    bmp_picture banner;
    banner.width = 16;
    banner.height = 32;
    banner.pixels.assign(16 * 32, 0);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // A pennant: a pole across the top, the cloth narrowing to a point.
            const int32_t half_width = y < 20 ? 7 : 7 - (y - 20) * 7 / 12;
            uint8_t c = 0;
            if (y < 2) c = index(3, 12);
            else if (std::abs(2 * x - 15) <= 2 * half_width) c = (x == 0 || x == 15 || y == 2) ? index(3, 28) : index(1, 20 + (y % 8 < 4 ? 2 : 0));
            banner.pixels[static_cast<size_t>(y * 16 + x)] = c;
        }
    out["banner"] = banner;
    bmp_picture torch;
    torch.width = torch.height = 16;
    torch.pixels.assign(16 * 16, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t dx = std::abs(2 * x - 15);
            uint8_t c = 0;
            if (y >= 10 && dx <= 3) c = index(4, 10);  // the shaft
            else if (y < 10 && dx <= 2 * (y / 2) + 1) c = index(3, 31 - y);  // the flame, brightest at its tip
            torch.pixels[static_cast<size_t>(y * 16 + x)] = c;
        }
    out["torch"] = torch;
    for (auto& [name, picture] : out)
        for (int32_t i = 0; i < 256; ++i) {
            picture.palette[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i / 4);
            picture.palette[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(i / 4);
            picture.palette[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(i / 4);
        }
    return out;
}

ter_file terrain_v1() {
    ter_file t;
    t.version = 1;
    t.light_schemes.push_back({0.3f, 1.0f, {{0.0f, 200.0f, 0.0f, 500.0f}}, {{0.3f, -1.0f, 0.2f, 0.6f}}});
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
            {"pool.off", "arena"},  {"door.off", "hall"},       {"lift.off", "hall"}};
}

bool write(const std::filesystem::path& data_folder) {
    const std::filesystem::path dir = data_folder / folder;
    for (const auto& [name, file] : models())
        if (!file.save(dir / name)) return false;
    for (const auto& [name, picture] : sprite_textures())
        if (!write_bmp_file(dir / (name + ".bmp"), picture)) return false;
    return terrain_v1().save(dir / terrain) && terrain_v2().save(dir / mirrored_terrain);
}

}  // namespace sample_level

}  // namespace writers
