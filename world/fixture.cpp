/*
 * Builds movable level geometry from .off models, moves it between rooms and draws its polygons
 * layer by layer. Construction loads the model, places and transforms it, and then measures it
 * from the world vertices which that transform produced. Room changes and floor searches go
 * through the function table g_fixture_links, whose default entries forward to the rooms and the
 * environment. Layer numbers sit in an array parallel to the polygons, and drawing a layer needs
 * the body's view cache to be set beforehand.
 */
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
#include "base/token_file.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/polygon_pipeline.h"
#include "render/texture.h"
#include "world/crusher.h"
#include "world/entity_names.h"
#include "world/floor.h"
#include "world/fixture_links.h"
#include "world/off_file.h"
#include "game/game.h"
#include "world/rigid_body.h"
#include "world/room.h"
#include "world/volume.h"

namespace {

constexpr int32_t near_limit = -5;
constexpr int32_t far_limit = -9600;
// A plane normal whose y is above this makes a polygon ground.
constexpr float ground_normal_y = 0.7f;

// Only a backslash separates folders here: "models\door.off" gives "door.off", while a path with
// forward slashes comes back whole. The result points into the argument and lives as long as it
// does.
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
    // The 4 keeps the extension itself: in "door.off_2" the match is at 4, so the first 8
    // characters, "door.off", remain.
    return text.substr(0, at + 4);
}

// The option bits of a face's type, as rigid bodies set them, except that a
// fixture polygon never takes "-nogore".
uint32_t option_bits(const off_options& o) {
    using namespace body_flags;
    uint32_t bits = 0;
    if (o.translucent != 0) {
        bits |= translucent;
        // The clamp keeps the level within two bits, so that a level of 7 is stored as 3 and
        // cannot carry into the bits above the field.
        bits += static_cast<uint32_t>(std::clamp(o.translucency_level, 0, 3)) << translucency_shift;
    }
    const bool bed = o.lava_bed != 0;
    // "-lavabed" is lava too; "-lavabed_rel" only a relative bed.
    if (o.lava != 0 || (bed && o.lava_bed_relative == 0)) bits |= lava;
    if (bed) bits |= lava_bed;
    if (o.lava_bed_relative != 0) bits |= lava_bed_relative;
    // This tests the collected bits and not the options, so it has to follow the lava lines: lava
    // or a lava bed makes a face self-lit even without the self-lit option.
    if (o.self_lit != 0 || (bits & (lava | lava_bed)) != 0) bits |= self_lit;
    if (o.swinvisible != 0) bits |= swinvisible;
    if (o.nohero != 0) bits |= nohero;
    if (o.camclip != 0) bits |= camclip;
    if (o.nocamclip != 0) bits |= nocamclip;
    if (o.noropetrap != 0) bits |= noropetrap;
    if (o.danger != 0) bits |= danger;
    return bits;
}

}  // namespace

// The base name is interned with add 1, so two fixtures read from files of the same name share one
// entity id, and a new name in a full name table stops the program.
fixture::fixture(const char* model_name, const char*, const char* folder, float x, float y, float z,
                 int32_t table_index)
    : polygonal_body(), entity(intern_entity_name(base_name(model_name), 1).index, 0) {
    open_fixture(model_name, folder);
    polygonal_body::position = {x, y, z};
    // The transform needs the position set above, and the loop below needs the world vertices that
    // the transform fills in.
    transform();
    float lowest = 0.0f;
    bool first = true;
    footprint_radius = 0.0f;
    for (const body_vertex& v : vertices) {
        if (first || v.world.y < lowest) lowest = v.world.y;
        first = false;
        const float dx = v.model.x - centre.x;
        const float dz = v.model.z - centre.z;
        // Only x and z count: a vertex 3 away along x and 4 along z gives 5, whatever its height.
        footprint_radius = std::max(footprint_radius, std::sqrt(dx * dx + dz * dz));
    }
    // With the origin at y 100 and the lowest world vertex at 80 this is 20. drop_to_floor adds it
    // to the floor height to find where the origin comes to rest.
    base_height = vertices.empty() ? 0.0f : y - lowest;
    // Until start_rotate_about_axis sets another one, the centre of rotation is the body's own
    // centre in world coordinates.
    polygonal_body::orientation.transform_add(centre.x, centre.y, centre.z, rotation_centre,
                                              polygonal_body::position);
    index = table_index;
}

fixture::~fixture() = default;

void fixture::open_fixture(const char* model_name, const char* folder) {
    // Lit by the level's lighting pass like every body built from a file.
    if (!rigid_body_registry.add(this))
        throw file_error(std::string("Too many rigid bodies, loading ") + model_name);
    lighting_mode = relit_when_moved;
    // A name longer than the array is cut to fit, with its terminating zero kept. The file to open
    // is derived from the uncut argument.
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

    vertex_count = off.vertex_count();
    polygon_count = off.standard_count();
    texture_count = off.surface_count();
    const auto vertex_total = static_cast<size_t>(vertex_count);
    // The polygon loop below passes on addresses of elements of vertices, vertex_lights and
    // normals, so these vectors must have their final size before it starts.
    vertices.assign(vertex_total, body_vertex{});
    for (size_t i = 0; i < vertex_total; ++i) vertices[i].model = off.vertices[i];
    vertex_lights.assign(vertex_total, 1.0f);
    vertex_normals.assign(vertex_total, vec3{});
    number_vertices();
    tmaps.assign(static_cast<size_t>(texture_count), nullptr);
    owns_textures = 1;
    const bool flat = game_config_object.flat_fixtures != 0;
    // With flat fixtures the slots of tmaps stay null and the polygons get no texture map.
    if (!flat) {
        for (int32_t s = 0; s < off.surface_count(); ++s) {
            // A surface without a texture leaves its slot null, which the polygon loop checks
            // before it calls set_tmap.
            if (off.surface_has_texture(s) == 0) continue;
            const std::string path = std::string(folder) + off.surface_texture_name(s);
            vec3 size{}, texture_centre{};
            off.surface_texture_size(size, s);
            off.surface_texture_centre(texture_centre, s);
            try {
                tmap* map = create_tmap(path.c_str(), "", size, texture_centre, off.surface_texture_axis(s), 0, 0);
                if (map != nullptr) map->detail_threshold = 1;
                tmaps[static_cast<size_t>(s)] = map;
            } catch (const file_error& e) {
                // The model's file name is put in front, because the texture error alone would not
                // tell which model asked for it.
                throw file_error(file + ": " + e.what());
            }
        }
    }

    const auto polygon_total = static_cast<size_t>(polygon_count);
    polygons.assign(polygon_total, polygon{});
    normals.assign(polygon_total, polygon_normals{});
    layers.assign(polygon_total, no_layer);
    layered_count = 0;
    translucent_count = 0;
    for (size_t k = 0; k < polygon_total; ++k) {
        const auto ki = static_cast<int32_t>(k);
        // k counts the standard faces, while f is the face's number among all faces of the file.
        // Type, corners and surface are looked up by f, but the river test takes the standard
        // number.
        const int32_t f = off.standard_face(ki);
        const off_type& type = off.face_type(f);
        const off_options& opt = type.options;
        polygon& p = polygons[k];
        const int32_t n = off.face_corner_count(f);
        const int32_t* corners = off.face_vertices(f);
        p.set_vertex_count(n);
        p.body = this;
        // The test decrements i before the body runs, so a face of 4 corners is filled in the
        // order 3, 2, 1, 0.
        for (int32_t i = n; i-- > 0;) {
            const auto v = static_cast<size_t>(corners[i]);
            p.set_vertex(i, &vertices[v], &vertex_lights[v]);
        }
        p.compute_model_normal(ki, normals.data());
        p.compute_centroid();
        // Colour and number count from 1, so polygon 0 carries 1.
        p.colour = ki + 1;
        p.number = ki + 1;
        p.pass = type.flag_a != 0 ? 1 : 0;
        p.shading_word = type.shading;
        // The bits are or-ed in, so flags that the polygon already carries survive.
        p.flags |= option_bits(opt);
        if (off.standard_is_river(ki) != 0) p.flags |= body_flags::river;
        // Flag B comes from the type here; rigid bodies always set it.
        if (type.flag_b != 0) p.flags |= body_flags::flag_b;
        if (type.flag_c != 0) p.flags |= body_flags::flag_c;
        if (type.flag_d != 0) p.flags |= body_flags::hidden;
        if (type.value_2 != 0) p.flags |= body_flags::value_2;
        if ((p.flags & polygon::flag_translucent) != 0) ++translucent_count;
        // The fixture has a single lava bed height: with several lava bed faces the last one wins,
        // and with none the default from the class stays.
        if (opt.lava_bed != 0) lava_bed_height = opt.lava_bed_height;
        if (!flat) {
            const int32_t s = off.face_surface_index(f);
            if (s >= 0 && static_cast<size_t>(s) < tmaps.size() && tmaps[static_cast<size_t>(s)] != nullptr)
                p.set_tmap(tmaps[static_cast<size_t>(s)], off.placement, off.placement_offset);
        }
    }
    compute_derived_figures();

    // Crushing faces ride with this fixture, placed relative to its entity.
    for (size_t k = 0; k < polygon_total; ++k) {
        const off_options& opt = off.standard_type(static_cast<int32_t>(k)).options;
        if (opt.crusher == 0) continue;
        // The centroid is in model coordinates, so taking off the local centre gives an offset
        // from the body's centre, which is tied to this fixture's entity id.
        const script_position place(polygons[k].centroid - centre, id);
        const crushing_polygon crusher(place, rigid_body::room, &polygons[k], opt.crusher_value);
        if (!add_level_crusher(crusher)) throw std::runtime_error("Too many crushing polys.");
    }

    // The size is an accounting figure with fixed weights, not a sizeof: 8 vertices, 2 textures
    // and 6 polygons give 192 + 8 + 1302 + 936 = 2438.
    const int32_t size = 24 * vertex_count + 4 * texture_count + 217 * polygon_count + 936;
    body_size_counter += size;
    write_body_size_line("new fixture.  size: ", polygon_count, vertex_count, name.data());
}

void fixture::set_position(float x, float y, float z) {
    // The old position must be copied before the move, because the segment from old to new decides
    // whether a scissor was crossed.
    const vec3 old = polygonal_body::position;
    polygonal_body::set_position(x, y, z);
    class room* across = g_fixture_links.room_across(rigid_body::room, old, polygonal_body::position);
    if (across != rigid_body::room) {
        // Leaving comes first: it finds the list to leave through the body's current room, which
        // joining would replace.
        g_fixture_links.leave_room(*this);
        g_fixture_links.join_room(*this, across);
    }
}

void fixture::update_world() {
    // The base transform runs first, because record_motion and the loop below work from the body's
    // transformed state, the world normals among it.
    polygonal_body::update_world();
    record_motion();
    // Two calls of tick_motion_countdown without another transform bring this to 0, and the second
    // of them clears the recorded motion.
    motion_countdown = 2;
    const so3& turn = polygonal_body::orientation;
    for (polygon& p : polygons) {
        turn.transform_add(p.centroid.x, p.centroid.y, p.centroid.z, p.world_centroid, polygonal_body::position);
        // This replaces the shading word read from the model, and does so again at each transform,
        // so a face can gain or lose its ground flag as the body turns. The limit 0.7 is the
        // cosine of about 45.6 degrees; a polygon without normals gets 0.
        p.shading_word = p.normals != nullptr && p.normals->world_normal.y > ground_normal_y ? 1 : 0;
    }
}

void fixture::add_camera_box(const vec3& a, const vec3& b, const vec3& c, int32_t owner_kind) {
    if (owner_kind != 1) return;
    // The set is made on the first request, so a fixture without camera volumes keeps a null
    // pointer. The other three camera methods do the same and share this one set.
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
    // layered_count is the number of slots that hold a real layer. Going from 255 to 0 raises it,
    // 3 to 255 lowers it, and 3 to 5 leaves it alone.
    if (slot != no_layer && layer == no_layer) --layered_count;
    if (slot == no_layer && layer != no_layer) ++layered_count;
    slot = layer;
}

int32_t fixture::layer_is_clear(int32_t polygon_index, int32_t level) const {
    // An index outside the polygons counts as clear, so it does not hold up the caller.
    if (polygon_index < 0 || static_cast<size_t>(polygon_index) >= polygons.size()) return 1;
    const polygon& p = polygons[static_cast<size_t>(polygon_index)];
    for (size_t q = 0; q < polygons.size(); ++q) {
        // Unassigned polygons hold 255, so they pass the test for a level up to 255 and can still
        // block the given one.
        if (static_cast<int32_t>(q) == polygon_index || layers[q] < level) continue;
        const int order = polygon_depth_order(p, polygons[q]);
        if (order == 1 || order == 2) return 0;
    }
    return 1;
}

void fixture::draw_layer(const camera_view& view, int32_t layer) {
    // The vertices are set up through the view cache, so without one there is nothing to draw.
    if (view_cache == nullptr) return;
    for (size_t i = 0; i < polygons.size(); ++i) {
        if (layers[i] != layer) continue;
        polygon& p = polygons[i];
        if (p.normals == nullptr) continue;
        p.normals->view_normal = view.rotate(p.normals->world_normal);
        // When the body needs no clipping, the backface test runs after setting only the first
        // vertex, and polygons that face away skip the full setup. Otherwise the whole polygon is
        // set up, culled against the depth limits and, if it crosses the near one, cut there.
        if (needs_clipping == 0) {
            p.set_first_vertex(vertices.data(), view_cache);
            if (!p.test_backface()) continue;
            p.begin(vertices.data(), view_cache);
        } else {
            p.begin(vertices.data(), view_cache);
            p.cull(near_limit, far_limit);
            if ((p.flags & polygon::flag_crosses_near) != 0) p.clip_near(static_cast<float>(near_limit));
        }
        // The drawn flag is tested here to spare rejected polygons the projection, and again after
        // the window clip, which can reject the polygon too.
        if ((p.flags & polygon::flag_drawn) == 0) continue;
        project_vertex_list(view, p);
        p.clip_to_window(clip_window.ymin, clip_window.ymax, clip_window.xmin, clip_window.xmax);
        if ((p.flags & polygon::flag_drawn) != 0) p.draw();
    }
}

int32_t level_tables::room_index(const class room* r) const {
    // Null is answered before the search, so an empty slot in the table cannot match it.
    if (r == nullptr) return -1;
    for (size_t i = 0; i < rooms.size(); ++i)
        if (rooms[i] == r) return static_cast<int32_t>(i);
    return -1;
}

// A fixture outside the table gives -1 just as null does, and save_record then writes the rider as
// having no parent.
int32_t level_tables::fixture_index(const fixture* f) const {
    if (f == nullptr) return -1;
    for (size_t i = 0; i < fixtures.size(); ++i)
        if (fixtures[i] == f) return static_cast<int32_t>(i);
    return -1;
}

// --- Links to the rooms and the floor -------------------------------------

namespace {

class room* across_scissors(class room* from, const vec3& a, const vec3& b) {
    return room::room_across_scissor(from, a, b);
}

void leave_room_list(fixture& f) {
    // A fixture without a room is accepted, so leaving twice does no harm. The pointer is cleared
    // last because the call on this line still needs it.
    if (f.rigid_body::room != nullptr) f.rigid_body::room->remove_fixture(&f);
    f.rigid_body::room = nullptr;
}

void join_room_list(fixture& f, class room* r) {
    // Joining null enters no list, so after a leave the fixture simply stays without a room.
    if (r != nullptr) r->add_fixture(&f);
}

// Last drawn more than one walk ago.
int32_t room_unseen_by_stamp(const class room* r) { return r != nullptr && r->frame_stamp + 1 < frame_stamp ? 1 : 0; }

void mark_layered_room(class room* r) {
    // Rooms without layers are left alone, as the flag concerns the order of their layers.
    if (r != nullptr && r->layer_count != 0) r->fixture_moved = 1;
}

float floor_below(const vec3& p) {
    // Without an environment the search reports no_floor, so callers get a height in either case.
    if (g_environment_reference == nullptr) return no_floor;
    return g_environment_reference->floor_height(p.x, p.y, p.z, 0, nullptr);
}

}  // namespace

fixture_links default_fixture_links() {
    return fixture_links{&across_scissors, &leave_room_list, &join_room_list, &room_unseen_by_stamp, &mark_layered_room,
                         &floor_below};
}

// Fixtures call through this variable and not the functions above, so replacing its entries
// redirects all of them at once.
fixture_links g_fixture_links = default_fixture_links();
