/*
 * Takes one face at a time from its body's vertices to the screen: facing and depth tests, near
 * clip, window clip, then the choice of filler. The steps share current_vertex_list, which begin
 * loads with pointers to the body's view vertices and the clips then edit, while the polygon's own
 * slots stay as they were. Because there is a single list, a polygon has to be drawn before the
 * next one is begun. The verdict travels in flag_drawn, which the tests set and a failed step
 * clears. The near clip works on view positions and the window clip on projected ones, so
 * projection belongs between them; begin_unclipped joins loading, projection and window clip for
 * faces that need no near clip.
 */
#include "render/polygon_pipeline.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <iostream>

#include "base/config/game_config.h"
#include "platform/screen.h"
#include "render/frame_buffer.h"
#include "render/rasterizer.h"
#include "render/render_library.h"
#include "render/spans.h"
#include "render/texture.h"

// Entries 0 to count - 1 are the outline and entry count repeats entry 0 in all four arrays, so
// edge i runs from i to i + 1 without wrapping. Code that changes entry 0 or count has to restore
// that closing entry.
vertex_list current_vertex_list;

namespace {

// The near clip, the window clip and the removals move the four arrays
// together.
void move_entry(vertex_list& list, int32_t to, int32_t from) {
    const auto t = static_cast<size_t>(to);
    const auto f = static_cast<size_t>(from);
    // Only the pointer moves: a screen_vertex stays where it is, so references taken before an
    // insertion or removal still name the same vertex.
    list.vertices[t] = list.vertices[f];
    list.lights[t] = list.lights[f];
    list.us[t] = list.us[f];
    list.vs[t] = list.vs[f];
}

// Shadows carry texture coordinates too, so the clips must interpolate them as for textured faces.
bool textured_kind(int32_t kind) { return kind == polygon::kind_textured || kind == polygon::kind_shadow; }

float lerp(float a, float b, float t) { return (1.0f - t) * a + t * b; }

// Entry k from k - 1 and k + 1 along the view depth (the near clip): z is
// already set.
void fill_by_depth(vertex_list& list, int32_t k, int32_t kind) {
    const auto i = static_cast<size_t>(k);
    screen_vertex& v = *list.vertices[i];
    const screen_vertex& a = *list.vertices[i - 1];
    const screen_vertex& b = *list.vertices[i + 1];
    // The callers split only edges that lie strictly on both sides of the plane, so the divisor is
    // not zero. With a.z = -4, b.z = -24 and the new z = -8, t is 0.2, and x between 10 and 20
    // becomes 12.
    const float t = (v.z - a.z) / (b.z - a.z);
    v.x = lerp(a.x, b.x, t);
    v.y = lerp(a.y, b.y, t);
    // Zero marks a vertex that has not been projected yet; sx and sy are not set here, so
    // projection has to follow.
    v.q = 0.0f;
    if (textured_kind(kind)) {
        list.us[i] = lerp(list.us[i - 1], list.us[i + 1], t);
        list.vs[i] = lerp(list.vs[i - 1], list.vs[i + 1], t);
    }
    // Without smooth shading the entry keeps the light that insert_vertex left in this slot, which
    // is that of the following vertex.
    if (raster_smooth_shading()) list.lights[i] = lerp(list.lights[i - 1], list.lights[i + 1], t);
}

// Entry k from k - 1 and k + 1 along a screen axis (the window clip): the
// coordinate on that axis is already set. q is linear on the screen; the
// texture coordinates and light follow the view depth.
void fill_by_screen(vertex_list& list, int32_t k, int32_t kind, bool along_x) {
    const auto i = static_cast<size_t>(k);
    screen_vertex& v = *list.vertices[i];
    const screen_vertex& a = *list.vertices[i - 1];
    const screen_vertex& b = *list.vertices[i + 1];
    float t = 0.0f;
    if (along_x) {
        // Both coordinates are whole sixteenths of a pixel, and the edge strictly crosses the
        // line, so the difference is at least 2 and the division is sound.
        t = (static_cast<float>(v.sx) - static_cast<float>(a.sx)) / (static_cast<float>(b.sx) - static_cast<float>(a.sx));
        v.sy = screen_coordinate(lerp(static_cast<float>(a.sy), static_cast<float>(b.sy), t));
    } else {
        t = (static_cast<float>(v.sy) - static_cast<float>(a.sy)) / (static_cast<float>(b.sy) - static_cast<float>(a.sy));
        v.sx = screen_coordinate(lerp(static_cast<float>(a.sx), static_cast<float>(b.sx), t));
    }
    v.q = lerp(a.q, b.q, t);
    // Recovers the depth from q, the inverse of q = -1024 / z: q = 2 gives z = -512.
    v.z = -1024.0f / v.q;
    if (!textured_kind(kind)) return;
    float t2 = t;
    // Equal steps on the screen are not equal steps in depth. With depths -256 and -1024 (q 4 and
    // 1) and t = 0.5, q is 2.5, z is -409.6 and t2 is 0.2, so the texture moves only a fifth of
    // the way. When the depths differ by 1 or less the quotient would be unstable, and the screen
    // fraction is used instead.
    if (std::fabs(b.z - a.z) > 1.0f) t2 = (v.z - a.z) / (b.z - a.z);
    list.us[i] = lerp(list.us[i - 1], list.us[i + 1], t2);
    list.vs[i] = lerp(list.vs[i - 1], list.vs[i + 1], t2);
    if (raster_smooth_shading()) list.lights[i] = lerp(list.lights[i - 1], list.lights[i + 1], t2);
}

// An end exactly on the line does not count as crossing. That keeps the interpolation divisors
// away from zero and stops a vertex just inserted on the line from causing another split; a NaN
// gives false.
bool strictly_across(float a, float b, float line) { return (a < line && b > line) || (a > line && b < line); }

// Inserts a vertex on every edge that crosses the line strictly.
void split_at_line(polygon& p, float line, int32_t value, bool along_x) {
    vertex_list& list = current_vertex_list;
    // The count is read afresh on each pass because insertions raise it.
    for (int32_t i = 0; i < list.count && list.overflow == 0; ++i) {
        const screen_vertex& a = *list.vertices[static_cast<size_t>(i)];
        const screen_vertex& b = *list.vertices[static_cast<size_t>(i + 1)];
        const float ca = static_cast<float>(along_x ? a.sx : a.sy);
        const float cb = static_cast<float>(along_x ? b.sx : b.sy);
        if (!strictly_across(ca, cb, line)) continue;
        p.insert_vertex(i + 1);
        // After a refused insertion entry i + 1 is still an original corner, which other faces may
        // share, so it must not be written.
        if (list.overflow != 0) return;
        screen_vertex& v = *list.vertices[static_cast<size_t>(i + 1)];
        if (along_x)
            v.sx = value;
        else
            v.sy = value;
        fill_by_screen(list, i + 1, p.kind, along_x);
        // Steps over the new vertex; the rest of the split edge starts on the line and needs no
        // test.
        ++i;
    }
}

// The window clip's last step: a vertex at the screen point of the one
// before goes; fewer than 3 left (or an overflow) and the polygon is not
// drawn.
void remove_repeated_vertices(polygon& p) {
    vertex_list& list = current_vertex_list;
    int32_t i = 1;
    // The range includes the closing entry, so the last vertex is also compared with the first. If
    // those two match, remove_vertex(count) drops entry 0 and puts the last vertex in its place,
    // at the same screen point. After a removal i stays, because another vertex has moved into
    // that position.
    while (i <= list.count && list.count > 0) {
        const screen_vertex& a = *list.vertices[static_cast<size_t>(i - 1)];
        const screen_vertex& b = *list.vertices[static_cast<size_t>(i)];
        if (a.sx == b.sx && a.sy == b.sy)
            p.remove_vertex(i);
        else
            ++i;
    }
    if (list.count < 3 || list.overflow != 0) p.flags &= ~polygon::flag_drawn;
}

// Drops the vertices for which the test is true, without advancing after a removal since the next
// entry has slid into slot i. The edges must have been split at the line first; otherwise the
// outline would jump straight between the inside corners and lose area.
template <class Outside>
void remove_where(polygon& p, Outside outside) {
    vertex_list& list = current_vertex_list;
    int32_t i = 0;
    while (i < list.count) {
        if (outside(*list.vertices[static_cast<size_t>(i)]))
            p.remove_vertex(i);
        else
            ++i;
    }
}

}  // namespace

// Turns model positions into world positions with m, three rows of three, followed by the offset:
// rows (0, -1, 0), (1, 0, 0), (0, 0, 1) take (1, 0, 0) to (0, 1, 0) plus the offset. A bound
// vertex copies the world position of its partner instead, so that joined parts meet exactly; the
// partner must have been transformed before, and if it is in the same run it must come earlier.
void transform_vertices(body_vertex* run, int32_t count, const float* m, const vec3& offset,
                        const body_vertex* const* bindings) {
    for (int32_t i = 0; i < count; ++i) {
        body_vertex& v = run[i];
        if (bindings != nullptr && bindings[i] != nullptr) {
            v.world = bindings[i]->world;
            continue;
        }
        const vec3& p = v.model;
        v.world = {m[0] * p.x + m[1] * p.y + m[2] * p.z + offset.x, m[3] * p.x + m[4] * p.y + m[5] * p.z + offset.y,
                   m[6] * p.x + m[7] * p.y + m[8] * p.z + offset.z};
    }
}

// Estimates the screen rectangle of a face and asks the processor to load the depth and pixel
// lines it will probably touch. It changes neither the polygon nor the view vertices, so returning
// early costs only time, and a rough estimate is good enough.
void prefetch_polygon_rows(const polygon& p, const body_vertex* body_vertices, size_t vertex_count,
                           const screen_vertex* view, const view_projection& projection) {
    if (raster_rows <= 0 || raster_columns <= 0 || render_3d_on != 0) return;
    const int32_t n = std::clamp(p.vertex_count, 0, polygon::max_vertices);
    if (n == 0) return;
    const screen_vertex* corner[polygon::max_vertices];
    for (int32_t k = 0; k < n; ++k) {
        const body_vertex* b = p.vertices[static_cast<size_t>(k)];
        // A slot that does not point into this body's array has no matching entry in view, and the
        // index below would be meaningless.
        if (b < body_vertices || b >= body_vertices + vertex_count) return;
        const screen_vertex& v = view[b - body_vertices];
        // Near or behind the eye: the clip decides what is left.
        if (!(v.z < -1.0f)) return;
        corner[k] = &v;
    }
    const float f = projection.f;
    const float cx = projection.cx;
    const float cy = projection.cy;
    // Bounds in pixels: x in lane 0, y in lane 1.
    alignas(16) float lo[4];
    alignas(16) float hi[4];
#if defined(__SSE2__)
    // Groups of four lanes, loaded straight into registers (a vector load of
    // values just stored one by one would wait for the stores); the lanes
    // past n repeat vertex 0.
    const __m128 fs = _mm_set1_ps(f);
    const __m128 cxs = _mm_set1_ps(cx);
    const __m128 cys = _mm_set1_ps(cy);
    __m128 x0 = _mm_set1_ps(1e9f), x1 = _mm_set1_ps(-1e9f), y0 = x0, y1 = x1;
    // With n = 5 the second group is corners 4, 0, 0, 0; the repeats cannot widen the bounds.
    for (int32_t k = 0; k < n; k += 4) {
        const screen_vertex& a = *corner[k];
        const screen_vertex& b = *corner[k + 1 < n ? k + 1 : 0];
        const screen_vertex& c = *corner[k + 2 < n ? k + 2 : 0];
        const screen_vertex& d = *corner[k + 3 < n ? k + 3 : 0];
        // Only rows and lines are wanted: the estimate of 1 / z is close
        // enough, and the window test and clamps below keep any result in
        // range.
        const __m128 inv = _mm_rcp_ps(_mm_setr_ps(a.z, b.z, c.z, d.z));
        const __m128 sx = _mm_add_ps(cxs, _mm_mul_ps(_mm_mul_ps(_mm_setr_ps(a.x, b.x, c.x, d.x), fs), inv));
        const __m128 sy = _mm_sub_ps(cys, _mm_mul_ps(_mm_mul_ps(_mm_setr_ps(a.y, b.y, c.y, d.y), fs), inv));
        // The order of the operands matters: this instruction returns its second operand when
        // either is NaN, so the bound gathered so far survives a bad lane.
        x0 = _mm_min_ps(sx, x0);
        x1 = _mm_max_ps(sx, x1);
        y0 = _mm_min_ps(sy, y0);
        y1 = _mm_max_ps(sy, y1);
    }
    // Pairs (x, y) of lanes 0 and 1, then 2 and 3, folded into one.
    __m128 low = _mm_min_ps(_mm_unpacklo_ps(x0, y0), _mm_unpackhi_ps(x0, y0));
    __m128 high = _mm_max_ps(_mm_unpacklo_ps(x1, y1), _mm_unpackhi_ps(x1, y1));
    // Lanes 2 and 3 move down onto 0 and 1, which are the only lanes read afterwards.
    _mm_store_ps(lo, _mm_min_ps(low, _mm_movehl_ps(low, low)));
    _mm_store_ps(hi, _mm_max_ps(high, _mm_movehl_ps(high, high)));
#else
    lo[0] = lo[1] = 1e9f;
    hi[0] = hi[1] = -1e9f;
    for (int32_t k = 0; k < n; ++k) {
        const float inv = 1.0f / corner[k]->z;
        const float sx = cx + corner[k]->x * f * inv;
        const float sy = cy - corner[k]->y * f * inv;
        lo[0] = std::min(lo[0], sx);
        hi[0] = std::max(hi[0], sx);
        lo[1] = std::min(lo[1], sy);
        hi[1] = std::max(hi[1], sy);
    }
#endif
    const auto last_x = static_cast<float>(raster_columns - 1);
    const auto last_y = static_cast<float>(raster_rows - 1);
    // Also false for NaN.
    if (!(hi[0] >= 0.0f && hi[1] >= 0.0f && lo[0] <= last_x && lo[1] <= last_y)) return;
    // The clamp comes before the conversion because turning a float outside the integer range into
    // an int is undefined.
    const auto left = static_cast<int32_t>(std::max(lo[0], 0.0f));
    const auto right = static_cast<int32_t>(std::min(hi[0], last_x));
    const auto top = static_cast<int32_t>(std::max(lo[1], 0.0f));
    const auto bottom = static_cast<int32_t>(std::min(hi[1], last_y));
    // A tall face gets only its upper rows fetched, at most span_prefetch_rows of them.
    const int32_t rows = std::min(bottom - top + 1, span_prefetch_rows);
    uint32_t* const* depths = depth_row.data() + top;
    uint8_t* const* pixel_rows = row_address.data() + top;
    // A row's far end on another line (64 bytes: 16 depths).
    const bool depth_end = (left >> 4) != (right >> 4);
    // Pixels take one byte, so 64 share a line. From 10 to 40 the depths need a second fetch (0
    // against 2) and the pixels do not (0 against 0); lines between the two ends are not
    // requested.
    const bool pixel_end = (left >> 6) != (right >> 6);
    for (int32_t r = 0; r < rows; ++r) {
        uint32_t* depth = depths[r];
        uint8_t* pixels = pixel_rows[r];
        // The second argument asks for the line ready to be written, as the fillers store into it.
        __builtin_prefetch(depth + left, 1);
        __builtin_prefetch(pixels + left, 1);
        if (depth_end) __builtin_prefetch(depth + right, 1);
        if (pixel_end) __builtin_prefetch(pixels + right, 1);
    }
}

// Requests the view vertices of a face ahead of their use, finding each by its slot's index in the
// body's array. It reads only the slots themselves and stops at the first that points elsewhere.
void prefetch_polygon_view(const polygon& p, const body_vertex* body_vertices, size_t vertex_count,
                           const screen_vertex* view) {
    const int32_t n = std::clamp(p.vertex_count, 0, polygon::max_vertices);
    for (int32_t k = 0; k < n; ++k) {
        const body_vertex* b = p.vertices[static_cast<size_t>(k)];
        if (b < body_vertices || b >= body_vertices + vertex_count) return;
        __builtin_prefetch(view + (b - body_vertices));
    }
}

// Bounds of the current list in sixteenths of a pixel. An empty list leaves the minima at
// INT32_MAX and the maxima at INT32_MIN, so callers have to check the count before trusting them.
void compute_screen_bounds(int32_t& min_sx, int32_t& max_sx, int32_t& min_sy, int32_t& max_sy) {
    const vertex_list& list = current_vertex_list;
    min_sx = min_sy = INT32_MAX;
    max_sx = max_sy = INT32_MIN;
    for (int32_t i = 0; i < list.count; ++i) {
        const screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
        min_sx = std::min(min_sx, v.sx);
        max_sx = std::max(max_sx, v.sx);
        min_sy = std::min(min_sy, v.sy);
        max_sy = std::max(max_sy, v.sy);
    }
}

// Loads the list from the polygon, closing slot included. The view vertex is found by the slot's
// index in body_vertices, so the slots must point into that array and screen_vertices must run
// parallel to it. It also gathers the depth range that the cull functions read, so it has to
// precede them.
void polygon::begin(const body_vertex* body_vertices, screen_vertex* screen_vertices) {
    vertex_list& list = current_vertex_list;
    list.polygon = this;
    list.overflow = 0;
    list.min_z = 999999.9f;
    list.max_z = -999999.9f;
    const int32_t n = vertex_count;
    // Stays zero until the loop has filled every slot, so a polygon abandoned at an empty slot
    // leaves a list that the later loops pass over.
    list.count = 0;
    const bool uniform = (flags & flag_uniform_light) != 0 || raster_uniform_light != 0;
    for (int32_t i = 0; i <= n; ++i) {
        const auto s = static_cast<size_t>(i);
        // A slot left empty makes a polygon that cannot be drawn (and that
        // nothing may project: entry 0 may not even be set).
        if (vertices[s] == nullptr) {
            flags &= ~flag_drawn;
            return;
        }
        screen_vertex* sv = screen_vertices + (vertices[s] - body_vertices);
        list.vertices[s] = sv;
        list.min_z = std::min(list.min_z, sv->z);
        list.max_z = std::max(list.max_z, sv->z);
        list.us[s] = us[s];
        list.vs[s] = vs[s];
        list.lights[s] = uniform ? raster_light_level : lights[s];
    }
    list.count = n;
}

// Sets just the entry that test_backface reads, so a face turned away can be rejected without
// loading the whole list. With an empty slot 0 the entry still belongs to the previous polygon;
// begin then refuses the face.
void polygon::set_first_vertex(const body_vertex* body_vertices, screen_vertex* screen_vertices) {
    if (vertices[0] == nullptr) return;
    current_vertex_list.vertices[0] = screen_vertices + (vertices[0] - body_vertices);
}

namespace {
// The eye is at the origin of view space, so the vector to any one corner, dotted with the normal,
// is positive when the face is turned away. A missing vertex or normal gives 0, which the callers
// accept as facing. view_normal must already be set for this frame.
float facing(const polygon& p, bool normalised) {
    const screen_vertex* e = current_vertex_list.vertices[0];
    if (e == nullptr || p.normals == nullptr) return 0.0f;
    vec3 d{e->x, e->y, e->z};
    if (normalised) d.normalize();
    return vec3::dot(d, p.normals->view_normal);
}
}  // namespace

bool polygon::test_backface() {
    flags &= ~(flag_drawn | flag_crosses_near | flag_crosses_far);
    // Edge-on counts as facing the eye.
    if (facing(*this, false) <= 0.0f) {
        flags |= flag_drawn;
        return true;
    }
    return false;
}

namespace {
// Depths ahead of the eye are negative, so near_z is the larger number. With near -16 and far
// -1000, a face between -10 and -5 is too close, one between -2000 and -1200 too distant, and one
// between -50 and -10 is kept with flag_crosses_near, which tells that the near clip is needed.
void cull_with(polygon& p, int32_t near_z, int32_t far_z, bool normalised, float threshold) {
    p.flags &= ~(polygon::flag_drawn | polygon::flag_crosses_near | polygon::flag_crosses_far);
    const vertex_list& list = current_vertex_list;
    const auto near_f = static_cast<float>(near_z);
    const auto far_f = static_cast<float>(far_z);
    if (list.count < 3) return;
    if (near_f < list.min_z || list.max_z < far_f) return;
    if (facing(p, normalised) > threshold) return;
    p.flags |= polygon::flag_drawn;
    if (list.max_z > near_f) p.flags |= polygon::flag_crosses_near;
}
}  // namespace

void polygon::cull(int32_t near_z, int32_t far_z) { cull_with(*this, near_z, far_z, false, 0.0f); }

// With the direction normalised, the product no longer grows with distance, so a fixed tolerance
// means the same angle near and far. Faces turned very slightly away still pass.
void polygon::cull_normalised(int32_t near_z, int32_t far_z) { cull_with(*this, near_z, far_z, true, 0.0175f); }

// Takes entry i out of the list and keeps it closed. From A B C D A, index 1 gives A C D A, index
// 0 gives B C D B, and index 4, the closing entry, gives D B C D: both ends name the same corner,
// so A goes in the last two cases. An index out of range leaves the entries alone.
void polygon::remove_vertex(int32_t i) {
    vertex_list& list = current_vertex_list;
    flags |= flag_vertex_removed;
    const int32_t old_count = list.count;
    if (i < 0 || i > old_count || old_count <= 0) return;
    for (int32_t k = i + 1; k <= old_count; ++k) move_entry(list, k - 1, k);
    list.count = old_count - 1;
    if (i == 0) move_entry(list, list.count, 0);
    if (i == old_count) move_entry(list, 0, list.count);
}

// Opens a slot at i and puts a fresh vertex there: inserting at 3 in A B C A gives A B C N A. The
// caller must fill in the new vertex; until then the slot's texture coordinates and light are
// those of the entry that was shifted up. When there is no room the list is unchanged and overflow
// is set, which callers must test before writing.
void polygon::insert_vertex(int32_t i) {
    vertex_list& list = current_vertex_list;
    // Only a polygon that is not convex (or not a number) gets here.
    if (list.count + 1 >= vertex_list_capacity || i < 0 || i > list.count + 1) {
        list.overflow = 1;
        return;
    }
    ++list.count;
    // Runs from the top down so that no entry is overwritten before it has been copied.
    for (int32_t k = list.count; k > i; --k) move_entry(list, k, k - 1);
    // The new corner comes from the bank because the others point at the body's view vertices,
    // which neighbouring faces use as well.
    list.vertices[static_cast<size_t>(i)] = vertex_bank_object.take_one();
    if (i == 0) move_entry(list, list.count, 0);
}

// Cuts away the part of the face nearer than near_z, in view space. Each crossing edge first gets
// a vertex on the plane, then the vertices beyond it go.
void polygon::clip_near(float near_z) {
    vertex_list& list = current_vertex_list;
    for (int32_t i = 0; i < list.count && list.overflow == 0; ++i) {
        const float za = list.vertices[static_cast<size_t>(i)]->z;
        const float zb = list.vertices[static_cast<size_t>(i + 1)]->z;
        if (!strictly_across(za, zb, near_z)) continue;
        insert_vertex(i + 1);
        if (list.overflow != 0) break;
        // The exact value is stored, not an interpolated one, so the removal below, which takes
        // only z greater than near_z, keeps this vertex.
        list.vertices[static_cast<size_t>(i + 1)]->z = near_z;
        fill_by_depth(list, i + 1, kind);
        ++i;
    }
    remove_where(*this, [near_z](const screen_vertex& v) { return v.z > near_z; });
    if (list.count < 3 || list.overflow != 0) flags &= ~flag_drawn;
}

void polygon::clip_to_window(int32_t top, int32_t bottom, int32_t left, int32_t right) {
    vertex_list& list = current_vertex_list;
    // The top and left lines run through pixel centres.
    const int32_t top_line = 16 * top + 8;
    const int32_t bottom_line = 16 * bottom;
    const int32_t left_line = 16 * left + 8;
    const int32_t right_line = 16 * right;
    int32_t min_sx = 0, max_sx = 0, min_sy = 0, max_sy = 0;
    compute_screen_bounds(min_sx, max_sx, min_sy, max_sy);
    if (list.count < 3 || min_sx > right_line || max_sx < left_line || min_sy > bottom_line || max_sy < top_line) {
        flags &= ~flag_drawn;
        return;
    }
    const bool cut_top = min_sy < top_line;
    const bool cut_bottom = max_sy > bottom_line;
    if (cut_top) split_at_line(*this, static_cast<float>(top_line), top_line, false);
    if (cut_bottom) split_at_line(*this, static_cast<float>(bottom_line), bottom_line, false);
    if (cut_top || cut_bottom)
        remove_where(*this, [&](const screen_vertex& v) { return v.sy < top_line || v.sy > bottom_line; });
    // The bounds are from before the cut by rows. That cut only shrinks the outline, so they can
    // at worst ask for a pass that finds nothing to split.
    const bool cut_left = min_sx < left_line;
    const bool cut_right = max_sx > right_line;
    if (cut_left) split_at_line(*this, static_cast<float>(left_line), left_line, true);
    if (cut_right) split_at_line(*this, static_cast<float>(right_line), right_line, true);
    if (cut_left || cut_right)
        remove_where(*this, [&](const screen_vertex& v) { return v.sx < left_line || v.sx > right_line; });
    remove_repeated_vertices(*this);
}

// Reads the focal length and view centre as they are now, so the result has to be built again
// after either changes.
view_projection projection_of(const camera_view& camera) {
    return {camera.projection_factor * focal_length(), static_cast<float>(view_centre.cx),
            static_cast<float>(view_centre.cy)};
}

// The whole preparation for a face that does not need the near clip; the caller must know that its
// vertices are all beyond the near plane. Ordinary faces are loaded, projected and measured in a
// single loop, and only those reaching past the window go on to clip_to_window.
void begin_unclipped(polygon& p, const body_vertex* body_vertices, screen_vertex* view, const view_projection& pr,
                     int32_t top, int32_t bottom, int32_t left, int32_t right) {
    vertex_list& list = current_vertex_list;
    const int32_t n = p.vertex_count;
    std::array<screen_vertex*, polygon::slot_count> slots{};
    // The quick path reads the normal and all slots without further tests, so anything irregular
    // is sent to the separate steps.
    bool one_pass = p.normals != nullptr && n >= 3 && n <= polygon::max_vertices;
    for (int32_t i = 0; one_pass && i <= n; ++i) {
        const body_vertex* b = p.vertices[static_cast<size_t>(i)];
        one_pass = b != nullptr;
        if (one_pass) slots[static_cast<size_t>(i)] = view + (b - body_vertices);
    }
    if (!one_pass) {
        // Empty slots and odd counts: the steps one by one.
        p.set_first_vertex(body_vertices, view);
        if (p.test_backface()) p.begin(body_vertices, view);
        // Tested after begin as well as after the facing test, since begin clears the flag on an
        // empty slot.
        if ((p.flags & polygon::flag_drawn) == 0) return;
        for (int32_t i = 0; i <= list.count; ++i) {
            screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
            if (v.q == 0.0f) project_screen_vertex(v, pr);
        }
        p.clip_to_window(top, bottom, left, right);
        return;
    }
    const screen_vertex* first = slots[0];
    list.vertices[0] = slots[0];
    p.flags &= ~(polygon::flag_drawn | polygon::flag_crosses_near | polygon::flag_crosses_far);
    // Edge-on counts as facing the eye.
    if (!(vec3::dot(vec3{first->x, first->y, first->z}, p.normals->view_normal) <= 0.0f)) return;
    p.flags |= polygon::flag_drawn;
    list.polygon = &p;
    list.overflow = 0;
    const bool uniform = (p.flags & polygon::flag_uniform_light) != 0 || raster_uniform_light != 0;
    const float uniform_light = raster_light_level;
    // A copy the stores to the vertices cannot change: kept in registers.
    const view_projection projection = pr;
    float min_z = 999999.9f;
    float max_z = -999999.9f;
    int32_t min_sx = INT32_MAX, max_sx = INT32_MIN, min_sy = INT32_MAX, max_sy = INT32_MIN;
    int32_t last_sx = 0, last_sy = 0;
    bool repeated = false;
    // The projection writes no z, so it can share the loop; a vertex met
    // again (slot n, shared corners) keeps its first projection.
    for (int32_t i = 0; i <= n; ++i) {
        const auto s = static_cast<size_t>(i);
        screen_vertex& v = *slots[s];
        list.vertices[s] = &v;
        min_z = std::min(min_z, v.z);
        max_z = std::max(max_z, v.z);
        list.us[s] = p.us[s];
        list.vs[s] = p.vs[s];
        list.lights[s] = uniform ? uniform_light : p.lights[s];
        if (v.q == 0.0f) project_screen_vertex(v, projection);
        // Notes whether two neighbours share a screen point, the closing slot against the last
        // corner included, so that the usual face skips the removal pass.
        repeated = repeated || (i > 0 && v.sx == last_sx && v.sy == last_sy);
        last_sx = v.sx;
        last_sy = v.sy;
        // Slot n repeats slot 0, whose position is already in the bounds.
        if (i == n) break;
        min_sx = std::min(min_sx, v.sx);
        max_sx = std::max(max_sx, v.sx);
        min_sy = std::min(min_sy, v.sy);
        max_sy = std::max(max_sy, v.sy);
    }
    list.min_z = min_z;
    list.max_z = max_z;
    list.count = n;
    // Wholly inside the window: nothing to split, only the repeats to drop
    // (without them at least 3 vertices stay, and the polygon is drawn).
    if (min_sy >= 16 * top + 8 && max_sy <= 16 * bottom && min_sx >= 16 * left + 8 && max_sx <= 16 * right) {
        if (repeated) remove_repeated_vertices(p);
    } else {
        // This measures the outline again and drops repeated points itself, so neither is needed
        // here.
        p.clip_to_window(top, bottom, left, right);
    }
}

// Chooses the filler for the list as the clips left it. Render modes 1 to 3 override the kind:
// outline, flat fill and nothing. Otherwise the kind decides.
void polygon::draw() {
    if (is_hidden()) return;
    if (kind == kind_none) return;
    switch (game_config_object.render_mode) {
        case 1: {
            frame_buffer& fb = frame_buffer_object;
            fb.colour = colour & 255;
            const vertex_list& list = current_vertex_list;
            for (int32_t i = 0; i < list.count; ++i) {
                const screen_vertex& a = *list.vertices[static_cast<size_t>(i)];
                const screen_vertex& b = *list.vertices[static_cast<size_t>(i + 1)];
                // The shift turns sixteenths into whole pixels: 100 becomes 6. At the last i,
                // entry i + 1 is the closing entry, which draws the final edge.
                fb.draw_line(a.sx >> 4, a.sy >> 4, b.sx >> 4, b.sy >> 4);
            }
            return;
        }
        case 2:
            fill_flat(*this);
            return;
        case 3:
            return;
        default:
            break;
    }
    // Only the textured kind has its own filler in this mode; the other kinds go through the
    // switch below.
    if (colour_mode_16 != 0 && kind == kind_textured) {
        fill_textured_16(*this);
        return;
    }
    switch (kind) {
        case kind_flat:
        case kind_flat_portal:
            fill_flat(*this);
            break;
        case kind_textured:
            // The detail setting must reach the texture's threshold: with a threshold of 3, a
            // view_detail of 2 gives a flat face and 3 a textured one.
            if (tmap == nullptr || tmap->detail_threshold > game_config_object.view_detail)
                fill_flat(*this);
            else
                fill_textured(*this);
            break;
        case kind_shadow:
            fill_shadow(*this);
            break;
        case kind_wire: {
            frame_buffer& fb = frame_buffer_object;
            fb.colour = colour & 255;
            const vertex_list& list = current_vertex_list;
            for (int32_t i = 0; i < list.count; ++i) {
                const screen_vertex& a = *list.vertices[static_cast<size_t>(i)];
                const screen_vertex& b = *list.vertices[static_cast<size_t>(i + 1)];
                fb.draw_line(a.sx >> 4, a.sy >> 4, b.sx >> 4, b.sy >> 4);
            }
            break;
        }
        default:
            break;
    }
}

// Measures the current list, so it describes this polygon only while it is the one begun. x and y
// are in pixels with their fraction (100 gives 6.25), but z holds the largest q, not a depth. An
// empty list returns -1e30 in each part.
vec3 polygon::screen_max() const {
    const vertex_list& list = current_vertex_list;
    vec3 out{-1e30f, -1e30f, -1e30f};
    for (int32_t i = 0; i < list.count; ++i) {
        const screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
        out.x = std::max(out.x, static_cast<float>(v.sx) / 16.0f);
        out.y = std::max(out.y, static_cast<float>(v.sy) / 16.0f);
        out.z = std::max(out.z, v.q);
    }
    return out;
}

// The counterpart of screen_max, with the same conditions; here z is the smallest q, and an empty
// list returns 1e30 in each part.
vec3 polygon::screen_min() const {
    const vertex_list& list = current_vertex_list;
    vec3 out{1e30f, 1e30f, 1e30f};
    for (int32_t i = 0; i < list.count; ++i) {
        const screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
        out.x = std::min(out.x, static_cast<float>(v.sx) / 16.0f);
        out.y = std::min(out.y, static_cast<float>(v.sy) / 16.0f);
        out.z = std::min(out.z, v.q);
    }
    return out;
}

// The number printed is the count of the current list, which clipping may have changed, not
// vertex_count.
void polygon::print() const {
    std::cout << current_vertex_list.count << "-gon: ";
    for (int32_t i = 0; i < current_vertex_list.count; ++i) std::cout << ' ';
    std::cout << std::flush;
}
