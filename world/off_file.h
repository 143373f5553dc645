#pragma once
// .OFF model files. Two layouts share the extension and are told apart by the
// version on the first line:
//   0 and 1  the plain layout: vertices, polygons and placed textures, in world
//            coordinates, only scaled (plain_off_model);
//   2 on     the typed layout exported from the modelling tool: named surfaces,
//            polygon and volume types, faces that name a type and a surface,
//            volumes of nodes (off_file). Its positions are in the modeller's
//            frame: reading negates x, multiplies by the file's scale and
//            reverses every face's vertex order so the winding survives the
//            mirror. Version 2 has no placement block and unnamed vertices;
//            version 3 adds both and a second notes line; 4 and later drop
//            that second line again.
// Every index, count and name is checked while reading: a broken file gets a
// file_error naming it, never a read past a list.
#include <array>
#include <cstdint>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "base/token_file.h"

inline constexpr int32_t off_name_size = 128;       // names and strings: 127 characters
inline constexpr int32_t off_limb_name_size = 40;   // a limb-cap name: 39 characters
inline constexpr int32_t off_max_face_vertices = 6;
inline constexpr int32_t off_max_volume_nodes = 8;

using off_name = std::array<char, off_name_size>;

// The 47 words of the typed layout, matched without regard to case; the
// index is what the surface reader switches on.
inline constexpr int32_t off_keyword_count = 47;
extern const std::array<const char*, off_keyword_count> off_keywords;
// The index of the word, or -1.
int32_t find_off_keyword(const char* word);

// The word tables; a word outside its table gives the table's size.
enum off_kind : int32_t { off_standard = 0, off_scissor = 1, off_trigger = 2, off_volume_kind = 3 };
int32_t off_kind_word(const char* word);     // standard, scissor, trigger, volume
int32_t off_shading_word(const char* word);  // compute, yes, no
int32_t off_who_word(const char* word);      // anyone, hero, NPC
int32_t off_edge_word(const char* word);     // rising_edge, falling_edge, low, high, pass_through
int32_t off_sign_word(const char* word);     // positive, negative

struct off_surface {
    off_name name{};
    uint32_t red = 0, green = 0, blue = 0;  // COLR
    uint32_t flags = 0;                     // FLAG
    uint32_t diffuse = 0;                   // DIFF
    off_name colour_texture{};              // CTEX
    off_name texture_image{};               // TIMG; empty = untextured
    uint32_t texture_flags = 0;             // TFLG: bit 0 along x, bit 1 along y, else z
    vec3 texture_size{};                    // TSIZ, scaled
    vec3 texture_centre{};                  // TCTR, mirrored and scaled
    uint32_t texture_red = 0, texture_green = 0, texture_blue = 0;  // TCLR
};

// The option fields of a standard type, set from its options string.
struct off_options {
    int32_t limb_cap = 0;
    std::array<char, off_limb_name_size> limb_cap_name{};
    int32_t crusher = 0;
    float crusher_value = 0.0f;
    int32_t translucent = 0;
    int32_t translucency_level = 0;
    int32_t lava = 0;
    int32_t lava_bed = 0;
    float lava_bed_height = 0.0f;  // scaled
    int32_t lava_bed_relative = 0;
    int32_t nohero = 0;
    int32_t self_lit = 0;
    int32_t swinvisible = 0;
    int32_t nogore = 0;
    int32_t camclip = 0;
    int32_t nocamclip = 0;
    int32_t noropetrap = 0;
    int32_t danger = 0;
};

struct off_type {
    off_name name{};
    int32_t is_volume_type = 0;
    // off_kind, or 4 for a kind word outside the table (no body, no face list).
    int32_t kind = off_standard;

    // Standard types.
    int32_t flag_a = 0, flag_b = 0, flag_c = 0, flag_d = 0;
    int32_t shading = 0;
    int32_t value_1 = 0, value_2 = 0;
    vec3 vector{};
    // Only its first word is kept after the options are parsed.
    off_name options_text{};
    off_options options{};

    // Scissor types: the two rooms the portal joins.
    off_name room_1{}, room_2{};

    // Trigger types, handed unchanged to the trigger set.
    int32_t trigger_bool_1 = 0;
    int32_t who = 0;
    int32_t edge = 0;
    int32_t trigger_bool_2 = 0;
    float trigger_float_1 = 0.0f, trigger_float_2 = 0.0f;

    // Volume types.
    int32_t sign = 0;
    off_name owner{};
};

struct off_face {
    int32_t type = 0;
    int32_t surface = 0;
    uint32_t flags = 0;
    int32_t vertex_count = 0;
    // Reversed from the file: the last index read is the first vertex.
    std::array<int32_t, off_max_face_vertices> vertices{};
};

struct off_node {
    vec3 position{};  // mirrored and scaled
    float radius = 0.0f;  // scaled
};

struct off_volume {
    int32_t type = 0;
    vec3 stretch{};  // as written
    vec3 angles{};   // radians, x and z negated
    int32_t node_count = 0;
    std::array<off_node, off_max_volume_nodes> nodes{};
};

// The parser of the typed layout's options string: clears the fields, then
// one pass over its blank-separated words. Returns false when a limb-cap name
// is longer than 39 characters (the fields are left as far as they got).
bool parse_off_options(const char* text, float scale, off_options& out);

class off_file : public token_file {
public:
    off_file();
    ~off_file() override;

    // Releases a loaded file, then reads the typed layout of the data file.
    // 1 when loaded. Every malformed file throws file_error (the reader is left
    // empty); a missing one is reported by the token reader.
    int32_t read(const char* name);
    // Frees every list, closes the token reader, clears the open flag.
    void close();

    // Surfaces (the sprites' texture records).
    int32_t surface_has_texture(int32_t s) const;
    // The image name with ".txm" in place of its last four characters and
    // without its folders; the change is made in the stored name.
    const char* surface_texture_name(int32_t s);
    vec3& surface_texture_size(vec3& out, int32_t s) const;
    vec3& surface_texture_centre(vec3& out, int32_t s) const;
    int32_t surface_texture_axis(int32_t s) const;
    // The names other callers know the three surface accessors by.
    const char* face_vertex_count(int32_t s) { return surface_texture_name(s); }
    vec3& face_normal(vec3& out, int32_t s) const { return surface_texture_size(out, s); }
    vec3& face_centre(vec3& out, int32_t s) const { return surface_texture_centre(out, s); }

    // Faces, by face index.
    const off_type& face_type(int32_t f) const;
    int32_t face_corner_count(int32_t f) const;
    const int32_t* face_vertices(int32_t f) const;
    int32_t face_surface_index(int32_t f) const;

    // Standard faces, by position k in the standard list.
    int32_t standard_face(int32_t k) const { return standard_list[static_cast<size_t>(k)]; }
    const off_type& standard_type(int32_t k) const { return face_type(standard_face(k)); }
    int32_t standard_has_texture(int32_t k) const;
    const char* standard_texture_name(int32_t k);
    vec3& standard_texture_size(vec3& out, int32_t k) const;
    vec3& standard_texture_centre(vec3& out, int32_t k) const;
    int32_t standard_texture_axis(int32_t k) const;
    int32_t standard_flag_a(int32_t k) const { return standard_type(k).flag_a; }
    int32_t standard_flag_b(int32_t k) const { return standard_type(k).flag_b; }
    int32_t standard_flag_c(int32_t k) const { return standard_type(k).flag_c; }
    int32_t standard_flag_d(int32_t k) const { return standard_type(k).flag_d; }
    int32_t standard_shading(int32_t k) const { return standard_type(k).shading; }
    int32_t standard_value_1(int32_t k) const { return standard_type(k).value_1; }
    int32_t standard_value_2(int32_t k) const { return standard_type(k).value_2; }
    const vec3& standard_vector(int32_t k) const { return standard_type(k).vector; }
    const char* standard_options(int32_t k) const { return standard_type(k).options_text.data(); }
    const off_options& standard_option_fields(int32_t k) const { return standard_type(k).options; }
    int32_t standard_translucent(int32_t k) const { return standard_type(k).options.translucent; }
    int32_t standard_translucency_level(int32_t k) const { return standard_type(k).options.translucency_level; }
    int32_t standard_limb_cap(int32_t k) const { return standard_type(k).options.limb_cap; }
    const char* standard_limb_cap_name(int32_t k) const { return standard_type(k).options.limb_cap_name.data(); }
    int32_t standard_crusher(int32_t k) const { return standard_type(k).options.crusher; }
    float standard_crusher_value(int32_t k) const { return standard_type(k).options.crusher_value; }
    int32_t standard_lava(int32_t k) const { return standard_type(k).options.lava; }
    int32_t standard_lava_bed(int32_t k) const { return standard_type(k).options.lava_bed; }
    float standard_lava_bed_height(int32_t k) const { return standard_type(k).options.lava_bed_height; }
    int32_t standard_lava_bed_relative(int32_t k) const { return standard_type(k).options.lava_bed_relative; }
    int32_t standard_self_lit(int32_t k) const { return standard_type(k).options.self_lit; }
    int32_t standard_nohero(int32_t k) const { return standard_type(k).options.nohero; }
    int32_t standard_noropetrap(int32_t k) const { return standard_type(k).options.noropetrap; }
    int32_t standard_danger(int32_t k) const { return standard_type(k).options.danger; }
    int32_t standard_swinvisible(int32_t k) const { return standard_type(k).options.swinvisible; }
    int32_t standard_nogore(int32_t k) const { return standard_type(k).options.nogore; }
    int32_t standard_camclip(int32_t k) const { return standard_type(k).options.camclip; }
    int32_t standard_nocamclip(int32_t k) const { return standard_type(k).options.nocamclip; }
    // 1 when the face's type is the file's type named "River".
    int32_t standard_is_river(int32_t k) const;

    // Scissor faces, by position k in the scissor list.
    int32_t scissor_face(int32_t k) const { return scissor_list[static_cast<size_t>(k)]; }
    const char* scissor_room_1(int32_t k) const { return face_type(scissor_face(k)).room_1.data(); }
    const char* scissor_room_2(int32_t k) const { return face_type(scissor_face(k)).room_2.data(); }

    // Trigger faces, by position k in the trigger list.
    int32_t trigger_face(int32_t k) const { return trigger_list[static_cast<size_t>(k)]; }
    const off_type& trigger_type(int32_t k) const { return face_type(trigger_face(k)); }

    // Volumes, by volume index.
    const vec3& volume_stretch(int32_t v) const { return volumes[static_cast<size_t>(v)].stretch; }
    const vec3& volume_angles(int32_t v) const { return volumes[static_cast<size_t>(v)].angles; }
    int32_t volume_node_count(int32_t v) const { return volumes[static_cast<size_t>(v)].node_count; }
    const vec3& volume_node_position(int32_t v, int32_t n) const;
    float volume_node_radius(int32_t v, int32_t n) const;
    int32_t volume_sign(int32_t v) const;
    const char* volume_owner(int32_t v) const;

    int32_t surface_count() const { return static_cast<int32_t>(surfaces.size()); }
    int32_t type_count() const { return static_cast<int32_t>(types.size()); }
    int32_t vertex_count() const { return static_cast<int32_t>(vertices.size()); }
    int32_t face_count() const { return static_cast<int32_t>(faces.size()); }
    int32_t volume_count() const { return static_cast<int32_t>(volumes.size()); }
    int32_t standard_count() const { return static_cast<int32_t>(standard_list.size()); }
    int32_t scissor_count() const { return static_cast<int32_t>(scissor_list.size()); }
    int32_t trigger_count() const { return static_cast<int32_t>(trigger_list.size()); }

    // The version on the file's first line.
    int32_t version = 0;
    int32_t loaded = 0;
    std::array<char, 64> notes{};
    std::array<char, 120> notes_2{};
    float scale = 1.0f;
    // Mirrored in x; handed to the texture projection of every textured face.
    so3 placement{};
    vec3 placement_offset{};
    int32_t declaration_count = 0;
    vec3 origin{};
    std::vector<off_surface> surfaces;
    // Index 0 is the reader's own "NULL" type, a standard type with every field zero.
    std::vector<off_type> types;
    std::vector<vec3> vertices;
    std::vector<off_face> faces;
    std::vector<off_volume> volumes;
    std::vector<int32_t> standard_list;
    std::vector<int32_t> scissor_list;
    std::vector<int32_t> trigger_list;
    // The index of the type named "River"; -1 when the file has none.
    int32_t river_type = -1;

private:
    void read_layout();
    void read_surface(off_surface& surface);
    void read_type(off_type& type);
    void read_face(off_face& face);
    void read_volume(off_volume& volume);
    void skip_declaration();
    void clear_lists();

    int32_t keyword();
    int32_t count();
    int32_t integer();
    uint32_t hex();
    float real();
    vec3 file_point();
    int32_t boolean();
    void quoted(char* out, size_t size);
    void word(char* out, size_t size);
    int32_t find_type(const char* name) const;
    [[noreturn]] void refuse(const char* format, const char* item) const;
    [[noreturn]] void refuse(const char* format, int32_t value) const;
};

// The plain layout, read from a token reader whose header line has been read
// (the rigid body opens the file, looks at the version and hands it here).
struct plain_off_texture {
    off_name file_name{};
    vec3 size{};    // scaled
    vec3 centre{};  // scaled
    int32_t axis = 0;    // 0 x, 1 y, 2 z
    int32_t detail = 0;  // the placed texture's detail level
};

struct plain_off_polygon {
    int32_t vertex_count = 0;
    std::array<int32_t, off_max_face_vertices> vertices{};  // drawing order
    int32_t colour = 0;
    // The texture placed on the polygon, -1 for a flat one.
    int32_t texture = -1;
};

struct plain_off_model {
    // -1 untextured; 0 "TMOFF", 1 "GMOFF", 2 "FIXTURE".
    int32_t texture_kind = -1;
    float scale = 1.0f;
    int32_t unused_count = 0;
    std::vector<plain_off_texture> textures;
    std::vector<vec3> vertices;
    std::vector<plain_off_polygon> polygons;

    bool textured() const { return texture_kind >= 0; }
    // Throws file_error naming the reader's file on malformed content.
    void read(token_file& reader);
};
