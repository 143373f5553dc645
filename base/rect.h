#pragma once
// Integer screen rectangle; (x0, y0) inside, x1 and y1 excluded. It is never
// normalised: x1 < x0 or y1 < y0 simply holds no point.
#include <cstdint>

struct rect {
    rect& set(int32_t left, int32_t top, int32_t right, int32_t bottom);
    rect& clear();
    int32_t contains(int32_t x, int32_t y) const;
    int32_t width() const;
    int32_t height() const;

    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

// out = the overlap of a and b, not normalised.
rect& rect_intersect(rect& out, const rect& a, const rect& b);

// A copy of source pixels from (sx, sy) to (x, y), cut to the clip rectangle
// and to the source's extent (source_x1, source_y1 excluded). Nothing to copy
// when columns or rows is below 1.
struct clipped_copy {
    int32_t x = 0, y = 0, sx = 0, sy = 0, columns = 0, rows = 0;
    bool empty() const { return columns < 1 || rows < 1; }
};
clipped_copy clip_copy(const rect& clip, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t source_x1,
                       int32_t source_y1);
