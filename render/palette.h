#pragma once
// The palette value (256 colours of 6-bit components, as the display takes
// them), the nearest-colour search and the brightness adjustments.
#include <array>
#include <cstddef>
#include <cstdint>

class bitmap_imp;

class rgb_palette {
public:
    void clear();
    void set_color(int32_t index, uint8_t r, uint8_t g, uint8_t b);
    // Takes a BMP colour table (8-bit components) down to 6 bits.
    void from_bitmap(const bitmap_imp& bitmap);
    // Shows entries first..end-1 blended towards (r, g, b); percent 100 shows
    // the palette, 0 the flat colour. The palette itself is unchanged.
    void tint(int32_t percent, int32_t first, int32_t end, int32_t r, int32_t g, int32_t b) const;
    // Blocks for `steps` vertical blanks while the display fades to black.
    void fade_to_black(int32_t steps) const;
    // r, g, b on the 6-bit scale.
    int32_t nearest_color(float r, float g, float b, bool skip0) const;
    void adjust_luma(float e, rgb_palette& out, int32_t first, int32_t end) const;
    void adjust_components(float e, rgb_palette& out, int32_t first, int32_t end) const;

    uint8_t red(int32_t i) const { return entries[static_cast<size_t>(3 * i)]; }
    uint8_t green(int32_t i) const { return entries[static_cast<size_t>(3 * i + 1)]; }
    uint8_t blue(int32_t i) const { return entries[static_cast<size_t>(3 * i + 2)]; }
    const uint8_t* data() const { return entries.data(); }
    uint8_t* data() { return entries.data(); }

    bool operator==(const rgb_palette&) const = default;

    std::array<uint8_t, 768> entries{};  // red, green, blue per entry
};

// Hands entries first..end-1 to the screen's display, when there is one.
void set_display_palette(const rgb_palette& palette, int32_t first, int32_t end);

// Sets the YIQ matrix and its inverse; once at start-up.
void init_color_matching();

// The brightness b0 the adjustments add to the luminance.
float palette_brightness();
