/*
 * Turns picture copies into draw calls of the 3D library. The copying methods share one path:
 * clip_copy trims the request to the target, within_source trims it to the source, and an empty
 * result or a source without pixels ends the call. What is left goes out as a pointer to its first
 * pixel with the source's stride.
 */
#include "render/bitmap_3d_target.h"

#include <algorithm>

#include "base/rect.h"
#include "render/render_library.h"

namespace {
// Rows step by stride, columns by whole bytes per pixel: at 16 bits with stride 64, pixel (3, 2)
// lies 2 * 64 + 3 * 2 = 134 bytes in.
const uint8_t* source_at(const bitmap_imp& source, int32_t sx, int32_t sy) {
    return source.pixels + static_cast<ptrdiff_t>(sy) * source.stride +
           static_cast<ptrdiff_t>(sx) * (source.bit_count() / 8);
}
// Never past the source picture, whatever the caller's sizes.
clipped_copy within_source(clipped_copy c, const bitmap_imp& source) {
    c.columns = std::min(c.columns, source.width() - c.sx);
    c.rows = std::min(c.rows, source.height() - c.sy);
    return c;
}
}  // namespace

bitmap_3d_target::bitmap_3d_target(int32_t w, int32_t h) {
    set_size(w, h);
    owns_pixels = 0;
    reset_clip();
}

void bitmap_3d_target::blit(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx, int32_t sy,
                            int32_t w, int32_t h) {
    const clipped_copy c = within_source(clip_copy(clip, x, y, sx, sy, w, h), source);
    if (c.empty() || source.pixels == nullptr) return;
    const int32_t saved_key = g_key_colour;
    // A source without a transparent index must not be keyed, so the global key is -1 for this one
    // draw and then restored for later pictures.
    if (source.transparent < 0) g_key_colour = -1;
    draw_bitmap_3d(source_at(source, c.sx, c.sy), c.x, c.y, c.columns, c.rows, source.stride, g_key_colour);
    g_key_colour = saved_key;
}

void bitmap_3d_target::blit_recoloured(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx,
                                       int32_t sy, int32_t w, int32_t h, int32_t colour) {
    // The bounds are the target's full size, so a narrowed clip does not limit this method as it
    // does blit.
    const clipped_copy c = within_source(clip_copy(rect{0, 0, width(), height()}, x, y, sx, sy, w, h), source);
    if (c.empty() || source.pixels == nullptr) return;
    // As in software, a recoloured picture (a glyph of a font) keys on its
    // own transparent index, not on the page's key colour.
    draw_bitmap_recolored_3d(source.pixels + static_cast<ptrdiff_t>(c.sy) * source.stride + c.sx, c.x, c.y, c.columns,
                             c.rows, source.stride, source.transparent, source.recolour_index, colour);
}

void bitmap_3d_target::remap_rect(const rect& area, const uint8_t*) {
    // Edges are half-open: an area that merely touches the clip leaves nothing to fill.
    const int32_t x0 = std::max(area.x0, clip.x0), y0 = std::max(area.y0, clip.y0);
    const int32_t x1 = std::min(area.x1, clip.x1), y1 = std::min(area.y1, clip.y1);
    if (x1 <= x0 || y1 <= y0) return;
    // Without the remapping tables the area is darkened: black at half opacity.
    fill_rect_3d(x0, y0, x1, y1, 0x80000000u, 0, 1.0f);
}

void bitmap_3d_target::blit_remapped(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx,
                                     int32_t sy, int32_t w, int32_t h, const uint8_t*) {
    const clipped_copy c = within_source(clip_copy(clip, x, y, sx, sy, w, h), source);
    if (c.empty() || source.pixels == nullptr) return;
    // The remapping table goes unused; sx is added as a byte offset, which fits sources of one
    // byte per pixel.
    draw_bitmap_recolored_3d(source.pixels + static_cast<ptrdiff_t>(c.sy) * source.stride + c.sx, c.x, c.y, c.columns,
                             c.rows, source.stride, source.transparent, 0, 0);
}
