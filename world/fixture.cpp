#include "world/fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/polygon_pipeline.h"
#include "render/texture.h"
#include "world/crusher.h"
#include "world/entity_names.h"
#include "world/fixture_links.h"
#include "world/off_file.h"
#include "world/room.h"
#include "world/volume.h"

namespace {

constexpr int32_t near_limit = -5;
constexpr int32_t far_limit = -9600;
// A plane normal whose y is above this makes a polygon ground.
constexpr float ground_normal_y = 0.7f;

const char* base_name(const char* name) {
    const char* slash = std::strrchr(name, '\\');
    return slash != nullptr ? slash + 1 : name;
}

// The name cut right after ".off" or ".OFF" (the case of the four letters
// matters); empty when it holds neither.
std::string model_file_name(const char* name) {
    const std::string text(name);
    size_t at = text.find(".off");
    if (at == std::string::npos) at = text.find(".OFF");
    if (at == std::string::npos) return {};
    return text.substr(0, at + 4);
}

}  // namespace

fixture::fixture(const char* model_name, const char*, const char* folder, float x, float y, float z,
                 int32_t table_index)
    : polygonal_body(), entity(intern_entity_name(base_name(model_name), 1).index, 0) {
    open_fixture(model_name, folder);
    polygonal_body::position = {x, y, z};
    transform();
    float lowest = 0.0f;
    bool first = true;
    footprint_radius = 0.0f;
    for (const body_vertex& v : vertices) {
        if (first || v.world.y < lowest) lowest = v.world.y;
        first = false;
        const float dx = v.model.x - local_centre.x;
        const float dz = v.model.z - local_centre.z;
        footprint_radius = std::max(footprint_radius, std::sqrt(dx * dx + dz * dz));
    }
    base_height = vertices.empty() ? 0.0f : y - lowest;
    polygonal_body::orientation.transform_add(local_centre.x, local_centre.y, local_centre.z, rotation_centre,
                                              polygonal_body::position);
    index = table_index;
}

fixture::~fixture() = default;

void fixture::open_fixture(const char* model_name, const char* folder) {
    // TODO: the registry of bodies built from files (the lighting pass), the
    // vertex light sums, limb caps, the diagnostic size line and the per-vertex
    // relighting come with the rigid bodies.
    std::snprintf(name.data(), name.size(), "%s", model_name);
    const std::string file = model_file_name(model_name);
    if (file.empty()) throw file_error("Only .off's allowed in .ter file.");
    off_file off;
    // A model that is there but broken gets the reader's file_error, which
    // names it; one that is missing stops the program.
    if (data_file_exists(file.c_str()) == 0 || off.read(file.c_str()) == 0) {
        std::cerr << "(rigid_body) Couldn't open file " << file << std::endl;
        fatal_error("error in fixture::open_fixture(char*,char*)");
    }

    const auto vertex_total = static_cast<size_t>(off.vertex_count());
    vertices.assign(vertex_total, body_vertex{});
    for (size_t i = 0; i < vertex_total; ++i) vertices[i].model = off.vertices[i];
    vertex_lights.assign(vertex_total, 1.0f);
    number_vertices();
    tmaps.assign(static_cast<size_t>(off.surface_count()), nullptr);
    const bool flat = game_config_object.flat_fixtures != 0;
    if (!flat) {
        for (int32_t s = 0; s < off.surface_count(); ++s) {
            if (off.surface_has_texture(s) == 0) continue;
            const std::string path = std::string(folder) + off.surface_texture_name(s);
            vec3 size{}, centre{};
            off.surface_texture_size(size, s);
            off.surface_texture_centre(centre, s);
            try {
                tmap* map = create_tmap(path.c_str(), "", size, centre, off.surface_texture_axis(s), 0, 0);
                if (map != nullptr) map->detail_threshold = 1;
                tmaps[static_cast<size_t>(s)] = map;
            } catch (const file_error& e) {
                throw file_error(std::string(file) + ": " + e.what());
            }
        }
    }

    const auto polygon_total = static_cast<size_t>(off.standard_count());
    polygons.assign(polygon_total, polygon{});
    normals.assign(polygon_total, polygon_normals{});
    layers.assign(polygon_total, no_layer);
    layered_count = 0;
    translucent_count = 0;
    for (size_t k = 0; k < polygon_total; ++k) {
        const auto ki = static_cast<int32_t>(k);
        const int32_t f = off.standard_face(ki);
        const off_type& type = off.face_type(f);
        const off_options& opt = type.options;
        polygon& p = polygons[k];
        const int32_t n = off.face_corner_count(f);
        const int32_t* corners = off.face_vertices(f);
        p.set_vertex_count(n);
        for (int32_t i = 0; i < n; ++i) {
            const auto v = static_cast<size_t>(corners[i]);
            p.set_vertex(i, &vertices[v], &vertex_lights[v]);
        }
        p.body = this;
        p.compute_model_normal(ki, normals.data());
        p.compute_centroid();
        p.colour = ki + 1;
        p.number = ki + 1;
        p.pass = type.flag_a != 0 ? 1 : 0;
        p.shading_word = type.shading;
        uint32_t bits = 0;
        if (off.standard_is_river(ki) != 0) bits |= 0x100;
        if (type.flag_b != 0) bits |= 0x400;
        if (type.flag_c != 0) bits |= 0x800;
        if (type.flag_d != 0) bits |= polygon::flag_hidden;
        if (opt.translucent != 0) bits |= polygon::flag_translucent;
        if (type.value_2 != 0) bits |= 0x4000;
        if (opt.lava != 0) bits |= 0x8000 | 0x20000;
        // The reader marks both lava-bed forms; only the plain one is lava.
        if (opt.lava_bed != 0) bits |= (opt.lava_bed_relative != 0 ? 0u : 0x8000u) | 0x10000 | 0x20000;
        if (opt.self_lit != 0) bits |= 0x20000;
        bits |= static_cast<uint32_t>(opt.translucency_level & 3) << 20;
        if (opt.lava_bed_relative != 0) bits |= 0x400000;
        if (opt.swinvisible != 0) bits |= 0x800000;
        if (opt.nohero != 0) bits |= 0x1000000;
        if (opt.camclip != 0) bits |= 0x4000000;
        if (opt.nocamclip != 0) bits |= 0x8000000;
        p.flags |= bits;
        if ((p.flags & polygon::flag_translucent) != 0) ++translucent_count;
        if (opt.lava_bed != 0) lava_bed_height = opt.lava_bed_height;
        if (!flat) {
            const int32_t s = off.face_surface_index(f);
            if (s >= 0 && static_cast<size_t>(s) < tmaps.size() && tmaps[static_cast<size_t>(s)] != nullptr)
                p.set_tmap(tmaps[static_cast<size_t>(s)], off.placement, off.placement_offset);
        }
    }

    // Derived figures: centre, radius, mass from the bounding box.
    vec3 sum{};
    for (const body_vertex& v : vertices) sum = sum + v.model;
    local_centre = vertex_total > 0 ? sum / static_cast<float>(vertex_total) : vec3{};
    bounding_radius = 0.0f;
    vec3 low{10000.0f, 10000.0f, 10000.0f}, high{-10000.0f, -10000.0f, -10000.0f};
    for (const body_vertex& v : vertices) {
        bounding_radius = std::max(bounding_radius, vec3::length(v.model - local_centre));
        low = {std::min(low.x, v.model.x), std::min(low.y, v.model.y), std::min(low.z, v.model.z)};
        high = {std::max(high.x, v.model.x), std::max(high.y, v.model.y), std::max(high.z, v.model.z)};
    }
    mass = vertex_total > 0 ? (high.x - low.x) * (high.y - low.y) * (high.z - low.z) * 0.0046296297f : 0.0f;

    // Crushing faces ride with this fixture, placed relative to its entity.
    for (size_t k = 0; k < polygon_total; ++k) {
        const off_options& opt = off.standard_type(static_cast<int32_t>(k)).options;
        if (opt.crusher == 0) continue;
        const script_position place(polygons[k].centroid - local_centre, id);
        const crushing_polygon crusher(place, body_room, &polygons[k], opt.crusher_value);
        if (!add_level_crusher(crusher)) throw std::runtime_error("Too many crushing polys.");
    }
}

void fixture::set_position(float x, float y, float z) {
    const vec3 old = polygonal_body::position;
    polygonal_body::set_position(x, y, z);
    class room* across = g_fixture_links.room_across(body_room, old, polygonal_body::position);
    if (across != body_room) {
        g_fixture_links.leave_room(*this);
        g_fixture_links.join_room(*this, across);
    }
}

void fixture::update_world() {
    polygonal_body::update_world();
    record_motion();
    motion_countdown = 2;
    const so3& turn = polygonal_body::orientation;
    for (polygon& p : polygons) {
        turn.transform_add(p.centroid.x, p.centroid.y, p.centroid.z, p.world_centroid, polygonal_body::position);
        p.shading_word = p.normals != nullptr && p.normals->world_normal.y > ground_normal_y ? 1 : 0;
    }
}

void fixture::add_camera_box(const vec3& a, const vec3& b, const vec3& c, int32_t owner_kind) {
    if (owner_kind != 1) return;
    if (!camera_volumes) camera_volumes = std::make_unique<volume_set>();
    camera_volumes->add_include_ellipsoid(a, b, c, this);
}

void fixture::add_camera_box_exclusion(const vec3& a, const vec3& b, const vec3& c, int32_t owner_kind) {
    if (owner_kind != 1) return;
    if (!camera_volumes) camera_volumes = std::make_unique<volume_set>();
    camera_volumes->add_exclude_ellipsoid(a, b, c, this);
}

void fixture::add_camera_shape(const vec3& a, float p, const vec3& b, float q, const vec3& c, const vec3& d,
                               int32_t owner_kind) {
    if (owner_kind != 1) return;
    if (!camera_volumes) camera_volumes = std::make_unique<volume_set>();
    camera_volumes->add_include_two_node(a, p, b, q, c, d, this);
}

void fixture::add_camera_shape_exclusion(const vec3& a, float p, const vec3& b, float q, const vec3& c,
                                         const vec3& d, int32_t owner_kind) {
    if (owner_kind != 1) return;
    if (!camera_volumes) camera_volumes = std::make_unique<volume_set>();
    camera_volumes->add_exclude_two_node(a, p, b, q, c, d, this);
}

void fixture::reset_layers() {
    std::fill(layers.begin(), layers.end(), no_layer);
    layered_count = 0;
}

void fixture::set_polygon_layer(int32_t polygon_index, uint8_t layer) {
    if (polygon_index < 0 || static_cast<size_t>(polygon_index) >= layers.size()) return;
    uint8_t& slot = layers[static_cast<size_t>(polygon_index)];
    if (slot != no_layer && layer == no_layer) --layered_count;
    if (slot == no_layer && layer != no_layer) ++layered_count;
    slot = layer;
}

int32_t fixture::layer_is_clear(int32_t polygon_index, int32_t level) const {
    if (polygon_index < 0 || static_cast<size_t>(polygon_index) >= polygons.size()) return 1;
    const polygon& p = polygons[static_cast<size_t>(polygon_index)];
    for (size_t q = 0; q < polygons.size(); ++q) {
        if (static_cast<int32_t>(q) == polygon_index || layers[q] < level) continue;
        const int order = polygon_depth_order(p, polygons[q]);
        if (order == 1 || order == 2) return 0;
    }
    return 1;
}

void fixture::draw_layer(const camera_view& view, int32_t layer) {
    if (view_cache == nullptr) return;
    for (size_t i = 0; i < polygons.size(); ++i) {
        if (layers[i] != layer) continue;
        polygon& p = polygons[i];
        if (p.normals == nullptr) continue;
        p.normals->view_normal = view.rotate(p.normals->world_normal);
        if (needs_clipping == 0) {
            p.set_first_vertex(vertices.data(), view_cache);
            if (!p.test_backface()) continue;
            p.begin(vertices.data(), view_cache);
        } else {
            p.begin(vertices.data(), view_cache);
            p.cull(near_limit, far_limit);
            if ((p.flags & polygon::flag_crosses_near) != 0) p.clip_near(static_cast<float>(near_limit));
        }
        if ((p.flags & polygon::flag_drawn) == 0) continue;
        project_vertex_list(view, p);
        p.clip_to_window(clip_window.ymin, clip_window.ymax, clip_window.xmin, clip_window.xmax);
        if ((p.flags & polygon::flag_drawn) != 0) p.draw();
    }
}

int32_t level_tables::room_index(const class room* r) const {
    if (r == nullptr) return -1;
    for (size_t i = 0; i < rooms.size(); ++i)
        if (rooms[i] == r) return static_cast<int32_t>(i);
    return -1;
}

int32_t level_tables::fixture_index(const fixture* f) const {
    if (f == nullptr) return -1;
    for (size_t i = 0; i < fixtures.size(); ++i)
        if (fixtures[i] == f) return static_cast<int32_t>(i);
    return -1;
}

// --- Links to the rooms and the floor -------------------------------------

namespace {

class room* same_room(class room* from, const vec3&, const vec3&) { return from; }

void remove_from(std::vector<polygonal_body*>& list, const polygonal_body* body) {
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i] != body) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void leave_room_list(fixture& f) {
    if (f.body_room != nullptr) {
        remove_from(f.body_room->fixtures, &f);
        remove_from(f.body_room->translucent_fixtures, &f);
    }
    f.body_room = nullptr;
}

void join_room_list(fixture& f, class room* r) {
    f.body_room = r;
    if (r == nullptr) return;
    r->fixtures.push_back(&f);
    if (f.translucent_count > 0) r->translucent_fixtures.push_back(&f);
}

int32_t room_always_seen(const class room*) { return 0; }
void no_layers(class room*) {}
float no_floor(const vec3&) { return -10000.0f; }

}  // namespace

fixture_links default_fixture_links() {
    return fixture_links{&same_room, &leave_room_list, &join_room_list, &room_always_seen, &no_layers, &no_floor};
}

fixture_links g_fixture_links = default_fixture_links();
