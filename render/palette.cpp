/*
 * Stores 256 colours, finds the nearest of them to a given colour, and makes tinted or
 * brightness-adjusted copies. The adjustments write to a palette the caller supplies, while tint
 * uses a temporary one. Tints and fades reach the screen through set_display_palette, which does
 * nothing without a display. init_color_matching must run before adjust_luma, because both
 * matrices start as zeros and would turn the colours black.
 */
#include "render/palette.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/config/game_config.h"
#include "platform/screen.h"
#include "render/bitmap.h"

namespace {

// A small 3x3 matrix, row-major, for the YIQ conversion.
struct matrix3 {
    std::array<float, 9> m{};

    void set(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
        m = {a, b, c, d, e, f, g, h, i};
    }
    float at(int r, int c) const { return m[static_cast<size_t>(3 * r + c)]; }
    float determinant() const {
        return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
               at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
               at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    }
    matrix3 transpose() const {
        matrix3 t;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) t.m[static_cast<size_t>(3 * c + r)] = at(r, c);
        return t;
    }
    // The transposed cofactor matrix divided by the determinant.
    matrix3 inverse() const {
        matrix3 cof;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Taking the next two rows and columns cyclically gives each cofactor its sign
                // without a separate factor: for r = 0, c = 1 the result is m12 * m20 - m10 * m22.
                const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
                cof.m[static_cast<size_t>(3 * r + c)] = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
            }
        }
        matrix3 adj = cof.transpose();
        const float det = determinant();
        for (float& v : adj.m) v = v / det;
        return adj;
    }
    void apply(const float in[3], float out[3]) const {
        for (int r = 0; r < 3; ++r) out[r] = at(r, 0) * in[0] + at(r, 1) * in[1] + at(r, 2) * in[2];
    }
};

matrix3 g_rgb_to_yiq;
matrix3 g_yiq_to_rgb;

// The fourth power punishes one large difference more than several small ones: (3, 0, 0) costs 81
// and (2, 2, 2) only 48, where squares would give 9 and 12.
float fourth(float d) {
    const float s = d * d;
    return s * s;
}

uint8_t clamp63(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 63)); }

}  // namespace

void rgb_palette::clear() { entries.fill(0); }

void rgb_palette::set_color(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    if (index < 0 || index > 255) return;
    const auto i = static_cast<size_t>(3 * index);
    entries[i] = r;
    entries[i + 1] = g;
    entries[i + 2] = b;
}

void rgb_palette::from_bitmap(const bitmap_imp& bitmap) {
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t e = bitmap.get_palette_entry(i);
        // An entry holds red in its lowest byte, then green, then blue; the shift by 2 takes 255
        // to 63.
        set_color(i, static_cast<uint8_t>((e & 0xFF) >> 2), static_cast<uint8_t>(((e >> 8) & 0xFF) >> 2),
                  static_cast<uint8_t>(((e >> 16) & 0xFF) >> 2));
    }
}

void rgb_palette::tint(int32_t percent, int32_t first, int32_t end, int32_t r, int32_t g,
                       int32_t b) const {
    rgb_palette shown;
    const int32_t k[3] = {r, g, b};
    // Both terms are truncated separately, so a blend can fall one short: 63 towards 63 at 50
    // percent gives 31 + 31 = 62.
    for (size_t i = 0; i < 768; ++i)
        shown.entries[i] = static_cast<uint8_t>(entries[i] * percent / 100 + k[i % 3] * (100 - percent) / 100);
    set_display_palette(shown, first, end);
}

void rgb_palette::fade_to_black(int32_t steps) const {
    // Four steps show 75, 50, 25 and 0 percent, so the last one is black. With steps of zero or
    // less the loop does not run and nothing is divided.
    for (int32_t k = steps - 1; k >= 0; --k) {
        tint(k * 100 / steps, 0, 256, 0, 0, 0);
        g_screen.wait_retrace();
    }
}

int32_t rgb_palette::nearest_color(float r, float g, float b, bool skip0) const {
    const int32_t s = skip0 ? 1 : 0;
    int32_t best = s;
    float best_distance = fourth(r - red(s)) + fourth(g - green(s)) + fourth(b - blue(s));
    for (int32_t i = s + 1; i < 256; ++i) {
        const float d = fourth(r - red(i)) + fourth(g - green(i)) + fourth(b - blue(i));
        if (d == 0.0f) return i;
        // The strict comparison keeps the lowest index among equally distant, inexact matches.
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

void rgb_palette::adjust_luma(float e, rgb_palette& out, int32_t first, int32_t end) const {
    const float b0 = palette_brightness();
    for (int32_t i = std::max(first, 0); i < std::min(end, 256); ++i) {
        const float rgb[3] = {red(i) / 64.0f, green(i) / 64.0f, blue(i) / 64.0f};
        float yiq[3];
        g_rgb_to_yiq.apply(rgb, yiq);
        // Only the luminance is bent and the two colour-difference parts stay as they are. The way
        // back can leave the 6-bit range, hence the clamps below.
        yiq[0] = std::pow(yiq[0], e) * (1.0f + b0);
        float back[3];
        g_yiq_to_rgb.apply(yiq, back);
        out.set_color(i, clamp63(static_cast<int32_t>(back[0] * 64.0f)),
                      clamp63(static_cast<int32_t>(back[1] * 64.0f)),
                      clamp63(static_cast<int32_t>(back[2] * 64.0f)));
    }
}

void rgb_palette::adjust_components(float e, rgb_palette& out, int32_t first, int32_t end) const {
    const float b0 = palette_brightness();
    auto one = [&](uint8_t c) {
        // Each component is bent by itself, which changes their ratio: with e = 0.5 and no added
        // brightness, 16 and 4 become 32 and 16.
        float v = std::pow(c / 64.0f, e) * 64.0f * (1.0f + b0);
        if (v > 63.0f) v = 63.0f;
        return static_cast<uint8_t>(std::max(0, static_cast<int32_t>(v)));
    };
    for (int32_t i = std::max(first, 0); i < std::min(end, 256); ++i)
        out.set_color(i, one(red(i)), one(green(i)), one(blue(i)));
}

void set_display_palette(const rgb_palette& palette, int32_t first, int32_t end) {
    if (g_screen.display == nullptr) return;
    g_screen.display->set_palette(palette.data(), first, end);
}

void init_color_matching() {
    g_rgb_to_yiq.set(0.299f, 0.587f, 0.114f, 0.596f, -0.275f, -0.321f, 0.212f, -0.528f, 0.311f);
    g_yiq_to_rgb = g_rgb_to_yiq.inverse();
}

float palette_brightness() { return game_config_object.brightness_mod; }
