#pragma once
// The palette of the current page or level with gamma, brightness and light
// applied, sent to the display once a frame with the game's tint, and the
// lookup tables that let the 8-bit renderer shade and blend by table.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/oscillator.h"

#include "render/palette.h"

class bitmap_imp;

class palette_manager {
public:
    static constexpr size_t k_tables_file_size = 213016;

    palette_manager();

    void set_color(uint8_t r, uint8_t g, uint8_t b, int32_t index);
    void set_from_bitmap(const bitmap_imp& bitmap);
    void copy_palette(rgb_palette& out) const;
    void recompute(int32_t first, int32_t end);
    void mark_dirty(int32_t first, int32_t end);
    void upload(int32_t first, int32_t end);
    void update_frame();
    void find_standard_colours();
    void build_shade_tables();
    void build_translucency_tables();
    // A file that is not exactly 213016 bytes is refused with file_error.
    void load_tables(const char* name);
    void save_tables(const char* name) const;
    int32_t average_colour(int32_t a, int32_t b, int32_t c, int32_t d, bool skip0) const;
    void rank_colours(std::array<uint8_t, 256>& list, int32_t colour, int32_t level) const;

    // The tables file layout, for load, save and the sample data.
    bool tables_from_bytes(const uint8_t* bytes, size_t size);
    std::string tables_to_bytes() const;

    rgb_palette base;
    rgb_palette adjusted;
    rgb_palette shown;
    std::array<std::array<uint8_t, 256>, 32> shade_table{};
    std::array<std::array<uint8_t, 256>, 32> highlight_table{};
    std::array<uint8_t, 256> solid_dark_green{};
    std::array<uint8_t, 256> solid_orange{};
    std::array<uint8_t, 256> red_tint{};
    std::array<uint16_t, 256> colour16{};
    std::array<uint16_t, 256> colour16_keyed{};
    float luma_exponent = 1.0f;
    // The tables file the shade and translucency tables were last made for,
    // k_built_tables when they were built from a palette with no file, empty
    // before any: a page that keeps its tables still needs the menu's after
    // a level put in its own.
    static constexpr const char* k_built_tables = "(built)";
    std::string tables_file;
    int32_t dirty = 0;
    int32_t full_upload_pending = 0;
    int32_t dirty_first = 256;
    int32_t dirty_end = -1;
};

extern palette_manager palette_manager_object;

// Table t at a + 256 b: the colour nearest to f_t of a over (1 - f_t) of b.
extern std::array<std::array<uint8_t, 65536>, 3> translucency_table;
extern std::array<float, 3> translucency_factor;
extern std::array<float, 3> translucency_opacity;
extern std::array<uint8_t, 256> underwater_tint;

extern int32_t colour_black;
extern int32_t colour_grey;
extern int32_t colour_light_grey;
extern int32_t colour_white;
extern int32_t colour_green;
extern int32_t colour_blue;
extern int32_t colour_red;
extern int32_t colour_yellow;
extern int32_t colour_orange;
extern int32_t colour_dark_green;
extern int32_t colour_dark_blue;

void set_translucency_params(int32_t t, float factor, float alpha);
void save_blend_tables();
void restore_blend_tables();

// The game's tint for the frame: a percentage and a colour (6-bit).
struct palette_tint {
    float percent = 100.0f;
    int32_t r = 0, g = 0, b = 0;
};
palette_tint current_palette_tint();

// The game's tint comes from its level state, above this layer: its owner
// fills this. Without it frames are shown untinted.
using palette_tint_source = palette_tint (*)();
void set_palette_tint_source(palette_tint_source source);

// The palette effects' work on the manager's palettes: they read the adjusted
// palette and write the shown one, then mark the range dirty.
//
// Pulses entries low..high by the wave, sampled at (i + 0.5) / n along the
// range, so that it travels along it; each colour keeps its hue (a component
// past 63 scales the whole colour down) and a wave below 0 gives black.
void pulse_palette_range(palette_manager& manager, int32_t low, int32_t high, const oscillator& wave);
// Turns the shown colours of low..high by `places`: entry low + j takes the
// colour of low + ((j + places) mod n); a negative count turns them the other
// way.
void rotate_palette_range(palette_manager& manager, int32_t low, int32_t high, int32_t places);
