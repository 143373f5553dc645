/*
 * Turns model descriptions into .OFF text in two layouts, one with named types, surfaces and
 * volumes and one with plain counted lists. The caller fills the public fields, and text() writes
 * them in a fixed order in which the counts come ahead of their lists; save() writes that same
 * text to a file. The free functions build single type lines for typed_off::types. The world
 * helpers read the scale and the origin when called, so both must be set before the first vertex
 * is added.
 */
#include "tools/writers/off_writer.h"

#include <cstdio>

#include "tools/writers/le_writer.h"

namespace writers {

namespace {

// Nine significant digits are enough for a float to read back as the same value. Whole numbers
// come out without a point, 1 as "1", while 0.1f becomes "0.100000001".
std::string number(float value) {
    char text[32]{};
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Lower case and without a prefix, so the default colour 128 is written as 80.
std::string hex(uint32_t value) {
    char text[16]{};
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::string vector_text(const vec3& v) { return number(v.x) + " " + number(v.y) + " " + number(v.z); }

// Nothing is escaped, so the text must not hold a quote itself.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

const char* word(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string off_surface_text::text() const {
    std::string out = quoted(name) + " { COLR " + hex(colour[0]) + " " + hex(colour[1]) + " " + hex(colour[2]);
    if (!texture_image.empty()) {
        out += " TIMG " + quoted(texture_image) + " TFLG " + hex(texture_flags) + " TSIZ " + vector_text(texture_size) +
               " TCTR " + vector_text(texture_centre);
    }
    if (!extra.empty()) out += " " + extra;
    return out + " }";
}

// The name and the options are quoted, but the shading goes in as a bare word and so must be a
// single one.
std::string off_standard_type(const std::string& name, bool flag_a, bool flag_b, bool flag_c, bool flag_d,
                              const std::string& shading, int32_t value_1, int32_t value_2, const vec3& vector,
                              const std::string& options) {
    return "polygon " + quoted(name) + " = standard { " + word(flag_a) + " " + word(flag_b) + " " + word(flag_c) + " " +
           word(flag_d) + " " + shading + " " + std::to_string(value_1) + " " + std::to_string(value_2) + " " +
           vector_text(vector) + " " + quoted(options) + " }";
}

std::string off_scissor_type(const std::string& name, const std::string& room_1, const std::string& room_2) {
    return "polygon " + quoted(name) + " = scissor { " + quoted(room_1) + " " + quoted(room_2) + " }";
}

std::string off_trigger_type(const std::string& name, bool first, const std::string& who, const std::string& edge,
                             bool second, float value_1, float value_2) {
    return "polygon " + quoted(name) + " = trigger { " + word(first) + " " + who + " " + edge + " " + word(second) +
           " { " + number(value_1) + " " + number(value_2) + " } }";
}

std::string off_volume_type(const std::string& name, const std::string& sign, const std::string& owner) {
    return "volume " + quoted(name) + " = { " + sign + " " + quoted(owner) + " }";
}

// The x axis is mirrored and the origin is taken off after the scaling, so the origin is in file
// units. With scale 2 and origin (1, 0, 0), world (4, 6, 8) is stored as (-3, 3, 4). The scale
// must not be zero.
int32_t typed_off::add_world_vertex(const vec3& world) {
    vertices.push_back(vec3{-world.x / scale, world.y / scale, world.z / scale} - origin);
    return static_cast<int32_t>(vertices.size()) - 1;
}

// Mirroring one axis turns the winding of a face round, and reversing the order turns it back: 0 1
// 2 is stored as 2 1 0. Faces pushed straight into the list are written as they stand.
void typed_off::add_world_face(const std::string& type, const std::string& surface,
                               const std::vector<int32_t>& world_order, uint32_t flags) {
    faces.push_back({type, surface, flags, std::vector<int32_t>(world_order.rbegin(), world_order.rend())});
}

std::string typed_off::text() const {
    std::string out = "OFF " + std::to_string(version) + "\n";
    out += scale_word + " " + number(scale) + "\n";
    // The version decides which parts are present: placement rows, their offset and vertex names
    // from 3 upwards, the second notes line for 3 alone.
    if (version >= 3) {
        for (int row = 0; row < 3; ++row)
            out += number(placement[3 * row]) + " " + number(placement[3 * row + 1]) + " " +
                   number(placement[3 * row + 2]) + "\n";
        out += vector_text(placement_offset) + "\n";
    }
    out += std::to_string(surfaces.size()) + "\n";
    for (const off_surface_text& surface : surfaces) out += surface.text() + "\n";
    out += notes + "\n";
    if (version == 3) out += notes_2 + "\n";
    out += std::to_string(declarations.size()) + "\n";
    for (const std::string& declaration : declarations) out += declaration + "\n";
    out += std::to_string(types.size()) + "\n";
    for (const std::string& type : types) out += type + "\n";
    out += vector_text(origin) + "\n";
    out += std::to_string(vertices.size()) + "\n";
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (version >= 3) {
            // Names follow the position, v0, v1 and so on; faces still refer to vertices by index.
            const std::string vertex_name = std::string("v").append(std::to_string(i));
            out += quoted(vertex_name) + " ";
        }
        out += vector_text(vertices[i]) + "\n";
    }
    out += std::to_string(faces.size()) + "\n";
    for (const face& f : faces) {
        out += quoted(f.type) + " " + quoted(f.surface) + " " + hex(f.flags) + " " + std::to_string(f.indices.size());
        for (int32_t index : f.indices) out.append(" ").append(std::to_string(index));
        out += "\n";
    }
    // The count is written even when there are no volumes, as a line with 0.
    out += std::to_string(volumes.size()) + "\n";
    for (const volume& v : volumes) {
        out += quoted(v.type) + " " + vector_text(v.stretch) + " " + vector_text(v.angles) + " " +
               std::to_string(v.nodes.size());
        for (const auto& node : v.nodes) out.append(" ").append(vector_text(node.first)).append(" ").append(number(node.second));
        out += "\n";
    }
    return out;
}

bool typed_off::save(const std::filesystem::path& path) const {
    const std::string bytes = text();
    return save_bytes(path, bytes.data(), bytes.size());
}

std::string plain_off::text() const {
    std::string out = "OFF " + std::to_string(version) + "\n";
    if (off_word) out += "OFF\n";
    if (!variant.empty()) out += variant + "\n";
    if (scale_word) out += "scale " + number(scale) + "\n";
    // The texture count joins this line only when a variant is named, so a model with textures
    // needs a variant for its texture lines to be counted.
    out += std::to_string(vertices.size()) + " " + std::to_string(polygons.size()) + " " + std::to_string(unused_count);
    if (!variant.empty()) out.append(" ").append(std::to_string(textures.size()));
    out += "\n";
    for (const texture& t : textures) {
        if (variant == "FIXTURE") out += t.extra_word + " ";
        out += t.file_name + " " + vector_text(t.size) + " " + vector_text(t.centre) + " " + std::to_string(t.axis) +
               " " + std::to_string(t.detail) + "\n";
    }
    for (const vec3& v : vertices) out += vector_text(v) + "\n";
    for (const polygon& p : polygons) {
        out += std::to_string(p.indices.size());
        for (int32_t index : p.indices) out.append(" ").append(std::to_string(index));
        // Texture 2 with colour 5 ends the line in "1026 2 5"; without a texture only the 5 is
        // written. A negative number means no texture, so texture 0 is a real one.
        if (p.texture >= 0)
            out.append(" ").append(std::to_string(1024 + p.texture)).append(" ").append(std::to_string(p.texture));
        out.append(" ").append(std::to_string(p.colour));
        out += "\n";
    }
    return out;
}

bool plain_off::save(const std::filesystem::path& path) const {
    const std::string bytes = text();
    return save_bytes(path, bytes.data(), bytes.size());
}

}  // namespace writers
