/*
 * Fills the current vertex list in software, or hands flat and textured polygons to the 3D drawing
 * calls when render_3d_on is set. A textured fill chooses texture and shade row, may scale the
 * list for a smaller mip level, finds the polygon's rows, walks both edge chains into edge_a and
 * edge_b, takes the gradients and draws spans. The steps pass results through the globals below,
 * so one polygon is filled at a time. init_rasterizer must run first, begin_raster_frame whenever
 * the buffers may have changed, and set_raster_light_level before the fill that is to use the
 * level.
 */
#include "render/rasterizer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/config/game_config.h"
#include "platform/screen.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/polygon_pipeline.h"
#include "render/render_library.h"
#include "render/shadow.h"
#include "render/spans.h"
#include "render/texture.h"

std::array<float, 768> recip_table{};
std::array<float, 768> recip_65536{};
std::array<float, recip_16ths_size> recip_16ths{};
std::array<float, 17> prestep_table{};
std::array<int32_t, 32> mask_table{};

std::vector<uint8_t*> row_address;
std::vector<uint32_t*> depth_row;
uint32_t depth_bias = 0;
int32_t raster_rows = 0;
int32_t raster_columns = 0;

// Rows 0 to 31 come from the first source of set_blend_tables and 32 to 63 from the second;
// begin_textured_polygon picks from rows 0 to 30.
std::array<std::array<uint8_t, 256>, 64> shade_tables{};

float raster_light_level = 1.0f;
int32_t raster_shade_step = 32;
const uint8_t* raster_shade_row = nullptr;
const uint8_t* raster_shade_override = nullptr;
int32_t raster_depth_tested = 1;
int32_t raster_uniform_light = 0;

raster_texture_state raster_texture;
int32_t mask_u = 0;
int32_t mask_v = 0;
int32_t v_shift = 16;
int32_t perspective_step = 8;
int32_t perspective_step_log2 = 3;
int32_t raster_top_row = 0;
int32_t raster_bottom_row = 0;
int32_t raster_top_index = 0;
int32_t raster_bottom_index = 0;

// Entry i belongs to screen row raster_top_row + i, with left ends in edge_a and right ends in
// edge_b. After the walks x is in 1/16 pixel, and each fill then turns it into whole pixels. The
// alignment serves the aligned vector stores in walk_edge.
alignas(64) std::array<edge_row, raster_max_rows> edge_a{};
alignas(64) std::array<edge_row, raster_max_rows> edge_b{};
std::array<span_record, raster_max_rows> span_records{};
raster_gradient_state raster_gradients;
const uint8_t* raster_translucency_table = nullptr;
const uint8_t* raster_shadow_texels = nullptr;
uint64_t raster_pixel_count = 0;

namespace {

// The two prepared copies of 16 N / k.
std::array<float, recip_16ths_size> recip_128ths{};
std::array<float, recip_16ths_size> recip_256ths{};

}  // namespace

const float* recip_step_16ths = recip_128ths.data();

bool raster_smooth_shading() { return game_config_object.smooth_shading != 0; }

namespace {

void fill_tables() {
    static bool filled = false;
    if (filled) return;
    // Entry 0 of each reciprocal table is set by hand, so that a zero width or row count yields a
    // finite factor instead of a division by zero.
    recip_table[0] = 1.0f;
    recip_65536[0] = 65536.0f;
    for (size_t k = 1; k < recip_table.size(); ++k) {
        recip_table[k] = 1.0f / static_cast<float>(k);
        recip_65536[k] = 65536.0f / static_cast<float>(k);
    }
    recip_16ths[0] = 1.0f;
    recip_128ths[0] = 1.0f;
    recip_256ths[0] = 1.0f;
    for (size_t k = 1; k < recip_16ths.size(); ++k) {
        recip_16ths[k] = 16.0f / static_cast<float>(k);
        recip_128ths[k] = 128.0f / static_cast<float>(k);
        recip_256ths[k] = 256.0f / static_cast<float>(k);
    }
    // Entry j is the part of a row that lies below a vertex (j - 1) sixteenths down it: y & 15 = 4
    // reads entry 5, which is 0.75. walk_edge adds 1 to its index, so entry 0 is not used there.
    for (size_t j = 1; j <= 16; ++j) prestep_table[j] = 1.0f - static_cast<float>(j - 1) / 16.0f;
    for (size_t k = 0; k < mask_table.size(); ++k) mask_table[k] = static_cast<int32_t>((1u << k) - 1u);
    filled = true;
}

void build_depth_rows() {
    const frame_buffer& fb = frame_buffer_object;
    depth_row.assign(static_cast<size_t>(std::max(fb.depth_height, 0)), nullptr);
    if (fb.depth == nullptr) {
        // An empty table makes update_limits set zero rows and columns, and find_screen_extent
        // then refuses every polygon, so no fill that relies on it reaches a null row.
        depth_row.clear();
        return;
    }
    for (size_t y = 0; y < depth_row.size(); ++y) depth_row[y] = fb.depth + y * static_cast<size_t>(fb.depth_width);
}

void build_row_addresses() {
    row_address.clear();
    const frame_buffer& fb = frame_buffer_object;
    const pixel_buffer* surface = g_screen.pixel_buffer.get();
    if (surface == nullptr || fb.pixels == nullptr) return;
    row_address.resize(static_cast<size_t>(std::max(surface->height, 0)));
    // The offset is signed, so a negative pitch would step back from fb.pixels.
    for (size_t y = 0; y < row_address.size(); ++y)
        row_address[y] = fb.pixels + static_cast<ptrdiff_t>(surface->pitch) * static_cast<ptrdiff_t>(y);
}

void update_limits() {
    const pixel_buffer* surface = g_screen.pixel_buffer.get();
    const frame_buffer& fb = frame_buffer_object;
    if (surface == nullptr || row_address.empty() || depth_row.empty()) {
        raster_rows = 0;
        raster_columns = 0;
        return;
    }
    // A pixel needs both a colour and a depth entry, so the smaller extent counts in each
    // direction: 640 pixels across with a depth width of 512 gives 512 columns.
    raster_rows = std::min({static_cast<int32_t>(row_address.size()), static_cast<int32_t>(depth_row.size())});
    const int32_t pixel_bytes = std::max(surface->bytes_per_pixel, 1);
    raster_columns = std::min(surface->row_bytes() / pixel_bytes, fb.depth_width);
}

// Rounds down, so 64 and 100 both give 6; a size of 0 or less gives 0.
int32_t log2_of(int32_t size) { return size > 0 ? static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(size))) - 1 : 0; }

// --- Top and bottom -----------------------------------------------------

// q, u q, v q and s q side by side, so that the walks load them as one.
struct vertex_values {
    float q = 0.0f;
    float uq = 0.0f;
    float vq = 0.0f;
    float sq = 0.0f;
    int32_t x = 0;
    int32_t y = 0;
    float u = 0.0f;
    float v = 0.0f;
    float s = 0.0f;
};

// The list's values for the edge walks: scratch of the polygon being filled.
std::array<vertex_values, vertex_list_capacity> g_vertex_values{};

// Finds the top and bottom vertex and rows of the current list; false when
// nothing is to be drawn: fewer than 3 vertices, one row, or (with `screen`)
// any vertex outside the buffers, which the window clip rules out unless
// the window is wider than the buffers.
bool find_extent(bool screen, int32_t columns, int32_t rows) {
    const vertex_list& list = current_vertex_list;
    const int32_t n = list.count;
    if (n < 3) return false;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t top_y = list.vertices[0]->sy;
    int32_t bottom_y = top_y;
    for (int32_t i = 0; i < n; ++i) {
        const screen_vertex* v = list.vertices[static_cast<size_t>(i)];
        const int32_t y = v->sy;
        // Strict comparisons keep the first vertex of a tie. Where the top is a level edge, one
        // chain meets that edge first and walk_chain steps over it.
        if (y < top_y) {
            top = i;
            top_y = y;
        }
        if (y > bottom_y) {
            bottom = i;
            bottom_y = y;
        }
        if (screen && (v->sx < 0 || (v->sx >> 4) >= columns)) return false;
    }
    raster_top_index = top;
    raster_bottom_index = bottom;
    // The shift rounds down below zero as well: sy 37 is row 2 and sy -1 is row -1. Negative rows
    // pass on when screen is false, and the caller then has to skip them.
    raster_top_row = top_y >> 4;
    raster_bottom_row = bottom_y >> 4;
    if (raster_top_row == raster_bottom_row) return false;
    if (screen && (raster_top_row < 0 || raster_bottom_row >= rows)) return false;
    // The fills use one table entry more than this difference, so a difference of raster_max_rows
    // would already run past the edge tables.
    if (raster_bottom_row - raster_top_row >= raster_max_rows) return false;
    return true;
}

bool find_screen_extent() { return find_extent(true, raster_columns, raster_rows); }

// Written in place; unlit, s q is 0 and s is left alone (no unlit walk reads it).
template <bool lit>
[[gnu::always_inline]] inline void load_values(vertex_values& out, int32_t i) {
    const vertex_list& list = current_vertex_list;
    const screen_vertex* sv = list.vertices[static_cast<size_t>(i)];
    out.x = sv->sx;
    out.y = sv->sy;
    // q is proportional to 1 / z, so q, u q and v q change linearly across the screen while u and
    // v do not. Halfway between q = 1, u = 0 and q = 3, u = 8 the walk has q = 2 and u q = 12,
    // hence u = 6 and not 4.
    const float q = sv->q;
    const float u = list.us[static_cast<size_t>(i)];
    const float v = list.vs[static_cast<size_t>(i)];
    out.u = u;
    out.v = v;
    float sq = 0.0f;
    if constexpr (lit) {
        out.s = list.lights[static_cast<size_t>(i)];
        sq = out.s * q;
    }
#if defined(__SSE2__)
    // One store of the four values the walk reads as one: a vector load of
    // values stored one at a time waits for the stores to retire.
    _mm_storeu_ps(&out.q, _mm_setr_ps(q, u * q, v * q, sq));
#else
    out.q = q;
    out.uq = u * q;
    out.vq = v * q;
    out.sq = sq;
#endif
}

// --- Edge walks ---------------------------------------------------------

// One edge into rows (sy0 >> 4) .. (sy1 >> 4) of a table. Outward-moving
// edges are pre-stepped to the bottom of their first row.
template <bool lit>
[[gnu::always_inline]] inline void walk_edge(std::array<edge_row, raster_max_rows>& table, bool chain_a,
                                             const vertex_values& p0, const vertex_values& p1) {
    const int32_t rows = (p1.y >> 4) - (p0.y >> 4);
    if (rows < 0) return;
    // Entry 16 * rows is 1 / rows, so dx is the x step per row, in 1/16 pixel with 16 fraction
    // bits. From (160, 32) to (224, 96) there are 4 rows and a step of 16 sixteenths: x runs 10,
    // 11, 12, 13, 14 pixels over rows 2 to 6.
    const float r = recip_16ths[static_cast<size_t>(16 * rows)];
    const int32_t dx = round_to_int(static_cast<float>(p1.x - p0.x) * r * 65536.0f);
    // 64 bits, because x = 2048 pixels is 32768 sixteenths, and times 65536 that no longer fits in
    // an int32.
    int64_t x = static_cast<int64_t>(p0.x) * 65536;
    // The smooth walkers never pre-step.
    const bool prestep = !lit && (chain_a ? p1.x <= p0.x : p1.x > p0.x);
    const int32_t first = (p0.y >> 4) - raster_top_row;
#if defined(__SSE2__)
    // q, u q, v q and light q side by side (light q is 0 unlit): one packed
    // add steps them and one packed division gives the true values, lane by
    // lane the same results as one at a time.
    __m128 at = _mm_loadu_ps(&p0.q);
    const __m128 last = _mm_loadu_ps(&p1.q);
    const __m128 step = _mm_mul_ps(_mm_sub_ps(last, at), _mm_set1_ps(r));
    // Moving a left edge leftward or a right edge rightward to the bottom of its first row takes
    // in the widest part of that row. A vertex at y = 36 lies 4/16 into row 2, so x, q, u q and v
    // q all advance by 0.75 of a row's step.
    if (prestep) {
        const float f = prestep_table[static_cast<size_t>((p0.y & 15) + 1)];
        at = _mm_add_ps(at, _mm_mul_ps(_mm_set1_ps(f), step));
        x += round_to_int(f * static_cast<float>(dx));
    }
    // The quotient's first lane (q / q) lands where x goes, and x is written over it.
    for (int32_t k = 0; k < rows; ++k) {
        edge_row& e = table[static_cast<size_t>(first + k)];
        // These stores fix the layout of edge_row: q, uq, vq, sq must be adjacent from a 16-byte
        // boundary, and x, u, v, s likewise. Reordering its members would scatter the values.
        _mm_store_ps(&e.q, at);
        _mm_store_ps(reinterpret_cast<float*>(&e.x), _mm_div_ps(at, _mm_shuffle_ps(at, at, 0)));
        e.x = static_cast<int32_t>(x >> 16);
        x += dx;
        at = _mm_add_ps(at, step);
    }
    // The last row takes the end vertex itself, so the rounding gathered by the repeated adds does
    // not reach it. The next edge of the chain, if it starts in this row, overwrites the entry.
    edge_row& end = table[static_cast<size_t>(first + rows)];
    _mm_store_ps(&end.q, last);
    _mm_store_ps(reinterpret_cast<float*>(&end.x), _mm_div_ps(last, _mm_shuffle_ps(last, last, 0)));
    end.x = p1.x;
#else
    float q = p0.q;
    float uq = p0.uq;
    float vq = p0.vq;
    float sq = p0.sq;
    const float dq = (p1.q - p0.q) * r;
    const float duq = (p1.uq - p0.uq) * r;
    const float dvq = (p1.vq - p0.vq) * r;
    const float dsq = (p1.sq - p0.sq) * r;
    if (prestep) {
        const float f = prestep_table[static_cast<size_t>((p0.y & 15) + 1)];
        q += f * dq;
        uq += f * duq;
        vq += f * dvq;
        x += round_to_int(f * static_cast<float>(dx));
    }
    for (int32_t k = 0; k < rows; ++k) {
        edge_row& e = table[static_cast<size_t>(first + k)];
        e.x = static_cast<int32_t>(x >> 16);
        e.q = q;
        e.uq = uq;
        e.vq = vq;
        e.u = uq / q;
        e.v = vq / q;
        if (lit) {
            e.sq = sq;
            e.s = sq / q;
        }
        x += dx;
        q += dq;
        uq += duq;
        vq += dvq;
        if (lit) sq += dsq;
    }
    edge_row& end = table[static_cast<size_t>(first + rows)];
    end.x = p1.x;
    end.q = p1.q;
    end.uq = p1.uq;
    end.vq = p1.vq;
    end.u = p1.uq / p1.q;
    end.v = p1.vq / p1.q;
    if (lit) {
        end.sq = p1.sq;
        end.s = p1.sq / p1.q;
    }
#endif
}

// Flat edges: x steps by the slope per row, truncated, with no pre-step; q
// runs linearly over the edge's rows.
void walk_edge_flat(std::array<edge_row, raster_max_rows>& table, const vertex_values& p0, const vertex_values& p1) {
    const int32_t rows_q = (p1.y >> 4) - (p0.y >> 4);
    if (rows_q < 0) return;
    const int32_t span = p1.y - p0.y;
    // span is in 1/16 pixel, so the product is the x step for a whole row: 32 sixteenths across
    // over a span of 64 gives 8 per row.
    const float step = static_cast<float>(p1.x - p0.x) * recip_16ths[static_cast<size_t>(std::min(span, recip_16ths_size - 1))];
    // An edge from y 30 to y 34 touches rows 1 and 2, but rows_x is 20 / 16 = 1. Row 2 then gets
    // its q here and its x from the edge that begins there, unless it is the polygon's bottom row,
    // which the flat fills leave out.
    const int32_t rows_x = (span + 16) / 16;
    const int32_t first = (p0.y >> 4) - raster_top_row;
    float x = static_cast<float>(p0.x);
    for (int32_t k = 0; k < rows_x && first + k <= first + rows_q; ++k) {
        table[static_cast<size_t>(first + k)].x = static_cast<int32_t>(x);
        x += step;
    }
    const float dq = (p1.q - p0.q) * recip_table[static_cast<size_t>(rows_q)];
    float q = p0.q;
    for (int32_t k = 0; k <= rows_q; ++k) {
        table[static_cast<size_t>(first + k)].q = q;
        q += dq;
    }
}

enum class edge_kind { perspective, smooth, flat };

// Both chains from the top vertex to the bottom row: A forward through the
// list, B backward; edges that do not reach below the row already reached
// are passed over.
template <edge_kind kind, bool chain_a>
[[gnu::always_inline]] inline void walk_chain(std::array<edge_row, raster_max_rows>& table,
                                              const std::array<vertex_values, vertex_list_capacity>& values,
                                              int32_t n) {
    // The list must run down the left side when followed forward from the top vertex; with the
    // other winding the right ends fall left of the left ends and the width tests draw nothing.
    // Level edges end no lower than reached and are passed over. The bound of n steps ends the
    // loop even when the bottom row is not reached.
    int32_t i = raster_top_index;
    int32_t reached = raster_top_row;
    for (int32_t steps = 0; steps < n && reached < raster_bottom_row; ++steps) {
        const int32_t j = chain_a ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
        const vertex_values& p0 = values[static_cast<size_t>(i)];
        const vertex_values& p1 = values[static_cast<size_t>(j)];
        const int32_t end_row = p1.y >> 4;
        if (end_row > reached) {
            if constexpr (kind == edge_kind::flat)
                walk_edge_flat(table, p0, p1);
            else
                walk_edge<kind == edge_kind::smooth>(table, chain_a, p0, p1);
            reached = end_row;
        }
        i = j;
    }
}

template <edge_kind kind>
void walk_edges() {
    const int32_t n = current_vertex_list.count;
    constexpr bool lit = kind == edge_kind::smooth;
    std::array<vertex_values, vertex_list_capacity>& values = g_vertex_values;
    // Both chains read these values, so the whole list is loaded before either walk. The closing
    // copy is not needed, as walk_chain wraps its index itself.
    for (int32_t i = 0; i < n; ++i) load_values<lit>(values[static_cast<size_t>(i)], i);
    walk_chain<kind, true>(edge_a, values, n);
    walk_chain<kind, false>(edge_b, values, n);
}

// --- Per-polygon set-up -------------------------------------------------

int32_t row_count() { return raster_bottom_row - raster_top_row + 1; }

// Both tables' x to whole pixels (kept inside the buffers' columns).
void convert_row(int32_t i, int32_t columns) {
    edge_row& a = edge_a[static_cast<size_t>(i)];
    edge_row& b = edge_b[static_cast<size_t>(i)];
    // The left end is included and the right end is not, which is why b.x may equal the column
    // count.
    a.x = std::max(a.x >> 4, 0);
    b.x = std::min(b.x >> 4, columns);
}

// The gradients of the widest row; false when no row has a positive width.
bool polygon_gradients(bool lit) {
    const int32_t rows = row_count();
    // A local: the stores of x could otherwise alias the global.
    const int32_t columns = raster_columns;
    int32_t best = -1;
    int32_t best_width = 0;
    for (int32_t i = 0; i < rows; ++i) {
        // Measured before convert_row, while x still has its 1/16 pixel precision. convert_row
        // leaves the q, u q, v q and s q of the row alone, so they can be read after the loop.
        const int32_t width = edge_b[static_cast<size_t>(i)].x - edge_a[static_cast<size_t>(i)].x;
        if (width > best_width) {
            best_width = width;
            best = i;
        }
        convert_row(i, columns);
    }
    if (best < 0) return false;
    const edge_row& a = edge_a[static_cast<size_t>(best)];
    const edge_row& b = edge_b[static_cast<size_t>(best)];
    // r is one over the width in pixels. A best_width of 160 is 10 pixels, so a u q difference of
    // 5 gives 0.5 per pixel and, with a perspective step of 8, a duq_n of 4. One set serves all
    // rows because these values are linear across a flat polygon; the widest row spreads the
    // rounding of its ends over the most pixels.
    const float r = recip_16ths[static_cast<size_t>(std::min(best_width, recip_16ths_size - 1))];
    raster_gradient_state& g = raster_gradients;
    const auto n = static_cast<float>(perspective_step);
    g.duq = (b.uq - a.uq) * r;
    g.dvq = (b.vq - a.vq) * r;
    g.dq = (b.q - a.q) * r;
    g.dq16 = round_to_int(g.dq * 65536.0f);
    g.duq_n = g.duq * n;
    g.dvq_n = g.dvq * n;
    g.dq_n = g.dq * n;
    if (lit) {
        g.dsq = (b.sq - a.sq) * r;
        g.dsq_n = g.dsq * n;
    }
    return true;
}

// Lets a 16.16 v give a row offset without a multiplication. For a 64 x 32 texture mask_u is 63,
// mask_v is 31 << 16 and v_shift is 10: v = 3 is 3 << 16, which shifted right by 10 is 192, or 3
// rows of 64. The masks wrap only by powers of two.
void set_texel_masks() {
    mask_u = mask_table[static_cast<size_t>(raster_texture.log2_width)];
    mask_v = mask_table[static_cast<size_t>(raster_texture.log2_height)] << 16;
    v_shift = 16 - raster_texture.log2_width;
}

void set_texture_level(const tmap& map, int32_t level) {
    const texture& tex = *map.texture;
    raster_texture.texels = map.level_pixels[static_cast<size_t>(level)];
    raster_texture.width = tex.level_width(level);
    raster_texture.height = tex.level_height(level);
    // Shifts of the texel address stay inside 16.16.
    raster_texture.log2_width = std::min(log2_of(raster_texture.width), 15);
    raster_texture.log2_height = std::min(log2_of(raster_texture.height), 15);
    raster_texture.log2_size = raster_texture.log2_width + raster_texture.log2_height;
}

bool begin_textured_polygon(polygon& poly) {
    raster_texture.polygon = &poly;
    // An override wins over the light level. Otherwise a step below 31 selects its row, with
    // negative steps held at row 0, and from 31 up the null row stands for no shading.
    if (raster_shade_override != nullptr)
        raster_shade_row = raster_shade_override;
    else if (raster_shade_step < 31)
        raster_shade_row = shade_tables[static_cast<size_t>(std::max(raster_shade_step, 0))].data();
    else
        raster_shade_row = nullptr;
    raster_texture.repeat = (poly.flags & polygon::flag_repeat) != 0 ? 1 : 0;
    raster_texture.tmap = poly.tmap;
    // A polygon without a full-size image is not drawn. The mip choice and the walks come after
    // this test and rely on it.
    if (poly.tmap == nullptr || poly.tmap->texture == nullptr || poly.tmap->level_pixels[0] == nullptr) return false;
    set_texture_level(*poly.tmap, 0);
    return true;
}

void select_mip_level(polygon& poly) {
    if (poly.tag != 1) return;
    vertex_list& list = current_vertex_list;
    const tmap& map = *poly.tmap;
    // The thresholds separate the levels when t is negative, with z falling as distance grows. For
    // t = -100 and z = -250, the level 3 test at -400 fails and the level 2 test at -200 holds, so
    // u and v shrink to a quarter.
    const float z = (list.min_z + list.max_z) / 2.0f;
    const float k = game_config_object.video_mode == 1 ? 150.0f : 75.0f;
    const float t = map.level_scale * focal_length() * render_camera->projection_factor * k;
    int32_t level = 0;
    float scale = 1.0f;
    if (z < 4.0f * t) {
        level = 3;
        scale = 0.125f;
    } else if (z < 2.0f * t) {
        level = 2;
        scale = 0.25f;
    } else if (z < t) {
        level = 1;
        scale = 0.5f;
    }
    // A level without pixels falls back to the full-size image, and u and v then have to stay
    // unscaled.
    if (level == 0 || map.level_pixels[static_cast<size_t>(level)] == nullptr) return;
    // Runs to list.count inclusive so that the closing copy matches entry 0. The list is changed
    // in place, which is why this comes before the edge walks load u and v.
    for (int32_t i = 0; i <= list.count; ++i) {
        list.us[static_cast<size_t>(i)] *= scale;
        list.vs[static_cast<size_t>(i)] *= scale;
    }
    set_texture_level(map, level);
}

// The perspective, affine, translucent and smooth fills: one shape, a
// perspective step, a span and the least width a row needs.
void fill_textured_rows(polygon& poly, int32_t step, span_kind span, int32_t min_width, bool lit) {
    if (!begin_textured_polygon(poly)) return;
    select_mip_level(poly);
    // Must precede polygon_gradients, which multiplies the per-pixel gradients by
    // perspective_step. The step goes back to 8 below on every path from here, since fills that
    // pass 8 do not set it themselves.
    if (step != 8) set_perspective_step(step);
    if (find_screen_extent()) {
        if (lit)
            walk_edges<edge_kind::smooth>();
        else
            walk_edges<edge_kind::perspective>();
        if (polygon_gradients(lit)) {
            set_texel_masks();
            draw_span_rows(span, raster_top_row, row_count(), min_width);
        }
    }
    if (step != 8) set_perspective_step(8);
}

}  // namespace

void init_rasterizer() {
    raster_texture = {};
    fill_tables();
    build_depth_rows();
    build_row_addresses();
    // Needs both row tables, so it comes after them.
    update_limits();
    set_perspective_step(8);
}

void set_perspective_step(int32_t n) {
    perspective_step = n;
    perspective_step_log2 = log2_of(n);
    // Only 8 and 16 have a prepared table; with another n the pointer would keep the table of the
    // previous step.
    if (n == 8) recip_step_16ths = recip_128ths.data();
    if (n == 16) recip_step_16ths = recip_256ths.data();
}

void begin_raster_frame() {
    const frame_buffer& fb = frame_buffer_object;
    depth_bias = fb.depth_bias << 16;
    // Row addresses are rebuilt on each call, so they follow the surface if its pixels or pitch
    // change, while the depth rows are kept as long as their count and first address match.
    build_row_addresses();
    if (depth_row.size() != static_cast<size_t>(std::max(fb.depth_height, 0)) ||
        (!depth_row.empty() && depth_row[0] != fb.depth))
        build_depth_rows();
    update_limits();
}

void set_blend_tables(const uint8_t* first, const uint8_t* second) {
    // Each source must hold 32 rows of 256 bytes. A null source leaves its half of the tables as
    // it was.
    if (first != nullptr) std::memcpy(shade_tables[0].data(), first, 32 * 256);
    if (second != nullptr) std::memcpy(shade_tables[32].data(), second, 32 * 256);
}

void set_raster_light_level(float level) {
    raster_light_level = level;
    const float s = level * 32.0f;
    // The range test comes before the cast because converting a float that int32 cannot hold is
    // undefined; NaN fails both comparisons and gives 0. A level of 0.5 gives step 16.
    raster_shade_step = s > -2147483648.0f && s < 2147483648.0f ? static_cast<int32_t>(s) : 0;
    if (render_3d_on != 0 && raster_shade_override == nullptr) {
        if (raster_shade_step < 31) {
            const float g = level * 255.0f;
            // The level becomes one grey byte repeated in three channels: 0.5 gives 127 and the
            // colour 0x7F7F7F. From step 31 up the fog is turned off, at the same limit where the
            // software fills drop the shade row.
            const auto c = static_cast<uint32_t>(g > 0.0f ? (g < 255.0f ? static_cast<int32_t>(g) : 255) : 0);
            set_fog(1, c * 0x010101u, 0);
        } else {
            set_fog(0, 0xFFFFFFu, 0);
        }
    }
}

void fill_flat(polygon& poly) {
    if (render_3d_on != 0) {
        draw_shaded_polygon_3d(poly, poly.colour);
        return;
    }
    if (!find_screen_extent()) return;
    walk_edges<edge_kind::flat>();
    const int32_t shade_row = std::clamp(light_scheme_in_force().flat_shade_row, 0, 31);
    const int32_t colour =
        palette_manager_object.shade_table[static_cast<size_t>(shade_row)][static_cast<size_t>(poly.colour & 255)];
    // The bottom row is left to the polygon below.
    const int32_t rows = raster_bottom_row - raster_top_row;
    for (int32_t i = 0; i < rows; ++i) {
        edge_row& a = edge_a[static_cast<size_t>(i)];
        edge_row& b = edge_b[static_cast<size_t>(i)];
        a.x = std::max(a.x >> 4, 0);
        b.x = std::min(b.x >> 4, raster_columns - 1);
        // Also keeps the division by the width below away from zero.
        if (a.x >= b.x) continue;
        span_record& r = span_records[static_cast<size_t>(i)];
        set_record(r, 0, raster_top_row + i);
        set_record(r, 1, a.x);
        set_record(r, 2, b.x - a.x);
        set_record(r, 3, colour);
        // set_record numbers mean what the span routine reads from them, so the layout differs
        // from fill to fill. Here 6 and 7 are q at the left end and its step per pixel.
        set_record(r, 6, a.q);
        set_record(r, 7, (b.q - a.q) / static_cast<float>(b.x - a.x));
        span_flat(i);
    }
}

void fill_textured(polygon& poly) {
    if (render_3d_on != 0) {
        if (!poly.is_translucent()) {
            draw_textured_polygon_3d(poly, 0);
        } else if (poly.tag == 4) {
            draw_translucent_polygon_3d(poly);
        } else {
            const int32_t k = poly.translucency_kind();
            // Kind 3 lies past the opacity table and is drawn with opacity 0. The setting is
            // undone after the draw, as it would otherwise apply to the polygons that follow.
            set_render_translucency(1, k < 3 ? translucency_opacity[static_cast<size_t>(k)] : 0.0f, 0);
            draw_textured_polygon_3d(poly, 0);
            set_render_translucency(0, 1.0f, 0);
        }
        return;
    }
    if (raster_shade_override != nullptr) raster_depth_tested = 1;
    bool smooth = false;
    if (poly.tag != 0 && raster_smooth_shading()) {
        // A uniformly lit polygon at 0.99 or more needs no light per pixel. Its level sets the
        // shade step instead: 0.99 x 32 truncates to 31, which without an override means no shade
        // row. This has to happen before the fill, which derives the row from the step.
        if ((poly.flags & polygon::flag_uniform_shade) == 0 || poly.lights[0] < 0.99f)
            smooth = true;
        else
            set_raster_light_level(poly.lights[0]);
    }
    // The order is the priority: translucency comes before the override and affine cases, and
    // those before smooth light, so smooth only counts for opaque perspective polygons without an
    // override.
    if (poly.is_translucent()) {
        fill_translucent(poly);
    } else if (raster_shade_override != nullptr || (poly.flags & polygon::flag_affine) != 0) {
        if (raster_depth_tested == 1)
            fill_affine_keyed(poly);
        else
            fill_affine_plain(poly);
    } else if (smooth) {
        fill_smooth(poly);
    } else if (raster_depth_tested == 1) {
        fill_perspective_keyed(poly);
    } else {
        fill_perspective_plain(poly);
    }
}

void fill_perspective_keyed(polygon& poly) { fill_textured_rows(poly, 16, span_kind::perspective_keyed, 1, false); }

void fill_perspective_plain(polygon& poly) { fill_textured_rows(poly, 8, span_kind::perspective_plain, 1, false); }

void fill_translucent(polygon& poly) {
    const int32_t k = poly.translucency_kind();
    // Kind 3 has no table (it is fully transparent under 3D hardware too).
    if (k > 2) return;
    // Set before the rows are drawn, so that the table belongs to this polygon's kind.
    raster_translucency_table = translucency_table[static_cast<size_t>(k)].data();
    fill_textured_rows(poly, 16, span_kind::translucent, 2, false);
}

void fill_affine_keyed(polygon& poly) {
    // begin_textured_polygon inside chooses the shade row, and with it the span.
    fill_textured_rows(poly, 8, span_kind::affine_keyed, 1, false);
}

void fill_affine_plain(polygon& poly) { fill_textured_rows(poly, 8, span_kind::affine_plain, 1, false); }

void fill_smooth(polygon& poly) { fill_textured_rows(poly, 16, span_kind::smooth, 1, true); }

void fill_textured_16(polygon& poly) {
    if (!begin_textured_polygon(poly)) return;
    if (!find_screen_extent()) return;
    walk_edges<edge_kind::perspective>();
    const int32_t rows = row_count();
    // Takes the gradients of each row separately, per 8 pixels, instead of sharing those of the
    // widest row. No mip level is chosen, so u and v stay in texels of the full-size image.
    for (int32_t i = 0; i < rows; ++i) {
        convert_row(i, raster_columns);
        const edge_row& a = edge_a[static_cast<size_t>(i)];
        const edge_row& b = edge_b[static_cast<size_t>(i)];
        const int32_t w = b.x - a.x;
        if (w < 0) continue;
        const float wf = static_cast<float>(w);
        span_record& r = span_records[static_cast<size_t>(i)];
        set_record(r, 0, round_to_int(a.u * 65536.0f));
        set_record(r, 1, round_to_int(a.v * 65536.0f));
        set_record(r, 2, a.uq);
        set_record(r, 3, a.vq);
        set_record(r, 4, (b.uq - a.uq) * 8.0f / wf);
        set_record(r, 5, (b.vq - a.vq) * 8.0f / wf);
        set_record(r, 6, a.q);
        set_record(r, 7, (b.q - a.q) * 8.0f / wf);
    }
    for (int32_t i = 0; i < rows; ++i) {
        // Rows of zero width have records with unusable steps, since their division was by 0; this
        // test passes them over along with the negative ones.
        if (edge_a[static_cast<size_t>(i)].x < edge_b[static_cast<size_t>(i)].x) span_textured_16(raster_top_row + i, i);
    }
}

void fill_shadow(polygon& poly) {
    (void)poly;
    const blob_shadow* shadow = current_shadow;
    if (shadow == nullptr || shadow->current_pixels() == nullptr) return;
    // The shadow image takes the place of a texture, so the fields that begin_textured_polygon
    // would set from a tmap are filled by hand, and u and v count texels of this image.
    raster_shadow_texels = shadow->current_pixels();
    raster_texture.texels = raster_shadow_texels;
    raster_texture.width = std::max(shadow->width, 1);
    raster_texture.height = std::max(shadow->height, 1);
    raster_texture.log2_width = log2_of(raster_texture.width);
    raster_texture.log2_height = log2_of(raster_texture.height);
    raster_texture.log2_size = raster_texture.log2_width + raster_texture.log2_height;
    raster_texture.repeat = 0;
    raster_texture.tmap = nullptr;
    // The image's rows are 2^log2 W apart; a width that is no power of two
    // is read as the power below it.
    raster_texture.width = 1 << raster_texture.log2_width;
    raster_texture.height = 1 << raster_texture.log2_height;
    if (!find_screen_extent()) return;
    walk_edges<edge_kind::perspective>();
    const int32_t rows = row_count();
    for (int32_t i = 0; i < rows; ++i) {
        edge_row& a = edge_a[static_cast<size_t>(i)];
        edge_row& b = edge_b[static_cast<size_t>(i)];
        a.x = std::max(a.x >> 4, 0);
        b.x = std::min(b.x >> 4, raster_columns - 1);
        const int32_t w = b.x - a.x;
        span_record& r = span_records[static_cast<size_t>(i)];
        set_record(r, 0, a.x);
        set_record(r, 1, w);
        if (w < 0) continue;
        const float wf = static_cast<float>(w);
        set_record(r, 2, round_to_int(a.u * 65536.0f));
        set_record(r, 3, round_to_int(a.v * 65536.0f));
        // u and v themselves step evenly along the row, with no perspective division between the
        // ends: from u = 2 to u = 10 over 16 pixels the step is 0.5, stored as 32768.
        set_record(r, 4, round_to_int((b.u - a.u) / wf * 65536.0f));
        set_record(r, 5, round_to_int((b.v - a.v) / wf * 65536.0f));
        set_record(r, 6, a.q);
        set_record(r, 7, (b.q - a.q) / wf);
    }
    for (int32_t i = 0; i < rows; ++i) {
        if (edge_a[static_cast<size_t>(i)].x < edge_b[static_cast<size_t>(i)].x) span_shadow(raster_top_row + i, i);
    }
}

void scan_polygon_outline(blob_shadow& image) {
    uint8_t* target = image.current_pixels();
    if (target == nullptr) return;
    int32_t colour = colour_black;
    if (game_config_object.hardware_3d == 0) {
        const float opacity = current_shadow != nullptr ? current_shadow->opacity() : image.opacity();
        const float step = (1.0f - opacity) * 20.8f;
        // Full opacity gives 0 and 0.5 gives 10.4, stored as 10. The test keeps the value inside
        // the byte that memset writes, and NaN or a negative step becomes 0.
        colour = step > 0.0f && step < 256.0f ? static_cast<int32_t>(step) : 0;
    }
    // Without the screen test vertices may lie outside the image, so the loop below clips rows and
    // columns itself. The raster_max_rows limit still applies, and a taller outline is not drawn.
    if (!find_extent(false, image.width, image.height)) return;
    walk_edges<edge_kind::flat>();
    const int32_t rows = raster_bottom_row - raster_top_row;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = raster_top_row + i;
        // The outline may reach past the image; only the image is written.
        if (y < 0 || y >= image.height) continue;
        // x1 is exclusive and may equal the image width, so the last column can be written but
        // nothing beyond it.
        const int32_t x0 = std::max(edge_a[static_cast<size_t>(i)].x >> 4, 0);
        const int32_t x1 = std::min(edge_b[static_cast<size_t>(i)].x >> 4, image.width);
        if (x0 >= x1) continue;
        std::memset(target + static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x0),
                    colour, static_cast<size_t>(x1 - x0));
    }
}
