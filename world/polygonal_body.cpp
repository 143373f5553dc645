/*
 * Places polygon models in the world, carries their vertices into camera space and draws them. In
 * a frame, update_world moves vertices and normals into world space, prepare_view fills a view
 * cache taken from a shared vertex bank and decides whether depth clipping is needed, and draw or
 * draw_overlay culls, projects and paints the polygons from that cache. A cached vertex with q
 * equal to zero is not yet projected, so polygons sharing it do not project it twice. A vertex can
 * be bound to one of another body, which then has to be updated and transformed first. Bodies
 * loaded by name are kept in a registry, and later requests for the name copy them.
 */
#include "world/polygonal_body.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "base/global.h"
#include "render/frame_buffer.h"
#include "render/polygon_pipeline.h"
#include "render/render_library.h"
#include "render/texture.h"
#include "world/room.h"

// The registry does not own its bodies. Live entries fill slots 0 to count - 1 without gaps, and
// each body takes its own pointer out when it is destroyed.
std::array<polygonal_body*, polygonal_body::registry_capacity> polygonal_body_registry{};
int32_t polygonal_body_registry_count = 0;

namespace {
// Points ahead of the camera have negative view depth, so the near limit is the larger number and
// visible depths run from -9600 up to -5.
constexpr int32_t near_limit = -5;
constexpr size_t polygon_prefetch_distance = 8;
// Polygons ahead whose view vertices are fetched.
constexpr size_t view_prefetch_distance = 4;
// Polygons ahead whose first screen rows are fetched.
constexpr size_t row_prefetch_distance = 2;
// Whether fetching those rows pays for the work of finding them: it did on
// the Intel processors measured, and cost more than it saved on AMD's (the
// small-triangle frame about 8 % slower with it).
bool row_prefetch_pays() {
#if defined(__x86_64__)
    // The processor data has to be filled in before __builtin_cpu_is reads it. This function runs
    // during static initialisation, where that cannot be taken for granted.
    __builtin_cpu_init();
    return !__builtin_cpu_is("amd");
#else
    return true;
#endif
}
// Decided once at start-up, so the drawing loop tests a constant and never queries the processor.
const bool row_prefetch_on = row_prefetch_pays();
constexpr int32_t far_limit = -9600;
// Updates a moving body is still relit for after its room was last drawn.
constexpr int32_t relight_updates = 3;

vec3 scaled_by(const vec3& v, const vec3& s) { return {v.x * s.x, v.y * s.y, v.z * s.z}; }

// Works axis by axis, so the result is a corner of the bounding box and need not be a vertex: (1,
// 5, 0) and (3, 2, 0) give (3, 5, 0).
vec3 component_max(const vec3& a, const vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
vec3 component_min(const vec3& a, const vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }

// Starts from the first position instead of an extreme constant, so coordinates of any size work.
// With no positions the bound is the zero vector.
template <class Position, class Pick>
vec3& vertex_bound(vec3& out, size_t count, Position position, Pick pick) {
    if (count == 0) return out = vec3{};
    out = position(0);
    for (size_t i = 1; i < count; ++i) out = pick(out, position(i));
    return out;
}

void remove_from_registry(const polygonal_body* body) {
    for (int32_t i = 0; i < polygonal_body_registry_count; ++i) {
        if (polygonal_body_registry[static_cast<size_t>(i)] != body) continue;
        // Later entries move down one slot, which keeps both their order and the gapless range
        // that the lookup walks.
        for (int32_t j = i + 1; j < polygonal_body_registry_count; ++j)
            polygonal_body_registry[static_cast<size_t>(j - 1)] = polygonal_body_registry[static_cast<size_t>(j)];
        --polygonal_body_registry_count;
        polygonal_body_registry[static_cast<size_t>(polygonal_body_registry_count)] = nullptr;
        return;
    }
}

}  // namespace

// --- Construction ----------------------------------------------------------

polygonal_body::polygonal_body() { reset(); }

// The base constructor loads the model, so the vertex count is known only in the body, where both
// binding arrays are sized to match it.
polygonal_body::polygonal_body(const char* name, const char* palette, const char* folder, int32_t limb_caps,
                               const vec3& offset, int32_t colour)
    : rigid_body(name, palette, folder, limb_caps, offset, colour) {
    binding_records.resize(vertices.size());
    bindings.assign(vertices.size(), nullptr);
    reset();
}

// The model comes from the source but its placement, scale and bindings do not: the copy starts at
// the origin, unscaled and unbound.
polygonal_body::polygonal_body(const polygonal_body& source, int32_t colour) : rigid_body(source, colour) {
    binding_records.resize(vertices.size());
    bindings.assign(vertices.size(), nullptr);
    reset();
}

polygonal_body::~polygonal_body() { remove_from_registry(this); }

// Only the name is compared. On a match the palette, folder, limb caps and offset of this request
// are ignored, and the known body is copied with the new colour. The copy is not registered
// itself, so once the registered body is destroyed the next request for that name loads the model
// again. A null name never matches.
std::unique_ptr<polygonal_body> get_polygonal_body(const char* name, const char* palette, const char* folder,
                                                   int32_t limb_caps, const vec3& offset, int32_t colour) {
    for (int32_t i = 0; i < polygonal_body_registry_count; ++i) {
        const polygonal_body* known = polygonal_body_registry[static_cast<size_t>(i)];
        if (name != nullptr && std::strcmp(known->name.data(), name) == 0)
            return std::make_unique<polygonal_body>(*known, colour);
    }
    auto body = std::make_unique<polygonal_body>(name, palette, folder, limb_caps, offset, colour);
    // Beyond the last slot a model is loaded for each request.
    if (polygonal_body_registry_count < polygonal_body::registry_capacity)
        polygonal_body_registry[static_cast<size_t>(polygonal_body_registry_count++)] = body.get();
    // The caller owns the body; the registry only keeps its address, which the destructor removes.
    return body;
}

// Only the count is cleared. Old pointers stay in the array but are not read past the count, and
// bodies still alive simply find no entry to remove when they are destroyed.
void reset_polygonal_body_registry() { polygonal_body_registry_count = 0; }

// --- Placement -------------------------------------------------------------

void polygonal_body::reset() {
    // Returns placement, fade, scale, relighting and bindings to their starting state. The model
    // vertices are untouched, so a change made by rescale survives a reset.
    orientation.set_identity();
    position = {};
    minimum_depth = 0.0f;
    maximum_depth = 0.0f;
    fade = 0;
    bound = 0;
    for (auto& record : binding_records) record.reset();
    std::fill(bindings.begin(), bindings.end(), nullptr);
    scale = {1.0f, 1.0f, 1.0f};
    scaled = 0;
    relight_request = 0;
    relight_counter = 0;
}

void polygonal_body::set_position(float x, float y, float z) { position = {x, y, z}; }

void polygonal_body::set_scale(float sx, float sy, float sz) {
    scale = {sx, sy, sz};
    // The comparison is exact: (1, 1, 1) gives 0 and keeps the faster unscaled path in
    // update_world, while (1, 1, 2) gives 1.
    scaled = sx == 1.0f && sy == 1.0f && sz == 1.0f ? 0 : 1;
}

void polygonal_body::set_impact_material(const impact_material& m) {
    // The old material has to be released before the assignment overwrites it, since afterwards
    // nothing here refers to what it held.
    material.release();
    material = m;
}

// Changes the model itself, unlike set_scale, which leaves it alone and applies at transform time.
// Repeated calls multiply: 2 and then 3 makes the body six times as large.
void polygonal_body::rescale(float factor) {
    for (body_vertex& v : vertices) v.model = v.model * factor;
    centre = centre * factor;
    radius = radius * factor;
    vec3 low{}, high{};
    // The bounds are taken after the vertices have been scaled, so the mass follows the new size.
    // It is the volume of the bounding box times mass_factor; a factor of 2 doubles all three
    // sides and makes the mass eight times as large.
    local_min(low);
    local_max(high);
    mass = vertices.empty() ? 0.0f : (high.x - low.x) * (high.y - low.y) * (high.z - low.z) * mass_factor;
}

// --- Transforms ------------------------------------------------------------

void polygonal_body::update_world() {
    // Both binding arrays are indexed by vertex, so they are brought to the vertex count before
    // anything reads them.
    bindings.resize(vertices.size(), nullptr);
    binding_records.resize(vertices.size());
    if (scaled == 0) {
        transform_vertices(vertices.data(), static_cast<int32_t>(vertices.size()), orientation.m.data(), position,
                           bindings.data());
    } else {
        for (size_t i = 0; i < vertices.size(); ++i) {
            body_vertex& v = vertices[i];
            // A bound vertex copies the world position of its source vertex and ignores this
            // body's own placement. The source must already have been updated, or the copy is one
            // update behind.
            if (bindings[i] != nullptr) {
                v.world = bindings[i]->world;
            } else {
                orientation.transform_vec(scaled_by(v.model, scale), v.world);
                v.world = v.world + position;
            }
        }
    }
    for (polygon& p : polygons) {
        if (p.normals == nullptr) continue;
        // A polygon with a bound vertex can change shape between updates, so its normal is worked
        // out again in world space. The others keep their shape and only need the model normal
        // turned. The index is found by pointer subtraction, so p.normals must point into this
        // body's normals array.
        if ((p.flags & polygon::flag_bound) != 0) {
            p.compute_world_normal(static_cast<int32_t>(p.normals - normals.data()), normals.data());
        } else {
            const vec3 n = scaled != 0 ? scaled_by(p.normals->model_normal, scale) : p.normals->model_normal;
            orientation.transform_vec(n, p.normals->world_normal);
        }
    }
    vec3 out{};
    // Called for its side effect: it stores world_centre, which view_centre_of reads later. The
    // local result is dropped.
    world_centre_of(out);
    if (relight_request != 0 && lighting_mode == relit_when_moved && room != nullptr) {
        // Counts updates for which the room's stamp is more than one frame old. With the room at
        // 10, an update at stamp 11 resets the counter and relights; those at 12 and 13 count 1
        // and 2 and still relight; the one at 14 reaches 3 and does not. Drawing the room again
        // restarts the count.
        if (room->frame_stamp + 1 < frame_stamp)
            ++relight_counter;
        else
            relight_counter = 0;
        if (relight_counter < relight_updates) compute_lighting(0);
    }
}

void polygonal_body::update_world_centroids() {
    for (polygon& p : polygons) {
        orientation.transform_vec(p.centroid, p.world_centroid);
        p.world_centroid = p.world_centroid + position;
    }
}

screen_vertex* polygonal_body::take_view_cache() {
    // The cache has one entry per vertex in the same order, so a vertex index also finds its view
    // position.
    view_cache = vertex_bank_object.take(static_cast<int32_t>(vertices.size()));
    return view_cache;
}

// Looks up where each source vertex now lies in its body's view cache. The address is not kept
// from frame to frame because the source takes its cache from the bank anew with each transform. A
// source without a cache leaves null, and the transforms then go by world position.
void polygonal_body::refresh_binding_views() {
    if (bound == 0) return;
    for (auto& record : binding_records) {
        if (record == nullptr || record->source == nullptr) continue;
        const polygonal_body& source = *record->source;
        record->source_view = source.view_cache != nullptr && static_cast<size_t>(record->source_index) < source.vertices.size()
                                  ? &source.view_cache[record->source_index]
                                  : nullptr;
    }
}

void polygonal_body::transform(const camera_view& camera) {
    refresh_binding_views();
    const auto n = static_cast<int32_t>(vertices.size());
    // A full bank leaves the cache null: the body sits this frame out.
    if (take_view_cache() == nullptr) return;
    // Copies the stores to the view cache cannot touch: the camera and the
    // depths stay in registers.
    const camera_view eye = camera;
#if defined(__SSE2__)
    // Columns of the rotation: lane k of c0 x + c1 y + c2 z is row k of
    // camera_view::to_view, with the same products summed in the same order.
    const auto& m = eye.rotation.m;
    // The fourth lane is zero throughout and is never stored.
    const __m128 c0 = _mm_setr_ps(m[0], m[3], m[6], 0.0f);
    const __m128 c1 = _mm_setr_ps(m[1], m[4], m[7], 0.0f);
    const __m128 c2 = _mm_setr_ps(m[2], m[5], m[8], 0.0f);
    const __m128 origin = _mm_setr_ps(eye.position.x, eye.position.y, eye.position.z, 0.0f);
#endif
    float low = 9999.0f;
    float high = -9999.0f;
    // Only a bound body has binding records.
    const size_t records = bound != 0 ? binding_records.size() : 0;
    for (int32_t i = 0; i < n; ++i) {
        const auto ui = static_cast<size_t>(i);
        screen_vertex& s = view_cache[i];
        const vertex_binding* record = ui < records ? binding_records[ui].get() : nullptr;
        // Taking over the source's view position exactly, rather than computing it again, keeps
        // the joint between two bodies free of rounding gaps.
        if (record != nullptr && record->source_view != nullptr) {
            s.x = record->source_view->x;
            s.y = record->source_view->y;
            s.z = record->source_view->z;
        } else {
            // A source not seen this frame: its world position is ours.
#if defined(__SSE2__)
            const vec3& w = vertices[ui].world;
            const __m128 d = _mm_sub_ps(_mm_setr_ps(w.x, w.y, w.z, 0.0f), origin);
            // The shuffles copy x, y and z of the offset into every lane, so each column of the
            // rotation is multiplied by one coordinate and the three products are summed.
            const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_shuffle_ps(d, d, 0x00)),
                                                   _mm_mul_ps(c1, _mm_shuffle_ps(d, d, 0x55))),
                                        _mm_mul_ps(c2, _mm_shuffle_ps(d, d, 0xaa)));
            // Stores the two low lanes into s.x and s.y at once, which relies on y directly
            // following x in screen_vertex. The line below moves the third lane down to read z.
            _mm_storel_pi(reinterpret_cast<__m64*>(&s.x), r);
            s.z = _mm_cvtss_f32(_mm_movehl_ps(r, r));
#else
            const vec3 v = eye.to_view(vertices[ui].world);
            s.x = v.x;
            s.y = v.y;
            s.z = v.z;
#endif
        }
        // Zero marks the vertex as not yet projected for this frame. Without it the projection
        // loops would keep old screen coordinates.
        s.q = 0.0f;
        low = std::min(low, s.z);
        high = std::max(high, s.z);
    }
    minimum_depth = low;
    maximum_depth = high;
}

// Does the world and view transforms in one pass, so update_world need not have placed the
// vertices. Normals and needs_clipping are not touched here.
void polygonal_body::transform_full(const camera_view& camera) {
    refresh_binding_views();
    bindings.resize(vertices.size(), nullptr);
    if (take_view_cache() == nullptr) return;
    minimum_depth = 9999.0f;
    maximum_depth = -9999.0f;
    for (size_t i = 0; i < vertices.size(); ++i) {
        body_vertex& v = vertices[i];
        screen_vertex& s = view_cache[i];
        const vertex_binding* record = i < binding_records.size() ? binding_records[i].get() : nullptr;
        // The world position is taken from the source even when the view position is copied too,
        // so world stays valid for later readers.
        if (bindings[i] != nullptr) v.world = bindings[i]->world;
        if (record != nullptr && record->source_view != nullptr) {
            s.x = record->source_view->x;
            s.y = record->source_view->y;
            s.z = record->source_view->z;
        } else {
            if (bindings[i] == nullptr) {
                orientation.transform_vec(v.model, v.world);
                v.world = v.world + position;
            }
            const vec3 view = camera.to_view(v.world);
            s.x = view.x;
            s.y = view.y;
            s.z = view.z;
        }
        s.q = 0.0f;
        minimum_depth = std::min(minimum_depth, s.z);
        maximum_depth = std::max(maximum_depth, s.z);
    }
}

// Turns the cached view vertices in place about the body's position, so the cache must have been
// filled first and repeated calls add up. The stored depth range is not updated.
void polygonal_body::transform_with_camera(const so3& rotation, const camera_view& camera) {
    (void)camera;
    if (view_cache == nullptr) return;
    for (size_t i = 0; i < vertices.size(); ++i) {
        screen_vertex& s = view_cache[i];
        vec3 turned{};
        rotation.transform_vec(vec3{s.x, s.y, s.z} - position, turned);
        s.x = turned.x + position.x;
        s.y = turned.y + position.y;
        s.z = turned.z + position.z;
    }
}

void polygonal_body::prepare_view(const camera_view& camera) {
    transform(camera);
    if (view_cache == nullptr) return;
    // Depths from -9000 to -40 lie within both limits and give 0, so draw takes the quick path.
    // Depths from -200 to -3 give 1, because -3 is nearer than -5. An empty body keeps the
    // starting values 9999 and -9999 and also gives 0.
    needs_clipping = minimum_depth < static_cast<float>(far_limit) || maximum_depth > static_cast<float>(near_limit) ? 1 : 0;
}

// --- Drawing ---------------------------------------------------------------

void polygonal_body::draw_polygon(polygon& p, const camera_view& camera, bool clip) {
    // The caller must have checked that p.normals is not null. The outcome is left in flag_drawn,
    // which callers test before they project the current vertex list.
    p.normals->view_normal = camera.rotate(p.normals->world_normal);
    if (clip) {
        p.begin(vertices.data(), view_cache);
        p.cull(near_limit, far_limit);
        // Only a polygon that crosses the near limit is cut, and this happens before projection,
        // which divides by depth.
        if ((p.flags & polygon::flag_crosses_near) != 0) p.clip_near(static_cast<float>(near_limit));
    } else {
        p.set_first_vertex(vertices.data(), view_cache);
        if (p.test_backface()) p.begin(vertices.data(), view_cache);
    }
}

void polygonal_body::draw(const camera_view& camera, int32_t pass) {
    // No cache means the transform got no room in the bank or has not run, so there is nothing to
    // draw from.
    if (view_cache == nullptr) return;
    const view_projection projection = projection_of(camera);
    // Drawing changes none of these; read once, not after every call.
    polygon* const faces = polygons.data();
    const size_t count = polygons.size();
    const body_vertex* const model = vertices.data();
    const size_t vertex_count = vertices.size();
    screen_vertex* const view = view_cache;
    const bool clip = needs_clipping != 0;
    const bool row_prefetch = row_prefetch_on;
    for (size_t i = 0; i < count; ++i) {
        polygon& p = faces[i];
        if (i + polygon_prefetch_distance < count) {
            // The records of a large body do not stay in the cache from one
            // frame to the next: the next ones are fetched while this draws.
            const auto* ahead = reinterpret_cast<const char*>(&faces[i + polygon_prefetch_distance]);
            for (size_t line = 0; line < sizeof(polygon); line += 64) __builtin_prefetch(ahead + line);
        }
        if (i + view_prefetch_distance < count) {
            const polygon& later = faces[i + view_prefetch_distance];
            prefetch_polygon_view(later, model, vertex_count, view);
            // Its normals, which the drawing reads and writes first.
            if (later.normals != nullptr) __builtin_prefetch(later.normals, 1);
        }
        if (row_prefetch && i + row_prefetch_distance < count)
            prefetch_polygon_rows(faces[i + row_prefetch_distance], model, vertex_count, view, projection);
        // Pass 0 draws every polygon. Otherwise the remainder selects: pass 1 draws those marked 1
        // and pass 2 those marked 0.
        if (pass != 0 && p.pass != pass % 2) continue;
        if (p.normals == nullptr) continue;
        if (clip) {
            draw_polygon(p, camera, true);
            if ((p.flags & polygon::flag_drawn) == 0) continue;
            // The window clip works on screen coordinates, so it has to follow projection. It can
            // also reject the polygon, which is why flag_drawn is tested again before drawing.
            project_vertex_list(camera, p);
            p.clip_to_window(clip_window.ymin, clip_window.ymax, clip_window.xmin, clip_window.xmax);
        } else {
            p.normals->view_normal = camera.rotate(p.normals->world_normal);
            // With the whole body inside the depth limits, this single call replaces the separate
            // begin, projection and window clip steps of the other branch.
            begin_unclipped(p, model, view, projection, clip_window.ymin, clip_window.ymax, clip_window.xmin,
                            clip_window.xmax);
        }
        if ((p.flags & polygon::flag_drawn) != 0) p.draw();
    }
}

// Draws the body with its depths squeezed into the range -5 to -1. The depth and q values in the
// cache are overwritten on the way, so the cache must be filled again before another drawing.
void polygonal_body::draw_overlay(const camera_view& camera) {
    if (view_cache == nullptr) return;
    // The range is measured over all vertices before any polygon is projected, because projection
    // replaces z with the remapped value.
    float minimum = 9999.0f;
    float maximum = -9999.0f;
    for (size_t i = 0; i < vertices.size(); ++i) {
        minimum = std::min(minimum, view_cache[i].z);
        maximum = std::max(maximum, view_cache[i].z);
    }
    // A flat body (or one vertex) has no depth range to spread: all at -5.
    const float factor = maximum > minimum ? 4.0f / (maximum - minimum) : 0.0f;
    // Under 3D hardware the translucent polygons go first with the overlay
    // blend; the others leave the standing blend behind.
    for (int32_t translucent_pass = 1; translucent_pass >= 0; --translucent_pass) {
        set_render_blend(translucent_pass == 1 ? 0 : 1);
        for (polygon& p : polygons) {
            if (p.normals == nullptr || (p.is_translucent() ? 1 : 0) != translucent_pass) continue;
            draw_polygon(p, camera, false);
            if ((p.flags & polygon::flag_drawn) == 0) continue;
            project_vertex_list_remapped(camera, p, minimum, factor);
            p.clip_to_window(clip_window.ymin, clip_window.ymax, clip_window.xmin, clip_window.xmax);
            if ((p.flags & polygon::flag_drawn) != 0) p.draw();
        }
    }
}

void project_vertex_list(const camera_view& camera, polygon& poly) {
    (void)poly;
    vertex_list& list = current_vertex_list;
    const view_projection pr = projection_of(camera);
    // The bound is inclusive, so count + 1 entries are visited. An entry whose vertex is already
    // projected is skipped.
    for (int32_t i = 0; i <= list.count; ++i) {
        screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
        if (v.q == 0.0f) project_screen_vertex(v, pr);
    }
}

void project_vertex_list_remapped(const camera_view& camera, polygon& poly, float minimum, float factor) {
    (void)poly;
    vertex_list& list = current_vertex_list;
    const float f = camera.projection_factor * focal_length();
    // This view_centre is the global screen centre, not the body's member of the same name.
    const auto cx = static_cast<float>(view_centre.cx);
    const auto cy = static_cast<float>(view_centre.cy);
    for (int32_t i = 0; i <= list.count; ++i) {
        screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
        if (v.q != 0.0f) continue;
        // The screen position needs the true depth, so the inverse is taken before z is remapped
        // below.
        const float inv = 1.0f / v.z;
        // Screen coordinates are in sixteenths of a pixel.
        v.sx = screen_coordinate((cx + v.x * f * inv) * 16.0f);
        v.sy = screen_coordinate((cy - v.y * f * inv) * 16.0f);
        // The farthest vertex lands on -5 and the nearest on -1. For depths from -300 to -100 the
        // factor is 0.02, so a vertex at -200 becomes -3 and its q about 341.3. A nonzero q also
        // keeps the next polygon sharing the vertex from remapping it twice.
        v.z = (v.z - minimum) * factor - 5.0f;
        v.q = -1024.0f / v.z;
    }
}

// --- Bindings --------------------------------------------------------------

void polygonal_body::set_vertex_binding(int32_t vertex, float a, float b, float c, polygonal_body* source,
                                        int32_t source_vertex) {
    // Bad indices or a null source are ignored without notice, leaving an existing binding as it
    // was.
    if (vertex < 0 || static_cast<size_t>(vertex) >= vertices.size() || source == nullptr || source_vertex < 0 ||
        static_cast<size_t>(source_vertex) >= source->vertices.size())
        return;
    binding_records.resize(vertices.size());
    bindings.resize(vertices.size(), nullptr);
    auto& record = binding_records[static_cast<size_t>(vertex)];
    if (record == nullptr) record = std::make_unique<vertex_binding>();
    record->a = a;
    record->b = b;
    record->c = c;
    record->source = source;
    // Raw pointers into the source are kept, so it must outlive the binding and its vertex array
    // must not be reallocated meanwhile.
    record->source_vertex = &source->vertices[static_cast<size_t>(source_vertex)];
    record->source_index = source_vertex;
    // Stays null until refresh_binding_views runs at the start of the next transform.
    record->source_view = nullptr;
    bindings[static_cast<size_t>(vertex)] = record->source_vertex;
    bound = 1;
}

// Leaves bound at 1 even when the last binding goes; the loops then just pass over empty records.
// Only reset clears it.
void polygonal_body::clear_vertex_binding(int32_t vertex) {
    if (vertex < 0 || static_cast<size_t>(vertex) >= binding_records.size()) return;
    binding_records[static_cast<size_t>(vertex)].reset();
    if (static_cast<size_t>(vertex) < bindings.size()) bindings[static_cast<size_t>(vertex)] = nullptr;
}

// Run this after the bindings are set: update_world relies on the flag to recompute normals. It
// only adds the flag and does not take it off other polygons.
void polygonal_body::mark_bound_polygons() {
    for (polygon& p : polygons) {
        for (int32_t i = 0; i < p.vertex_count; ++i) {
            const body_vertex* v = p.vertices[static_cast<size_t>(i)];
            if (v == nullptr || vertices.empty()) continue;
            // Turns the vertex pointer back into an index. Pointers outside this body's array fail
            // the range check and count as unbound.
            const ptrdiff_t index = v - vertices.data();
            if (index >= 0 && static_cast<size_t>(index) < bindings.size() && bindings[static_cast<size_t>(index)] != nullptr) {
                p.flags |= polygon::flag_bound;
                break;
            }
        }
    }
}

// --- Marks and textures ----------------------------------------------------

void polygonal_body::set_polygon_tag(int32_t value) {
    for (polygon& p : polygons) {
        p.tag = value;
        // Tag 0 also makes the polygons affine and moves them to pass 1. A later nonzero tag
        // changes only the tag and leaves both settings in place.
        if (value == 0) {
            p.flags |= polygon::flag_affine;
            p.pass = 1;
        }
    }
}

void polygonal_body::set_invisible(int32_t on) {
    for (polygon& p : polygons) {
        if (on != 0)
            p.flags |= polygon::flag_hidden;
        else
            p.flags &= ~polygon::flag_hidden;
    }
}

void polygonal_body::fade_step() {
    // Each call perforates the textures by one step, numbered 0 to fade_steps - 1. After that,
    // calls do nothing until reset sets the count back.
    if (fade >= fade_steps) return;
    for (tmap* t : tmaps)
        if (t != nullptr) t->perforate(fade, fade_steps);
    ++fade;
}

void polygonal_body::touch_textures() {
    for (const tmap* t : tmaps)
        if (t != nullptr) t->touch_pages();
}

// --- Bounds and centres ----------------------------------------------------

vec3& polygonal_body::world_centre_of(vec3& out) {
    orientation.transform_vec(scaled != 0 ? scaled_by(centre, scale) : centre, out);
    out = out + position;
    world_centre = out;
    return out;
}

vec3& polygonal_body::view_centre_of(vec3& out) {
    // Reads the stored world_centre, so world_centre_of or update_world must have run since the
    // body last moved. The camera is the global render_camera.
    out = render_camera->to_view(world_centre);
    view_centre = out;
    return out;
}

// The local bounds use model positions, so set_scale does not affect them but rescale does.
vec3& polygonal_body::local_max(vec3& out) const {
    return vertex_bound(out, vertices.size(), [&](size_t i) { return vertices[i].model; }, component_max);
}
vec3& polygonal_body::local_min(vec3& out) const {
    return vertex_bound(out, vertices.size(), [&](size_t i) { return vertices[i].model; }, component_min);
}
vec3& polygonal_body::world_max(vec3& out) const {
    return vertex_bound(out, vertices.size(), [&](size_t i) { return vertices[i].world; }, component_max);
}
vec3& polygonal_body::world_min(vec3& out) const {
    return vertex_bound(out, vertices.size(), [&](size_t i) { return vertices[i].world; }, component_min);
}
// The view bounds read the cache and give the zero vector when there is none.
vec3& polygonal_body::view_max(vec3& out) const {
    if (view_cache == nullptr) return out = vec3{};
    return vertex_bound(out, vertices.size(), [&](size_t i) { return vec3{view_cache[i].x, view_cache[i].y, view_cache[i].z}; },
                        component_max);
}
vec3& polygonal_body::view_min(vec3& out) const {
    if (view_cache == nullptr) return out = vec3{};
    return vertex_bound(out, vertices.size(), [&](size_t i) { return vec3{view_cache[i].x, view_cache[i].y, view_cache[i].z}; },
                        component_min);
}

namespace {

// Covers the polygons whose flag_drawn is still set from the last drawing, so it belongs after
// draw. With none drawn, the start value comes back in all three components.
template <class Pick>
vec3& accepted_screen_bound(const polygonal_body& body, vec3& out, float start, Pick pick) {
    out = {start, start, start};
    if (body.view_cache == nullptr || body.vertices.empty()) return out;
    for (const polygon& p : body.polygons) {
        if ((p.flags & polygon::flag_drawn) == 0) continue;
        for (int32_t i = 0; i < p.vertex_count; ++i) {
            const body_vertex* v = p.vertices[static_cast<size_t>(i)];
            if (v == nullptr) continue;
            const ptrdiff_t index = v - body.vertices.data();
            if (index < 0 || static_cast<size_t>(index) >= body.vertices.size()) continue;
            const screen_vertex& s = body.view_cache[index];
            // Multiplying by 0.0625 turns sixteenths of a pixel into pixels: 1608 becomes 100.5.
            // The third component is q, not a depth.
            out = pick(out, vec3{static_cast<float>(s.sx) * 0.0625f, static_cast<float>(s.sy) * 0.0625f, s.q});
        }
    }
    return out;
}

}  // namespace

// The start values lie on the far side of each search, so a body with nothing drawn returns a
// maximum of -999 and a minimum of 999, an inverted box that callers can recognise.
vec3& polygonal_body::accepted_screen_max(vec3& out) const { return accepted_screen_bound(*this, out, -999.0f, component_max); }
vec3& polygonal_body::accepted_screen_min(vec3& out) const { return accepted_screen_bound(*this, out, 999.0f, component_min); }
