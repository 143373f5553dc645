/*
 * Fills in and maintains polygon records: vertices, normals, centroids, light levels and texture
 * coordinates, and hands them to the geometry routines that work on plain shapes. A polygon points
 * into its body's vertex and normal arrays and does not own them, so a copy has to be re-pointed
 * at the new body. Set the vertex count first, then the vertices, and only then work out normals,
 * shades or texture coordinates. Slot vertex_count repeats vertex 0, and the edge loops rely on
 * it. Texture replacements live in one table shared by all polygons, and lighting reads the light
 * scheme and the game configuration.
 */
#include "render/polygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/config/game_config.h"
#include "base/errors.h"
#include "base/math/geometry.h"
#include "base/math/intersection.h"
#include "base/math/so3.h"
#include "base/mono_screen.h"
#include "render/camera_view.h"
#include "render/light_scheme.h"
#include "render/polygon_pipeline.h"
#include "render/texture.h"

// Maps a position in a packed run of triples to the number of its triple: entries 0 to 2 hold 0,
// entry 767 holds 255. It stays zero until the first polygon is constructed.
std::array<uint8_t, 768> vertex_index_table{};
int32_t bad_uv_colour = 252;
// State of the flicker sequence, stepped as seed * 27 mod 257, so 23 is followed by 107. As 257 is
// prime, a seed from 1 to 256 stays in that range and never sticks at 0.
int32_t flicker_seed = 23;

// Only the first texture_replacement_count entries are in use, kept without gaps. The replacement
// of a pair is deleted by the code here; the base is only borrowed.
std::array<texture_replacement, texture_replacement_capacity> texture_replacements{};
int32_t texture_replacement_count = 0;
int32_t texture_replacement_failures = 0;
std::array<char, 80> replacement_texture_name{};

namespace {

// Each body takes a consecutive block of ids from here, so the blocks of different bodies do not
// overlap.
int32_t g_next_vertex_id = 1;

void fill_vertex_index_table() {
    static bool filled = false;
    if (filled) return;
    for (size_t i = 0; i < vertex_index_table.size(); ++i) vertex_index_table[i] = static_cast<uint8_t>(i / 3);
    filled = true;
}

vec3 cross(const vec3& a, const vec3& b) {
    vec3 out{};
    vec3::cross(out, a, b);
    return out;
}

vec3 normalised(vec3 v) { return v.normalize(); }

// Light levels to steps: truncation, with anything that is not a number
// taken as no light.
int32_t light_step(float light) {
    const float s = light * 32.0f;
    // The test is written so that NaN fails it too. Converting a float outside the int32_t range
    // is undefined, hence the check before the cast. A light of 0.5 gives step 16.
    if (!(s > -2147483648.0f && s < 2147483648.0f)) return 0;
    return static_cast<int32_t>(s);
}

// The shift that brings `low` into the first tile [0, size): |size| added
// while it is below 0, then subtracted while it is a tile or more beyond.
float tile_shift(float low, float size) {
    const float step = std::fabs(size);
    // A step of 0 or a value that is not finite would keep the loops below from ending.
    if (step == 0.0f || !std::isfinite(low) || !std::isfinite(step)) return 0.0f;
    float shift = 0.0f;
    // Whole tiles at once when the loop would run very long (coordinates far
    // from the texture); the small cases keep the repeated additions.
    constexpr float many = 100000.0f;
    // Far from zero, adding one step can be lost to rounding and the loop would make no progress.
    // The jump leaves at most small corrections for the loops.
    if (std::fabs(low) / step > many) shift = -std::floor(low / step) * step;
    // With size 64, a low of -130 gets a shift of 192 and lands on 62; a low of 200 gets -192 and
    // lands on 8.
    if (low < 0.0f) {
        while (low + shift < 0.0f) shift += step;
    }
    while (low + shift >= step) shift -= step;
    return shift;
}

}  // namespace

// The block is as long as the vertex array is now, so call this once the vertices are in place. If
// the first body has 8 vertices it gets ids 1 to 8, and the next body starts at 9.
void polygon_owner::number_vertices() {
    first_vertex_id = g_next_vertex_id;
    g_next_vertex_id += static_cast<int32_t>(vertices.size());
}

// --- The view for the maths ---------------------------------------------

namespace {

// Polygons of one body that share a vertex get the same id for it, so shapes can be compared by id
// without the vertex pointers.
int32_t vertex_id(const polygon& p, const body_vertex* v) {
    if (p.body != nullptr && !p.body->vertices.empty()) {
        const body_vertex* first = p.body->vertices.data();
        if (v >= first && v < first + p.body->vertices.size())
            return p.body->first_vertex_id + static_cast<int32_t>(v - first);
    }
    // A vertex of no body: its address stands for it.
    const auto bits = reinterpret_cast<uintptr_t>(v) / sizeof(body_vertex);
    // Dividing by the record size makes neighbouring records differ by one. The top bit makes the
    // id negative, which keeps it apart from the positive ids counted out to bodies.
    return static_cast<int32_t>(bits ^ (bits >> 32)) | static_cast<int32_t>(0x80000000u);
}

}  // namespace

// Copies the positions into arrays of the view itself, and the shape's spans point into those
// arrays. The shape is therefore valid only while its view lives, and does not follow later
// changes to the vertices.
polygon_view::polygon_view(const polygon& p) {
    const auto n = static_cast<size_t>(std::clamp(p.vertex_count, 0, polygon::max_vertices));
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        const body_vertex* v = p.vertices[i];
        // Stops at the first empty slot instead of skipping it, so the three spans stay equally
        // long and index i means the same vertex in each.
        if (v == nullptr) break;
        world_[i] = v->world;
        model_[i] = v->model;
        ids_[i] = vertex_id(p, v);
        ++kept;
    }
    shape_.world = std::span<const vec3>(world_.data(), kept);
    shape_.model = std::span<const vec3>(model_.data(), kept);
    shape_.vertex_ids = std::span<const int32_t>(ids_.data(), kept);
    if (p.normals != nullptr) shape_.world_normal = p.normals->world_normal;
    shape_.world_centroid = p.world_centroid;
    shape_.centroid = p.centroid;
    shape_.number = p.number;
    shape_.record = &p;
}

// Only a view of a non-const polygon carries the flags pointer, through which a routine given the
// shape can write to the record.
polygon_view::polygon_view(polygon& p) : polygon_view(static_cast<const polygon&>(p)) { shape_.flags = &p.flags; }

// --- Construction and vertices ------------------------------------------

polygon::polygon() { fill_vertex_index_table(); }

polygon::polygon(int32_t n) : polygon() { set_vertex_count(n); }

void polygon::set_vertex_count(int32_t n) { vertex_count = std::clamp(n, 0, max_vertices); }

// A null light stands for 0, and an index outside the slots is ignored. Vertex 0 is also written
// to the closing slot, so with 4 vertices slot 4 repeats slot 0 and edge i can read i + 1 without
// wrapping. The vertex count must be right before vertex 0 is set, or the copy goes to the wrong
// slot.
void polygon::set_vertex(int32_t i, body_vertex* vertex, const float* light) {
    if (i < 0 || i >= slot_count) return;
    const auto s = static_cast<size_t>(i);
    vertices[s] = vertex;
    lights[s] = light != nullptr ? *light : 0.0f;
    if (i == 0) {
        const auto n = static_cast<size_t>(vertex_count);
        vertices[n] = vertex;
        lights[n] = lights[0];
    }
}

// Pointers into the old body become pointers to the same index in the new one. Where there is no
// old body, or the index does not fit the new body, the source's pointer is kept.
void polygon::copy_from(const polygon& source, polygon_owner& new_body) {
    vertex_count = source.vertex_count;
    const polygon_owner* old_body = source.body;
    for (size_t i = 0; i < slot_count; ++i) {
        vertices[i] = source.vertices[i];
        lights[i] = source.lights[i];
        if (old_body == nullptr || source.vertices[i] == nullptr) continue;
        const ptrdiff_t index = source.vertices[i] - old_body->vertices.data();
        if (index < 0 || static_cast<size_t>(index) >= new_body.vertices.size()) continue;
        vertices[i] = &new_body.vertices[static_cast<size_t>(index)];
        // The new body's own light for the vertex wins over the one copied from the source, where
        // it has one.
        if (static_cast<size_t>(index) < new_body.vertex_lights.size())
            lights[i] = new_body.vertex_lights[static_cast<size_t>(index)];
    }
    us = source.us;
    vs = source.vs;
    normals = source.normals;
    if (old_body != nullptr && source.normals != nullptr) {
        const ptrdiff_t index = source.normals - old_body->normals.data();
        if (index >= 0 && static_cast<size_t>(index) < new_body.normals.size())
            normals = &new_body.normals[static_cast<size_t>(index)];
    }
    centroid = source.centroid;
    world_centroid = source.world_centroid;
    colour = source.colour;
    shade_step = source.shade_step;
    flags = source.flags;
    spare_word = source.spare_word;
    kind = source.kind;
    tag = source.tag;
    number = source.number;
    body = &new_body;
    ::tmap* wanted = source.tmap;
    // A replacement is put on the polygon alone and not in the body's list, so the base it stands
    // for is what has to be looked up there.
    if ((source.flags & flag_replacement_texture) != 0) {
        for (int32_t k = 0; k < texture_replacement_count; ++k) {
            if (texture_replacements[static_cast<size_t>(k)].replacement == wanted) {
                wanted = texture_replacements[static_cast<size_t>(k)].base;
                break;
            }
        }
    }
    if (old_body != nullptr && wanted != nullptr) {
        // Textures are matched by their place in the two lists. Without a match, tmap keeps the
        // value it had before the copy.
        for (size_t k = 0; k < old_body->tmaps.size() && k < new_body.tmaps.size(); ++k) {
            if (old_body->tmaps[k] == wanted) {
                tmap = new_body.tmaps[k];
                break;
            }
        }
    }
    spare_float = source.spare_float;
    pass = source.pass;
    shading_word = source.shading_word;
}

// Takes the lights again from the body, closing slot included. Vertices that have no entry in
// vertex_lights keep their value. The shade step is not touched, so run update_shade_step
// afterwards if it should follow.
void polygon::reload_lights() {
    if (body == nullptr) return;
    const body_vertex* first = body->vertices.data();
    for (size_t i = 0; i <= static_cast<size_t>(vertex_count); ++i) {
        if (vertices[i] == nullptr) continue;
        const ptrdiff_t index = vertices[i] - first;
        if (index >= 0 && static_cast<size_t>(index) < body->vertex_lights.size())
            lights[i] = body->vertex_lights[static_cast<size_t>(index)];
    }
}

// --- Planes, normals, centroids -----------------------------------------

void polygon::compute_model_normal(int32_t i, polygon_normals* normals_array) {
    // The pointer is set even when there are too few vertices for a normal; the stored normal is
    // then left as it was. Only the first three vertices count, so they must not lie on one line.
    normals = &normals_array[i];
    if (vertex_count < 3) return;
    const vec3& m0 = vertices[0]->model;
    normals->model_normal = normalised(cross(normalised(vertices[1]->model - m0), vertices[2]->model - m0));
}

void polygon::compute_world_normal(int32_t i, polygon_normals* normals_array) {
    normals = &normals_array[i];
    if (vertex_count < 3) return;
    const vec3& w0 = vertices[0]->world;
    normals->world_normal = normalised(cross(vertices[1]->world - w0, vertices[2]->world - w0));
}

// Works from current_vertex_list and not from the polygon's own vertices, so the list must hold
// this polygon at the time of the call. The normals pointer must already be set. Taking the edges
// at the middle vertex gives the same winding as the other two normals.
void polygon::compute_view_normal() {
    const vertex_list& list = current_vertex_list;
    if (normals == nullptr || list.count < 3) return;
    const vec3 e0{list.vertices[0]->x, list.vertices[0]->y, list.vertices[0]->z};
    const vec3 e1{list.vertices[1]->x, list.vertices[1]->y, list.vertices[1]->z};
    const vec3 e2{list.vertices[2]->x, list.vertices[2]->y, list.vertices[2]->z};
    normals->view_normal = normalised(cross(e2 - e1, e0 - e1));
}

// The plain mean of the corners, not weighted by area. The closing slot is left out, as it would
// count vertex 0 twice.
void polygon::compute_centroid() {
    if (vertex_count <= 0) return;
    vec3 sum{};
    for (size_t i = 0; i < static_cast<size_t>(vertex_count); ++i) sum = sum + vertices[i]->model;
    centroid = sum / static_cast<float>(vertex_count);
}

void polygon::compute_world_centroid() {
    if (vertex_count <= 0) return;
    vec3 sum{};
    for (size_t i = 0; i < static_cast<size_t>(vertex_count); ++i) sum = sum + vertices[i]->world;
    world_centroid = sum / static_cast<float>(vertex_count);
}

// The cross product of the normal with an edge points into a convex polygon, so one negative dot
// product means the point is outside. Points on an edge count as inside, and the height above the
// plane plays no part.
bool polygon::contains_point(const vec3& p) const {
    const vec3 n = normals != nullptr ? normals->world_normal : vec3{};
    for (size_t i = 0; i < static_cast<size_t>(vertex_count); ++i) {
        const vec3& wi = vertices[i]->world;
        if (vec3::dot(p - wi, cross(n, vertices[i + 1]->world - wi)) < 0.0f) return false;
    }
    return true;
}

// Walks the edges looking for the nearest point of a convex outline. Returns false with p
// unchanged when p is inside every edge, and true when p was moved onto the outline. In a unit
// square with corners (0,0), (1,0), (1,1), (0,1), the point (0.5,-1) moves to (0.5,0), while
// (2,-1) passes the end of the first edge, then the start of the second, and ends on the corner
// (1,0).
bool polygon::clamp_point_inside(vec3& p) const {
    const int32_t n = vertex_count;
    if (n <= 0) return false;
    const vec3 normal = normals != nullptr ? normals->world_normal : vec3{};
    bool went_forward = false;
    bool went_back = false;
    int32_t i = 0;
    // Each edge is met at most twice on a walk; a degenerate outline ends here.
    for (int32_t steps = 0; steps <= 2 * n + 2; ++steps) {
        const vec3& wi = vertices[static_cast<size_t>(i)]->world;
        const vec3& wn = vertices[static_cast<size_t>(i + 1)]->world;
        const vec3 e = wi - wn;
        // Points out of the polygon, since e runs backwards from the next vertex to this one. So b
        // above 0 means p is outside this edge, and a measures how far along the edge from wn it
        // lies.
        const vec3 c = cross(normal, e);
        const vec3 w = p - wn;
        const float a = vec3::dot(w, e);
        const float b = vec3::dot(w, c);
        if (b <= 0.0f) {
            // Having come here past the end of a neighbouring edge while being inside this one, p
            // is nearest to the corner the two edges share.
            if (went_forward) {
                p = wi;
                return true;
            }
            if (went_back) {
                p = wn;
                return true;
            }
            if (++i == n) return false;
            continue;
        }
        // From here p is outside this edge. Its foot is on the edge for a from 0 to e2, before wi
        // when a is larger, and past wn when a is negative.
        if (a >= 0.0f) {
            const float e2 = vec3::dot(e, e);
            if (a <= e2) {
                p = wn + e * (a / e2);
                return true;
            }
            if (went_forward) {
                p = wi;
                return true;
            }
            went_back = true;
            i = i == 0 ? n - 1 : i - 1;
            continue;
        }
        // After the last edge comes edge 0, where the walk began, so going on would only repeat
        // it; the shared corner is the answer.
        if (went_back || i == n - 1) {
            p = wn;
            return true;
        }
        went_forward = true;
        ++i;
    }
    return false;
}

// --- Lighting ------------------------------------------------------------

void polygon::update_shade_step() {
    // The polygon takes the darkest step of its vertices, at most 32, and stays uniform only if
    // they agree. Lights of 0.5, 0.5 and 0.75 give steps 16, 16 and 24: the shade step is 16 and
    // the uniform flag is cleared.
    flags |= flag_uniform_shade;
    shade_step = 32;
    for (size_t i = 0; i < static_cast<size_t>(vertex_count); ++i) {
        const int32_t s = light_step(lights[i]);
        if (i > 0 && s != shade_step) flags &= ~flag_uniform_shade;
        shade_step = std::min(shade_step, s);
    }
}

void polygon::light_from_scheme() {
    // A polygon with a tag gets a fixed step and ignores the scheme. The others get one level for
    // the whole face, and the view and world normals must be up to date for it.
    if (tag != 0) {
        shade_step = 7;
        return;
    }
    const light_scheme& scheme = light_scheme_in_force();
    float light = scheme.ambient;
    const vec3 view_normal = normals != nullptr ? normals->view_normal : vec3{};
    const vec3 world_normal = normals != nullptr ? normals->world_normal : vec3{};
    for (int32_t k = 0; k < scheme.directional_source_count; ++k) {
        const auto ks = static_cast<size_t>(k);
        // The source vector runs along the light, so it is negated to make d positive on faces
        // turned towards the source. Faces turned away get nothing rather than a negative amount.
        const float d = -vec3::dot(scheme.directional_sources[ks].view, view_normal);
        if (d > 0.0f) light += scheme.directional_intensities[ks] * d;
    }
    if (vertex_count > 0 && vertices[0] != nullptr) {
        for (int32_t k = 0; k < scheme.point_source_count; ++k) {
            const auto ks = static_cast<size_t>(k);
            // Distance and angle are taken from vertex 0 alone and stand for the whole polygon.
            const vec3 v = vertices[0]->world - scheme.point_sources[ks].world;
            float dist = vec3::length(v);
            float d = -vec3::dot(normalised(v), world_normal);
            const float range = scheme.point_ranges[ks];
            // A source reaches twice its range. Within that, the light is range / distance times
            // the cosine, so range 100 at distance 50 with a cosine of 0.5 adds 1.0. The distance
            // is held at 1 or more to keep the quotient bounded.
            if (!(d > 0.0f && dist <= 2.0f * range)) continue;
            if (dist < 1.0f) dist = 1.0f;
            d = range / dist * d;
            if (game_config_object.view_detail > 5) {
                // For seeds 1 to 256 the factor runs from about 0.40 to 1.25. The seed is shared
                // and moves on with every source that reaches a polygon, so the result depends on
                // the order in which polygons are lit.
                d = d * (static_cast<float>(flicker_seed) / 300.0f + 0.4f);
                flicker_seed = flicker_seed * 27 % 257;
            }
            light += d;
        }
    }
    light = std::min(light, scheme.cap);
    // Here a unit of light is 8 steps, not the 32 of update_shade_step: a light of 1.5 gives step
    // 12.
    const float s = light * 8.0f;
    shade_step = s > -2147483648.0f && s < 2147483648.0f ? static_cast<int32_t>(s) : 0;
    if (shade_step == 32) shade_step = 31;
}

// Treats light as a plane over x and z through the first three vertices; later vertices have no
// influence. The weights s and t run from vertex 1 towards vertices 0 and 2, so at vertex 0 s is 1
// and t is 0. Outside the triangle the plane is extended, which is why the result is held to 0 to
// 1.
float polygon::light_at(float x, float y, float z) const {
    (void)y;
    if (vertex_count < 3) return 0.0f;
    const vec3& w0 = vertices[0]->world;
    const vec3& w1 = vertices[1]->world;
    const vec3& w2 = vertices[2]->world;
    const float ax = w0.x - w1.x;
    const float az = w0.z - w1.z;
    const float bx = w2.x - w1.x;
    const float bz = w2.z - w1.z;
    const float rx = x - w1.x;
    const float rz = z - w1.z;
    const float det = ax * bz - az * bx;
    float result = lights[1];
    // A triangle seen edge-on from above has no plane over x and z; its
    // middle vertex's light stands for it.
    if (det != 0.0f) {
        const float s = (rx * bz - rz * bx) / det;
        const float t = (ax * rz - az * rx) / det;
        result = lights[1] + s * (lights[0] - lights[1]) + t * (lights[2] - lights[1]);
    }
    if (result < 0.0f) return 0.0f;
    if (result >= 1.0f) return 1.0f;
    return result;
}

// --- Textures -------------------------------------------------------------

void polygon::set_tmap(::tmap* map, const so3& rotation, const vec3& offset) {
    // Projects the vertices along the map's axis, moves them into the first tile and scales them
    // to texels. Without a texture only the kind and the map are set, and the coordinates stay as
    // they were.
    kind = kind_textured;
    tmap = map;
    if (map == nullptr || map->texture == nullptr) return;
    const ::texture& tex = *map->texture;
    colour = tex.representative_colour;
    const vec3& e = map->extent;
    const vec3& o = map->origin;
    float su = e.x, sv = e.y, ou = o.x, ov = o.y;
    // The axis is the one dropped by the projection: 0 leaves z and y, 1 leaves x and z, and
    // anything else leaves x and y.
    if (map->axis == 0) {
        su = e.z;
        sv = e.y;
        ou = o.z;
        ov = o.y;
    } else if (map->axis == 1) {
        su = e.x;
        sv = e.z;
        ou = o.x;
        ov = o.z;
    }
    const auto n = static_cast<size_t>(vertex_count);
    for (size_t i = 0; i <= n; ++i) {
        if (vertices[i] == nullptr) continue;
        vec3 p{};
        rotation.transform_vec(vertices[i]->model, p);
        p = p + offset;
        float u = 0.0f;
        float v = 0.0f;
        if (map->axis == 0) {
            u = p.z;
            v = p.y;
        } else if (map->axis == 1) {
            u = -p.x;
            v = p.z;
        } else {
            u = -p.x;
            v = p.y;
        }
        // Adding half the extent puts the map's origin in the middle of the tile. v is turned
        // round, so it grows as the projected coordinate falls.
        u = u - ou + su / 2.0f;
        v = -(v - ov) + sv / 2.0f;
        // A hair below 0 is taken as 0. Otherwise -0.05 would make tile_shift move the whole
        // polygon on by a full tile.
        if (u > -0.1f && u < 0.0f) u = 0.0f;
        if (v > -0.1f && v < 0.0f) v = 0.0f;
        us[i] = u;
        vs[i] = v;
    }
    float min_u = 0.0f, min_v = 0.0f, max_u = 0.0f, max_v = 0.0f;
    get_uv_bounds(min_u, min_v, max_u, max_v);
    // All vertices share one shift, so the texture slides as a whole and is not distorted.
    const float shift_u = tile_shift(min_u, su);
    const float shift_v = tile_shift(min_v, sv);
    const auto width = static_cast<float>(tex.width);
    const auto height = static_cast<float>(tex.height);
    for (size_t i = 0; i <= n; ++i) {
        us[i] = (us[i] + shift_u) * width / su;
        vs[i] = (vs[i] + shift_v) * height / sv;
    }
    // A second pass is needed because scaling can leave the first tile again: a negative extent
    // makes the scaled coordinates negative.
    get_uv_bounds(min_u, min_v, max_u, max_v);
    const float wrap_u = tile_shift(min_u, width);
    const float wrap_v = tile_shift(min_v, height);
    for (size_t i = 0; i <= n; ++i) {
        float u = us[i] + wrap_u;
        float v = vs[i] + wrap_v;
        // Keeps sampling a texel away from the near edge. Written as a negation, the test also
        // sends NaN to 1.
        if (!(u >= 1.0f)) u = 1.0f;
        if (!(v >= 1.0f)) v = 1.0f;
        // Only values within a texel of the far edge are pulled in. With a width of 64, 63.5 and
        // 64.7 both become 63, while 65 stays and marks the polygon as repeating.
        if (u > width - 1.0f && u < width + 1.0f) u = width - 1.0f;
        if (v > height - 1.0f && v < height + 1.0f) v = height - 1.0f;
        us[i] = u;
        vs[i] = v;
    }
    get_uv_bounds(min_u, min_v, max_u, max_v);
    if (max_u > width || max_v > height)
        flags |= flag_repeat;
    else
        flags &= ~flag_repeat;
}

// With no vertices the bounds come back inverted, the minimum at 1e30 and the maximum at -1e30.
void polygon::get_uv_bounds(float& min_u, float& min_v, float& max_u, float& max_v) const {
    min_u = min_v = 1e30f;
    max_u = max_v = -1e30f;
    for (size_t i = 0; i < static_cast<size_t>(vertex_count); ++i) {
        min_u = std::min(min_u, us[i]);
        min_v = std::min(min_v, vs[i]);
        max_u = std::max(max_u, us[i]);
        max_v = std::max(max_v, vs[i]);
    }
}

// A single coordinate outside the texture, or NaN, makes the polygon flat in the warning colour,
// so this is not for polygons meant to tile. For a width of 64, 64 itself passes and 65 does not.
void polygon::check_uv() {
    if (tmap == nullptr || tmap->texture == nullptr) return;
    const auto width = static_cast<float>(tmap->texture->width);
    const auto height = static_cast<float>(tmap->texture->height);
    bool inside = true;
    for (size_t i = 0; i <= static_cast<size_t>(vertex_count); ++i) {
        // -0.0 compares equal to 0 and passes.
        if (!(us[i] >= 0.0f && us[i] <= width && vs[i] >= 0.0f && vs[i] <= height)) inside = false;
    }
    if (inside) {
        flags &= ~flag_repeat;
        return;
    }
    g_mono.write("Bad uv-coords in tmap ").write(tmap->texture->name.data()).write("\n");
    kind = kind_flat;
    colour = bad_uv_colour;
}

// Switches this polygon to a replacement texture of its own, or back to its base. Under either
// configuration setting tested first, both directions do nothing.
void polygon::replace_texture(bool on) {
    const game_config& config = game_config_object;
    if (config.god_mode != 0 || config.gore_textures_off != 0) return;
    if (on) {
        if ((flags & flag_replacement_texture) != 0) return;
        // Set before the attempt, so a failed one is not repeated on each call; switching off
        // clears it and allows another try.
        flags |= flag_replacement_texture;
        ::tmap* old_map = tmap;
        ::tmap* made = nullptr;
        if (old_map != nullptr && texture_replacement_count < texture_replacement_capacity &&
            tmap_list.count() < tmap_list_capacity && (flags & flag_keep_texture) == 0) {
            // The origin goes in as placed: create_tmap stores its x negated again.
            const vec3 origin{-old_map->origin.x, old_map->origin.y, old_map->origin.z};
            // A variant that cannot be loaded leaves the base texture, counted as a failure.
            try {
                made = create_tmap(replacement_texture_name.data(), "misc\\pal172.col", old_map->extent, origin,
                                   old_map->axis, 1, 0);
            } catch (const file_error&) {
                made = nullptr;
            }
        }
        if (made == nullptr || made->texture == nullptr || old_map->texture == nullptr) {
            ++texture_replacement_failures;
            return;
        }
        // The pair is the only record of the base texture, needed to switch back and to copy the
        // polygon.
        texture_replacements[static_cast<size_t>(texture_replacement_count++)] = {old_map, made};
        tmap = made;
        // Coordinates are in texels, so they scale with the texture size: going from a width of 64
        // to 128 doubles u.
        const float fu = static_cast<float>(made->texture->width) / static_cast<float>(old_map->texture->width);
        const float fv = static_cast<float>(made->texture->height) / static_cast<float>(old_map->texture->height);
        for (size_t i = 0; i < slot_count; ++i) {
            us[i] *= fu;
            vs[i] *= fv;
        }
        return;
    }
    flags &= ~flag_replacement_texture;
    if (tmap == nullptr) return;
    for (int32_t k = 0; k < texture_replacement_count; ++k) {
        texture_replacement& pair = texture_replacements[static_cast<size_t>(k)];
        // Each switch makes its own map, so the replacement pointer is enough to find this
        // polygon's pair.
        if (pair.replacement != tmap) continue;
        ::tmap* base = pair.base;
        if (base->texture != nullptr && tmap->texture != nullptr) {
            const float fu = static_cast<float>(base->texture->width) / static_cast<float>(tmap->texture->width);
            const float fv = static_cast<float>(base->texture->height) / static_cast<float>(tmap->texture->height);
            for (size_t i = 0; i < slot_count; ++i) {
                us[i] *= fu;
                vs[i] *= fv;
            }
        }
        // Deleted only after the rescaling above, which still reads the replacement's size. The
        // base was saved before the entries move down over this pair.
        delete_tmap(pair.replacement);
        tmap = base;
        for (int32_t j = k + 1; j < texture_replacement_count; ++j)
            texture_replacements[static_cast<size_t>(j - 1)] = texture_replacements[static_cast<size_t>(j)];
        --texture_replacement_count;
        return;
    }
}

// Polygons are not switched back here, and one still holding a replacement would point at a
// deleted map. Call this only when those polygons are no longer used.
void release_texture_replacements() {
    while (texture_replacement_count > 0) {
        --texture_replacement_count;
        texture_replacement& pair = texture_replacements[static_cast<size_t>(texture_replacement_count)];
        delete_tmap(pair.replacement);
        pair = {};
    }
}

float polygon::body_depth() const { return body != nullptr ? body->depth : 0.0f; }

// The low-detail flag hides a polygon only while low detail is on and camera_show_hidden is 0;
// flag_hidden does so regardless.
bool polygon::is_hidden() const {
    if ((flags & flag_hidden) != 0) return true;
    return game_config_object.low_detail != 0 && camera_show_hidden == 0 && (flags & flag_low_detail_hidden) != 0;
}

// In low detail, polygons with a bit of flag_translucency_kind count as opaque.
bool polygon::is_translucent() const {
    if ((flags & flag_translucent) == 0) return false;
    return !(game_config_object.low_detail != 0 && (flags & flag_translucency_kind) != 0);
}

void enable_fogging_hook() {}
void disable_fogging_hook() {}
void polygon_empty_hook() {}
void polygon_water_hook() {}

// --- The maths on polygon records ---------------------------------------

bool polygons_share_edge(const polygon& a, const polygon& b) { return polygons_share_edge(a.shape(), b.shape()); }
bool polygon_behind(const polygon& a, const polygon& b) { return polygon_behind(a.shape(), b.shape()); }
bool polygon_in_front(const polygon& a, const polygon& b) { return polygon_in_front(a.shape(), b.shape()); }
int polygon_depth_order(const polygon& a, const polygon& b) { return polygon_depth_order(a.shape(), b.shape()); }
int polygon_depth_order_alt(const polygon& a, const polygon& b) {
    return polygon_depth_order_alt(a.shape(), b.shape());
}
int classify_polygon(const polygon& poly, const vec3& point, const vec3& normal) {
    return classify_polygon(poly.shape(), point, normal);
}
int classify_pair(const polygon& a, const polygon& b, const vec3& point, const vec3& normal) {
    return classify_pair(a.shape(), b.shape(), point, normal);
}
bool find_separating_plane(const polygon& a, const polygon& b, vec3& out_point, vec3& out_normal) {
    return find_separating_plane(a.shape(), b.shape(), out_point, out_normal);
}
float polygon_radius(const polygon& poly) { return polygon_radius(poly.shape()); }
// Measures from the current render camera, which must be set before the call.
bool polygon_faces_camera_far(const polygon& poly) {
    return polygon_faces_camera_far(poly.shape(), render_camera->position);
}
bool sphere_touches_polygon(const polygon& poly, float cx, float cy, float cz, float radius) {
    return sphere_touches_polygon(poly.shape(), cx, cy, cz, radius);
}
int capsule_polygon_hit(const capsule& c, const polygon& poly, int32_t& out_count, std::span<vec3> out_points,
                        int32_t& out_inside) {
    return capsule_polygon_hit(c, poly.shape(), out_count, out_points, out_inside);
}
bool segment_crosses_polygon(const vec3& a, const vec3& b, const polygon& poly) {
    return segment_crosses_polygon(a, b, poly.shape());
}
bool segment_polygon_point(const vec3& a, const vec3& b, const polygon& poly, int32_t& out_crossed,
                           vec3& out_point) {
    return segment_polygon_point(a, b, poly.shape(), out_crossed, out_point);
}
bool segment_convex_polygon(const vec3& a, const vec3& b, const polygon& poly, int32_t& out_crossed,
                            vec3& out_point) {
    return segment_convex_polygon(a, b, poly.shape(), out_crossed, out_point);
}
bool polygons_intersect(const polygon& a, const polygon& b, vec3& out_point) {
    return polygons_intersect(a.shape(), b.shape(), out_point);
}
bool polygon_hits_polygon_list(const polygon& a, polygon* list, int32_t count, bool mark, vec3& out_point,
                               const vec3& direction) {
    // The view of a is built once and serves for the whole list.
    const polygon_view first(a);
    // One record at a time: the list's own test, with no view array to build.
    for (int32_t i = 0; i < count; ++i) {
        // The list is not const, so this view carries the flags pointer and the test can reach the
        // record's flags. The loop ends at the first hit, so later records are neither tested nor
        // changed.
        const polygon_view other(list[i]);
        if (polygon_hits_polygon_list(first.shape(), std::span<const polygon_shape>(&other.shape(), 1), mark,
                                      out_point, direction))
            return true;
    }
    return false;
}
