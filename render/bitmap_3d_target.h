#pragma once
#include <cstdint>

#include "render/bitmap.h"

// Draws pictures through the 3D library instead of copying pixels; it owns
// no pixels and uses only the size and clip of the picture.
class bitmap_3d_target : public bitmap_imp {
public:
    bitmap_3d_target(int32_t width, int32_t height);
    void blit(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w,
              int32_t h) override;
    void blit_recoloured(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, int32_t colour) override;
    void remap_rect(const rect& area, const uint8_t* table) override;
    void blit_remapped(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx, int32_t sy,
                       int32_t w, int32_t h, const uint8_t* table) override;
};
