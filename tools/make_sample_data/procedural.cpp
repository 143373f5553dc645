/*
 * Computes repeatable noise from integer hashes and turns pictures of ramp texels into bytes. The
 * noise functions look up lattice values through wrapped cell numbers, so opposite edges of the
 * square meet without a seam, and they keep no state: the same arguments give the same result. A
 * ramp_picture is filled through at() first; its three converters then read the texels without
 * changing them, and each leaves holes at the zero its output starts with.
 */
#include "tools/make_sample_data/procedural.h"

#include <algorithm>
#include <cmath>

namespace sample {

namespace {

// The % operator keeps the sign of v, so n is added before a second %: with n = 8, -1 gives 7.
// Needs n > 0.
int32_t wrap(int32_t v, int32_t n) { return ((v % n) + n) % n; }

float smooth(float t) { return t * t * (3 - 2 * t); }

// 4x4 ordered dither thresholds in (-0.5, 0.5).
constexpr float k_bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// Masking with 3 repeats the matrix every four pixels; entry 0 gives -0.46875 and entry 15 gives
// 0.46875.
float dither(int32_t x, int32_t y) { return (k_bayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f; }

}  // namespace

float hash01(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Dropping 8 bits leaves 24, which a float holds exactly, so the largest result stays below 1
    // instead of rounding up to it.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float value_noise(float x, float y, int32_t size, int32_t cells_x, int32_t cells_y, uint32_t seed) {
    const float gx = x * static_cast<float>(cells_x) / static_cast<float>(size);
    const float gy = y * static_cast<float>(cells_y) / static_cast<float>(size);
    const auto x0 = static_cast<int32_t>(std::floor(gx));
    const auto y0 = static_cast<int32_t>(std::floor(gy));
    const float tx = smooth(gx - static_cast<float>(x0));
    const float ty = smooth(gy - static_cast<float>(y0));
    // Corners are wrapped but tx and ty are not: at x = size, x0 equals cells_x and wraps to 0,
    // giving the same value as x = 0.
    auto corner = [&](int32_t i, int32_t j) { return hash01(wrap(x0 + i, cells_x), wrap(y0 + j, cells_y), seed); };
    const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * tx;
    const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

float fbm(float x, float y, int32_t size, int32_t cells_count, int32_t octaves, uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int32_t o = 0; o < octaves; ++o) {
        // Doubling whole cell counts keeps each octave tileable. Dividing by the total weight,
        // 1.75 for three octaves, keeps the range; octaves must be at least 1.
        const int32_t c = cells_count << o;
        sum += weight * value_noise(x, y, size, c, c, seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

cell_distance cells(float x, float y, int32_t size, int32_t cells_count, uint32_t seed) {
    const float cell = static_cast<float>(size) / static_cast<float>(cells_count);
    const auto cx = static_cast<int32_t>(std::floor(x / cell));
    const auto cy = static_cast<int32_t>(std::floor(y / cell));
    cell_distance out{1e9f, 1e9f, 0, 0, 0};
    // Two cells each way are searched because jitter puts points 0.15 to 0.85 into their cells:
    // the own cell's point can be 1.2 cells away while one two columns over is 1.15 away.
    for (int32_t j = -2; j <= 2; ++j) {
        for (int32_t i = -2; i <= 2; ++i) {
            const int32_t gx = cx + i, gy = cy + j;
            const int32_t wx = wrap(gx, cells_count), wy = wrap(gy, cells_count);
            // The hash takes the wrapped cell but the position the unwrapped one, so distances
            // stay right across the edges.
            const float px = (static_cast<float>(gx) + 0.15f + 0.7f * hash01(wx, wy, seed)) * cell;
            const float py = (static_cast<float>(gy) + 0.15f + 0.7f * hash01(wx, wy, seed + 17u)) * cell;
            const float d = std::hypot(px - x, py - y);
            if (d < out.f1) {
                // The old nearest must move to f2 before f1 is overwritten.
                out.f2 = out.f1;
                out.f1 = d;
                out.id = hash01(wx, wy, seed + 33u);
                out.dx = x - px;
                out.dy = y - py;
            } else if (d < out.f2) {
                out.f2 = d;
            }
        }
    }
    return out;
}

ramp_picture::ramp_picture(int32_t width, int32_t height)
    : width_(width), height_(height), texels_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

std::vector<uint8_t> ramp_picture::indices() const {
    std::vector<uint8_t> out(texels_.size());
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const texel& t = at(x, y);
            if (t.hole) continue;
            const float s = std::clamp(t.v, 0.0f, 1.0f) * (ramp_size - 1) + dither(x, y);
            // Step 0 is kept out of solid texels, since on ramp 0 it would be index 0, the hole. A
            // value of 2.3 steps becomes 3 on 5 of 16 dither cells and 2 on the others.
            const int step = std::clamp(static_cast<int>(std::lround(s)), 1, ramp_size - 1);
            out[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(t.ramp * ramp_size + step);
        }
    }
    return out;
}

std::vector<uint8_t> ramp_picture::bgr() const {
    std::vector<uint8_t> out(texels_.size() * 3);
    for (size_t i = 0; i < texels_.size(); ++i) {
        if (texels_[i].hole) continue;
        const rgb c = ramp_colour(texels_[i].ramp, texels_[i].v);
        out[3 * i] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 255.0f)));
        out[3 * i + 1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 255.0f)));
        out[3 * i + 2] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 255.0f)));
    }
    return out;
}

std::vector<uint8_t> ramp_picture::reduced(int32_t level, const ramp_matcher& matcher) const {
    const int32_t side = 1 << level;
    const int32_t w = width_ >> level, h = height_ >> level;
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            rgb sum;
            int32_t solid = 0;
            for (int32_t j = 0; j < side; ++j) {
                for (int32_t i = 0; i < side; ++i) {
                    // Colours are averaged, not indices, as the square may mix ramps. Columns or
                    // rows beyond a multiple of side are dropped.
                    const texel& t = at(x * side + i, y * side + j);
                    if (t.hole) continue;
                    const rgb c = ramp_colour(t.ramp, t.v);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    ++solid;
                }
            }
            // At level 2, 7 solid texels of 16 make a hole and 8 do not. This also keeps n above
            // zero for the division.
            if (2 * solid < side * side) continue;
            const auto n = static_cast<float>(solid);
            out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                matcher.nearest({sum.r / n, sum.g / n, sum.b / n});
        }
    }
    return out;
}

}  // namespace sample
