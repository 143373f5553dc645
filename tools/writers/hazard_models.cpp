#include "tools/writers/hazard_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

namespace writers::hazards {

namespace {

constexpr int32_t sides = 8;
constexpr float pi = 3.14159265f;

// Two decimals, so that the rings two segments share meet exactly.
float hundredths(float v) { return std::round(v * 100.0f) / 100.0f; }

std::array<vec3, sides> ring_at(float y, float radius) {
    std::array<vec3, sides> r{};
    for (int32_t i = 0; i < sides; ++i) {
        const float a = static_cast<float>(i) * 2.0f * pi / static_cast<float>(sides);
        r[static_cast<size_t>(i)] = {hundredths(radius * std::cos(a)), hundredths(y), hundredths(radius * std::sin(a))};
    }
    return r;
}

// The surface of a texture projected along x or z over `size`, centred at
// `centre`; untextured with an empty picture name.
off_surface_text side_surface(const std::string& name, const std::string& texture, int32_t axis, const vec3& size,
                              const vec3& centre, std::array<uint32_t, 3> colour) {
    off_surface_text s;
    s.name = name;
    s.colour = colour;
    if (!texture.empty()) {
        s.texture_image = texture + ".bmp";
        s.texture_flags = axis == 0 ? 1u : axis == 1 ? 2u : 0u;
        s.texture_size = size;
        // The file's frame mirrors x.
        s.texture_centre = {-centre.x, centre.y, centre.z};
    }
    s.extra = "DIFF c0";
    return s;
}

// The axis a side's texture is projected along: the larger part of its
// outward normal.
int32_t side_axis(const vec3& a, const vec3& b) {
    const vec3 mid = (a + b) * 0.5f;
    return std::fabs(mid.x) >= std::fabs(mid.z) ? 0 : 2;
}

// Eight sides between two rings, wound outward, on surfaces "<stem>_x" and
// "<stem>_z".
void tube(typed_off& file, const std::array<vec3, sides>& low, const std::array<vec3, sides>& high,
          const std::string& stem) {
    std::array<int32_t, sides> lo{}, hi{};
    for (size_t i = 0; i < sides; ++i) {
        lo[i] = file.add_world_vertex(low[i]);
        hi[i] = file.add_world_vertex(high[i]);
    }
    for (size_t i = 0; i < sides; ++i) {
        const size_t j = (i + 1) % sides;
        const int32_t axis = side_axis(low[i], low[j]);
        // Seen from outside the corners run low i, low j, high j, high i.
        file.add_world_face("body", stem + (axis == 0 ? "_x" : "_z"), {lo[i], hi[i], hi[j], lo[j]});
    }
}

bool save_text(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

typed_off rope_file(const std::string& texture) {
    typed_off file;
    file.version = 3;
    file.notes = "a hemp rope";
    file.notes_2 = "made by make_sample_data";
    file.types.push_back(off_standard_type("body"));
    const vec3 size{rope_model_length, rope_model_length, rope_model_length};
    const vec3 centre{0.0f, -rope_model_length * 0.5f, 0.0f};
    for (const int32_t axis : {0, 2})
        file.surfaces.push_back(side_surface(std::string("rope_") + (axis == 0 ? "x" : "z"), texture, axis, size, centre,
                                             {0xa0, 0x84, 0x58}));
    tube(file, ring_at(-rope_model_length, rope_radius), ring_at(0.0f, rope_radius), "rope");
    return file;
}

const std::vector<segment_shape>& tentacle_segments() {
    static const std::vector<segment_shape> list{
        {"SEG_00", 40.0f, 17.0f, 15.0f},        {"SEG_01", 38.0f, 15.0f, 13.0f},
        {"SEG_02", 35.0f, 13.0f, 11.5f},        {"SEG_03", 32.0f, 11.5f, 10.0f},
        {"SEG_04", 29.0f, 10.0f, 8.5f},         {"SEG_05", 26.0f, 8.5f, 7.5f},
        {"CLUTCH_SEG_00", 20.0f, 7.5f, 6.0f},   {"CLUTCH_SEG_01", 14.0f, 6.0f, 0.0f},
    };
    return list;
}

float tentacle_length() {
    float sum = 0.0f;
    for (const segment_shape& s : tentacle_segments()) sum += s.length;
    return sum;
}

act_file tentacle_body(const std::vector<segment_shape>& shapes, const std::array<std::string, 7>& sounds) {
    act_file body;
    body.version = 4;
    body.sounds = sounds;
    // Built from the tip back to the root: each segment is its parent's only
    // child, one segment length above the parent's joint.
    act_limb chain;
    for (size_t k = shapes.size(); k-- > 0;) {
        act_limb limb;
        limb.bodies = {"seg" + std::to_string(k) + ".off"};
        limb.name = shapes[k].limb;
        limb.material = "flesh";
        limb.offset = k == 0 ? vec3{} : vec3{0.0f, shapes[k - 1].length, 0.0f};
        if (k + 1 < shapes.size()) limb.children.push_back(chain);
        chain = limb;
    }
    body.root = chain;
    return body;
}

typed_off tentacle_segment_file(const std::vector<segment_shape>& shapes, size_t k, const std::string& texture) {
    const segment_shape& s = shapes.at(k);
    float base = 0.0f;
    for (size_t i = 0; i < k; ++i) base += shapes[i].length;
    typed_off file;
    file.version = 3;
    file.notes = std::string("tentacle segment ") + s.limb;
    file.notes_2 = "made by make_sample_data";
    file.types.push_back(off_standard_type("body"));
    // One repeat of the skin over the segment: a face must lie within one
    // repeat of its picture.
    const float extent = std::max(s.length, 2.0f * std::max(s.radius_start, s.radius_end)) + 2.0f;
    const vec3 size{extent, extent, extent};
    const vec3 centre{0.0f, base + s.length * 0.5f, 0.0f};
    for (const int32_t axis : {0, 2})
        file.surfaces.push_back(side_surface(std::string("skin_") + (axis == 0 ? "x" : "z"), texture, axis, size, centre,
                                             {0x4a, 0x6a, 0x3a}));
    const float top = base + s.length;
    if (s.radius_end > 0.0f) {
        tube(file, ring_at(base, s.radius_start), ring_at(top, s.radius_end), "skin");
        // The root's underside, closed against the pit's floor.
        if (k == 0) {
            const std::array<vec3, sides> rim = ring_at(base, s.radius_start);
            const int32_t centre = file.add_world_vertex({0.0f, base, 0.0f});
            std::array<int32_t, sides> r{};
            for (size_t i = 0; i < sides; ++i) r[i] = file.add_world_vertex(rim[i]);
            for (size_t i = 0; i < sides; ++i) file.add_world_face("body", "skin_z", {centre, r[i], r[(i + 1) % sides]});
        }
    } else {
        // The tip: a point over the last ring, bent a little forward like a
        // claw.
        const std::array<vec3, sides> low = ring_at(base, s.radius_start);
        std::array<int32_t, sides> lo{};
        for (size_t i = 0; i < sides; ++i) lo[i] = file.add_world_vertex(low[i]);
        const int32_t point = file.add_world_vertex({0.0f, top, 4.0f});
        for (size_t i = 0; i < sides; ++i) {
            const size_t j = (i + 1) % sides;
            const int32_t axis = side_axis(low[i], low[j]);
            file.add_world_face("body", axis == 0 ? "skin_x" : "skin_z", {lo[i], point, lo[j]});
        }
    }
    return file;
}

std::string tentacle_stats::text() const {
    return "sta 1\n" + name + "\n# stiffness, total mass, segment armour\n" + std::to_string(stiffness) + " " +
           std::to_string(mass) + " " + std::to_string(armour) + "\n";
}

bool write_rope(const std::filesystem::path& data_folder, const std::string& texture) {
    return rope_file(texture).save(data_folder / rope_folder / (std::string(rope_model) + ".OFF"));
}

bool write_tentacle(const std::filesystem::path& data_folder, const std::string& name, const std::string& texture,
                    const tentacle_stats& stats, const std::array<std::string, 7>& sounds,
                    const std::vector<segment_shape>& shapes) {
    const std::filesystem::path folder = data_folder / name;
    if (!tentacle_body(shapes, sounds).save(folder / name)) return false;
    for (size_t k = 0; k < shapes.size(); ++k)
        if (!tentacle_segment_file(shapes, k, texture).save(folder / ("seg" + std::to_string(k) + ".off"))) return false;
    return save_text(folder / (name + ".sta"), stats.text());
}

}  // namespace writers::hazards
