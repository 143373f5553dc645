// The four start-up logos, 640x480 pictures painted in the front end's
// palette as the menus are: the publisher's crest (Quorvanta: a gold "Q"
// on a blue shield under a crown, in a starry night), the developer's mark
// (Quillfen: a quill crossed with a sword on parchment in a dark wood
// frame), the QELM control scheme's bronze medallion (a sword moved by the
// arrows of the hand that guides it, on riveted steel) and the title (the
// gold name over a sword in the torch-lit hall).
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/make_sample_data/front_end_canvas.h"
#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/procedural.h"

namespace {

using namespace front_end_art;
namespace fs = std::filesystem;

// Paints four pictures from formulas over pixel coordinates and saves them as bitmaps in the main
// menu folder. A painter makes its own canvas, colours the whole background, then lays shapes and
// lettering over it from back to front, so the order of the fills decides what hides what. Shapes
// come as a pair of functions, one telling whether a point is inside and one giving the colour of
// a pixel, and metal parts take their light from shared shading helpers. Lettering is measured for
// its inked width before it is placed. The painters share constants but no canvas, so none depends
// on another having run.
constexpr int32_t k_width = 640;
constexpr int32_t k_height = 480;
constexpr float pi = 3.14159265f;

const rgb k_gold = hex(0xf0c860);
const rgb k_bronze = hex(0xb98a3e);
const rgb k_steel = hex(0x9aa6b4);
const rgb k_ink = hex(0x2a1a0c);

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Clamping is per channel, so a factor above 1 brightens a colour until its strongest channel
// stops at 1 and the others catch up, which pales it.
rgb lit(const rgb& c, float k) { return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k)}; }

// Polished metal across a part: v from 0 (top) to 1 (bottom), a bright band
// a third of the way down.
rgb shine(const rgb& base, float v, float strength) {
    // The band is a bell curve: 1 at v = 0.3, about 0.37 at 0.16 away, and under 0.03 at the top
    // edge. The overall light then falls in a straight line from 1.1 at v = 0 to 0.5 at v = 1. v
    // is not clamped here, so callers keep it near that range.
    const float band = std::exp(-(v - 0.3f) * (v - 0.3f) / 0.025f);
    return lit(mix(base, hex(0xfffff0), strength * band * 0.65f), 0.5f + 0.6f * (1.0f - v));
}

// Pale gold holds down to v = 0.12 and the darkest bronze is reached at 0.97. The unused first
// argument is there to fit the fill signature of the lettering calls.
rgb gold_letters(float, float v) { return mix(hex(0xfff2b0), hex(0x8a5a18), std::clamp((v - 0.12f) / 0.85f, 0.0f, 1.0f)); }

// Counts the edges crossed by a ray going right from the point; an odd count means inside,
// whichever way round the corners are listed. Comparing both ends with the same strict test counts
// a shared corner once and skips level edges, which would otherwise divide by zero.
bool in_polygon(float x, float y, const std::vector<std::array<float, 2>>& p) {
    bool inside = false;
    // j trails i and starts at the last corner, so the closing edge is tested too. With no corners
    // j wraps round, but the loop never runs and the answer is false.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i][1] > y) != (p[j][1] > y) && x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
            inside = !inside;
    return inside;
}

// Light is 1 at the centre and sinks toward floor without reaching zero. At one radius away, about
// 0.37 of the range is left: a floor of 0.25 gives roughly 0.53. The radius must not be zero.
float falloff(float x, float y, float cx, float cy, float radius, float floor) {
    const float d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
    return floor + (1.0f - floor) * std::exp(-d2);
}

// The columns the lettering's ink covers: its left edge and its width.
void inked_columns(const lettering& l, int32_t& left, int32_t& width) {
    // The limits start crossed over, so if no texel counts as ink they stay that way and the last
    // lines can tell.
    int32_t x0 = l.width, x1 = 0;
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x)
            if (l.at(x, y) > 0.2f) {
                x0 = std::min(x0, x);
                // x1 is one past the last inked column: ink in columns 5 to 44 gives left 5 and
                // width 40.
                x1 = std::max(x1, x + 1);
            }
    // Blank lettering falls back to its full width from column 0, so callers still get a usable
    // position.
    left = x0 < x1 ? x0 : 0;
    width = x0 < x1 ? x1 - x0 : l.width;
}

// Centres the visible ink rather than the lettering's own box, so blank columns at either side
// don't push a line off the middle.
void centred_text(canvas& c, const char* font, int32_t size, const std::string& text, int32_t tracking, int32_t y,
                  const std::function<rgb(float, float)>& fill, const rgb& edge, int32_t outline, int32_t shadow) {
    const lettering l = letter(font, size, text, tracking);
    int32_t left = 0, width = 0;
    inked_columns(l, left, width);
    // Taking left away puts the first inked column, not the box, at the margin: with width 400 and
    // left 6 the box goes to 114 and the ink starts at 120.
    draw_lettering(c, l, (k_width - width) / 2 - left, y, fill, edge, outline, shadow);
}

// A straight sword from the pommel at (x0, y0) toward the point at (x1, y1).
void draw_blade(canvas& c, float x0, float y0, float x1, float y1, float scale, const rgb& blade_tint) {
    // The two ends must differ, since the direction is divided by this length.
    const float dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    // u points along the sword and n across it, a quarter turn from u. All the parts are laid out
    // in these two directions, so one set of sizes serves any slant.
    const float ux = dx / length, uy = dy / length, nx = -uy, ny = ux;
    const auto at = [&](float along, float across) {
        return std::array<float, 2>{x0 + ux * along + nx * across, y0 + uy * along + ny * across};
    };
    const float s = scale;
    // The fittings grow with scale but not with length. The blade needs more than 54 * scale from
    // end to end, 30 for the hilt and 24 for the taper, or its outline folds over itself.
    const float guard = 30.0f * s, half = 6.0f * s;
    // Coordinates across the part for the lighting: -1 .. 1.
    const auto across_of = [&](int32_t x, int32_t y) {
        return ((static_cast<float>(x) - x0) * nx + (static_cast<float>(y) - y0) * ny);
    };
    // The edges narrow to 80% of the half width where the taper begins, then run to a single
    // point. At scale 1.5 and length 416 the taper starts at 380.
    const std::vector<std::array<float, 2>> blade{at(guard, -half), at(length - 24.0f * s, -half * 0.8f), at(length, 0),
                                                  at(length - 24.0f * s, half * 0.8f), at(guard, half)};
    c.fill_shape([&](float x, float y) { return in_polygon(x, y, blade); }, [&](int32_t x, int32_t y) {
        const float a = across_of(x, y) / half;
        // The lit edge depends on the sword's direction: drawn from left to right it is the upper
        // one, drawn from right to left the lower one.
        rgb m = shine(blade_tint, (a + 1.0f) * 0.5f, 0.9f);
        if (std::fabs(a) < 0.22f) m = lit(m, 0.7f);  // the fuller
        return m;
    });
    // Filled after the blade, the guard reaches 4 * scale past the blade's square base and hides
    // it.
    const std::vector<std::array<float, 2>> cross{at(guard - 4 * s, -26 * s), at(guard + 4 * s, -28 * s), at(guard + 4 * s, 28 * s),
                                                  at(guard - 4 * s, 26 * s)};
    c.fill_shape([&](float x, float y) { return in_polygon(x, y, cross); }, [&](int32_t x, int32_t y) {
        return shine(k_gold, clamp01((across_of(x, y) / (28 * s) + 1.0f) * 0.5f), 0.8f);
    });
    const std::vector<std::array<float, 2>> grip{at(8 * s, -4.5f * s), at(guard - 4 * s, -4.5f * s), at(guard - 4 * s, 4.5f * s),
                                                 at(8 * s, 4.5f * s)};
    c.fill_shape([&](float x, float y) { return in_polygon(x, y, grip); }, [&](int32_t x, int32_t y) {
        const float along = (static_cast<float>(x) - x0) * ux + (static_cast<float>(y) - y0) * uy;
        // Gold wire fills 1.3 out of each 5 units along the grip; adding part of the across
        // distance slants the turns.
        const bool wire = std::fmod(along + across_of(x, y) * 0.6f + 100.0f, 5.0f * s) < 1.3f * s;
        return wire ? shine(k_gold, 0.4f, 0.5f) : lit(hex(0x5a3418), 0.8f);
    });
    // The pommel's centre lies 5 * scale along and its radius is 8 * scale, so it covers the start
    // of the grip and sticks out 3 * scale behind (x0, y0).
    const auto pommel = at(5 * s, 0);
    c.fill_shape([&](float x, float y) { return std::hypot(x - pommel[0], y - pommel[1]) < 8.0f * s; }, [&](int32_t, int32_t y) {
        // Lit by screen height instead of the across distance, so the ball is bright on top at any
        // slant of the sword.
        return shine(k_gold, clamp01((static_cast<float>(y) - pommel[1] + 8 * s) / (16 * s)), 0.8f);
    });
    c.fill_shape([&](float x, float y) { return std::hypot(x - pommel[0], y - pommel[1]) < 3.4f * s; },
                 [&](int32_t x, int32_t y) {
                     // The highlight is centred one unit up and left of the middle of the stone:
                     // full within 0.6 * scale of that spot, gone at 3.6 * scale.
                     const float l = clamp01(1.2f - std::hypot(static_cast<float>(x) - pommel[0] + s, static_cast<float>(y) - pommel[1] + s) / (3 * s));
                     return mix(hex(0x600808), hex(0xff6a50), l);
                 });
}

// --- The publisher: Quorvanta -----------------------------------------------

void paint_crown(canvas& c, float cx, float base_y, float w) {
    // y grows downward, so the points rise by subtracting from base_y. For w = 96 the middle point
    // stands 52.8 above the base, the outer ones 29 and the dips between them 15.8.
    const float h = w * 0.55f;
    std::vector<std::array<float, 2>> crown{{cx - w / 2, base_y}, {cx - w / 2, base_y - h * 0.55f}, {cx - w / 4, base_y - h * 0.3f},
                                            {cx, base_y - h},         {cx + w / 4, base_y - h * 0.3f},  {cx + w / 2, base_y - h * 0.55f},
                                            {cx + w / 2, base_y}};
    c.fill_shape([&](float x, float y) { return in_polygon(x, y, crown); },
                 [&](int32_t, int32_t y) { return shine(k_gold, clamp01((base_y - static_cast<float>(y)) / h), 0.7f); });
    c.fill_rect(cx - w / 2 - 2, base_y - 2, cx + w / 2 + 2, base_y + 7, hex(0xc89a40));
    for (const float px : {cx - w / 2, cx, cx + w / 2}) {
        // Comparing floats exactly works here because the middle entry of the list is cx itself,
        // not a recomputed value.
        const float py = px == cx ? base_y - h : base_y - h * 0.55f;
        c.fill_shape([&](float x, float y) { return std::hypot(x - px, y - py) < 5.0f; },
                     [&](int32_t, int32_t) { return hex(0xfff0c0); });
    }
    c.fill_shape([&](float x, float y) { return std::hypot(x - cx, y - base_y + 2.5f) < 4.0f; },
                 [](int32_t, int32_t) { return hex(0xc02020); });
}

void write_publisher(const fs::path& folder) {
    canvas c(k_width, k_height);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float glow = falloff(fx, fy, 320.0f, 220.0f, 330.0f, 0.25f);
        rgb sky = mix(hex(0x04081c), hex(0x1a2c5c), glow);
        // Faint stars, a few bright.
        const float star = sample::hash01(x, y, 901);
        // The excess over the threshold sets the brightness, so stars fade in from nothing: a hash
        // of 0.99875 is halfway and mixes in 0.45 of the star colour.
        if (star > 0.9975f) sky = mix(sky, hex(0xdfe8ff), (star - 0.9975f) / 0.0025f * 0.9f);
        return sky;
    });
    // The shield: a heater of blue enamel in a gold rim.
    const float cx = 320.0f, top = 120.0f, w = 200.0f, h = 230.0f;
    // One outline serves both rim and enamel; inset shrinks it. The bottom moves up by 1.4 times
    // the inset, so an inset of 11 leaves a rim 11 wide at the top and sides and 15.4 at the
    // point.
    const auto shield = [&](float x, float y, float inset) {
        const float half = w / 2 - inset;
        const float y0 = top + inset, y1 = top + h - inset * 1.4f;
        if (y < y0 || y > y1 || std::fabs(x - cx) > half) return false;
        const float knee = y0 + (y1 - y0) * 0.45f;
        if (y < knee) return true;
        // Below the knee the sides curve in to the point.
        const float t = (y - knee) / (y1 - knee);
        // A quarter ellipse: at t = 0 it has the full half width and joins the straight sides
        // without a step, at t = 0.6 it has 80% of it, at t = 1 none. The max keeps rounding from
        // handing sqrt a negative number.
        return std::fabs(x - cx) < half * std::sqrt(std::max(0.0f, 1.0f - t * t));
    };
    c.fill_shape([&](float x, float y) { return shield(x, y, 0.0f); },
                 [&](int32_t, int32_t y) { return shine(k_gold, clamp01((static_cast<float>(y) - top) / h), 0.6f); });
    c.fill_shape([&](float x, float y) { return shield(x, y, 11.0f); }, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float light = falloff(fx, fy, cx - 40.0f, top + 60.0f, 160.0f, 0.45f);
        // A diaper of fine lozenges pressed into the enamel.
        const float u = std::fmod(std::fabs(fx - cx + fy) , 22.0f), v = std::fmod(std::fabs(fx - cx - fy + 1000.0f), 22.0f);
        const float groove = (u < 1.2f || v < 1.2f) ? 0.8f : 1.0f;
        return lit(hex(0x1c3c9c), (0.55f + 0.7f * light) * groove);
    });
    // The Q on the shield, in raised gold.
    const lettering q = letter(serif_bold, 150, "Q");
    int32_t q_left = 0, q_width = 0;
    inked_columns(q, q_left, q_width);
    // The same ink centring as centred_text, but about the shield's axis cx.
    draw_lettering(c, q, static_cast<int32_t>(cx) - q_width / 2 - q_left, static_cast<int32_t>(top) + 26, gold_letters,
                   hex(0x2a1a04), 3, 4);
    // The crown's base is at y = 114 and its band reaches 121, just over the top of the rim at
    // 120, so no sky shows between them.
    paint_crown(c, cx, top - 6.0f, 96.0f);
    centred_text(c, serif_bold, 52, "QUORVANTA", 6, 362, gold_letters, hex(0x140c02), 2, 3);
    centred_text(c, serif, 16, "P R E S E N T S", 4, 432, [](float, float) { return hex(0xc8d4f0); }, hex(0x000000), 0, 1);
    c.save(folder / "qvlogo.bmp", false);
}

// --- The developer: Quillfen --------------------------------------------------

// A quill lying from its nib at (x0, y0) to the tip of its vane (x1, y1),
// bowed to one side.
void paint_quill(canvas& c, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    const float ux = dx / length, uy = dy / length, nx = -uy, ny = ux;
    const auto frame = [&](float x, float y, float& along, float& across) {
        along = (x - x0) * ux + (y - y0) * uy;
        const float t = along / length;
        // The shaft bows a little toward the normal.
        across = (x - x0) * nx + (y - y0) * ny - 26.0f * std::sin(pi * t);
    };
    // The vane: widest two thirds up, narrower on the shaft's lower side.
    const auto vane_half = [&](float t, bool upper) {
        if (t < 0.22f || t > 1.0f) return 0.0f;
        const float s = (t - 0.22f) / 0.78f;
        // s runs from 0 at the vane's start to 1 at its tip, and the sine brings the width to zero
        // at both. At t = 0.61, s is 0.5 and the half width about 34.
        const float width = 40.0f * std::sin(pi * std::pow(s, 0.8f)) * (1.0f - 0.25f * s);
        // upper stands for across >= 0, the side the shaft bows toward.
        return upper ? width : width * 0.62f;
    };
    c.fill_shape([&](float x, float y) {
        float along = 0, across = 0;
        frame(x, y, along, across);
        const float t = along / length;
        // The strict comparisons leave nothing filled where the vane has no width, even right on
        // the shaft.
        return across >= 0 ? across < vane_half(t, true) : -across < vane_half(t, false);
    }, [&](int32_t x, int32_t y) {
        float along = 0, across = 0;
        frame(static_cast<float>(x), static_cast<float>(y), along, across);
        const float t = along / length;
        // 0 at the shaft, 1 at the rim. The floor of 1 avoids dividing by zero where the vane
        // closes.
        const float edge = std::fabs(across) / std::max(1.0f, vane_half(t, across >= 0));
        // Barbs run out and up from the shaft; a notch here and there.
        const float barb = 0.5f + 0.5f * std::sin((along - std::fabs(across) * 1.4f) * 1.6f);
        // Here and there the barbs part near the edge.
        const float notch = sample::hash01(static_cast<int32_t>(along / 14.0f), across >= 0 ? 1 : 2, 77) > 0.8f && edge > 0.82f ? 0.8f : 1.0f;
        const rgb feather = mix(hex(0xfbf6ea), hex(0xb8aa92), clamp01(edge * edge * 0.8f + 0.15f * (1.0f - barb)));
        return lit(feather, (0.9f + 0.1f * barb) * notch);
    });
    // The shaft and the nib.
    c.fill_shape([&](float x, float y) {
        float along = 0, across = 0;
        frame(x, y, along, across);
        const float t = along / length;
        // Half as wide as it looks: the half width thins from about 2.2 pixels near the nib to 0.9
        // at the tip.
        return t > 0.03f && t < 0.98f && std::fabs(across) < 2.2f * (1.0f - 0.6f * t);
    }, [](int32_t, int32_t) { return hex(0xe8dcc4); });
    c.fill_shape([&](float x, float y) {
        float along = 0, across = 0;
        frame(x, y, along, across);
        // A wedge opening from half a pixel at the point. It is filled after the shaft and is
        // wider than it, so it hides the shaft's lower end.
        return along >= 0.0f && along < 0.06f * length && std::fabs(across) < along * 0.18f + 0.5f;
    }, [](int32_t, int32_t) { return hex(0x1a1008); });
}

void write_developer(const fs::path& folder) {
    canvas c(k_width, k_height);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // Scaling x down and y up stretches the grain sideways, into boards lying across the
        // picture.
        const rgb wood = wood_grain(fx * 0.6f, fy * 2.0f, 311, hex(0x5a3418));
        return lit(wood, 0.55f * falloff(fx, fy, 320.0f, 240.0f, 420.0f, 0.5f));
    });
    // The parchment, ragged at its edges.
    c.fill_shape([&](float x, float y) {
        // One noise value moves all four limits inward at a point: 0.5 puts the left edge at 57.5
        // instead of 54 and the right at 582.5 instead of 586.
        const float rag = 7.0f * sample::value_noise(x, y, 1024, 120, 120, 313);
        return x > 54.0f + rag && x < 586.0f - rag && y > 40.0f + rag && y < 440.0f - rag;
    }, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // Distance to the nearest straight side before the ragging. The scorching fades over 30
        // pixels: 15 pixels in, its factor is 0.85.
        const float burn = std::min({fx - 54.0f, 586.0f - fx, fy - 40.0f, 440.0f - fy});
        return lit(parchment(fx, fy, 317), (0.72f + 0.4f * falloff(fx, fy, 300.0f, 200.0f, 300.0f, 0.0f)) *
                                               (0.7f + 0.3f * clamp01(burn / 30.0f)));
    });
    // The sword under the quill, crossed: the quill's nib down to the left,
    // the sword's point up to the left.
    draw_blade(c, 462.0f, 292.0f, 176.0f, 80.0f, 0.9f, k_steel);
    // Filled after the sword, so the quill lies on top where they cross.
    paint_quill(c, 188.0f, 296.0f, 462.0f, 76.0f);
    centred_text(c, serif_bold, 58, "QUILLFEN", 4, 318, [](float, float v) { return mix(hex(0x3a2410), hex(0x160c04), v); },
                 hex(0xb89a68), 1, 0);
    centred_text(c, serif, 17, "GAMES  OF  STEEL  AND  STORY", 2, 392, [](float, float) { return k_ink; }, k_ink, 0, 0);
    c.save(folder / "quillogo.bmp", false);
}

// --- The control scheme: QELM ---------------------------------------------------

void write_scheme(const fs::path& folder) {
    canvas c(k_width, k_height);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // Riveted plates of dark steel.
        const rgb plate = brushed_metal(fx, fy, 401, hex(0x4a5058));
        float k = falloff(fx, fy, 320.0f, 200.0f, 360.0f, 0.35f);
        const float px = std::fmod(fx, 160.0f), py = std::fmod(fy, 120.0f);
        // Plates are 160 x 120, four each way. Two dark pixels make the seam and the next two a
        // lit bevel; the seam is tested first, so it stays dark where a bevel runs into it.
        if (px < 2.0f || py < 2.0f) k *= 0.45f;
        else if (px < 4.0f || py < 4.0f) k *= 1.25f;
        const float rx = std::fmod(fx + 8.0f, 160.0f) - 8.0f, ry = std::fmod(fy + 8.0f, 120.0f) - 8.0f;
        const float rivet = std::hypot(rx - 8.0f, ry - 8.0f);
        // One rivet per plate, 8 pixels in from its corner, shaded from 1.4 at the middle to 0.8
        // at the rim so it looks domed.
        if (rivet < 4.0f) k *= 1.4f - 0.15f * rivet;
        return lit(plate, k);
    });
    // The medallion: a bronze ring around a dark field.
    const float cx = 320.0f, cy = 196.0f, r = 150.0f;
    c.fill_shape([&](float x, float y) { return std::hypot(x - cx, y - cy) < r; }, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float d = std::hypot(fx - cx, fy - cy);
        const float angle = std::atan2(fy - cy, fx - cx);
        if (d > r - 26.0f) {
            const float v = (d - (r - 26.0f)) / 26.0f;
            // Folding v about the middle of the ring gives 0 there and 0.8 at both edges, so the
            // bright band of shine appears twice, as two circles, and the ring looks rounded.
            rgb m = shine(k_bronze, std::fabs(v - 0.5f) * 1.6f, 0.6f);
            // Sixty notches, one per 6 degrees. atan2 can be negative and fmod keeps the sign, so
            // 60 is added first; otherwise half the ring would count as notch throughout.
            const float notch = std::fmod(angle / (2.0f * pi) * 60.0f + 60.0f, 1.0f);
            if (v > 0.35f && v < 0.65f && notch < 0.2f) m = lit(m, 0.5f);
            // Brightest at an angle of -2.3 radians, the upper left on screen, where the factor is
            // 1.15; it drops to 0.45 on the opposite side.
            return lit(m, 0.8f + 0.35f * std::cos(angle + 2.3f));
        }
        return lit(hex(0x2a2420), 0.6f + 0.7f * falloff(fx, fy, cx - 40.0f, cy - 50.0f, 120.0f, 0.0f));
    });
    // The arrows of the hand that moves the sword: four curved strokes
    // around the blade, each with its head.
    for (int32_t k = 0; k < 4; ++k) {
        // Strokes start a quarter turn apart and sweep 0.9 radians, leaving gaps of about 0.67 for
        // the heads.
        const float a0 = pi * 0.5f * static_cast<float>(k) + 0.35f, a1 = a0 + 0.9f;
        const float rr = r - 48.0f;
        c.fill_shape([&](float x, float y) {
            const float d = std::hypot(x - cx, y - cy);
            // atan2 gives -pi to pi while later strokes lie beyond pi, so whole turns are added
            // until the angle reaches a0. For k = 3 the stroke spans about 5.06 to 5.96, and -0.8
            // becomes 5.48, inside it.
            float a = std::atan2(y - cy, x - cx);
            while (a < a0) a += 2.0f * pi;
            return a < a1 && std::fabs(d - rr) < 5.0f;
        }, [&](int32_t, int32_t) { return hex(0xd8b060); });
        const float hx = cx + rr * std::cos(a1), hy = cy + rr * std::sin(a1);
        // The tangent in the direction of growing angle, clockwise on screen because y points
        // down.
        const float tx = -std::sin(a1), ty = std::cos(a1);
        // The tip is 16 ahead of the stroke's end; the other corners lie 12 inward and 12 outward,
        // wider than the stroke's 5 to each side.
        const std::vector<std::array<float, 2>> head{{hx + tx * 16.0f, hy + ty * 16.0f},
                                                     {hx - ty * 12.0f, hy + tx * 12.0f},
                                                     {hx + ty * 12.0f, hy - tx * 12.0f}};
        c.fill_shape([&](float x, float y) { return in_polygon(x, y, head); }, [](int32_t, int32_t) { return hex(0xd8b060); });
    }
    // Laid over the arrows. The point is about 136 from the centre, so it overlaps the ring, whose
    // inner edge is at 124.
    draw_blade(c, cx - 84.0f, cy + 84.0f, cx + 96.0f, cy - 96.0f, 1.0f, k_steel);
    centred_text(c, serif_bold, 64, "QELM", 12, 352, [](float, float v) { return shine(k_steel, v, 1.0f); }, hex(0x101418), 2, 3);
    centred_text(c, serif_bold, 16, "THE  SWORD  ARM  IN  YOUR  HAND", 2, 430, [](float, float) { return hex(0xe0c888); },
                 hex(0x000000), 0, 1);
    c.save(folder / "qelmlogo.bmp", false);
}

// --- The title --------------------------------------------------------------------

// A banner of red cloth hanging from a gold rod, with a swallowtail end and
// a gold lozenge.
void paint_banner(canvas& c, float x0, float y0, float w, float h) {
    const float x1 = x0 + w, y1 = y0 + h, notch = w * 0.45f;
    c.fill_shape([=](float x, float y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        // The cut is deepest at the middle and nothing at the sides: for a width of 62 it rises
        // 27.9 at the centre and about 14 halfway out.
        return y1 - y > notch * (1.0f - std::fabs(x - (x0 + w / 2.0f)) / (w / 2.0f));
    }, [=](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // Two folds across the width, with noise shifting them so they waver down the cloth; the
        // factor stays between 0.44 and 1.
        const float fold = 0.72f + 0.28f * std::sin((fx - x0) / w * 4.0f * pi + sample::value_noise(fx, fy, 1024, 8, 64, 617) * 2.0f);
        if (std::min(fx - x0, x1 - fx) < 4.0f) return shine(k_gold, (fx - x0) / 4.0f, 0.3f);
        const float dx = std::fabs(fx - (x0 + w / 2.0f)), dy = std::fabs(fy - (y0 + h * 0.38f));
        if (dx / (w * 0.3f) + dy / (w * 0.45f) < 1.0f) return lit(k_gold, fold);
        return lit(hex(0x9c1e1a), fold * (0.92f + 0.08f * sample::hash01(x, y, 619)));
    });
    c.fill_rect(x0 - 6.0f, y0 - 4.0f, x1 + 6.0f, y0 + 3.0f, hex(0xd0a048));
}

void write_title(const fs::path& folder) {
    canvas c(k_width, k_height);
    // The wall's light and the flames both read this list, so moving a torch moves its glow too.
    const std::array<float, 2> torches{40.0f, 600.0f};
    const float flame_y = 262.0f;
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const rgb wall = stone_wall(fx, fy, 64.0f, 32.0f, 611, hex(0x6e6a66));
        float light = 0.18f + 0.55f * falloff(fx, fy, 320.0f, 240.0f, 300.0f, 0.0f);
        for (const float tx : torches) light += 0.95f * falloff(fx, fy, tx, flame_y - 20.0f, 130.0f, 0.0f);
        // Light from several sources adds up and can pass 1, hence the clamps. Raising red and
        // cutting blue gives the torch-lit warmth.
        return rgb{clamp01(wall.r * light * 1.12f), clamp01(wall.g * light), clamp01(wall.b * light * 0.8f)};
    });
    paint_banner(c, 118.0f, 0.0f, 62.0f, 250.0f);
    paint_banner(c, 460.0f, 0.0f, 62.0f, 250.0f);
    // The torches in their iron brackets, burning.
    for (const float tx : torches) {
        c.fill_rect(tx - 5.0f, flame_y + 4.0f, tx + 5.0f, flame_y + 64.0f, hex(0x3a2210));
        c.fill_rect(tx - 12.0f, flame_y, tx + 12.0f, flame_y + 8.0f, hex(0x48443f));
        c.fill_shape([&](float x, float y) {
            const float up = (flame_y + 2.0f - y) / 56.0f;
            // up > 0 is tested before the square root is taken. The flame is widest a quarter of
            // the way up, about 11 pixels to each side, and the inner sine makes it sway left,
            // then right, as it rises.
            return up > 0.0f && up < 1.0f && std::fabs(x - tx + 3.0f * std::sin(up * 5.0f)) < 13.0f * std::sin(pi * std::sqrt(up)) * (1.0f - 0.55f * up);
        }, [&](int32_t, int32_t y) { return mix(hex(0xfff4a0), hex(0xd83c10), clamp01((flame_y + 2.0f - static_cast<float>(y)) / 56.0f)); });
    }
    // The name, over a sword.
    draw_blade(c, 112.0f, 292.0f, 528.0f, 292.0f, 1.5f, k_steel);
    centred_text(c, serif_bold, 84, "TALVANE", 2, 156, gold_letters, hex(0x1a0e04), 3, 5);
    centred_text(c, serif_bold, 22, "BLADES  OF  THE  REALM", 3, 340, [](float, float v) { return mix(hex(0xf0e4c8), hex(0xa08860), v); },
                 hex(0x000000), 1, 2);
    c.save(folder / "biglogo.bmp", false);
}

}  // namespace

void write_sample_logos(const sample_paths& paths) {
    const fs::path menu = paths.data / "mainmenu";
    write_publisher(menu);
    write_developer(menu);
    write_scheme(menu);
    write_title(menu);
}

TALVANE_SAMPLE_GENERATOR(100, write_sample_logos);
