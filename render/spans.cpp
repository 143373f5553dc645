/*
 * Turns polygon and sprite rows into frame bytes or 16-bit pixels, walking texture coordinates and
 * depth along each row. draw_span_rows picks a pixel operation and a lookup table, then rows_of
 * sends the batch to row code built twice from the same include: once a pixel at a time (narrow),
 * once for AVX2 (wide). The single-row polygon functions for 8-bit textures count their pixels and
 * call the narrow build whatever use_wide_spans has chosen. The edge tables, gradients, texture
 * and shade row are globals that must be set before a span runs. The sprite spans instead take
 * their input from the shared sprite_span block.
 */
#include "render/spans.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "render/palette_manager.h"
#include "render/rasterizer.h"

// Filled in by the caller before a sprite span runs. The spans write back only the running
// fraction or position, so source and start_x must be set anew when they change.
sprite_span_block sprite_span;

namespace {

// The plain operation ignores depth and draws texel 0 like any other. The other four test depth
// and treat texel 0 as a hole. Of these, translucent leaves the depth as it was, while keyed,
// smooth and shaded store the new one.
enum class pixel_op { plain, keyed, smooth, translucent, shaded };


// Everything a span's pixel loop reads, in locals rather than globals.
struct span_context {
    const uint8_t* texels = nullptr;
    // Applied after u has been shifted down to whole texels, while mask_v is applied to v still in
    // 16.16 form, before its shift.
    uint32_t mask_u = 0;
    uint32_t mask_v = 0;
    // Brings the masked v straight to a row offset in one shift. With rows of 64 texels a shift of
    // 10 does it: v = 2.0 is 131072, and 131072 >> 10 = 128, two rows of 64.
    uint32_t v_shift = 0;
    // The shade row, the translucency table or the 64 shade rows.
    const uint8_t* table = nullptr;
    // Indexed by screen row, not by the row's index in the edge tables.
    uint8_t* const* rows = nullptr;
    uint32_t* const* depths = nullptr;
    // Columns in every frame and depth row.
    int32_t columns = 0;
    // The polygon's steps and the frame's bias: copied once, since every
    // byte store of a span may alias the globals they come from.
    uint32_t depth_bias = 0;
    int32_t dz = 0;
    int32_t n = 8;
    float dq_n = 0.0f;
    float duq_n = 0.0f;
    float dvq_n = 0.0f;
    float dsq_n = 0.0f;
};

// Takes a snapshot of the globals, so a context is good only until the texture, gradients or depth
// bias change. The single-row functions build a new one on each call for that reason.
[[gnu::always_inline]] inline span_context texture_context(const uint8_t* table) {
    span_context c;
    c.texels = raster_texture.texels;
    c.mask_u = static_cast<uint32_t>(mask_u);
    c.mask_v = static_cast<uint32_t>(mask_v);
    c.v_shift = static_cast<uint32_t>(v_shift);
    c.table = table;
    c.rows = row_address.data();
    c.depths = depth_row.data();
    c.columns = raster_columns;
    c.depth_bias = depth_bias;
    const raster_gradient_state& g = raster_gradients;
    c.dz = g.dq16;
    c.n = perspective_step;
    c.dq_n = g.dq_n;
    c.duq_n = g.duq_n;
    c.dvq_n = g.dvq_n;
    c.dsq_n = g.dsq_n;
    return c;
}

// Difference of two wrapping 16.16 values, divided by 2^shift with an
// arithmetic shift.
inline int32_t step_of(uint32_t to, uint32_t from, int32_t shift) {
    // The subtraction is unsigned so that a wrap between the two values still gives the short way
    // round: from 0xFFFF0000 to 0x00010000 is 0x20000, and a shift of 3 makes that 0x4000 per
    // pixel. Negative differences round down, not toward zero.
    return static_cast<int32_t>(to - from) >> shift;
}

// n pixels of one pixel operation; u, v, z (and s) advance after every
// pixel, drawn or not.
template <pixel_op op>
[[gnu::always_inline]] inline void run_pixels_scalar(uint8_t* __restrict dst, uint32_t* __restrict dep, int32_t n, uint32_t& u, uint32_t& v,
                       uint32_t& z, uint32_t& s, int32_t du, int32_t dv, int32_t dz, int32_t ds,
                       const span_context& c) {
    // Locals: the byte stores below may alias anything a reference reaches.
    const uint8_t* __restrict texels = c.texels;
    const uint8_t* __restrict table = c.table;
    const uint32_t mu = c.mask_u;
    const uint32_t mv = c.mask_v;
    const uint32_t vs = c.v_shift;
    // Working copies, stored back through the references only after the loop, so that the caller
    // can go on from the pixel after the last one.
    uint32_t uu = u;
    uint32_t vv = v;
    uint32_t zz = z;
    uint32_t ss = s;
    for (int32_t k = 0; k < n; ++k) {
        if constexpr (op == pixel_op::plain) {
            // Masking makes the texture repeat in both directions and keeps the index in range for
            // negative coordinates too, as they wrap to large unsigned values.
            dst[k] = texels[((uu >> 16) & mu) + ((vv & mv) >> vs)];
        } else {
            // Branches rather than selects: where a polygon lies in front it
            // usually does so over whole runs. The depth first: a hidden
            // pixel needs no texel.
            if (zz >= dep[k]) {
                const uint32_t t = texels[((uu >> 16) & mu) + ((vv & mv) >> vs)];
                if (t != 0) {
                    if constexpr (op == pixel_op::translucent) {
                        // The pixel already in the frame chooses the row of 256 and the texel the
                        // column. The depth is not stored, so a later surface is still tested
                        // against what lies behind this one.
                        dst[k] = table[(static_cast<uint32_t>(dst[k]) << 8) + t];
                    } else {
                        dep[k] = zz;
                        // One shade row is 2048 units of s. For example s = 10240 gives 10240 >>
                        // 11 = 5, so the texel is looked up from offset 1280. The mask keeps the
                        // row within 0 to 63 if s runs over or below zero.
                        if constexpr (op == pixel_op::smooth)
                            dst[k] = table[(((ss >> 11) & 63u) << 8) + t];
                        else if constexpr (op == pixel_op::shaded)
                            dst[k] = table[t];
                        else
                            dst[k] = static_cast<uint8_t>(t);
                    }
                }
            }
        }
        // Steps are added as unsigned values because signed overflow would be undefined. A
        // negative step wraps and so still moves backward.
        uu += static_cast<uint32_t>(du);
        vv += static_cast<uint32_t>(dv);
        if constexpr (op != pixel_op::plain) zz += static_cast<uint32_t>(dz);
        if constexpr (op == pixel_op::smooth) ss += static_cast<uint32_t>(ds);
    }
    u = uu;
    v = vv;
    z = zz;
    s = ss;
}

// Rounds to 16.16, so 0.25 becomes 16384. A negative value becomes its two's complement pattern,
// which later wrapping additions handle correctly.
inline uint32_t fixed_of(float v) { return static_cast<uint32_t>(round_to_int(v * 65536.0f)); }

}  // namespace

namespace {
namespace narrow {

// Has the same signature as its counterpart in wide, which lets span_rows.inc be compiled
// unchanged in either namespace. A change to one signature must be made to both.
template <pixel_op op, int32_t n>
[[gnu::always_inline]] inline void run_segment(uint8_t* dst, uint32_t* dep, uint32_t& u, uint32_t& v,
                                               uint32_t& z, uint32_t& s, int32_t du, int32_t dv, int32_t dz,
                                               int32_t ds, const span_context& c) {
    run_pixels_scalar<op>(dst, dep, n, u, v, z, s, du, dv, dz, ds, c);
}

// The unnamed last argument is the row's end. One pixel at a time touches nothing beyond w, so it
// is not needed here.
template <pixel_op op>
[[gnu::always_inline]] inline void run_short(uint8_t* dst, uint32_t* dep, int32_t w, uint32_t& u, uint32_t& v,
                                             uint32_t& z, uint32_t& s, int32_t du, int32_t dv, int32_t dz,
                                             int32_t ds, const span_context& c, const uint8_t*) {
    run_pixels_scalar<op>(dst, dep, w, u, v, z, s, du, dv, dz, ds, c);
}

#include "render/span_rows.inc"

}  // namespace narrow
}  // namespace

#if defined(__x86_64__)
// The same rows eight pixels at a time, where the processor has AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi2")
#endif
namespace {
namespace wide {

// start + k x step in lane k, wrapping as k single steps do.
[[gnu::always_inline]] inline __m256i lane_steps(uint32_t start, int32_t step) {
    // The low 32 bits of k x step equal k wrapped additions, so the lanes match the scalar loop
    // exactly. Start 100 and step -3 give 100, 97, 94 and so on down to 79.
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(start)),
                            _mm256_mullo_epi32(k, _mm256_set1_epi32(step)));
}

// The low byte of each of the 8 lanes, in bytes 0-7.
[[gnu::always_inline]] inline __m128i low_bytes(__m256i x) {
    // The byte shuffle works inside each 128-bit half and cannot cross between them. Each half
    // therefore packs its own four bytes first, and the unpack below joins the two groups; an
    // index of -1 writes zero.
    const __m256i pick = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                          0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i b = _mm256_shuffle_epi8(x, pick);
    return _mm_unpacklo_epi32(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1));
}

// Eight pixels of the plain or keyed run, from lane values of u, v and z;
// only the lanes set in `live` are drawn. The texels are read four bytes at
// a time: a texture's block has padding after its last level. The 8 frame
// bytes and 8 depths from dst are read and written back whole (unchanged
// where nothing is drawn), so they must lie in the row.
template <pixel_op op, bool full>
[[gnu::always_inline]] inline void block8(uint8_t* dst, uint32_t* dep, __m256i uu, __m256i vv, __m256i zz,
                                          __m256i live, const span_context& c) {
    // The same index as in run_pixels_scalar; the two must stay in step or wide and narrow rows
    // would differ.
    const __m256i index =
        _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(uu, 16), _mm256_set1_epi32(static_cast<int32_t>(c.mask_u))),
                         _mm256_srl_epi32(_mm256_and_si256(vv, _mm256_set1_epi32(static_cast<int32_t>(c.mask_v))),
                                          _mm_cvtsi32_si128(static_cast<int32_t>(c.v_shift))));
    // Scale 1 makes the index a byte offset. Each lane receives the wanted texel in its lowest
    // byte and three neighbours above it, which the mask removes.
    const __m256i t = _mm256_and_si256(
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(c.texels), index, 1), _mm256_set1_epi32(0xff));
    const __m128i bytes = low_bytes(t);
    __m256i draw = live;
    if constexpr (op == pixel_op::keyed) {
        // Unaligned loads and stores, since a span may begin at any column.
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dep));
        // z >= depth, unsigned; a texel of 0 is a hole.
        const __m256i pass = _mm256_cmpeq_epi32(_mm256_max_epu32(zz, d), zz);
        // The and-not keeps lanes that pass the depth test and whose texel is not 0. In a full
        // block all lanes are live, so the extra mask is left out.
        draw = _mm256_andnot_si256(_mm256_cmpeq_epi32(t, _mm256_setzero_si256()), pass);
        if constexpr (!full) draw = _mm256_and_si256(draw, live);
        // With all eight pixels hidden or holes, neither depth nor frame is written.
        if (_mm256_testz_si256(draw, draw)) return;
        // Each mask lane is all ones or all zeros, so the bytewise blend takes a depth whole from
        // either the new or the old value.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dep), _mm256_blendv_epi8(d, zz, draw));
    }
    // A full plain block replaces all eight bytes, so the old ones need not be read. Other blocks
    // must merge, or undrawn pixels would be lost.
    if constexpr (full && op == pixel_op::plain) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
    } else {
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_blendv_epi8(old, bytes, low_bytes(draw)));
    }
}

// Operations that look up colours in a table have no block form and run the scalar loop even in
// the wide build.
constexpr bool has_blocks(pixel_op op) { return op == pixel_op::plain || op == pixel_op::keyed; }

// w pixels in blocks of 8, the last one partly live.
template <pixel_op op>
[[gnu::always_inline]] inline void run_blocks(uint8_t* dst, uint32_t* dep, int32_t w, uint32_t& u, uint32_t& v,
                                              uint32_t& z, int32_t du, int32_t dv, int32_t dz,
                                              const span_context& c) {
    const __m256i all = _mm256_set1_epi32(-1);
    int32_t k = 0;
    // With w = 13 this runs once and leaves 5 pixels for the partial block.
    for (; k + 8 <= w; k += 8) {
        block8<op, true>(dst + k, dep + k, lane_steps(u, du), lane_steps(v, dv), lane_steps(z, dz), all, c);
        u += 8u * static_cast<uint32_t>(du);
        v += 8u * static_cast<uint32_t>(dv);
        z += 8u * static_cast<uint32_t>(dz);
    }
    const int32_t left = w - k;
    if (left > 0) {
        // Lane k is live when k is less than left, so left = 3 enables lanes 0, 1 and 2.
        const __m256i live =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        block8<op, false>(dst + k, dep + k, lane_steps(u, du), lane_steps(v, dv), lane_steps(z, dz), live, c);
        // Advances by the pixels drawn, not by the block's 8, so u and v end where the scalar loop
        // would leave them.
        u += static_cast<uint32_t>(left) * static_cast<uint32_t>(du);
        v += static_cast<uint32_t>(left) * static_cast<uint32_t>(dv);
        z += static_cast<uint32_t>(left) * static_cast<uint32_t>(dz);
    }
}

// Takes no row end: when n is a multiple of 8 only full blocks run, and nothing outside the n
// pixels is read or written in the frame or depth row. Another n would need the check that
// run_short makes.
template <pixel_op op, int32_t n>
[[gnu::always_inline]] inline void run_segment(uint8_t* dst, uint32_t* dep, uint32_t& u, uint32_t& v,
                                               uint32_t& z, uint32_t& s, int32_t du, int32_t dv, int32_t dz,
                                               int32_t ds, const span_context& c) {
    if constexpr (has_blocks(op))
        run_blocks<op>(dst, dep, n, u, v, z, du, dv, dz, c);
    else
        run_pixels_scalar<op>(dst, dep, n, u, v, z, s, du, dv, dz, ds, c);
}

template <pixel_op op>
[[gnu::always_inline]] inline void run_short(uint8_t* dst, uint32_t* dep, int32_t w, uint32_t& u, uint32_t& v,
                                             uint32_t& z, uint32_t& s, int32_t du, int32_t dv, int32_t dz,
                                             int32_t ds, const span_context& c, const uint8_t* row_end) {
    // The last block's 8 pixels must stay in the row; near its end the
    // pixels go one at a time.
    if constexpr (has_blocks(op)) {
        // Rounds w up to whole blocks: 5 needs 8 bytes left in the row, 11 needs 16. Without the
        // test the last block would read and rewrite bytes past the row's end.
        if (row_end - dst >= ((w + 7) & ~7)) {
            run_blocks<op>(dst, dep, w, u, v, z, du, dv, dz, c);
            return;
        }
    }
    run_pixels_scalar<op>(dst, dep, w, u, v, z, s, du, dv, dz, ds, c);
}

#include "render/span_rows.inc"

}  // namespace wide
}  // namespace
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {
// Both features are required because the wide code is compiled with both enabled, and the compiler
// may use either anywhere in it.
const bool wide_supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
// Defined after wide_supported so that it is initialised from a finished value.
bool wide_on = wide_supported;
}  // namespace
#endif

namespace {

// Chooses the build once for a whole batch of rows, which keeps the test out of the row and pixel
// loops.
template <pixel_op op, bool perspective>
void rows_of(int32_t top_row, int32_t rows, int32_t min_width, const uint8_t* table) {
#if defined(__x86_64__)
    if (wide_on) {
        wide::rows<op, perspective>(top_row, rows, min_width, table);
        return;
    }
#endif
    narrow::rows<op, perspective>(top_row, rows, min_width, table);
}
}  // namespace

namespace {
// Takes the index into the edge tables, not the screen row. Empty or reversed rows are skipped,
// since a negative width cast to unsigned would add a huge number to the count.
void count_row(int32_t i) {
    const int32_t w = edge_b[static_cast<size_t>(i)].x - edge_a[static_cast<size_t>(i)].x;
    if (w > 0) raster_pixel_count += static_cast<uint64_t>(w);
}
}  // namespace

bool use_wide_spans(bool on) {
#if defined(__x86_64__)
    // A request for wide rows on a processor without them is refused, and the return value tells
    // the caller so.
    wide_on = on && wide_supported;
    return wide_on;
#else
    (void)on;
    return false;
#endif
}

void draw_span_rows(span_kind kind, int32_t top_row, int32_t rows, int32_t min_width) {
    switch (kind) {
        case span_kind::perspective_plain:
            rows_of<pixel_op::plain, true>(top_row, rows, min_width, nullptr);
            break;
        case span_kind::perspective_keyed:
            rows_of<pixel_op::keyed, true>(top_row, rows, min_width, nullptr);
            break;
        case span_kind::smooth:
            // Passes the start of the first row only; the pixel loop reaches the others by adding
            // 256 for each shade step, so the rows must lie one after another in memory.
            rows_of<pixel_op::smooth, true>(top_row, rows, min_width, shade_tables[0].data());
            break;
        case span_kind::translucent:
            rows_of<pixel_op::translucent, true>(top_row, rows, min_width, raster_translucency_table);
            break;
        case span_kind::affine_plain:
            rows_of<pixel_op::plain, false>(top_row, rows, min_width, nullptr);
            break;
        case span_kind::affine_keyed:
            // A null shade row means that texels go to the frame unchanged. Both branches test and
            // write depth in the same way.
            if (raster_shade_row != nullptr)
                rows_of<pixel_op::shaded, false>(top_row, rows, min_width, raster_shade_row);
            else
                rows_of<pixel_op::keyed, false>(top_row, rows, min_width, nullptr);
            break;
    }
}

// Here and in the functions below, y is the screen row that selects the frame and depth rows,
// while i selects the edge or record entry.
void span_perspective_plain(int32_t y, int32_t i) {
    count_row(i);
    narrow::perspective_span<pixel_op::plain>(y, i, texture_context(nullptr));
}

void span_perspective_keyed(int32_t y, int32_t i) {
    count_row(i);
    narrow::perspective_span<pixel_op::keyed>(y, i, texture_context(nullptr));
}

void span_smooth(int32_t y, int32_t i) {
    count_row(i);
    narrow::perspective_span<pixel_op::smooth>(y, i, texture_context(shade_tables[0].data()));
}

void span_translucent(int32_t y, int32_t i) {
    count_row(i);
    narrow::perspective_span<pixel_op::translucent>(y, i, texture_context(raster_translucency_table));
}

void span_affine_plain(int32_t y, int32_t i) {
    count_row(i);
    narrow::affine_span<pixel_op::plain>(y, i, texture_context(nullptr));
}

void span_affine_keyed(int32_t y, int32_t i) {
    count_row(i);
    narrow::affine_span<pixel_op::keyed>(y, i, texture_context(nullptr));
}

// raster_shade_row must be set before the call, as each drawn texel is looked up in it; the choice
// between shaded and keyed lies with the caller.
void span_affine_shaded(int32_t y, int32_t i) {
    count_row(i);
    narrow::affine_span<pixel_op::shaded>(y, i, texture_context(raster_shade_row));
}

// Record slots 0 to 3 hold the row, first column, pixel count less one and colour. Slots 6 and 7
// hold the starting depth and its change per pixel.
void span_flat(int32_t i) {
    const span_record& r = span_records[static_cast<size_t>(i)];
    const int32_t y = record_int(r, 0);
    const int32_t x = record_int(r, 1);
    const int32_t count = record_int(r, 2) + 1;
    const auto colour = static_cast<uint8_t>(record_int(r, 3));
    raster_pixel_count += static_cast<uint64_t>(count);
    uint8_t* __restrict dst = row_address[static_cast<size_t>(y)] + x;
    uint32_t* __restrict dep = depth_row[static_cast<size_t>(y)] + x;
    uint32_t z = fixed_of(record_float(r, 6)) + depth_bias;
    // A falling depth becomes a large unsigned step that wraps: -0.5 rounds to -32768, and adding
    // it lowers z by that much.
    const auto dz = static_cast<uint32_t>(round_to_int(record_float(r, 7) * 65536.0f));
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t old_depth = dep[k];
        const bool pass = z >= old_depth;
        // Depth and colour are stored for each pixel, with the old values put back where the test
        // fails. That keeps the loop free of branches.
        dep[k] = pass ? z : old_depth;
        dst[k] = pass ? colour : dst[k];
        z += dz;
    }
}

// Remaps the pixels already in the frame instead of drawing a colour, so the surface below must be
// drawn first. The depth is one value for the whole span and is only tested, never stored.
void span_shadow(int32_t y, int32_t i) {
    const span_record& r = span_records[static_cast<size_t>(i)];
    const int32_t x = record_int(r, 0);
    const int32_t count = record_int(r, 1) + 1;
    raster_pixel_count += static_cast<uint64_t>(count);
    uint8_t* dst = row_address[static_cast<size_t>(y)] + x;
    const uint32_t* dep = depth_row[static_cast<size_t>(y)] + x;
    // Slots 2 to 5 are already 16.16 integers, so they are read without the float conversion that
    // the depth in slot 6 needs.
    auto u = static_cast<uint32_t>(record_int(r, 2));
    auto v = static_cast<uint32_t>(record_int(r, 3));
    const auto du = static_cast<uint32_t>(record_int(r, 4));
    const auto dv = static_cast<uint32_t>(record_int(r, 5));
    // Half a unit nearer than the surface the shadow was projected onto.
    const uint32_t z = fixed_of(record_float(r, 6)) + depth_bias + 0x8000u;
    const uint8_t* image = raster_shadow_texels;
    // Rows of the image are 2^log2_width texels apart, while the clamp limits come from width and
    // height.
    const int32_t log2_width = raster_texture.log2_width;
    const int32_t last_u = raster_texture.width - 1;
    const int32_t last_v = raster_texture.height - 1;
    const uint8_t* shades = shade_tables[0].data();
    for (int32_t k = 0; k < count; ++k) {
        // The shadow image does not tile: coordinates stay on it.
        const int32_t tu = std::clamp(static_cast<int32_t>(u) >> 16, 0, last_u);
        // The cast to signed comes before the shift, so a coordinate just below zero becomes -1
        // and is clamped to 0 instead of turning into a large positive one.
        const int32_t tv = std::clamp(static_cast<int32_t>(v) >> 16, 0, last_v);
        // There are 64 shade rows, so larger image values share the last: 200 is treated as 63.
        const uint32_t step = std::min<uint32_t>(image[tu + (tv << log2_width)], 63u);
        // The frame byte is both input and output, so a second shadow span over the same pixel
        // maps the result of the first.
        if (z >= dep[k]) dst[k] = shades[(step << 8) + dst[k]];
        u += du;
        v += dv;
    }
}

// Divides by q only at segment ends 8 pixels apart and steps linearly between them. Slots 0 and 1
// hold the starting u and v, 2 and 3 the same multiplied by q, 4 and 5 the change of those
// products over 8 pixels, and 6 and 7 q and its change.
void span_textured_16(int32_t y, int32_t i) {
    const span_record& r = span_records[static_cast<size_t>(i)];
    const edge_row& a = edge_a[static_cast<size_t>(i)];
    const edge_row& b = edge_b[static_cast<size_t>(i)];
    int32_t remaining = b.x - a.x;
    if (remaining <= 0) return;
    raster_pixel_count += static_cast<uint64_t>(remaining);
    // The cast comes before a.x is added, so the offset counts 16-bit pixels and not bytes.
    auto* dst = reinterpret_cast<uint16_t*>(row_address[static_cast<size_t>(y)]) + a.x;
    uint32_t* dep = depth_row[static_cast<size_t>(y)] + a.x;
    const auto* texels = reinterpret_cast<const uint16_t*>(raster_texture.texels);
    const int32_t log2_width = raster_texture.log2_width;
    const uint32_t size_mask = (1u << raster_texture.log2_size) - 1u;
    // Leaves v with log2_width fraction bits, so its integer part is already a multiple of the row
    // width. At width 64 the shift is 10, and v = 2.0 (131072) becomes 128. The fraction mask
    // below then clears the low 6 bits to make room for u.
    const int32_t row_shift = 16 - log2_width;
    const uint32_t fraction_mask = (1u << log2_width) - 1u;
    float q = record_float(r, 6);
    const float dq8 = record_float(r, 7);
    const float duq8 = record_float(r, 4);
    const float dvq8 = record_float(r, 5);
    uint32_t z = fixed_of(q);
    // 8192 is 65536 / 8: the change over 8 pixels becomes a 16.16 step for one.
    const auto dz = static_cast<uint32_t>(round_to_int(dq8 * 8192.0f));
    auto u = static_cast<uint32_t>(record_int(r, 0));
    auto v = static_cast<uint32_t>(record_int(r, 1));
    // Moves q and the products to the end of the first segment, since the loop expects u_end and
    // v_end to be ready when it starts.
    q += dq8;
    float uq = record_float(r, 2) + duq8;
    float vq = record_float(r, 3) + dvq8;
    // Holds the division and the 16.16 scale together. With uq = 10 and q = 0.5 it is 131072, and
    // the product 1310720 is 20.0 texels.
    float rr = 65536.0f / q;
    auto u_end = static_cast<uint32_t>(round_to_int(uq * rr));
    auto v_end = static_cast<uint32_t>(round_to_int(vq * rr));
    while (remaining > 0) {
        // The depth at this segment's end is the next segment's start.
        const float q_next = q;
        q += dq8;
        uq += duq8;
        vq += dvq8;
        // Belongs to the end of the following segment. It is used only at the bottom of the loop,
        // after the current pixels are drawn.
        rr = 65536.0f / q;
        // Divides by 8 even when fewer pixels remain, because u_end always lies 8 pixels ahead; a
        // short last piece keeps the right slope.
        const int32_t du = step_of(u_end, u, 3);
        // v in row-offset units: the row times W in its integer bits.
        auto vr = static_cast<uint32_t>(static_cast<int32_t>(v) >> row_shift);
        const auto vr_end = static_cast<uint32_t>(static_cast<int32_t>(v_end) >> row_shift);
        const int32_t dv = step_of(vr_end, vr, 3);
        uint32_t zz = z + depth_bias;
        const int32_t n = std::min(8, remaining);
        for (int32_t k = 0; k < n; ++k) {
            // The mask is applied to the sum, which keeps the index within the 2^log2_size texels
            // for any u and v.
            const uint32_t index = ((vr & ~fraction_mask) + (u >> 16)) & size_mask;
            const uint16_t t = texels[index];
            // In this format the texel value 0x03E0 is the hole, not 0. A hole leaves the depth
            // untouched as well.
            if (zz >= dep[k] && t != 0x03E0) {
                dep[k] = zz;
                dst[k] = t;
            }
            u += static_cast<uint32_t>(du);
            vr += static_cast<uint32_t>(dv);
            zz += dz;
        }
        dst += n;
        dep += n;
        remaining -= n;
        // Restarts from the computed end instead of the stepped value, which drops the bits lost
        // in the shift. A difference of 100 gives steps of 12, and 8 of them reach only 96.
        u = u_end;
        v = v_end;
        u_end = static_cast<uint32_t>(round_to_int(uq * rr));
        v_end = static_cast<uint32_t>(round_to_int(vq * rr));
        z = fixed_of(q_next);
    }
}

// The sprite has a single depth for the row. It is compared with the buffer but not stored, so
// sprites do not hide one another through depth.
void sprite_span_keyed() {
    sprite_span_block& s = sprite_span;
    const uint8_t* src = s.source;
    uint32_t fraction = s.fraction;
    for (int32_t k = 0; k <= s.count_less_one; ++k) {
        const int32_t x = s.start_x + k;
        const uint8_t t = *src;
        if (s.depth_value >= s.depth[x] && t != 0) s.destination[x] = t;
        const uint32_t before = fraction;
        fraction += s.fraction_step;
        // An unsigned sum smaller than before means the fraction wrapped, which adds one texel.
        // With source_step 1 and fraction_step 0x80000000 from fraction 0, the pixels read texels
        // 0, 1, 3, 4, 6.
        src += s.source_step + (fraction < before ? 1 : 0);
    }
    // Only the fraction is handed back; s.source still points at the row's first texel.
    s.fraction = fraction;
}

// Like the keyed span without the depth test, so s.depth is not read. Texel 0 is still a hole.
void sprite_span_plain() {
    sprite_span_block& s = sprite_span;
    const uint8_t* src = s.source;
    uint32_t fraction = s.fraction;
    for (int32_t k = 0; k <= s.count_less_one; ++k) {
        const uint8_t t = *src;
        if (t != 0) s.destination[s.start_x + k] = t;
        const uint32_t before = fraction;
        fraction += s.fraction_step;
        src += s.source_step + (fraction < before ? 1 : 0);
    }
    s.fraction = fraction;
}

// Uses the first translucency table directly, not the raster_translucency_table that polygons go
// through. A count_less_one of -1 draws nothing.
void sprite_span_translucent() {
    sprite_span_block& s = sprite_span;
    const uint8_t* table = translucency_table[0].data();
    int32_t position = s.position;
    for (int32_t k = 0; k <= s.count_less_one; ++k) {
        const int32_t x = s.start_x + k;
        // The position is an offset from source, so a step of 0x8000 shows each texel twice and a
        // negative step walks the row backward.
        const uint8_t t = s.source[position >> 16];
        if (t != 0 && s.depth_value >= s.depth[x])
            s.destination[x] = table[(static_cast<uint32_t>(s.destination[x]) << 8) + t];
        position += s.position_step;
    }
    s.position = position;
}
