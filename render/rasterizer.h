#pragma once
// The software rasterizer's set-up: it turns the clipped current vertex list
// into rows (top and bottom, edge walks into the per-row edge tables,
// gradients, per-row records) and calls a span filler (spans.h) for each row.
// It also owns the start-up tables, the per-frame rows of the frame and
// depth buffers, the light level, the shade tables and the texture state.
// Every rasterizer state is global: one polygon is filled at a time.
#include <array>
#include <bit>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

class polygon;
class blob_shadow;

// Rows of the edge tables: the tallest frame.
inline constexpr int32_t raster_max_rows = 480;

extern std::array<float, 768> recip_table;
extern std::array<float, 768> recip_65536;
// 16 / k: 1 / pixels for a length in 1/16 pixel. Entry 0 holds 1.
inline constexpr int32_t recip_16ths_size = 12288;
extern std::array<float, recip_16ths_size> recip_16ths;
// 16 N / k for the current perspective step N.
extern const float* recip_step_16ths;
// Entry j (1..16): the distance in rows from sub-row j - 1 to the bottom of its row.
extern std::array<float, 17> prestep_table;
extern std::array<int32_t, 32> mask_table;

// Per frame: the back buffer's rows and the depth buffer's rows.
extern std::vector<uint8_t*> row_address;
extern std::vector<uint32_t*> depth_row;
// The frame buffer's per-frame bias shifted left by 16: added to every depth
// written this frame.
extern uint32_t depth_bias;
// Rows and columns that both buffers hold: no span is drawn outside them.
extern int32_t raster_rows;
extern int32_t raster_columns;

// Row L maps a colour to that colour at light step L (32 is full light).
extern std::array<std::array<uint8_t, 256>, 64> shade_tables;

extern float raster_light_level;
extern int32_t raster_shade_step;
// The shade row the shaded affine spans use; null for full light.
extern const uint8_t* raster_shade_row;
// A 256-entry colour remap that replaces the shade row while set (the
// camera's render state sets and clears it).
extern const uint8_t* raster_shade_override;
// 0: textured fills skip the depth test (set by the room drawing).
extern int32_t raster_depth_tested;
// 1: every vertex takes raster_light_level (set by the room drawing).
extern int32_t raster_uniform_light;
// Gouraud shading: the game configuration's smooth-shading detail setting.
bool raster_smooth_shading();

struct raster_texture_state {
    ::polygon* polygon = nullptr;
    // The chosen level's texels (16-bit texels in 16-bit colour mode).
    const uint8_t* texels = nullptr;
    int32_t log2_width = 0;
    int32_t log2_height = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t log2_size = 0;
    int32_t repeat = 0;
    const struct tmap* tmap = nullptr;
};
extern raster_texture_state raster_texture;

// Texel address masks of the spans: (u >> 16) & mask_u, (v & mask_v) >> v_shift.
extern int32_t mask_u;
extern int32_t mask_v;
extern int32_t v_shift;

// N, the perspective step (8, or 16 inside the step-16 fills), and log2 N.
extern int32_t perspective_step;
extern int32_t perspective_step_log2;

extern int32_t raster_top_row;
extern int32_t raster_bottom_row;
extern int32_t raster_top_index;
extern int32_t raster_bottom_index;

// One row of an edge table: q, u q and v q, for the smooth fill light q,
// then x in 1/16 pixel (whole pixels after the row set-up) and the true u
// and v and the true light. 32 bytes: a row is never split across cache
// lines, and the walk writes each half with one store.
struct alignas(16) edge_row {
    float q = 0.0f;
    float uq = 0.0f;
    float vq = 0.0f;
    float sq = 0.0f;
    int32_t x = 0;
    float u = 0.0f;
    float v = 0.0f;
    float s = 0.0f;
};
static_assert(sizeof(edge_row) == 32);
// Indexed by row - top row. edge_a comes from the chain that runs forward
// through the list from the top vertex; front faces have it on the left.
alignas(64) extern std::array<edge_row, raster_max_rows> edge_a;
alignas(64) extern std::array<edge_row, raster_max_rows> edge_b;

// Eight 32-bit words per row for the flat, shadow and 16-bit fills; each
// word holds an int or a float as the fill's layout says.
using span_record = std::array<uint32_t, 8>;
extern std::array<span_record, raster_max_rows> span_records;
inline int32_t record_int(const span_record& r, int k) { return static_cast<int32_t>(r[static_cast<size_t>(k)]); }
inline float record_float(const span_record& r, int k) { return std::bit_cast<float>(r[static_cast<size_t>(k)]); }
inline void set_record(span_record& r, int k, int32_t v) { r[static_cast<size_t>(k)] = static_cast<uint32_t>(v); }
inline void set_record(span_record& r, int k, float v) { r[static_cast<size_t>(k)] = std::bit_cast<uint32_t>(v); }

// Per pixel along x, from the widest row: the steps of u q, v q and q, q's
// step in 16.16, the same three times N, and for the smooth fill light q's.
struct raster_gradient_state {
    float duq = 0.0f;
    float dvq = 0.0f;
    float dq = 0.0f;
    int32_t dq16 = 0;
    float duq_n = 0.0f;
    float dvq_n = 0.0f;
    float dq_n = 0.0f;
    float dsq = 0.0f;
    float dsq_n = 0.0f;
};
extern raster_gradient_state raster_gradients;

// The translucency table of the polygon being filled (64 KB).
extern const uint8_t* raster_translucency_table;
// The shadow image of the shadow fill.
extern const uint8_t* raster_shadow_texels;

void init_rasterizer();
void set_perspective_step(int32_t n);
void begin_raster_frame();
// 2048 words (8 KB) from each: rows 0 to 31 and 32 to 63.
void set_blend_tables(const uint8_t* first, const uint8_t* second);
void set_raster_light_level(float level);

void fill_flat(polygon& poly);
void fill_textured(polygon& poly);
void fill_textured_16(polygon& poly);
void fill_shadow(polygon& poly);
void fill_perspective_keyed(polygon& poly);
void fill_perspective_plain(polygon& poly);
void fill_translucent(polygon& poly);
void fill_affine_keyed(polygon& poly);
void fill_affine_plain(polygon& poly);
void fill_smooth(polygon& poly);
// Into the current image of the shadow (its width is the pitch).
void scan_polygon_outline(blob_shadow& image);

// Pixels the spans covered since the counter was last cleared (benchmarks).
extern uint64_t raster_pixel_count;

// Round to nearest, ties to even, in 32 bits: out-of-range values and NaN
// give 0x80000000, as the rasterizer's float-to-integer stores do.
#if defined(__SSE2__)
inline int32_t round_to_int(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
inline int32_t round_to_int(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }
#else
inline int32_t round_to_int(float v) {
    const float r = std::nearbyint(v);
    return r >= -2147483648.0f && r < 2147483648.0f ? static_cast<int32_t>(r) : INT32_MIN;
}
inline int32_t round_to_int(double v) {
    const double r = std::nearbyint(v);
    return r >= -2147483648.0 && r < 2147483648.0 ? static_cast<int32_t>(r) : INT32_MIN;
}
#endif
