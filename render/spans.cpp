#include "render/spans.h"

#include <algorithm>
#include <cstring>

#include "render/palette_manager.h"
#include "render/rasterizer.h"

sprite_span_block sprite_span;

namespace {

enum class pixel_op { plain, keyed, smooth, translucent, shaded };


// Everything a span's pixel loop reads, in locals rather than globals.
struct span_context {
    const uint8_t* texels = nullptr;
    uint32_t mask_u = 0;
    uint32_t mask_v = 0;
    uint32_t v_shift = 0;
    // The shade row, the translucency table or the 64 shade rows.
    const uint8_t* table = nullptr;
    uint8_t* const* rows = nullptr;
    uint32_t* const* depths = nullptr;
    // The polygon's steps and the frame's bias: copied once, since every
    // byte store of a span may alias the globals they come from.
    uint32_t depth_bias = 0;
    int32_t dz = 0;
    int32_t n = 8;
    int32_t shift = 3;
    float dq_n = 0.0f;
    float duq_n = 0.0f;
    float dvq_n = 0.0f;
    float dsq_n = 0.0f;
};

span_context texture_context(const uint8_t* table) {
    span_context c;
    c.texels = raster_texture.texels;
    c.mask_u = static_cast<uint32_t>(mask_u);
    c.mask_v = static_cast<uint32_t>(mask_v);
    c.v_shift = static_cast<uint32_t>(v_shift);
    c.table = table;
    c.rows = row_address.data();
    c.depths = depth_row.data();
    c.depth_bias = depth_bias;
    const raster_gradient_state& g = raster_gradients;
    c.dz = g.dq16;
    c.n = perspective_step;
    c.shift = perspective_step_log2;
    c.dq_n = g.dq_n;
    c.duq_n = g.duq_n;
    c.dvq_n = g.dvq_n;
    c.dsq_n = g.dsq_n;
    return c;
}

// Difference of two wrapping 16.16 values, divided by 2^shift with an
// arithmetic shift.
inline int32_t step_of(uint32_t to, uint32_t from, int32_t shift) {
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
    uint32_t uu = u;
    uint32_t vv = v;
    uint32_t zz = z;
    uint32_t ss = s;
    for (int32_t k = 0; k < n; ++k) {
        if constexpr (op == pixel_op::plain) {
            dst[k] = texels[((uu >> 16) & mu) + ((vv & mv) >> vs)];
        } else {
            // Branches rather than selects: where a polygon lies in front it
            // usually does so over whole runs. The depth first: a hidden
            // pixel needs no texel.
            if (zz >= dep[k]) {
                const uint32_t t = texels[((uu >> 16) & mu) + ((vv & mv) >> vs)];
                if (t != 0) {
                    if constexpr (op == pixel_op::translucent) {
                        dst[k] = table[(static_cast<uint32_t>(dst[k]) << 8) + t];
                    } else {
                        dep[k] = zz;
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

template <pixel_op op>
[[gnu::always_inline]] inline void run_pixels(uint8_t* __restrict dst, uint32_t* __restrict dep, int32_t n, uint32_t& u, uint32_t& v,
                       uint32_t& z, uint32_t& s, int32_t du, int32_t dv, int32_t dz, int32_t ds,
                       const span_context& c) {
    run_pixels_scalar<op>(dst, dep, n, u, v, z, s, du, dv, dz, ds, c);
}

inline uint32_t fixed_of(float v) { return static_cast<uint32_t>(round_to_int(v * 65536.0f)); }

// The last w pixels of a row, ending on the row's own right-edge values.
template <pixel_op op>
[[gnu::always_inline]] inline void tail_pixels(uint8_t* dst, uint32_t* dep, int32_t w, uint32_t u, uint32_t v,
                                               uint32_t z, uint32_t s, const edge_row& b, const span_context& c) {
    constexpr bool lit = op == pixel_op::smooth;
    if (w == 1) {
        // One pixel: its steps are never used.
        run_pixels<op>(dst, dep, 1, u, v, z, s, 0, 0, 0, 0, c);
        return;
    }
    const float rt = recip_table[static_cast<size_t>(w)];
    const int32_t du = round_to_int((b.u * 65536.0f - static_cast<float>(static_cast<int32_t>(u))) * rt);
    const int32_t dv = round_to_int((b.v * 65536.0f - static_cast<float>(static_cast<int32_t>(v))) * rt);
    const int32_t ds = lit ? round_to_int((b.s * 65536.0f - static_cast<float>(static_cast<int32_t>(s))) * rt) : 0;
    run_pixels<op>(dst, dep, w, u, v, z, s, du, dv, c.dz, ds, c);
}

// A row wider than N: whole segments of N pixels, u and v divided out at
// each segment's end, then the tail.
template <pixel_op op>
[[gnu::always_inline]] inline void segmented_row(uint8_t* dst, uint32_t* dep, int32_t w, const edge_row& a,
                                                 const edge_row& b, const span_context& context) {
    constexpr bool lit = op == pixel_op::smooth;
    // A copy no store can alias, as in the row loop.
    const span_context c = context;
    uint32_t u = fixed_of(a.u);
    uint32_t v = fixed_of(a.v);
    uint32_t z = fixed_of(a.q) + c.depth_bias;
    uint32_t s = lit ? fixed_of(a.s) : 0;
    const int32_t dz = c.dz;
    const int32_t n = c.n;
    const int32_t shift = c.shift;
    float q = a.q + c.dq_n;
    float uq = a.uq + c.duq_n;
    float vq = a.vq + c.dvq_n;
    float sq = lit ? a.sq + c.dsq_n : 0.0f;
    float r = 65536.0f / q;
    int32_t segments = w >> shift;
    const int32_t tail = w - (segments << shift);
    uint32_t u_end = static_cast<uint32_t>(round_to_int(uq * r));
    uint32_t v_end = static_cast<uint32_t>(round_to_int(vq * r));
    uint32_t s_end = lit ? static_cast<uint32_t>(round_to_int(sq * r)) : 0;
    while (segments > 1) {
        q += c.dq_n;
        uq += c.duq_n;
        vq += c.dvq_n;
        if constexpr (lit) sq += c.dsq_n;
        r = 65536.0f / q;
        run_pixels<op>(dst, dep, n, u, v, z, s, step_of(u_end, u, shift), step_of(v_end, v, shift), dz,
                       lit ? step_of(s_end, s, shift) : 0, c);
        dst += n;
        dep += n;
        u = u_end;
        v = v_end;
        s = s_end;
        u_end = static_cast<uint32_t>(round_to_int(uq * r));
        v_end = static_cast<uint32_t>(round_to_int(vq * r));
        if constexpr (lit) s_end = static_cast<uint32_t>(round_to_int(sq * r));
        --segments;
    }
    run_pixels<op>(dst, dep, n, u, v, z, s, step_of(u_end, u, shift), step_of(v_end, v, shift), dz,
                   lit ? step_of(s_end, s, shift) : 0, c);
    dst += n;
    dep += n;
    u = u_end;
    v = v_end;
    s = s_end;
    if (tail > 0) tail_pixels<op>(dst, dep, tail, u, v, z, s, b, c);
}

template <pixel_op op>
using segmented_row_function = void (*)(uint8_t*, uint32_t*, int32_t, const edge_row&, const edge_row&,
                                        const span_context&);

// Out of line: the rows of small polygons are mostly no wider than N, and
// the segment loop's registers would crowd the short rows' loop.
template <pixel_op op>
[[gnu::noinline]] void segmented_row_plain_isa(uint8_t* dst, uint32_t* dep, int32_t w, const edge_row& a,
                                               const edge_row& b, const span_context& c) {
    segmented_row<op>(dst, dep, w, a, b, c);
}

template <pixel_op op, segmented_row_function<op> long_row = segmented_row_plain_isa<op>>
[[gnu::always_inline]] inline void perspective_span(int32_t y, int32_t i, const span_context& c) {
    const edge_row& a = edge_a[static_cast<size_t>(i)];
    const edge_row& b = edge_b[static_cast<size_t>(i)];
    const int32_t w = b.x - a.x;
    if (w <= 0) return;
    uint8_t* dst = c.rows[y] + a.x;
    uint32_t* dep = c.depths[y] + a.x;
    if (w > c.n) {
        long_row(dst, dep, w, a, b, c);
        return;
    }
    // A row of at most N pixels is all tail.
    constexpr bool lit = op == pixel_op::smooth;
    tail_pixels<op>(dst, dep, w, fixed_of(a.u), fixed_of(a.v), fixed_of(a.q) + c.depth_bias, lit ? fixed_of(a.s) : 0,
                    b, c);
}

template <pixel_op op>
[[gnu::always_inline]] inline void affine_span(int32_t y, int32_t i, const span_context& c) {
    const edge_row& a = edge_a[static_cast<size_t>(i)];
    const edge_row& b = edge_b[static_cast<size_t>(i)];
    const int32_t w = b.x - a.x;
    if (w <= 0) return;
    uint8_t* dst = c.rows[y] + a.x;
    uint32_t* dep = c.depths[y] + a.x;
    uint32_t u = fixed_of(a.u);
    uint32_t v = fixed_of(a.v);
    uint32_t z = fixed_of(a.q) + c.depth_bias;
    uint32_t s = 0;
    const float r = recip_65536[static_cast<size_t>(std::min(w, 767))];
    const int32_t du = round_to_int((b.u - a.u) * r);
    const int32_t dv = round_to_int((b.v - a.v) * r);
    run_pixels<op>(dst, dep, w, u, v, z, s, du, dv, c.dz, 0, c);
}

}  // namespace

namespace {

template <pixel_op op, bool perspective, segmented_row_function<op> long_row>
[[gnu::always_inline]] inline void rows_body(int32_t top_row, int32_t rows, int32_t min_width, const span_context& context) {
    // A copy no store can alias: its fields stay in registers across rows.
    const span_context c = context;
    uint64_t pixels = 0;
    for (int32_t i = 0; i < rows; ++i) {
        const edge_row& a = edge_a[static_cast<size_t>(i)];
        const edge_row& b = edge_b[static_cast<size_t>(i)];
        if (i + span_prefetch_rows < rows) {
            // A later row's first pixels and depths, on their way while this row draws.
            const int32_t ahead = i + span_prefetch_rows;
            const int32_t x = edge_a[static_cast<size_t>(ahead)].x;
            __builtin_prefetch(c.rows[top_row + ahead] + x, 1);
            __builtin_prefetch(c.depths[top_row + ahead] + x, 1);
        }
        if (a.x + min_width > b.x) continue;
        pixels += static_cast<uint64_t>(b.x - a.x);
        if constexpr (perspective)
            perspective_span<op, long_row>(top_row + i, i, c);
        else
            affine_span<op>(top_row + i, i, c);
    }
    raster_pixel_count += pixels;
}

template <pixel_op op, bool perspective>
void rows_plain_isa(int32_t top_row, int32_t rows, int32_t min_width, const span_context& c) {
    rows_body<op, perspective, segmented_row_plain_isa<op>>(top_row, rows, min_width, c);
}

#if defined(__x86_64__)
// The same with single-instruction variable shifts of the texel address.
template <pixel_op op>
__attribute__((target("bmi2"), noinline)) void segmented_row_bmi2(uint8_t* dst, uint32_t* dep, int32_t w,
                                                                  const edge_row& a, const edge_row& b,
                                                                  const span_context& c) {
    segmented_row<op>(dst, dep, w, a, b, c);
}

template <pixel_op op, bool perspective>
__attribute__((target("bmi2"))) void rows_bmi2(int32_t top_row, int32_t rows, int32_t min_width,
                                               const span_context& c) {
    rows_body<op, perspective, segmented_row_bmi2<op>>(top_row, rows, min_width, c);
}
const bool g_bmi2 = __builtin_cpu_supports("bmi2");
#endif

template <pixel_op op, bool perspective>
void rows_of(int32_t top_row, int32_t rows, int32_t min_width, const span_context& c) {
#if defined(__x86_64__)
    if (g_bmi2) {
        rows_bmi2<op, perspective>(top_row, rows, min_width, c);
        return;
    }
#endif
    rows_plain_isa<op, perspective>(top_row, rows, min_width, c);
}

}  // namespace

namespace {
void count_row(int32_t i) {
    const int32_t w = edge_b[static_cast<size_t>(i)].x - edge_a[static_cast<size_t>(i)].x;
    if (w > 0) raster_pixel_count += static_cast<uint64_t>(w);
}
}  // namespace

void draw_span_rows(span_kind kind, int32_t top_row, int32_t rows, int32_t min_width) {
    switch (kind) {
        case span_kind::perspective_plain:
            rows_of<pixel_op::plain, true>(top_row, rows, min_width, texture_context(nullptr));
            break;
        case span_kind::perspective_keyed:
            rows_of<pixel_op::keyed, true>(top_row, rows, min_width, texture_context(nullptr));
            break;
        case span_kind::smooth:
            rows_of<pixel_op::smooth, true>(top_row, rows, min_width, texture_context(shade_tables[0].data()));
            break;
        case span_kind::translucent:
            rows_of<pixel_op::translucent, true>(top_row, rows, min_width, texture_context(raster_translucency_table));
            break;
        case span_kind::affine_plain:
            rows_of<pixel_op::plain, false>(top_row, rows, min_width, texture_context(nullptr));
            break;
        case span_kind::affine_keyed:
            if (raster_shade_row != nullptr)
                rows_of<pixel_op::shaded, false>(top_row, rows, min_width, texture_context(raster_shade_row));
            else
                rows_of<pixel_op::keyed, false>(top_row, rows, min_width, texture_context(nullptr));
            break;
    }
}

void span_perspective_plain(int32_t y, int32_t i) {
    count_row(i);
    perspective_span<pixel_op::plain>(y, i, texture_context(nullptr));
}

void span_perspective_keyed(int32_t y, int32_t i) {
    count_row(i);
    perspective_span<pixel_op::keyed>(y, i, texture_context(nullptr));
}

void span_smooth(int32_t y, int32_t i) {
    count_row(i);
    perspective_span<pixel_op::smooth>(y, i, texture_context(shade_tables[0].data()));
}

void span_translucent(int32_t y, int32_t i) {
    count_row(i);
    perspective_span<pixel_op::translucent>(y, i, texture_context(raster_translucency_table));
}

void span_affine_plain(int32_t y, int32_t i) {
    count_row(i);
    affine_span<pixel_op::plain>(y, i, texture_context(nullptr));
}

void span_affine_keyed(int32_t y, int32_t i) {
    count_row(i);
    affine_span<pixel_op::keyed>(y, i, texture_context(nullptr));
}

void span_affine_shaded(int32_t y, int32_t i) {
    count_row(i);
    affine_span<pixel_op::shaded>(y, i, texture_context(raster_shade_row));
}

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
    const auto dz = static_cast<uint32_t>(round_to_int(record_float(r, 7) * 65536.0f));
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t old_depth = dep[k];
        const bool pass = z >= old_depth;
        dep[k] = pass ? z : old_depth;
        dst[k] = pass ? colour : dst[k];
        z += dz;
    }
}

void span_shadow(int32_t y, int32_t i) {
    const span_record& r = span_records[static_cast<size_t>(i)];
    const int32_t x = record_int(r, 0);
    const int32_t count = record_int(r, 1) + 1;
    raster_pixel_count += static_cast<uint64_t>(count);
    uint8_t* dst = row_address[static_cast<size_t>(y)] + x;
    const uint32_t* dep = depth_row[static_cast<size_t>(y)] + x;
    auto u = static_cast<uint32_t>(record_int(r, 2));
    auto v = static_cast<uint32_t>(record_int(r, 3));
    const auto du = static_cast<uint32_t>(record_int(r, 4));
    const auto dv = static_cast<uint32_t>(record_int(r, 5));
    // Half a unit nearer than the surface the shadow was projected onto.
    const uint32_t z = fixed_of(record_float(r, 6)) + depth_bias + 0x8000u;
    const uint8_t* image = raster_shadow_texels;
    const int32_t log2_width = raster_texture.log2_width;
    const int32_t last_u = raster_texture.width - 1;
    const int32_t last_v = raster_texture.height - 1;
    const uint8_t* shades = shade_tables[0].data();
    for (int32_t k = 0; k < count; ++k) {
        // The shadow image does not tile: coordinates stay on it.
        const int32_t tu = std::clamp(static_cast<int32_t>(u) >> 16, 0, last_u);
        const int32_t tv = std::clamp(static_cast<int32_t>(v) >> 16, 0, last_v);
        const uint32_t step = std::min<uint32_t>(image[tu + (tv << log2_width)], 63u);
        if (z >= dep[k]) dst[k] = shades[(step << 8) + dst[k]];
        u += du;
        v += dv;
    }
}

void span_textured_16(int32_t y, int32_t i) {
    const span_record& r = span_records[static_cast<size_t>(i)];
    const edge_row& a = edge_a[static_cast<size_t>(i)];
    const edge_row& b = edge_b[static_cast<size_t>(i)];
    int32_t remaining = b.x - a.x;
    if (remaining <= 0) return;
    raster_pixel_count += static_cast<uint64_t>(remaining);
    auto* dst = reinterpret_cast<uint16_t*>(row_address[static_cast<size_t>(y)]) + a.x;
    uint32_t* dep = depth_row[static_cast<size_t>(y)] + a.x;
    const auto* texels = reinterpret_cast<const uint16_t*>(raster_texture.texels);
    const int32_t log2_width = raster_texture.log2_width;
    const uint32_t size_mask = (1u << raster_texture.log2_size) - 1u;
    const int32_t row_shift = 16 - log2_width;
    const uint32_t fraction_mask = (1u << log2_width) - 1u;
    float q = record_float(r, 6);
    const float dq8 = record_float(r, 7);
    const float duq8 = record_float(r, 4);
    const float dvq8 = record_float(r, 5);
    uint32_t z = fixed_of(q);
    const auto dz = static_cast<uint32_t>(round_to_int(dq8 * 8192.0f));
    auto u = static_cast<uint32_t>(record_int(r, 0));
    auto v = static_cast<uint32_t>(record_int(r, 1));
    q += dq8;
    float uq = record_float(r, 2) + duq8;
    float vq = record_float(r, 3) + dvq8;
    float rr = 65536.0f / q;
    auto u_end = static_cast<uint32_t>(round_to_int(uq * rr));
    auto v_end = static_cast<uint32_t>(round_to_int(vq * rr));
    while (remaining > 0) {
        // The depth at this segment's end is the next segment's start.
        const float q_next = q;
        q += dq8;
        uq += duq8;
        vq += dvq8;
        rr = 65536.0f / q;
        const int32_t du = step_of(u_end, u, 3);
        // v in row-offset units: the row times W in its integer bits.
        auto vr = static_cast<uint32_t>(static_cast<int32_t>(v) >> row_shift);
        const auto vr_end = static_cast<uint32_t>(static_cast<int32_t>(v_end) >> row_shift);
        const int32_t dv = step_of(vr_end, vr, 3);
        uint32_t zz = z + depth_bias;
        const int32_t n = std::min(8, remaining);
        for (int32_t k = 0; k < n; ++k) {
            const uint32_t index = ((vr & ~fraction_mask) + (u >> 16)) & size_mask;
            const uint16_t t = texels[index];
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
        u = u_end;
        v = v_end;
        u_end = static_cast<uint32_t>(round_to_int(uq * rr));
        v_end = static_cast<uint32_t>(round_to_int(vq * rr));
        z = fixed_of(q_next);
    }
}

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
        src += s.source_step + (fraction < before ? 1 : 0);
    }
    s.fraction = fraction;
}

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

void sprite_span_translucent() {
    sprite_span_block& s = sprite_span;
    const uint8_t* table = translucency_table[0].data();
    int32_t position = s.position;
    for (int32_t k = 0; k <= s.count_less_one; ++k) {
        const int32_t x = s.start_x + k;
        const uint8_t t = s.source[position >> 16];
        if (t != 0 && s.depth_value >= s.depth[x])
            s.destination[x] = table[(static_cast<uint32_t>(s.destination[x]) << 8) + t];
        position += s.position_step;
    }
    s.position = position;
}
