/*
 * Draws small paletted pictures in code and saves them as BMP files under a data folder. The
 * drawing functions start from a blank picture that carries the menu palette, then paint
 * rectangles and single pixels over it in palette indices, so later calls cover earlier ones and
 * their order matters. Sizes are multiples of the scale s, apart from the fixed-size mouse arrow.
 * A separate pair of functions picks palette entries to give up and refills them with other colour
 * ramps.
 */
#include "tools/writers/menu_art.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/writers/menu_palette.h"

namespace writers {

namespace {

namespace mc = menu_colour;

// The ramp helpers clamp the level, so callers may add or subtract shading freely: bronze(54 + 16)
// gives level 63 and does not spill into the next palette entries.
uint8_t bronze(int32_t level) { return static_cast<uint8_t>(mc::bronze_ramp + std::clamp(level, 0, 63)); }
uint8_t steel(int32_t level) { return static_cast<uint8_t>(mc::steel_ramp + std::clamp(level, 0, 63)); }
uint8_t parchment(int32_t level) { return static_cast<uint8_t>(mc::parchment_ramp + std::clamp(level, 0, 63)); }
// The grey ramp has only 32 entries, one for every second level, so grey(20) is the ramp's entry
// 10 and 62 its last.
uint8_t grey(int32_t level) { return static_cast<uint8_t>(mc::grey_ramp + std::clamp(level, 0, 62) / 2); }

bmp_picture blank(int32_t w, int32_t h, uint8_t fill = mc::key) {
    bmp_picture p;
    p.width = w;
    p.height = h;
    p.palette = menu_palette();
    p.pixels.assign(static_cast<size_t>(w * h), fill);
    return p;
}

// Pixels outside the picture are dropped, so shapes may run over its edges without checks of their
// own.
void put(bmp_picture& p, int32_t x, int32_t y, uint8_t v) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    p.pixels[static_cast<size_t>(y * p.width + x)] = v;
}

// The right and bottom bounds are exclusive, and a rectangle with x1 <= x0 or y1 <= y0 paints
// nothing.
void fill(bmp_picture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) put(p, x, y, v);
}

// A raised block: light top and left, dark bottom and right, corners cut.
void bevel_block(bmp_picture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level, int32_t edge) {
    fill(p, x0, y0, x1, y1, bronze(level));
    // Each pass paints a ring one pixel further in. Bottom and right come after top and left, so
    // the dark sides win the corners they share. The four outermost corner pixels go back to the
    // key colour last, or the rings would cover them.
    for (int32_t k = 0; k < edge; ++k) {
        fill(p, x0 + k, y0 + k, x1 - k, y0 + k + 1, bronze(level + 16));
        fill(p, x0 + k, y0 + k, x0 + k + 1, y1 - k, bronze(level + 10));
        fill(p, x0 + k, y1 - k - 1, x1 - k, y1 - k, bronze(level - 18));
        fill(p, x1 - k - 1, y0 + k, x1 - k, y1 - k, bronze(level - 12));
    }
    put(p, x0, y0, mc::key);
    put(p, x1 - 1, y0, mc::key);
    put(p, x0, y1 - 1, mc::key);
    put(p, x1 - 1, y1 - 1, mc::key);
}

void save(const std::filesystem::path& path, const bmp_picture& p) {
    if (!write_bmp_file(path, p)) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

bmp_picture bar_cap_picture(bool left, int32_t s) {
    const int32_t w = 4 * s;
    const int32_t h = 10 * s;
    bmp_picture p = blank(w, h);
    // The block leaves s rows of key colour above and below. The groove painted next covers rows
    // 4s to 6s, the same rows as in bar_stop_picture, so caps and stops must change together to
    // stay in line.
    bevel_block(p, 0, s, w, h - s, 36, std::max(1, s / 2));
    // The groove enters the cap on its inner side.
    fill(p, left ? w - s : 0, 4 * s, left ? w : s, 6 * s, steel(8));
    return p;
}

bmp_picture bar_stop_picture(int32_t s) {
    const int32_t w = 10 * s;
    const int32_t h = 10 * s;
    bmp_picture p = blank(w, h);
    // At s = 1 the bar covers rows 3 to 6, with row 3 lit, row 6 shaded and the groove in rows 4
    // and 5. The notch is painted last because it crosses the groove and stands out a scaled row
    // above and below the bar.
    fill(p, 0, 3 * s, w, 7 * s, bronze(30));
    fill(p, 0, 3 * s, w, 3 * s + 1, bronze(50));
    fill(p, 0, 7 * s - 1, w, 7 * s, bronze(18));
    fill(p, 0, 4 * s, w, 6 * s, steel(8));
    // A notch at the start of each step.
    fill(p, 0, 2 * s, std::max(1, s / 2), 8 * s, bronze(44));
    return p;
}

bmp_picture slider_thumb_picture(int32_t s) {
    // The 4 is not scaled: the thumb is 6 pixels wide at s = 1 and 16 at s = 2.
    const int32_t w = 10 * s - 4;
    const int32_t h = 10 * s;
    bmp_picture p = blank(w, h);
    bevel_block(p, 0, 0, w, h, 46, std::max(1, s));
    fill(p, w / 2 - std::max(1, s / 2), 2 * s, w / 2 + std::max(1, s / 2), h - 2 * s, bronze(24));
    return p;
}

bmp_picture dialog_frame_picture(int32_t s) {
    // Tall enough that the dialog's buttons (two menu lines above 175s) sit
    // inside its panel above the bottom rail.
    const int32_t w = 234 * s;
    const int32_t h = 170 * s;
    const int32_t side = 30 * s;
    const int32_t header = 42 * s;
    const int32_t rail = 6 * s;
    bmp_picture p = blank(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // At s = 1 the opening is 174 by 122 pixels. Everything around it is frame, whose
            // steel runs from level 16 at the top to 35 at the bottom, 4 brighter on every 8s-th
            // diagonal.
            const bool opening = x >= side && x < w - side && y >= header && y < h - rail;
            if (!opening) {
                put(p, x, y, steel(16 + 20 * y / h + ((x + y) % (8 * s) == 0 ? 4 : 0)));
                continue;
            }
            // The panel the text lies on: dark blued steel, lit from above,
            // dithered between the ramp's steps; never the page behind.
            const int32_t depth = (y - header) * 64 / (h - rail - header);  // 0..63 down the panel
            const int32_t dither = ((x & 1) * 2 + (y & 1)) * 16;             // 0..48 of 64
            // The dither is added before the division, so neighbouring pixels drop to the next
            // level at different depths. At depth 0 all four pixels of a 2 by 2 group get 13; at
            // depth 63 one gets 8 (378 / 64 is 5) and the other three get 7.
            put(p, x, y, steel(13 - (depth * 6 + dither) / 64));
        }
    // The panel sits in: its top and left edges in shadow, bottom and right lit.
    for (int32_t k = 0; k < s; ++k) {
        fill(p, side, header + k, w - side, header + k + 1, steel(3));
        fill(p, side + k, header, side + k + 1, h - rail, steel(3));
        fill(p, side, h - rail - k - 1, w - side, h - rail - k, steel(22));
        fill(p, w - side - k - 1, header, w - side - k, h - rail, steel(22));
    }
    // Trim: the outer edge, the rim of the opening and a plate in the header.
    for (int32_t k = 0; k < 2 * s; ++k) {
        // The outer edge steps inward and darkens with k, while the rim steps outward from the
        // opening and brightens, so the rim never covers the panel. At s = 2 the top edge goes
        // from 54 to 36 and the rim's top from 26 to 44.
        fill(p, k, k, w - k, k + 1, bronze(54 - 6 * k));
        fill(p, k, k, k + 1, h - k, bronze(48 - 6 * k));
        fill(p, w - k - 1, k, w - k, h - k, bronze(30 - 4 * k));
        fill(p, k, h - k - 1, w - k, h - k, bronze(24 - 3 * k));
        fill(p, side - k - 1, header - k - 1, w - side + k + 1, header - k, bronze(26 + 6 * k));
        fill(p, side - k - 1, header - k - 1, side - k, h - rail + k + 1, bronze(26 + 6 * k));
        fill(p, w - side + k, header - k - 1, w - side + k + 1, h - rail + k + 1, bronze(40 + 6 * k));
        fill(p, side - k - 1, h - rail + k, w - side + k + 1, h - rail + k + 1, bronze(44 + 4 * k));
    }
    const int32_t plate_x0 = w / 2 - 60 * s;
    const int32_t plate_x1 = w / 2 + 60 * s;
    fill(p, plate_x0, 10 * s, plate_x1, 30 * s, parchment(34));
    fill(p, plate_x0, 10 * s, plate_x1, 11 * s, parchment(54));
    fill(p, plate_x0, 29 * s, plate_x1, 30 * s, parchment(18));
    // The plate's engraving: a diamond between two tapering strokes, cut in
    // (dark) with a lit lower lip.
    const int32_t mid_x = w / 2;
    const int32_t mid_y = 20 * s;
    for (int32_t dy = -7 * s; dy <= 7 * s; ++dy) {
        // Half the row's width: 7s at the middle row and 0 at the tips. At s = 1 the middle row is
        // 15 pixels wide with 11 of bronze inside; rows with half <= 2s stay dark, which closes
        // the outline around the bronze.
        const int32_t half = 7 * s - std::abs(dy);
        fill(p, mid_x - half, mid_y + dy, mid_x + half + 1, mid_y + dy + 1, parchment(dy > 0 ? 14 : 20));
        if (half > 2 * s) fill(p, mid_x - half + 2 * s, mid_y + dy, mid_x + half - 2 * s + 1, mid_y + dy + 1, bronze(40));
    }
    // Here side is a direction, -1 or 1, and hides the frame width of the same name until the loop
    // ends. The strokes start 10s from the middle, clear of the diamond's 7s, and end before the
    // plate's edge at 60s.
    for (int32_t side = -1; side <= 1; side += 2) {
        const int32_t from = mid_x + side * 10 * s;
        const int32_t length = 46 * s;
        for (int32_t k = 0; k < length; ++k) {
            const int32_t x = from + side * k;
            // The stroke thins from 3s at the diamond to a single pixel; without the floor of 1
            // the integer division would reach 0 and the far end would vanish.
            const int32_t thick = std::max(1, (s * 3 * (length - k)) / length);
            fill(p, x, mid_y - thick / 2, x + 1, mid_y - thick / 2 + thick, parchment(16));
            put(p, x, mid_y - thick / 2 + thick, parchment(50));
        }
    }
    for (int32_t x = 10 * s; x < w - 10 * s; x += 16 * s) {
        // Studs within 8s of the plate are left out. At s = 1 that keeps those at x = 10, 26 and
        // 42 on the left and 186, 202 and 218 on the right.
        if (x > plate_x0 - 8 * s && x < plate_x1 + 8 * s) continue;
        fill(p, x, 19 * s, x + 2 * s, 21 * s, bronze(58));
    }
    for (int32_t y = header + 10 * s; y < h - rail - 4 * s; y += 16 * s) {
        fill(p, side / 2 - s, y, side / 2 + s, y + 2 * s, bronze(58));
        fill(p, w - side / 2 - s, y, w - side / 2 + s, y + 2 * s, bronze(58));
    }
    return p;
}

bmp_picture scroll_arrow_picture(bool up, int32_t state, int32_t s) {
    const int32_t w = 14 * s;
    const int32_t h = 16 * s;
    bmp_picture p = blank(w, h);
    static constexpr std::array<int32_t, 4> body = {36, 54, 20, 0};
    // State indexes the tables unchecked, so it must be 0 to 3. The disabled button is a flat grey
    // block with no bevel, inset by s.
    if (state == 3) {
        fill(p, s, s, w - s, h - s, grey(20));
    } else {
        bevel_block(p, 0, 0, w, h, body[static_cast<size_t>(state)], std::max(1, s));
    }
    const std::array<uint8_t, 4> ink = {parchment(60), mc::white, mc::yellow, grey(36)};
    const int32_t rows = 6 * s;
    const int32_t top = (h - rows) / 2;
    for (int32_t j = 0; j < rows; ++j) {
        // The rows grow from 2 pixels wide at the tip by 2 each; the down arrow takes them in
        // reverse. At s = 1 the widest row is 12 pixels in a 14-pixel button.
        const int32_t half = up ? j : rows - 1 - j;
        fill(p, w / 2 - half - 1, top + j, w / 2 + half + 1, top + j + 1, ink[static_cast<size_t>(state)]);
    }
    return p;
}

bmp_picture tatter_picture(int32_t s) {
    const int32_t w = 320 * s;
    const int32_t h = 10 * s;
    // The values here are 0 and 1 as a stencil, not menu colours, so the fill is 0 and not the
    // key.
    bmp_picture p = blank(w, h, 0);
    uint32_t seed = 12345u;
    int32_t depth = h / 2;
    for (int32_t x = 0; x < w; ++x) {
        // The fixed seed gives the same edge on every run. The unsigned product may wrap, and the
        // draw comes from the upper bits because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        const int32_t r = static_cast<int32_t>((seed >> 16) % 16);
        // Of the 16 draws 5 shorten the edge by a pixel, 5 lengthen it and 6 keep it, so it
        // wanders from column to column. The clamp below keeps it between 3s and the full height.
        depth += r < 5 ? -1 : (r > 10 ? 1 : 0);
        if (r == 15) depth += s;  // a loose thread now and then
        depth = std::clamp(depth, 3 * s, h);
        fill(p, x, 0, x + 1, depth, 1);
    }
    return p;
}

bmp_picture arrow_picture() {
    static constexpr std::array<const char*, 20> rows = {
        "X...........", "XX..........", "XoX.........", "XooX........", "XoooX.......",
        "XooooX......", "XoooooX.....", "XooooooX....", "XoooooooX...", "XooooooooX..",
        "XoooooooooX.", "XooooooXXXXX", "XoooXooX....", "XooXXooX....", "XoX..XooX...",
        "XX...XooX...", "X.....XooX..", "......XooX..", ".......XooX.", ".......XXX..",
    };
    bmp_picture p = blank(12, 20);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // Dots match neither test and keep the key colour. Each row string must hold 12
            // characters, as the index is not checked.
            const char c = rows[static_cast<size_t>(y)][x];
            if (c == 'X') put(p, x, y, mc::black);
            if (c == 'o') put(p, x, y, mc::white);
        }
    return p;
}

const std::vector<int32_t>& front_end_free_entries() {
    static const std::vector<int32_t> entries = [] {
        std::vector<int32_t> e;
        // Bright steel, the odd parchment levels and the pale blue-greys.
        for (int32_t i = 74; i <= 97; ++i) e.push_back(i);
        for (int32_t i = 163; i <= 225; i += 2) e.push_back(i);
        for (int32_t i = 239; i <= 247; ++i) e.push_back(i);
        return e;
    }();
    return entries;
}

std::array<uint8_t, 768> front_end_palette() {
    std::array<uint8_t, 768> p = menu_palette();
    struct ramp {
        int32_t count;
        std::array<int32_t, 3> dark;
        std::array<int32_t, 3> bright;
    };
    // 6-bit colours, darkest first; 65 entries in all.
    static constexpr std::array<ramp, 7> ramps{{
        {14, {2, 7, 2}, {30, 50, 18}},   // green: moss, leaves, orc hide
        {14, {8, 1, 1}, {62, 22, 16}},   // red: cloth, blood, banners
        {10, {2, 4, 14}, {26, 38, 62}},  // blue: banners, night sky
        {12, {14, 7, 5}, {62, 48, 38}},  // flesh
        {6, {8, 3, 12}, {40, 22, 50}},   // purple
        {4, {3, 12, 13}, {18, 42, 44}},  // teal
        {5, {44, 34, 8}, {63, 58, 30}},  // gold
    }};
    const std::vector<int32_t>& free = front_end_free_entries();
    size_t next = 0;
    for (const ramp& r : ramps) {
        // Ramps take free entries in list order and need not lie side by side: green gets 74 to
        // 87, red 88 to 97 and then 163, 165, 167 and 169. Reordering the ramps would recolour
        // pictures already painted with these indices.
        for (int32_t k = 0; k < r.count && next < free.size(); ++k, ++next) {
            const size_t at = static_cast<size_t>(3 * free[next]);
            for (size_t c = 0; c < 3; ++c) {
                // The first entry is exactly dark and the last exactly bright. For green's middle
                // channel, 7 to 50 over 14 entries, k = 1 gives 7 + 43 / 13 = 10. The max avoids
                // dividing by zero for a ramp of one entry.
                const int32_t v = r.dark[c] + (r.bright[c] - r.dark[c]) * k / std::max(1, r.count - 1);
                p[at + c] = static_cast<uint8_t>(std::clamp(v, 0, 63));
            }
        }
    }
    return p;
}

// A picture that cannot be written throws from save() and ends the run, leaving the files written
// before it in place.
void write_menu_art(const std::filesystem::path& data) {
    for (int32_t s = 1; s <= 2; ++s) {
        const std::string n = std::to_string(s - 1);
        save(data / "options" / ("barcapl" + n + ".bmp"), bar_cap_picture(true, s));
        save(data / "options" / ("barcapr" + n + ".bmp"), bar_cap_picture(false, s));
        save(data / "options" / ("barstop" + n + ".bmp"), bar_stop_picture(s));
        save(data / "options" / ("slider" + n + ".bmp"), slider_thumb_picture(s));
        save(data / "options" / ("dialog" + n + ".bmp"), dialog_frame_picture(s));
        // The scroll buttons carry s itself in their names.
        for (int32_t state = 0; state < 4; ++state) {
            const std::string suffix = std::to_string(s) + std::to_string(state) + ".bmp";
            save(data / "options" / ("scrlup" + suffix), scroll_arrow_picture(true, state, s));
            save(data / "options" / ("scrldn" + suffix), scroll_arrow_picture(false, state, s));
        }
        save(data / "stencils" / ("tatter" + std::to_string(s) + ".bmp"), tatter_picture(s));
    }
    save(data / "mainmenu" / "arrow.bmp", arrow_picture());
}

}  // namespace writers
