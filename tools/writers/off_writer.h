#pragma once
// Writers of .OFF model files in both layouts, for the sample data and the
// tests. Each writes what it is given, in the file's own frame; the world
// helpers of typed_off turn a model designed in world coordinates into the
// typed layout's mirrored, scaled frame with every face reversed.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/math/vec3.h"

namespace writers {

// One surface entry: "name" { COLR r g b [TIMG "image" TFLG f TSIZ x y z TCTR x y z] extra }.
// With an empty image the surface is untextured and the texture words are left out.
struct off_surface_text {
    std::string name;
    std::array<uint32_t, 3> colour{128, 128, 128};
    std::string texture_image;
    uint32_t texture_flags = 0;
    vec3 texture_size{};
    vec3 texture_centre{};
    // Further property words, written before the closing brace.
    std::string extra;

    std::string text() const;
};

// Type entries of the typed layout.
std::string off_standard_type(const std::string& name, bool flag_a = false, bool flag_b = false, bool flag_c = false,
                              bool flag_d = false, const std::string& shading = "compute", int32_t value_1 = 0,
                              int32_t value_2 = 0, const vec3& vector = {}, const std::string& options = "none");
std::string off_scissor_type(const std::string& name, const std::string& room_1, const std::string& room_2);
std::string off_trigger_type(const std::string& name, bool first, const std::string& who, const std::string& edge,
                             bool second, float value_1, float value_2);
std::string off_volume_type(const std::string& name, const std::string& sign, const std::string& owner);

struct typed_off {
    struct face {
        std::string type;
        std::string surface;
        uint32_t flags = 0;
        std::vector<int32_t> indices;  // file order
    };
    struct volume {
        std::string type;
        vec3 stretch{1.0f, 1.0f, 1.0f};
        vec3 angles{};
        std::vector<std::pair<vec3, float>> nodes;  // position, radius (file frame)
    };

    int32_t version = 3;
    std::string scale_word = "scale";
    float scale = 1.0f;
    std::array<float, 9> placement{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    vec3 placement_offset{};
    std::vector<off_surface_text> surfaces;
    // A notes line must hold something: an empty line is skipped by the reader.
    std::string notes = "-";
    std::string notes_2 = "-";
    std::vector<std::string> declarations;
    std::vector<std::string> types;
    vec3 origin{};
    std::vector<vec3> vertices;
    std::vector<face> faces;
    std::vector<volume> volumes;

    // World coordinates to the file's frame (x negated, divided by the scale,
    // less the origin); returns the new vertex's index.
    int32_t add_world_vertex(const vec3& world);
    // A face given in world drawing order, written reversed.
    void add_world_face(const std::string& type, const std::string& surface, const std::vector<int32_t>& world_order,
                        uint32_t flags = 0);

    std::string text() const;
    bool save(const std::filesystem::path& path) const;
};

struct plain_off {
    struct texture {
        std::string extra_word = "tex";  // written only for "FIXTURE" models
        std::string file_name;
        vec3 size{};
        vec3 centre{};
        int32_t axis = 0;
        int32_t detail = 1;
    };
    struct polygon {
        std::vector<int32_t> indices;
        int32_t colour = 0;
        // Written as colour value 1024 + texture, then the texture and colour.
        int32_t texture = -1;
    };

    int32_t version = 1;
    bool off_word = true;
    std::string variant;  // "", "TMOFF", "GMOFF" or "FIXTURE"
    bool scale_word = false;
    float scale = 1.0f;
    int32_t unused_count = 0;
    std::vector<texture> textures;
    std::vector<vec3> vertices;
    std::vector<polygon> polygons;

    std::string text() const;
    bool save(const std::filesystem::path& path) const;
};

}  // namespace writers
