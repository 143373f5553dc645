/*
 * Turns the base palette into what the screen shows, and keeps the index tables for shading,
 * highlights and translucent blending. set_color changes only base; recompute derives adjusted,
 * the 16-bit colours and shown from it, and update_frame or upload passes the result on. The range
 * effects write to shown, so the next recompute wipes them. The index tables are matched against
 * base, so brightness does not alter them, but after a palette change they fit the old colours
 * until built or loaded again. find_standard_colours reads a translucency table and must run after
 * those are filled.
 */
#include "render/palette_manager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/profiler.h"
#include "base/config/game_config.h"
#include "render/bitmap.h"
#include "render/light_scheme.h"
#include "render/rasterizer.h"
#include "render/render_library.h"

palette_manager palette_manager_object;

// Indexed by a + 256 * b. When built here, table t gives colour a the weight
// translucency_factor[t] and colour b the rest.
std::array<std::array<uint8_t, 65536>, 3> translucency_table{};
std::array<float, 3> translucency_factor{0.5f, 0.25f, 0.75f};
std::array<float, 3> translucency_opacity{0.5f, 0.25f, 0.75f};
std::array<uint8_t, 256> underwater_tint{};

int32_t colour_black = 0;
int32_t colour_grey = 0;
int32_t colour_light_grey = 0;
// Before the first palette is matched: the menu palette's white, red and yellow.
int32_t colour_white = 1;
int32_t colour_green = 0;
int32_t colour_blue = 0;
int32_t colour_red = 252;
int32_t colour_yellow = 238;
int32_t colour_orange = 0;
int32_t colour_dark_green = 0;
int32_t colour_dark_blue = 0;

namespace {

// Six floats take the first 24 bytes. The blend tables add 3 * 65536, which gives 196632, and the
// shade rows add 32 * 256, which gives 204824; the highlight rows then end at 213016.
constexpr size_t k_tables_at = 24;
constexpr size_t k_shade_at = 196632;
constexpr size_t k_highlight_at = 204824;

// Room for one saved set; a null tables pointer means that nothing is saved.
struct saved_blend {
    std::unique_ptr<std::array<std::array<uint8_t, 65536>, 3>> tables;
    std::array<float, 3> factor{};
    std::array<float, 3> opacity{};
};
saved_blend g_saved_blend;

void put_float(std::string& out, size_t at, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    // Lowest byte first whatever the host's byte order, matching get_float.
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>(bits >> (8 * i));
}

float get_float(const uint8_t* p) {
    const uint32_t bits = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Five bits from a 6-bit component.
uint16_t pack15(const rgb_palette& p, int32_t i) {
    // Red lands in bits 10 to 14, so a red of 63 gives 31 * 1024 = 31744. Bit 15 stays free for
    // the mark that colour16_keyed puts on nonzero indices.
    return static_cast<uint16_t>(((p.red(i) >> 1) << 10) | ((p.green(i) >> 1) << 5) | (p.blue(i) >> 1));
}

}  // namespace

palette_manager::palette_manager() {
    base.clear();
    adjusted.clear();
    shown.clear();
}

void palette_manager::set_color(uint8_t r, uint8_t g, uint8_t b, int32_t index) {
    base.set_color(index, r, g, b);
}

void palette_manager::set_from_bitmap(const bitmap_imp& bitmap) {
    base.from_bitmap(bitmap);
    recompute(0, 256);
}

void palette_manager::copy_palette(rgb_palette& out) const { out = base; }

// The range limits only the brightness and cap steps. The 16-bit colours are rebuilt in full,
// shown is replaced as a whole and the entire palette is marked dirty. Nothing is sent to the
// display here.
void palette_manager::recompute(int32_t first, int32_t end) {
    first = std::max(first, 0);
    end = std::min(end, 256);
    if (game_config_object.true_gamma != 0)
        base.adjust_luma(luma_exponent, adjusted, first, end);
    else
        base.adjust_components(luma_exponent, adjusted, first, end);
    if (current_light_scheme != nullptr && current_light_scheme->cap < 1.0f) {
        const float v = current_light_scheme->cap;
        for (int32_t i = 3 * first; i < 3 * end; ++i) {
            uint8_t& c = adjusted.entries[static_cast<size_t>(i)];
            // Rounds to nearest: 41 under a cap of 0.5 gives 20.5 + 0.5 = 21. The entries were
            // just derived afresh from base, so repeated calls do not darken them further.
            c = static_cast<uint8_t>(static_cast<float>(c) * v + 0.5f);
        }
    }
    for (int32_t i = 0; i < 256; ++i) {
        colour16[static_cast<size_t>(i)] = pack15(adjusted, i);
        colour16_keyed[static_cast<size_t>(i)] =
            static_cast<uint16_t>(colour16[static_cast<size_t>(i)] | (i != 0 ? 0x8000 : 0));
    }
    dirty = 1;
    dirty_first = 0;
    dirty_end = 256;
    shown = adjusted;
}

void palette_manager::mark_dirty(int32_t first, int32_t end) {
    dirty = 1;
    // The dirty range grows to cover both the old and the new one, so entries lying between two
    // separate changes are sent as well.
    dirty_first = std::min(dirty_first, first);
    dirty_end = std::max(dirty_end, end);
}

void palette_manager::upload(int32_t first, int32_t end) {
    set_display_palette(game_config_object.hardware_3d != 0 ? adjusted : shown, first, end);
}

// A tint takes effect only in a frame where something has set dirty, so a changing tint needs
// mark_dirty or recompute too. With hardware_3d set, the tint percentage becomes fog brightness
// and the palette is uploaded only when full_upload_pending asks for it.
void palette_manager::update_frame() {
    if (dirty != 0) {
        const palette_tint tint = current_palette_tint();
        if (game_config_object.hardware_3d != 0) {
            set_fog_brightness(static_cast<float>(tint.percent * 0.01));
            if (full_upload_pending != 0) {
                upload(0, 256);
                full_upload_pending = 0;
            }
        } else {
            // The blend goes straight to the display and leaves shown untouched, so tints do not
            // build up from frame to frame.
            shown.tint(static_cast<int32_t>(tint.percent), std::max(dirty_first, 0),
                       std::min(dirty_end, 256), tint.r, tint.g, tint.b);
        }
    }
    dirty = 0;
    // An empty range: 256 and -1 lose against real bounds in the min and max of mark_dirty.
    dirty_first = 256;
    dirty_end = -1;
}

void palette_manager::find_standard_colours() {
    std::array<int32_t, 9> ramp{};
    for (int32_t level = 0; level <= 8; ++level) {
        const auto v = static_cast<float>(8 * level);
        // Greys run from 0 to 64 in steps of 8. The last lies just above the 6-bit maximum of 63
        // and so finds the entry nearest to white.
        ramp[static_cast<size_t>(level)] = base.nearest_color(v, v, v, true);
    }
    colour_black = ramp[0];
    colour_grey = ramp[4];
    colour_light_grey = ramp[6];
    colour_white = ramp[8];
    colour_green = base.nearest_color(0, 48, 0, true);
    colour_blue = base.nearest_color(0, 0, 63, true);
    colour_red = base.nearest_color(63, 0, 0, true);
    colour_yellow = base.nearest_color(63, 63, 0, true);
    colour_orange = base.nearest_color(63, 32, 0, true);
    colour_dark_green = base.nearest_color(4, 38, 8, false);
    colour_dark_blue = base.nearest_color(0, 20, 34, false);
    solid_dark_green.fill(static_cast<uint8_t>(colour_dark_green));
    solid_orange.fill(static_cast<uint8_t>(colour_orange));
    // Keeps 40 percent of the colour and adds 60 percent of full red, 0.6 * 63 = 37.8: (20, 10, 0)
    // is looked up as (45.8, 4, 0).
    for (int32_t c = 0; c < 256; ++c)
        red_tint[static_cast<size_t>(c)] = static_cast<uint8_t>(
            base.nearest_color(0.4f * base.red(c) + 37.8f, 0.4f * base.green(c), 0.4f * base.blue(c), true));
    // Takes the blend of the dark blue over each colour c from table 1. colour_dark_blue must
    // already be set, and it may be index 0, in which case a built table returns c unchanged.
    for (int32_t c = 0; c < 256; ++c)
        underwater_tint[static_cast<size_t>(c)] =
            translucency_table[1][static_cast<size_t>(colour_dark_blue + 256 * c)];
}

void palette_manager::build_shade_tables() {
    add_profile_mark("palette", __LINE__);
    tables_file = k_built_tables;
    for (int32_t k = 0; k < 32; ++k) {
        // Row 0 has 1/32 of full brightness, row 15 half and row 31 all of it.
        const float f = static_cast<float>(k + 1) * 0.03125f;
        auto& row = shade_table[static_cast<size_t>(k)];
        for (int32_t c = 0; c < 256; ++c)
            row[static_cast<size_t>(c)] = static_cast<uint8_t>(
                base.nearest_color(base.red(c) * f, base.green(c) * f, base.blue(c) * f, true));
        // The search skips index 0 and so would map it to some other entry; this keeps 0 as 0 in
        // each shade row.
        row[0] = 0;
    }
    for (int32_t k = 0; k < 32; ++k) {
        auto& row = highlight_table[static_cast<size_t>(k)];
        // Moves from the colour itself at k = 0 to white, 63, at k = 31. Unlike the shade rows,
        // index 0 is not restored here, so it maps to a nonzero entry.
        auto lift = [k](uint8_t c) { return static_cast<float>((31 - k) * c + 63 * k) * (1.0f / 31.0f); };
        for (int32_t c = 0; c < 256; ++c)
            row[static_cast<size_t>(c)] = static_cast<uint8_t>(
                base.nearest_color(lift(base.red(c)), lift(base.green(c)), lift(base.blue(c)), true));
    }
    set_blend_tables(shade_table[0].data(), highlight_table[0].data());
}

void palette_manager::build_translucency_tables() {
    tables_file = k_built_tables;
    for (size_t t = 0; t < 3; ++t) {
        const float f = translucency_factor[t];
        auto& table = translucency_table[t];
        // Three tables of 255 * 255 mixed pairs make 195075 nearest-colour searches, which makes
        // this far slower than loading the tables from a file.
        for (int32_t b = 0; b < 256; ++b) {
            for (int32_t a = 0; a < 256; ++a) {
                uint8_t v = 0;
                // Index 0 counts as transparent: the other colour passes through unmixed, and two
                // zeros give 0.
                if (a == 0) {
                    v = static_cast<uint8_t>(b);
                } else if (b == 0) {
                    v = static_cast<uint8_t>(a);
                } else {
                    // With f = 0.25, a red of 60 for a and 20 for b gives 15 + 15 = 30.
                    v = static_cast<uint8_t>(base.nearest_color(
                        f * base.red(a) + (1.0f - f) * base.red(b),
                        f * base.green(a) + (1.0f - f) * base.green(b),
                        f * base.blue(a) + (1.0f - f) * base.blue(b), true));
                }
                table[static_cast<size_t>(a + 256 * b)] = v;
            }
        }
    }
}

bool palette_manager::tables_from_bytes(const uint8_t* bytes, size_t size) {
    // The size is checked before the first write, so refused data leaves the present tables whole.
    // Neither tables_file nor the rasterizer is told here; load_tables does both.
    if (bytes == nullptr || size != k_tables_file_size) return false;
    for (size_t t = 0; t < 3; ++t) {
        translucency_factor[t] = get_float(bytes + 4 * t);
        translucency_opacity[t] = get_float(bytes + 12 + 4 * t);
        std::memcpy(translucency_table[t].data(), bytes + k_tables_at + 65536 * t, 65536);
    }
    for (size_t k = 0; k < 32; ++k) {
        std::memcpy(shade_table[k].data(), bytes + k_shade_at + 256 * k, 256);
        std::memcpy(highlight_table[k].data(), bytes + k_highlight_at + 256 * k, 256);
    }
    return true;
}

std::string palette_manager::tables_to_bytes() const {
    std::string out(k_tables_file_size, '\0');
    for (size_t t = 0; t < 3; ++t) {
        put_float(out, 4 * t, translucency_factor[t]);
        put_float(out, 12 + 4 * t, translucency_opacity[t]);
        std::memcpy(out.data() + k_tables_at + 65536 * t, translucency_table[t].data(), 65536);
    }
    for (size_t k = 0; k < 32; ++k) {
        std::memcpy(out.data() + k_shade_at + 256 * k, shade_table[k].data(), 256);
        std::memcpy(out.data() + k_highlight_at + 256 * k, highlight_table[k].data(), 256);
    }
    return out;
}

void palette_manager::load_tables(const char* name) {
    if (game_config_object.build_palette_tables != 0) {
        // The factors in force now decide the blends. Both builders set tables_file to
        // k_built_tables, so the name must be stored after them.
        build_translucency_tables();
        build_shade_tables();
        tables_file = name;
        return;
    }
    data_file_ref file;
    file.open(name, 0);
    // One byte more than a valid file, so that a longer file reads as 213017 bytes and fails the
    // size check instead of being cut to fit.
    std::vector<uint8_t> bytes(k_tables_file_size + 1);
    const size_t got = file.read(bytes.data(), bytes.size());
    if (!tables_from_bytes(bytes.data(), got))
        throw file_error(std::string("Palette tables file is not 213016 bytes: ") + name);
    tables_file = name;
    set_blend_tables(shade_table[0].data(), highlight_table[0].data());
}

void palette_manager::save_tables(const char* name) const {
    const std::string bytes = tables_to_bytes();
    data_file_ref file;
    try {
        file.open(name, 1);
    } catch (const file_error&) {
        fatal_error("Maybe it's read-only?");
    }
    // A short write is treated like a failed open, since tables_from_bytes would refuse a file of
    // another size.
    if (file.file() == nullptr || file.file()->stream() == nullptr ||
        file.file()->stream()->write(bytes.data(), bytes.size()) != bytes.size())
        fatal_error("Maybe it's read-only?");
}

int32_t palette_manager::average_colour(int32_t a, int32_t b, int32_t c, int32_t d, bool skip0) const {
    const int32_t idx[4] = {a & 255, b & 255, c & 255, d & 255};
    int32_t n = 0;
    float r = 0, g = 0, bl = 0;
    for (int32_t i : idx) {
        if (i != 0) ++n;
        r += base.red(i);
        g += base.green(i);
        bl += base.blue(i);
    }
    // With fewer than two nonzero indices the result is the transparent index 0. Otherwise the
    // divisor is the number of nonzero indices, 3 for (5, 7, 0, 9).
    if (n < 2) return 0;
    return base.nearest_color(r / static_cast<float>(n), g / static_cast<float>(n), bl / static_cast<float>(n), skip0);
}

void palette_manager::rank_colours(std::array<uint8_t, 256>& list, int32_t colour, int32_t level) const {
    // Level 7 ranks against the colour at full brightness and level 3 against half of it. The list
    // becomes a permutation of all 256 indices, nearest first.
    const float s = static_cast<float>(level + 1) / 8.0f;
    const float r = base.red(colour & 255) * s, g = base.green(colour & 255) * s, b = base.blue(colour & 255) * s;
    auto distance = [&](int32_t i) {
        auto f = [](float d) { return d * d * d * d; };
        return f(r - base.red(i)) + f(g - base.green(i)) + f(b - base.blue(i));
    };
    std::array<float, 256> dist{};
    for (int32_t i = 0; i < 256; ++i) {
        list[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        // Distances are stored by colour index, so they stay valid while the sort moves the
        // entries of list.
        dist[static_cast<size_t>(i)] = distance(i);
    }
    // Stable: equal distances keep index order, as the pairwise sort did.
    std::stable_sort(list.begin(), list.end(),
                     [&](uint8_t x, uint8_t y) { return dist[x] < dist[y]; });
}

void set_translucency_params(int32_t t, float factor, float alpha) {
    if (t < 0 || t > 2) return;
    // Only the numbers change; the blend table keeps its old mix until build_translucency_tables
    // runs.
    translucency_factor[static_cast<size_t>(t)] = factor;
    translucency_opacity[static_cast<size_t>(t)] = alpha;
}

void save_blend_tables() {
    // A second save replaces the first. Shade and highlight tables are not included.
    g_saved_blend.tables = std::make_unique<std::array<std::array<uint8_t, 65536>, 3>>(translucency_table);
    g_saved_blend.factor = translucency_factor;
    g_saved_blend.opacity = translucency_opacity;
}

void restore_blend_tables() {
    if (!g_saved_blend.tables) return;
    translucency_table = *g_saved_blend.tables;
    translucency_factor = g_saved_blend.factor;
    translucency_opacity = g_saved_blend.opacity;
    // Empties the slot, so a second restore without a new save does nothing.
    g_saved_blend.tables.reset();
}

namespace {
// While null, current_palette_tint returns a default palette_tint.
palette_tint_source g_tint_source = nullptr;
}  // namespace

void set_palette_tint_source(palette_tint_source source) { g_tint_source = source; }

palette_tint current_palette_tint() { return g_tint_source != nullptr ? g_tint_source() : palette_tint{}; }

void pulse_palette_range(palette_manager& manager, int32_t low, int32_t high, const oscillator& wave) {
    low = std::clamp(low, 0, 255);
    // Raising high to at least low keeps n at 1 or more, so the division below cannot be by zero.
    high = std::clamp(high, low, 255);
    const int32_t n = high - low + 1;
    const float step = 1.0f / static_cast<float>(n);
    // Samples the wave at the middle of each entry's share: four entries use 0.125, 0.375, 0.625
    // and 0.875.
    float phase = step / 2.0f;
    for (int32_t i = low; i <= high; ++i) {
        // Colours are read from adjusted and written to shown, so repeated pulses start from the
        // same colours and do not accumulate.
        const float f = wave.sum(phase);
        float c[3] = {static_cast<float>(manager.adjusted.red(i)) * f, static_cast<float>(manager.adjusted.green(i)) * f,
                      static_cast<float>(manager.adjusted.blue(i)) * f};
        // Red, then green, then blue: the first past 63 scales the whole colour.
        for (int32_t k = 0; k < 3; ++k)
            if (std::fabs(c[k]) > 63.0f) {
                // Scaling all three keeps the hue: (50, 20, 10) with f = 2 becomes (100, 40, 20),
                // then (63, 25.2, 12.6), and is stored as (63, 25, 13). Negative components end up
                // as 0.
                const float scale = 63.0f / std::fabs(c[k]);
                for (float& component : c) component *= scale;
            }
        for (int32_t k = 0; k < 3; ++k)
            manager.shown.entries[static_cast<size_t>(3 * i + k)] = static_cast<uint8_t>(std::max(0.0f, c[k]) + 0.5f);
        phase += step;
    }
    manager.mark_dirty(low, high + 1);
}

void rotate_palette_range(palette_manager& manager, int32_t low, int32_t high, int32_t places) {
    low = std::clamp(low, 0, 255);
    high = std::clamp(high, low, 255);
    const int32_t n = high - low + 1;
    // Brings places into 0..n-1 even when negative: -1 in a range of 4 becomes 3.
    const int32_t k = ((places % n) + n) % n;
    if (k == 0) return;
    // The copy is needed because entries overwritten early in the loop are read again when the
    // range wraps round.
    std::array<uint8_t, 768> before = manager.shown.entries;
    for (int32_t j = 0; j < n; ++j) {
        const auto to = static_cast<size_t>(3 * (low + j));
        // Positive places move colours towards low: with n = 4 and k = 1, the first entry takes
        // the second's colour and the last takes the first's. The source is shown itself, so
        // successive calls add up until recompute.
        const auto from = static_cast<size_t>(3 * (low + (j + k) % n));
        for (size_t c = 0; c < 3; ++c) manager.shown.entries[to + c] = before[from + c];
    }
    manager.mark_dirty(low, high + 1);
}
