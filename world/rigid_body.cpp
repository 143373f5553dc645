/*
 * Builds a body's model from a file or from another body, works out its mass figures, lights its
 * vertices from the light spheres of its room, and offers edits and queries on the result. The
 * file constructor registers the body and hands over to one of two readers, chosen by the file's
 * version; both allocate first, then fill textures, vertices and polygons, and end with the
 * derived figures and a size line in the log. Polygons keep addresses into the vertex and light
 * arrays, so those arrays must not be reallocated once corners are set. The registry and the
 * running size counter are shared by all bodies.
 */
#include "world/rigid_body.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "actors/limb_names.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/token_file.h"
#include "game/game.h"
#include "render/texture.h"
#include "world/off_file.h"
#include "world/room.h"

static_array<rigid_body*> rigid_body_registry(rigid_body::registry_capacity);
// Bytes counted for the body being built. It grows in allocate and write_statistics and goes back
// to 0 when the size line is written or the load fails.
int32_t body_size_counter = 0;

namespace {

// These four figures feed the size tally in the log and nothing else; no memory is laid out by
// them.
constexpr int32_t vertex_size = 56;
constexpr int32_t texture_size = 4;
constexpr int32_t polygon_size = 216;
constexpr int32_t body_size = 288;

void register_body(rigid_body* body, const char* name) {
    if (!rigid_body_registry.add(body))
        throw file_error(std::string("Too many rigid bodies, loading ") + (name != nullptr ? name : ""));
}

// Closes the gap by moving later entries down one place, so the order of the rest is kept. A body
// that is not in the list is passed over, which the destructor relies on for copies that never
// registered.
void unregister_body(rigid_body* body) {
    for (int32_t i = 0; i < rigid_body_registry.count(); ++i) {
        if (rigid_body_registry[i] != body) continue;
        for (int32_t j = i + 1; j < rigid_body_registry.count(); ++j) rigid_body_registry[j - 1] = rigid_body_registry[j];
        rigid_body_registry.remove_last();
        return;
    }
}

// Does not return, so callers can go on as if the file were open.
[[noreturn]] void refuse_open(const char* name, const char* where) {
    std::cerr << "(rigid_body) Couldn't open file " << name;
    fatal_error(where);
}

// Turns the options read with a face type into the polygon's flag word. Some options imply others,
// so the order counts: self_lit is decided after the lava bits are known.
uint32_t option_flags(const off_options& o) {
    using namespace body_flags;
    uint32_t flags = 0;
    if (o.translucent != 0) {
        flags |= translucent;
        // Levels run 0 to 3; a larger one must not spill into the lava-bed bits.
        const auto level = static_cast<uint32_t>(std::clamp(o.translucency_level, 0, 3));
        // Adding works like setting bits here because the level's field is still 0: level 2 adds 2
        // shifted up by translucency_shift.
        flags += level << translucency_shift;
    }
    const bool bed = o.lava_bed != 0;
    // "-lavabed" is lava too; "-lavabed_rel" only a relative bed.
    if (o.lava != 0 || (bed && o.lava_bed_relative == 0)) flags |= lava;
    if (bed) flags |= lava_bed;
    if (o.lava_bed_relative != 0) flags |= lava_bed_relative;
    // Lava and lava beds light themselves even when the file does not ask for it; a relative bed
    // given without a plain one does not.
    if (o.self_lit != 0 || (flags & (lava | lava_bed)) != 0) flags |= self_lit;
    if (o.swinvisible != 0) flags |= swinvisible;
    if (o.nohero != 0) flags |= nohero;
    if (o.nogore != 0) flags |= nogore;
    if (o.camclip != 0) flags |= camclip;
    if (o.nocamclip != 0) flags |= nocamclip;
    if (o.noropetrap != 0) flags |= noropetrap;
    if (o.danger != 0) flags |= danger;
    return flags;
}

std::string texture_path(const char* folder, const char* name) { return terrain_texture_path(folder, name); }

// A picture the texture loader can read by this name: the name itself, or
// one of the forms it looks for beside it.
bool picture_exists(const std::string& name) {
    if (data_file_exists(name.c_str()) != 0) return true;
    const size_t dot = name.find_last_of('.');
    const size_t cut = name.find_last_of('\\');
    // A dot that comes before the last backslash belongs to a folder, not to an extension:
    // tex\wall.bmp is cut to tex\wall, while tex.1\wall stays whole.
    const std::string base = dot == std::string::npos || (cut != std::string::npos && dot < cut) ? name : name.substr(0, dot);
    for (const char* form : {".txm", ".bmp", ".ban", ".iff"})
        if (data_file_exists((base + form).c_str()) != 0) return true;
    return false;
}

}  // namespace

// Prefers a picture in the current terrain's folder and falls back to the plain folder when none
// is found there. The parts are joined without a separator, so the folder strings must bring their
// own.
std::string terrain_texture_path(const char* folder, const char* name) {
    const std::string in_folder = folder != nullptr ? folder : "";
    const std::string file = name != nullptr ? name : "";
    const std::string for_terrain = in_folder + current_terrain_folder + file;
    if (current_terrain_folder.empty() || picture_exists(for_terrain)) return for_terrain;
    return in_folder + file;
}

// --- Light spheres ---------------------------------------------------------

void light_sphere_list::add(const vec3& centre, float radius) {
    // The squared radius is stored as well because light_sum compares squared distances and needs
    // no square root.
    spheres_.push_back({centre, radius, radius * radius});
}

// Stands in one sphere for the ellipsoid, with the smallest of the three values as its radius: 4,
// 2 and 3 give 2.
void light_sphere_list::add_ellipsoid(const vec3& centre, float a, float b, float c) {
    add(centre, std::min({a, b, c}));
}

// Fills the line between two spheres with more of them, each a diameter on from the last. With
// both radii 1 and the ends 10 apart, spheres land at 0, 2, 4, 6 and 8; the cursor then reaches
// 10, the loop stops, and the end sphere is added.
void light_sphere_list::add_chain(const vec3& p0, float r0, const vec3& p1, float r1) {
    const float length = vec3::length(p1 - p0);
    add(p0, r0);
    // Each step moves the cursor by twice the radius: a radius not above 0
    // would never get it to the far end.
    if (length > 0.0f && r0 > 0.0f && r1 > 0.0f) {
        const vec3 d = (p1 - p0) / length;
        vec3 c = p0 + d * (2.0f * r0);
        // The cap bounds the list when the radii are tiny compared with the distance.
        for (int32_t placed = 0; placed < chain_capacity; ++placed) {
            const float along = vec3::length(c - p0);
            // Stops once the cursor is within the end sphere or past it. Written as a negation so
            // that a distance that is not a number stops the loop too.
            if (!(vec3::length(p1 - c) > r1 && along < length)) break;
            // The radius runs evenly from r0 to r1: halfway between 1 and 3 it is 2.
            const float r = r0 + (r1 - r0) * (along / length);
            add(c, r);
            const vec3 next = c + d * (2.0f * r);
            // Far from the origin a tiny step may not move the cursor at all.
            if (next == c) break;
            c = next;
        }
    }
    add(p1, r1);
}

// Sums the inverse of the scaled distance beyond each sphere's surface, held to 0.999. Two spheres
// with t = 4 give 0.25 + 0.25 = 0.5; an empty list gives 0.
float light_sphere_list::light_sum(const vec3& p) const {
    float sum = 0.0f;
    for (size_t i = spheres_.size(); i-- > 0;) {
        const light_sphere& s = spheres_[i];
        const float t = (vec3::length_squared(p - s.centre) - s.radius_squared) * falloff;
        // Covers points inside a sphere or close to it, where t is small, zero or negative;
        // returning here also keeps the division below away from those values.
        if (t < 1.0f) return 0.999f;
        sum = sum + 1.0f / t;
        if (sum > 0.999f) return 0.999f;
    }
    return sum;
}

// --- Construction ----------------------------------------------------------

rigid_body::rigid_body() = default;

// Copies the model but makes its own textures in the given colour. This constructor does not enter
// the new body in the registry.
rigid_body::rigid_body(const rigid_body& source, int32_t colour)
    : name(source.name),
      lighting_mode(source.lighting_mode),
      vertex_count(source.vertex_count),
      polygon_count(source.polygon_count),
      texture_count(source.texture_count),
      vertex_normals(source.vertex_normals),
      material(source.material),
      terrain_flags(source.terrain_flags),
      mass(source.mass),
      radius(source.radius),
      moment(source.moment),
      centre(source.centre),
      world_centre(source.world_centre),
      view_centre(source.view_centre),
      limb_cap_count(source.limb_cap_count),
      limb_cap_polygons(source.limb_cap_polygons),
      limb_cap_limbs(source.limb_cap_limbs) {
    vertices = source.vertices;
    vertex_lights = source.vertex_lights;
    normals = source.normals;
    number_vertices();
    // With the room set aside, push_back cannot fail for want of memory after a variant has been
    // made, which would lose that variant.
    tmaps.reserve(source.tmaps.size());
    // A variant whose picture is damaged throws: the variants made so far are
    // deleted rather than left in the tmap list with no owner.
    try {
        // A null texture keeps its null slot, so the indexes match the source's.
        for (tmap* t : source.tmaps)
            tmaps.push_back(t != nullptr ? texture_color_variant(nullptr, t, colour) : nullptr);
    } catch (...) {
        for (tmap* t : tmaps) delete_tmap(t);
        tmaps.clear();
        throw;
    }
    owns_textures = 1;
    polygons.resize(source.polygons.size());
    // Comes after the vertices and lights are in place. Plain assignment would leave the corners
    // pointing into the source's arrays, so copy_from is handed this body as well.
    for (size_t i = 0; i < polygons.size(); ++i) polygons[i].copy_from(source.polygons[i], *this);
}

// Opens the file once to learn its version. From version 2 on, open_rigid reads it, with limb
// caps, colour and offset; below that, read_plain takes the reader already open, with the palette.
rigid_body::rigid_body(const char* file_name, const char* palette, const char* folder, int32_t limb_caps,
                       const vec3& offset, int32_t colour) {
    if (file_name == nullptr) file_name = "";
    // The array must also hold the closing zero, so a name of 39 characters just fits in 40.
    if (std::strlen(file_name) >= name.size())
        throw file_error(std::string("Model file name longer than 39 characters: ") + file_name);
    // Kept outside the try block: when the registry is full this throws, and there is no entry to
    // take back.
    register_body(this, file_name);
    // Taken out of the registry again when the file is refused.
    try {
        std::memcpy(name.data(), file_name, std::strlen(file_name) + 1);
        token_file reader(-1);
        if (reader.open(file_name) == 0) refuse_open(file_name, "error in rigid_body::rigid_body(char*,char*)");
        if (reader.expected_version >= 2) {
            // Closed here because open_rigid opens the file again by name.
            reader.close();
            open_rigid(file_name, folder, limb_caps, colour);
            // Runs after the figures are worked out; a shift changes only the centre, which
            // translate moves too, while radius, mass and moment stay as they are.
            translate(offset);
            return;
        }
        read_plain(reader, palette, folder);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so textures and
        // registry entry are given up here. Slots not loaded yet are null.
        for (tmap* t : tmaps) delete_tmap(t);
        tmaps.clear();
        unregister_body(this);
        body_size_counter = 0;
        throw;
    }
}

rigid_body::~rigid_body() {
    if (owns_textures != 0)
        for (tmap* t : tmaps) delete_tmap(t);
    tmaps.clear();
    unregister_body(this);
}

// Must run before any corner is set, since assigning the vectors can move their storage. Vertex
// normals start at zero because read_plain adds to them, and texture slots start null so that a
// load broken off halfway can be cleaned up.
void rigid_body::allocate(int32_t vertices_wanted, int32_t polygons_wanted, int32_t textures_wanted) {
    vertex_count = vertices_wanted;
    polygon_count = polygons_wanted;
    texture_count = textures_wanted;
    const auto nv = static_cast<size_t>(vertices_wanted);
    vertices.assign(nv, body_vertex{});
    vertex_normals.assign(nv, vec3{});
    vertex_lights.assign(nv, 1.0f);
    number_vertices();
    tmaps.assign(static_cast<size_t>(textures_wanted), nullptr);
    owns_textures = 1;
    polygons.assign(static_cast<size_t>(polygons_wanted), polygon{});
    normals.assign(static_cast<size_t>(polygons_wanted), polygon_normals{});
    // For 8 vertices, 2 textures and 6 polygons this adds 448 + 8 + 1296 = 1752; write_statistics
    // then brings it to 2040.
    body_size_counter += vertex_size * vertices_wanted + texture_size * textures_wanted + polygon_size * polygons_wanted;
}

// Builds the body from the older plain format. Textures come first because the polygons look them
// up by index, and the vertex normals are summed from the faces on the way.
void rigid_body::read_plain(token_file& reader, const char* palette, const char* folder) {
    plain_off_model model;
    model.read(reader);
    allocate(static_cast<int32_t>(model.vertices.size()), static_cast<int32_t>(model.polygons.size()),
             static_cast<int32_t>(model.textures.size()));
    for (size_t t = 0; t < model.textures.size(); ++t) {
        const plain_off_texture& source = model.textures[t];
        const std::string path = texture_path(folder, source.file_name.data());
        tmap* map = create_tmap(path.c_str(), palette != nullptr ? palette : "", source.size, source.centre, source.axis,
                                0, 0);
        if (map != nullptr) map->detail_threshold = source.detail;
        // Stored even when null, so that the texture numbers in the file still fit; a polygon with
        // such a number stays without a texture.
        tmaps[t] = map;
    }
    for (size_t v = 0; v < model.vertices.size(); ++v) vertices[v].model = model.vertices[v];
    const so3 identity{};
    for (size_t k = 0; k < model.polygons.size(); ++k) {
        const plain_off_polygon& source = model.polygons[k];
        polygon& p = polygons[k];
        p.set_vertex_count(source.vertex_count);
        p.body = this;
        p.number = static_cast<int32_t>(k);
        p.flags |= body_flags::flag_b;
        for (int32_t i = source.vertex_count; i-- > 0;) {
            const auto v = static_cast<size_t>(source.vertices[static_cast<size_t>(i)]);
            p.set_vertex(i, &vertices[v], &vertex_lights[v]);
        }
        p.compute_model_normal(static_cast<int32_t>(k), normals.data());
        p.compute_centroid();
        // Adds the face's normal to each of its corners, so a shared vertex collects all its
        // faces; the sums are brought to unit length at the end. Faces facing (1, 0, 0) and (0, 1,
        // 0) give about (0.71, 0.71, 0). The face normal must be computed before this loop.
        for (int32_t i = 0; i < source.vertex_count; ++i)
            {
            vec3& n = vertex_normals[static_cast<size_t>(source.vertices[static_cast<size_t>(i)])];
            n = n + p.normals->model_normal;
        }
        p.colour = source.colour;
        if (source.texture >= 0) {
            tmap* map = tmaps[static_cast<size_t>(source.texture)];
            if (map != nullptr) p.set_tmap(map, identity, vec3{});
            // Set once more so that the file's colour stands whatever set_tmap does to it.
            p.colour = source.colour;
        }
    }
    for (polygon& p : polygons) p.check_uv();
    for (vec3& n : vertex_normals) n.normalize();
    compute_derived_figures();
    write_statistics();
}

// Builds the body from the newer format. Here k counts the standard faces and numbers the
// polygons, while face is the matching index among all faces of the file; mixing them up would
// read the wrong corners.
void rigid_body::open_rigid(const char* file_name, const char* folder, int32_t limb_caps, int32_t colour) {
    off_file file;
    if (file.read(file_name) == 0) refuse_open(file_name, "error in rigid_body::open_rigid(char*,char*)");
    // Only standard faces become polygons; scissor and trigger faces belong
    // to the sets built from the same file.
    allocate(file.vertex_count(), file.standard_count(), file.surface_count());
    for (int32_t s = 0; s < file.surface_count(); ++s) {
        // An untextured surface leaves its slot null rather than closing up, because faces refer
        // to surfaces by number.
        if (file.surface_has_texture(s) == 0) continue;
        const std::string image = file.surface_texture_name(s);
        std::string path = texture_path(folder, image.c_str());
        if (colour != 0) {
            std::string variant = image;
            // Swaps the last four characters, so it counts on a three-letter extension: with
            // colour 2, wall.txm is looked for as color2\wall.bmp. Without that file the ordinary
            // picture stays; the colour goes to create_tmap either way.
            if (variant.size() >= 4) variant.replace(variant.size() - 4, 4, ".bmp");
            const std::string variant_path =
                texture_path(folder, ("color" + std::to_string(colour) + "\\" + variant).c_str());
            if (data_file_exists(variant_path.c_str()) != 0) path = variant_path;
        }
        vec3 size{}, centre_of_texture{};
        file.surface_texture_size(size, s);
        file.surface_texture_centre(centre_of_texture, s);
        tmap* map = create_tmap(path.c_str(), "", size, centre_of_texture, file.surface_texture_axis(s), 0, colour);
        if (map != nullptr) map->detail_threshold = 1;
        tmaps[static_cast<size_t>(s)] = map;
    }
    for (int32_t v = 0; v < file.vertex_count(); ++v)
        vertices[static_cast<size_t>(v)].model = file.vertices[static_cast<size_t>(v)];
    for (int32_t k = 0; k < file.standard_count(); ++k) {
        const int32_t face = file.standard_face(k);
        const off_type& type = file.standard_type(k);
        polygon& p = polygons[static_cast<size_t>(k)];
        const int32_t n = file.face_corner_count(face);
        const int32_t* corners = file.face_vertices(face);
        p.set_vertex_count(n);
        p.body = this;
        p.number = k;
        for (int32_t i = n; i-- > 0;) {
            const auto v = static_cast<size_t>(corners[i]);
            p.set_vertex(i, &vertices[v], &vertex_lights[v]);
        }
        p.compute_model_normal(k, normals.data());
        p.compute_centroid();
        p.colour = k + 1;
        p.pass = type.flag_a != 0 ? 1 : 0;
        uint32_t flags = body_flags::flag_b | option_flags(type.options);
        if (file.standard_is_river(k) != 0) flags |= body_flags::river;
        if (type.flag_c != 0) flags |= body_flags::flag_c;
        if (type.flag_d != 0) flags |= body_flags::hidden;
        if (type.value_2 != 0) flags |= body_flags::value_2;
        p.flags |= flags;
        p.shading_word = type.shading;
        // The cap is recorded only when the caller wants caps and the face has one. The error
        // thrown when the table is full ends up in the constructor's clean-up.
        if (limb_caps != 0 && type.options.limb_cap != 0 && !add_limb_cap(k, type.options.limb_cap_name.data()))
            throw file_error(std::string("More than 16 limb caps in file:") + file.name.data());
        const int32_t surface = file.face_surface_index(face);
        // A face without a surface has a negative index and keeps its plain colour.
        if (surface >= 0 && static_cast<size_t>(surface) < tmaps.size()) {
            tmap* map = tmaps[static_cast<size_t>(surface)];
            if (map != nullptr) p.set_tmap(map, file.placement, file.placement_offset);
        }
    }
    for (polygon& p : polygons) p.check_uv();
    compute_derived_figures();
    write_statistics();
}

// Works from the model positions. The centre is the mean of the vertices, not the middle of the
// box, so a cluster of vertices pulls it over; the radius reaches from there to the farthest
// vertex. Mass follows the box: 2 by 3 by 4 gives 24 times mass_factor.
void rigid_body::compute_derived_figures() {
    centre = {};
    for (const body_vertex& v : vertices) centre = centre + v.model;
    if (!vertices.empty()) centre = centre / static_cast<float>(vertices.size());
    radius = 0.0f;
    for (const body_vertex& v : vertices) radius = std::max(radius, vec3::length(v.model - centre));
    // The starting bounds suit models whose coordinates stay within 10000 of the origin.
    vec3 low{10000.0f, 10000.0f, 10000.0f};
    vec3 high{-10000.0f, -10000.0f, -10000.0f};
    for (const body_vertex& v : vertices) {
        low = {std::min(low.x, v.model.x), std::min(low.y, v.model.y), std::min(low.z, v.model.z)};
        high = {std::max(high.x, v.model.x), std::max(high.y, v.model.y), std::max(high.z, v.model.z)};
    }
    // A model without vertices has no bounds: its mass is 0, not the product
    // of the two starting values.
    mass = vertices.empty() ? 0.0f : (high.x - low.x) * (high.y - low.y) * (high.z - low.z) * mass_factor;
    moment = 3.14159265f * mass * radius * radius / 4.0f;
}

void rigid_body::write_statistics() {
    body_size_counter += body_size;
    write_body_size_line("new rigid_body.  size: ", polygon_count, vertex_count, name.data());
}

// Logs the bytes counted since the last line and adds them to the running total. The counter is
// cleared even when logging is off, or the next body would be charged for this one.
void write_body_size_line(const char* heading, int32_t polygon_count, int32_t vertex_count, const char* name) {
    if (g_diag_files != 0 && fixtures_log != nullptr) {
        fixtures_log_total += body_size_counter;
        fixtures_log->write_token(heading);
        fixtures_log->write_int(body_size_counter);
        fixtures_log->write_token("  total size: ");
        fixtures_log->write_int(fixtures_log_total);
        fixtures_log->write_token(" polys: ");
        fixtures_log->write_int(polygon_count);
        fixtures_log->write_token(" verts: ");
        fixtures_log->write_int(vertex_count);
        fixtures_log->write_token(" name: ");
        fixtures_log->write_token(name);
        fixtures_log->end_line();
    }
    body_size_counter = 0;
}

// --- Lighting --------------------------------------------------------------

void light_all_rigid_bodies() {
    for (int32_t i = 0; i < rigid_body_registry.count(); ++i) rigid_body_registry[i]->compute_lighting(1);
}

// Sets each vertex's light from its world position, which must therefore be up to date. A body
// that is never lit, has no room, or whose room has no sphere list keeps the lights it had.
void rigid_body::compute_lighting(int32_t with_neighbours) {
    if (lighting_mode == never_lit || vertex_lights.empty() || room == nullptr) return;
    const light_sphere_list* own = room->light_spheres.get();
    if (own == nullptr) return;
    std::array<::room*, room::neighbour_capacity> neighbours{};
    const int32_t neighbour_count = with_neighbours != 0 ? room->get_neighbour_rooms(neighbours.data()) : 0;
    for (size_t v = 0; v < vertices.size() && v < vertex_lights.size(); ++v) {
        const vec3& p = vertices[v].world;
        float light = own->light_sum(p);
        if (with_neighbours != 0) {
            for (int32_t i = 0; i < neighbour_count; ++i) {
                const ::room* other = neighbours[static_cast<size_t>(i)];
                if (other != nullptr && other->light_spheres != nullptr) light += other->light_spheres->light_sum(p);
            }
            // Each room alone gives at most 0.999, but several add up: 0.7 and 0.6 make 1.3, cut
            // to 1.
            light = std::min(light, 1.0f);
        }
        vertex_lights[v] = light;
    }
    for (polygon& p : polygons) {
        // The light array has just changed, so the polygon takes the new values first; the quad
        // correction and the shade step have to work on those.
        p.reload_lights();
        // A quad is filled as one polygon: its four lights must lie on one plane.
        p.planarise_quad_lights();
        p.update_shade_step();
    }
}

// --- Model edits -----------------------------------------------------------

void rigid_body::rotate_model(const so3& rotation) {
    // The input is copied first because the result is written into the same vector; otherwise a
    // changed x could enter the sums for y and z. The turn is about the model's origin, so the
    // centre turns as well.
    for (body_vertex& v : vertices) rotation.transform_vec(vec3(v.model), v.model);
    for (vec3& n : vertex_normals) rotation.transform_vec(vec3(n), n);
    for (polygon_normals& n : normals) rotation.transform_vec(vec3(n.model_normal), n.model_normal);
    rotation.transform_vec(vec3(centre), centre);
}

// Moves the model positions alone; world positions keep their old values until they are next
// worked out. Normals do not depend on a shift.
void rigid_body::translate(const vec3& offset) {
    for (body_vertex& v : vertices) v.model = v.model + offset;
    centre = centre + offset;
}

// Treats the first vertex that no polygon uses as the pivot and shifts the model so that it lies
// at the origin: a pivot at (1, 2, 0) moves everything by (-1, -2, 0). When all vertices are used
// nothing changes.
void rigid_body::move_pivot_to_origin() {
    std::vector<char> used(vertices.size(), 0);
    for (const polygon& p : polygons) {
        for (int32_t i = 0; i < p.vertex_count; ++i) {
            const body_vertex* v = p.vertices[static_cast<size_t>(i)];
            if (v == nullptr || vertices.empty()) continue;
            // A corner is stored as an address, so its index is its distance from the start of the
            // array.
            const ptrdiff_t index = v - vertices.data();
            if (index >= 0 && static_cast<size_t>(index) < used.size()) used[static_cast<size_t>(index)] = 1;
        }
    }
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i] != 0) continue;
        // The negated position is a temporary, so the offset holds still while translate moves
        // that very vertex.
        translate(-vertices[i].model);
        return;
    }
}

// Face normals are worked out again from the model positions; vertex normals are not summed anew,
// just brought back to unit length.
void rigid_body::recompute_normals() {
    for (size_t k = 0; k < polygons.size() && k < normals.size(); ++k)
        polygons[k].compute_model_normal(static_cast<int32_t>(k), normals.data());
    for (vec3& n : vertex_normals) n.normalize();
}

// --- Polygon marks ---------------------------------------------------------

void rigid_body::set_polygon_tags(int32_t value) {
    for (polygon& p : polygons) {
        p.tag = value;
        // Tag 3 also marks the polygon as lava and lava bed; giving it another tag later does not
        // clear those flags.
        if (value == 3) p.flags |= body_flags::lava | body_flags::lava_bed;
    }
}

void rigid_body::set_polygon_kinds(int32_t value) {
    for (polygon& p : polygons) p.kind = value;
}

// Polygon and limb are stored at the same index of two arrays. When the table is full it returns
// false and changes nothing.
bool rigid_body::add_limb_cap(int32_t polygon_index, const char* limb_name) {
    if (limb_cap_count >= limb_cap_capacity) return false;
    limb_cap_polygons[static_cast<size_t>(limb_cap_count)] = polygon_index;
    limb_cap_limbs[static_cast<size_t>(limb_cap_count)] = find_limb_name(limb_name);
    ++limb_cap_count;
    return true;
}

// Hides every limb cap; show_polygons_of can then bring back those of a single limb.
void rigid_body::hide_tagged_polygons() {
    for (int32_t i = 0; i < limb_cap_count; ++i) {
        const int32_t k = limb_cap_polygons[static_cast<size_t>(i)];
        if (k >= 0 && static_cast<size_t>(k) < polygons.size()) polygons[static_cast<size_t>(k)].flags |= body_flags::hidden;
    }
}

// Looks through the whole table, since one limb may have several caps. Caps of other limbs keep
// the state they are in.
void rigid_body::show_polygons_of(int32_t limb) {
    for (int32_t i = 0; i < limb_cap_count; ++i) {
        if (limb_cap_limbs[static_cast<size_t>(i)] != limb) continue;
        const int32_t k = limb_cap_polygons[static_cast<size_t>(i)];
        if (k >= 0 && static_cast<size_t>(k) < polygons.size())
            polygons[static_cast<size_t>(k)].flags &= ~body_flags::hidden;
    }
}

// --- Queries ---------------------------------------------------------------

float rigid_body::min_world_y() const {
    // Gives 0 for a body without vertices, where front would have nothing to return.
    if (vertices.empty()) return 0.0f;
    float y = vertices.front().world.y;
    for (const body_vertex& v : vertices) y = std::min(y, v.world.y);
    return y;
}

void rigid_body::dump(std::ostream& out) const {
    out << "Rigid-Body dump:\n" << vertex_count << " Vertices:\n";
    for (const body_vertex& v : vertices) {
        vec3::print(out, v.model);
        out << '\n';
    }
    out << polygon_count << " Faces:\n";
    // Sent out before the faces print themselves, so that the heading does not turn up after them
    // when both go to the same place.
    out.flush();
    // The polygon's own print goes to the standard output.
    for (const polygon& p : polygons) p.print();
}

void rigid_body::dump() const { dump(std::cout); }
