/*
 * Rectangle arithmetic with exclusive right and bottom edges, and clip_copy, which trims a pixel
 * copy to both its clip rectangle and its source.
 */
#include "base/rect.h"

#include <algorithm>

rect& rect::set(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
    return *this;
}

rect& rect::clear() { return set(0, 0, 0, 0); }

int32_t rect::contains(int32_t x, int32_t y) const { return (x0 <= x && x < x1 && y0 <= y && y < y1) ? 1 : 0; }

// Widths of extreme corners would overflow; they wrap as 32-bit values do.
int32_t rect::width() const { return static_cast<int32_t>(static_cast<uint32_t>(x1) - static_cast<uint32_t>(x0)); }

int32_t rect::height() const { return static_cast<int32_t>(static_cast<uint32_t>(y1) - static_cast<uint32_t>(y0)); }

rect& rect_intersect(rect& out, const rect& a, const rect& b) {
    // Copies first: out may be a or b.
    rect r{};
    r.x0 = std::max(a.x0, b.x0);
    r.y0 = std::max(a.y0, b.y0);
    r.x1 = std::min(a.x1, b.x1);
    r.y1 = std::min(a.y1, b.y1);
    out = r;
    return out;
}

clipped_copy clip_copy(const rect& clip, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t source_x1,
                       int32_t source_y1) {
    // Columns cut off at the left are skipped in the source too, so the remaining pixels keep
    // their places.
    if (x < clip.x0) {
        sx += clip.x0 - x;
        x = clip.x0;
    }
    if (y < clip.y0) {
        sy += clip.y0 - y;
        y = clip.y0;
    }
    // Runs after the clip step, which may already have raised sx to 0 or more. Otherwise the
    // destination moves instead: x 10, sx -3 becomes x 13, sx 0.
    if (sx < 0) {
        x -= sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        sy = 0;
    }
    return clipped_copy{x, y, sx, sy, std::min(clip.x1 - x, source_x1 - sx), std::min(clip.y1 - y, source_y1 - sy)};
}
