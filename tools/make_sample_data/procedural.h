#pragma once
// Building blocks of the procedural pictures: tileable value noise and
// cellular noise on a square of side n (they wrap at n), and a picture of
// continuous colours that is turned into palette indices by ramps.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/make_sample_data/game_palette.h"

namespace sample {

// A hash of integers to [0, 1).
float hash01(int32_t x, int32_t y, uint32_t seed);

// Value noise in [0, 1) with `cells` lattice cells across a square of side
// `size`, smoothly interpolated; wraps at `size` in both directions. The
// cell counts of x and y may differ (stretched noise).
float value_noise(float x, float y, int32_t size, int32_t cells_x, int32_t cells_y, uint32_t seed);
// Octaves of value noise, each twice as fine and half as strong; [0, 1).
float fbm(float x, float y, int32_t size, int32_t cells, int32_t octaves, uint32_t seed);

// Distances (in pixels) to the nearest and second nearest of one jittered
// point per cell, on a wrapping grid of cells x cells over a square of side
// size, and a value in [0, 1) that names the nearest cell.
struct cell_distance {
    float f1 = 0, f2 = 0;
    float id = 0;
    float dx = 0, dy = 0;  // from the nearest point to (x, y)
};
cell_distance cells(float x, float y, int32_t size, int32_t cells, uint32_t seed);

// One texel: a colour ramp and a place on it (0 dark .. 1 bright), or a hole
// (transparent, index 0).
struct texel {
    ramp_id ramp = stone;
    float v = 0;
    bool hole = false;
};

class ramp_picture {
public:
    ramp_picture(int32_t width, int32_t height);
    texel& at(int32_t x, int32_t y) { return texels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]; }
    const texel& at(int32_t x, int32_t y) const {
        return texels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // Palette indices with ordered dithering between the steps of each ramp.
    std::vector<uint8_t> indices() const;
    // The continuous colours, 8-bit blue, green, red per pixel (holes black).
    std::vector<uint8_t> bgr() const;
    // Level k (1..3) of a texture: each texel the average of a 2^k square,
    // matched to the entries of the ramps given; a square with fewer than
    // half its texels solid is a hole.
    std::vector<uint8_t> reduced(int32_t level, const ramp_matcher& matcher) const;

private:
    int32_t width_, height_;
    std::vector<texel> texels_;
};

}  // namespace sample
