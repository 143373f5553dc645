#pragma once
// The span fillers: each draws one row of one polygon (or one sprite row)
// from the edge tables, records and gradients of the set-up (rasterizer.h),
// testing and writing the depth buffer, fetching texels and mapping colours
// through the shade and translucency tables. Their arithmetic is fixed so
// that the same rows give the same pixels:
//   u, v: 16.16 texels of the current level; z: round(q x 65536) + bias,
//   compared unsigned, an equal value passing; every float to integer
//   conversion rounds to nearest even.
// A polygon span draws w = B.x - A.x pixels from A.x (the flat and shadow
// spans draw w + 1); the set-up calls one only for rows with w > 0.
#include <cstdint>

void span_perspective_plain(int32_t y, int32_t i);
void span_perspective_keyed(int32_t y, int32_t i);
void span_smooth(int32_t y, int32_t i);
// Through raster_translucency_table; the depth buffer is only tested.
void span_translucent(int32_t y, int32_t i);
void span_affine_plain(int32_t y, int32_t i);
void span_affine_keyed(int32_t y, int32_t i);
void span_affine_shaded(int32_t y, int32_t i);
// Reads its row from span record i.
void span_flat(int32_t i);
void span_shadow(int32_t y, int32_t i);
void span_textured_16(int32_t y, int32_t i);

// Rows ahead of the one drawn whose first pixels and depths are fetched.
inline constexpr int32_t span_prefetch_rows = 8;
// Rows 0 .. rows - 1 of the edge tables, from screen row top_row, each drawn
// by one span kind when its width is at least min_width. The affine keyed
// kind takes the shaded span while raster_shade_row is set.
enum class span_kind { perspective_plain, perspective_keyed, smooth, translucent, affine_plain, affine_keyed };
void draw_span_rows(span_kind kind, int32_t top_row, int32_t rows, int32_t min_width);
// Whether draw_span_rows takes its rows eight pixels at a time (with AVX2,
// on by default where the processor has it) or one at a time; the pixels
// are the same. Returns whether the wide rows are now on.
bool use_wide_spans(bool on);

// The sprite drawing's parameters for one row.
struct sprite_span_block {
    uint8_t* destination = nullptr;
    const uint32_t* depth = nullptr;
    const uint8_t* source = nullptr;
    int32_t start_x = 0;
    // The number of pixels less one.
    int32_t count_less_one = 0;
    // Keyed and plain spans: whole texels per pixel, and the fraction of a
    // texel in 32 bits whose carry moves one texel more.
    int32_t source_step = 0;
    uint32_t fraction = 0;
    uint32_t fraction_step = 0;
    // The translucent span: a 16.16 source position and step.
    int32_t position = 0;
    int32_t position_step = 0;
    uint32_t depth_value = 0;
};
extern sprite_span_block sprite_span;

void sprite_span_keyed();
void sprite_span_plain();
void sprite_span_translucent();
