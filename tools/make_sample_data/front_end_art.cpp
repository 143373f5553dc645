// The front end's pictures, painted here in the front end's palette: the
// main menu's hall, the Talvane logo and its sword, the arena's wall, the
// list pages' table, the loading screen, the character ring, a portrait
// frame, glow, small frame and victory picture per character (the fighters
// themselves are drawn into them by the game), the arena banner, the
// tournament ladder's pieces, the scroll bar, the cross, the divider's
// pieces and the terrain thumbnails; and the colour lookup of the palette.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/color_lookup.h"
#include "render/palette.h"
#include "tools/make_sample_data/front_end_canvas.h"
#include "tools/make_sample_data/game_palette.h"
#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/procedural.h"
#include "tools/writers/ban_writer.h"
#include "tools/writers/menu_art.h"
#include "tools/writers/menu_palette.h"

namespace {

using namespace front_end_art;
namespace fs = std::filesystem;

constexpr float pi = 3.14159265f;

// The colours the pictures are painted in.
const rgb k_bronze = hex(0xb98a3e);
const rgb k_gold = hex(0xf0c860);
const rgb k_dark_gold = hex(0x7a5420);
const rgb k_steel = hex(0x9aa6b4);
const rgb k_stone = hex(0x6e6a66);
const rgb k_cold_stone = hex(0x5a6068);
const rgb k_wood = hex(0x7a4c26);
const rgb k_cloth_red = hex(0x9c1e1a);
const rgb k_ink = hex(0x2a1a0c);
const rgb k_black = hex(0x000000);

// Bounds a factor to 0 to 1 before it drives a colour mix, so a pixel outside the intended range
// takes the end colour instead of one beyond it.
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Eased step from 0 at a to 1 at b, flat at both ends. The two limits must differ, since their
// difference divides. With a 0.15, b 0.95 and x 0.55, t is 0.5 and the result 0.5 * 0.5 * 2 = 0.5.
float smoothstep(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

struct character {
    std::string prefix;  // the first four letters of its base name
    std::string title;   // its display name
};

// The characters of the hand-written list, "None" first.
std::vector<character> characters_of(const fs::path& text) {
    // The entry for "None" keeps index 0, and write_front_end_art leans on that: index 0 gets the
    // grey glow and no victory picture, and the first listed character is numbered 1.
    std::vector<character> out{{"None", "None"}};
    // A list that cannot be opened reads as an empty one, so the result is then just the "None"
    // entry.
    std::ifstream in(text / "misc" / "ACTORS.LST");
    std::string entry, title;
    // Entries are read as pairs of words split by white space, so a title cannot hold a space
    // itself and writes it as an underscore. A last entry without a title ends the loop and is
    // dropped.
    while (in >> entry >> title) {
        // The base name is what stands before the first backslash. Without a backslash find gives
        // npos and the whole entry is taken.
        const std::string base = entry.substr(0, entry.find('\\'));
        std::replace(title.begin(), title.end(), '_', ' ');
        // substr stops at the end of a short name, so a base of three letters gives a prefix of
        // three letters. The prefix starts the character's file names, so two characters with the
        // same first four letters would write over each other's pictures.
        out.push_back({base.substr(0, 4), title});
    }
    return out;
}

// Light falling off from a point: 1 at the point, `floor` far away.
float pool_of_light(float x, float y, float cx, float cy, float radius, float floor) {
    // The squared distance is measured in units of the radius, so the radius is where the light
    // has fallen to 1/e of its range above the floor and not where it ends. With floor 0.2 that is
    // 0.2 + 0.8 * 0.368, about 0.49.
    const float d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
    return floor + (1.0f - floor) * std::exp(-d2);
}

float vignette(float x, float y, float w, float h, float strength) {
    const float dx = (x / w - 0.5f) * 2.0f, dy = (y / h - 0.5f) * 2.0f;
    return 1.0f - strength * clamp01(0.6f * (dx * dx + dy * dy) - 0.15f);
}

// Scales a colour's brightness; k may exceed 1. Channels clamp separately, so a strong factor
// shifts a bright colour towards white as its largest channel stops first.
rgb lit(const rgb& c, float k) { return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k)}; }

// Warm light over a colour: torchlight pushes toward orange.
rgb torch_lit(const rgb& c, float k) { return {clamp01(c.r * k * 1.12f), clamp01(c.g * k), clamp01(c.b * k * 0.82f)}; }

// Metal with a highlight band: v across the part, 0 top to 1 bottom.
rgb metal(const rgb& base, float v, float shine = 0.5f) {
    // The highlight is a narrow bell around v = 0.32, a third of the way down. It is 1 there and
    // about 0.61 at a distance of 0.1.
    const float band = std::exp(-(v - 0.32f) * (v - 0.32f) / 0.02f);
    // The highlight mixes in at most 60 percent white times shine. The general shading then falls
    // in a straight line from 1.1 at v = 0 to 0.55 at v = 1. Nothing here bounds v, so the caller
    // must keep it near 0 to 1 or the metal turns black or far too bright.
    return lit(mix(base, hex(0xffffff), shine * band * 0.6f), 0.55f + 0.55f * (1.0f - v));
}

// Pictures painted over their whole area pass keyed as false. Those with empty parts around the
// shape leave it true, so that the uncovered pixels are told apart from painted ones.
void save(const canvas& c, const fs::path& path, bool keyed = true) { c.save(path, keyed); }

// --- Shapes --------------------------------------------------------------------

bool in_rounded_rect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    // Takes the nearest point of the rectangle shrunk by r and asks whether it lies within r. In a
    // 290 by 50 box with r 8, the point (1, 1) is nearest to (8, 8), squared distance 98 against
    // 64, so the corner is cut. The box must be at least 2r wide and high, because std::clamp
    // needs its lower bound not above its upper one.
    const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Even-odd test: a ray from the point towards larger x flips the answer at each edge it crosses.
// The points may run either way round, and the last one joins back to the first through j.
bool in_polygon(float x, float y, const std::vector<std::array<float, 2>>& p) {
    bool inside = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // The strict comparison on both ends counts a corner shared by two edges once. It also
        // skips level edges, which keeps the division by the height difference away from zero.
        if ((p[i][1] > y) != (p[j][1] > y) &&
            x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
            inside = !inside;
    }
    return inside;
}

// A bronze frame of width b around a rectangle, bevelled, with rivets.
void bronze_frame(canvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t b, const rgb& base,
                  bool rivets = true) {
    // The frame is the outer rectangle less the one inset by b, with the right and bottom limits
    // outside the shape. What lies within the frame is left as it was, so a caller can paint the
    // picture first and the frame afterwards.
    c.fill_shape([&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1 &&
                                                !(x >= x0 + b && x < x1 - b && y >= y0 + b && y < y1 - b); },
                 [&](int32_t x, int32_t y) {
                     const float n = sample::fbm(static_cast<float>(x), static_cast<float>(y), 1024, 64, 3, 77);
                     return lit(base, 0.8f + 0.35f * n);
                 });
    // The first bevel follows the outer edge, the second the inner edge with the opposite sign, so
    // the bar between them reads as raised. The width is held at 1 or more because b / 2 would be
    // 0 for a frame one pixel thick.
    c.bevel(x0, y0, x1, y1, std::max(1, b / 2), 0.5f);
    c.bevel(x0 + b - 1, y0 + b - 1, x1 - b + 1, y1 - b + 1, 1, -0.5f);
    if (!rivets) return;
    // The extra -1 on the right and bottom mirrors the pixel positions. In a frame 88 wide with b
    // 7 the rivets sit at pixel 3 and pixel 84, each three pixels from its edge.
    for (const auto& [rx, ry] : std::vector<std::array<float, 2>>{{static_cast<float>(x0 + b / 2), static_cast<float>(y0 + b / 2)},
                                                                  {static_cast<float>(x1 - b / 2 - 1), static_cast<float>(y0 + b / 2)},
                                                                  {static_cast<float>(x0 + b / 2), static_cast<float>(y1 - b / 2 - 1)},
                                                                  {static_cast<float>(x1 - b / 2 - 1), static_cast<float>(y1 - b / 2 - 1)}}) {
        // A thin frame still gets a visible rivet: b 7 gives a radius of 2.1, while b 4 would give
        // 1.2 and is raised to 1.5.
        const float r = std::max(1.5f, static_cast<float>(b) * 0.3f);
        c.fill_shape([&](float x, float y) { return (x - rx) * (x - rx) + (y - ry) * (y - ry) <= r * r; },
                     [&](int32_t x, int32_t y) {
                         // The light is centred 0.4r up and left of the rivet's middle and fades
                         // with the squared distance, which makes the flat disc look domed.
                         const float l = clamp01(1.0f - ((static_cast<float>(x) - rx + r * 0.4f) * (static_cast<float>(x) - rx + r * 0.4f) +
                                                         (static_cast<float>(y) - ry + r * 0.4f) * (static_cast<float>(y) - ry + r * 0.4f)) /
                                                            (r * r * 2.0f));
                         return lit(k_gold, 0.5f + 0.8f * l);
                     });
    }
}

// A fill for draw_lettering, which passes two positions; the colour depends on the second alone.
// Pale gold holds until 0.15, and brown is reached at 0.95.
rgb gold_fill(float, float v) { return mix(hex(0xfff0a0), hex(0x8a5a18), smoothstep(0.15f, 0.95f, v)); }

// --- The sword of the main menu -------------------------------------------------

// A longsword lying with its point to the right; the hilt's pommel at hx.
void draw_sword(canvas& c, float hx, float cy, float blade_length, float scale) {
    // Every measure of the sword but blade_length scales with s. The drawing reaches from hx -
    // 2.5s at the pommel to hx + 34s + blade_length at the point, and 30s above and below cy at
    // the guard. A caller's canvas must hold that span if the sword is not to be cut off.
    const float s = scale;
    const float guard_x = hx + 34.0f * s;
    // Blade: tapering to the point, a fuller down the middle.
    const float half = 7.0f * s;
    const float tip_x = guard_x + blade_length;
    // The edges run almost straight to shoulders 26s before the tip and then close to the point,
    // so blade_length must exceed 26s. With hx 16, scale 1 and length 300 the guard is at 50, the
    // shoulders at 324 and the tip at 350; the blade narrows from 14 to 11.2 pixels before it
    // closes.
    std::vector<std::array<float, 2>> blade{{guard_x, cy - half}, {tip_x - 26.0f * s, cy - half * 0.8f}, {tip_x, cy},
                                            {tip_x - 26.0f * s, cy + half * 0.8f}, {guard_x, cy + half}};
    c.fill_shape([&](float x, float y) { return in_polygon(x, y, blade); }, [&](int32_t x, int32_t y) {
        const float v = (static_cast<float>(y) - (cy - half)) / (2.0f * half);
        rgb m = metal(k_steel, v, 0.9f);
        // The fuller is a darker strip 1.6s to either side of the middle line. It stops 40s before
        // the tip, ahead of the shoulders, so the point stays plain steel.
        if (std::fabs(static_cast<float>(y) - cy) < 1.6f * s && static_cast<float>(x) < tip_x - 40.0f * s) m = lit(m, 0.6f);
        return m;
    });
    // Crossguard with flared ends.
    std::vector<std::array<float, 2>> guard{{guard_x - 5 * s, cy - 26 * s}, {guard_x + 3 * s, cy - 30 * s}, {guard_x + 4 * s, cy - 22 * s},
                                            {guard_x + 4 * s, cy + 22 * s}, {guard_x + 3 * s, cy + 30 * s}, {guard_x - 5 * s, cy + 26 * s}};
    // The guard is a tall, narrow piece, so its metal is shaded across x instead of y: 0 at
    // guard_x - 5s and 1 at guard_x + 4s. It is painted after the blade and covers the blade's
    // root.
    c.fill_shape([&](float x, float y) { return in_polygon(x, y, guard); }, [&](int32_t x, int32_t) {
        return metal(k_gold, clamp01((static_cast<float>(x) - (guard_x - 5 * s)) / (9 * s)), 0.8f);
    });
    // Grip: leather bound with gold wire.
    c.fill_shape([&](float x, float y) { return x >= hx + 8 * s && x < guard_x - 5 * s && std::fabs(y - cy) < 5 * s; },
                 [&](int32_t x, int32_t y) {
                     const float v = (static_cast<float>(y) - (cy - 5 * s)) / (10 * s);
                     // The wire repeats every 5s along the grip and is 1.2s thick. Adding v * 4s
                     // shifts it by 4s from top to bottom, which makes the turns slant as if
                     // wound. The grip starts at hx + 8s, so fmod gets a positive value.
                     const bool wire = std::fmod(static_cast<float>(x) - hx + v * 4.0f * s, 5.0f * s) < 1.2f * s;
                     return wire ? metal(k_gold, v, 0.6f) : metal(hex(0x5a3418), v, 0.2f);
                 });
    // Pommel: a gold disc with a red stone.
    const float px = hx + 6 * s;
    // The disc reaches to hx + 14.5s and the grip begins at hx + 8s. Painted after it, the pommel
    // hides the grip's end, so no gap can show between the two.
    c.fill_shape([&](float x, float y) { return (x - px) * (x - px) + (y - cy) * (y - cy) <= 8.5f * 8.5f * s * s; },
                 [&](int32_t, int32_t y) { return metal(k_gold, (static_cast<float>(y) - cy + 8.5f * s) / (17 * s), 0.8f); });
    c.fill_shape([&](float x, float y) { return (x - px) * (x - px) + (y - cy) * (y - cy) <= 3.6f * 3.6f * s * s; },
                 [&](int32_t x, int32_t y) {
                     // The bright spot sits 1.2s up and left of the stone's middle. The 1.2 at the
                     // start keeps a small area fully bright before the colour falls towards dark
                     // red.
                     const float l = clamp01(1.2f - std::hypot(static_cast<float>(x) - px + 1.2f * s, static_cast<float>(y) - cy + 1.2f * s) / (3.0f * s));
                     return mix(hex(0x6a0808), hex(0xff6050), l);
                 });
}

void write_main_menu_sword(const fs::path& folder) {
    constexpr int32_t w = 400, h = 90, frames = 9;
    writers::ban_description ban;
    ban.comment = "the sword slides in over the menu";
    // The animation names the same key colour that the menu's keyed bitmaps use for their empty
    // pixels, so the two must be changed together.
    ban.transparent = writers::menu_colour::key;
    ban.rate = 24;
    ban.repeat = false;
    for (int32_t f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / static_cast<float>(frames - 1);
        // The sword slows as it arrives, because the distance left shrinks with the square of the
        // time left. Frame 0 is 420 pixels to the right, which starts the hilt at 436 on a canvas
        // 400 wide and leaves that frame empty; frame 4 is 105 away and frame 8 at rest.
        const float offset = (1.0f - t) * (1.0f - t) * 420.0f;
        canvas c(w, h);
        draw_sword(c, 16.0f + offset, 45.0f, 300.0f, 1.0f);
        const std::string name = "swordbg" + std::to_string(f);
        save(c, folder / (name + ".bmp"));
        // The frame list holds names without the extension, in playing order.
        ban.frames.push_back(name);
    }
    if (!writers::write_ban_file(folder / "swordbg.ban", ban)) throw std::runtime_error("cannot write swordbg.ban");
}

// The arena page's swords: upright, dropping in from above.
void write_arena_swords(const fs::path& folder) {
    constexpr int32_t w = 56, h = 480, frames = 8;
    writers::ban_description ban;
    ban.comment = "a sword drops in beside the menus";
    ban.transparent = writers::menu_colour::key;
    ban.rate = 24;
    ban.repeat = false;
    for (int32_t f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / static_cast<float>(frames - 1);
        // The same slowing curve as in write_main_menu_sword, this time upwards. At frame 0 the
        // picture is read 470 columns further on, past the sword's point, so nothing shows yet.
        const float drop = (1.0f - t) * (1.0f - t) * 470.0f;
        // The sword is drawn lying down first because draw_sword knows one direction. The canvas
        // is 56 high, the width of the upright picture, so a quarter turn fits exactly.
        canvas lying(470, 56);
        draw_sword(lying, 6.0f, 28.0f, 400.0f, 0.8f);
        canvas c(w, h);
        // Turned upright, point down.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Row y of the upright picture reads a column of the lying one, so the point, at
                // the right, ends up at the bottom. Adding drop moves the sword up. At rest the
                // tip at column 433 lands near row 437, since the 4 lowers the sword by four
                // pixels.
                const int32_t sx = y + static_cast<int32_t>(drop) - 4;
                // Counting backwards here makes the turn a true rotation. With sy = x the sword
                // would come out mirrored, and the light on its pommel with it.
                const int32_t sy = w - 1 - x;
                if (sx < 0 || sx >= lying.width() || sy < 0 || sy >= lying.height()) continue;
                // The coverage goes along as the blend weight, so the soft edges of the lying
                // sword survive the turn.
                if (lying.coverage(sx, sy) > 0.0f) c.blend(x, y, lying.at(sx, sy), lying.coverage(sx, sy));
            }
        const std::string name = "swordmd" + std::to_string(f);
        save(c, folder / (name + ".bmp"));
        ban.frames.push_back(name);
    }
    if (!writers::write_ban_file(folder / "swordmd.ban", ban)) throw std::runtime_error("cannot write swordmd.ban");
}

// --- Backgrounds -----------------------------------------------------------------

// A banner of red cloth with a gold border and a gold emblem; swallowtail end.
void paint_banner(canvas& c, float x0, float y0, float w, float h, const rgb& cloth, uint32_t seed, int32_t emblems) {
    // The cloth is a rectangle with a wedge cut out of its foot.
    const float x1 = x0 + w, y1 = y0 + h;
    const float notch = w * 0.45f;
    auto inside = [=](float x, float y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        const float from_bottom = y1 - y;
        const float middle = std::fabs(x - (x0 + w / 2.0f));
        // The cut is deepest in the middle and ends at the sides. A banner 64 wide has a notch of
        // 28.8: on the centre line the cloth stops 28.8 pixels above the foot, half way to the
        // side 14.4 above it, and at the side it reaches the foot.
        return from_bottom > notch * (1.0f - middle / (w / 2.0f));
    };
    c.fill_shape(inside, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // Folds: the cloth hangs in soft vertical waves.
        const float fold = 0.75f + 0.25f * std::sin((fx - x0) / w * 2.0f * pi * 2.0f + sample::value_noise(fx, fy, 1024, 8, 64, seed) * 2.0f);
        const float weave = 0.92f + 0.08f * sample::hash01(x, y, seed);
        const float border = std::min({fx - x0, x1 - fx}) < 4.0f ? 1.0f : 0.0f;
        rgb col = border > 0.0f ? metal(k_gold, (fx - x0) / 4.0f, 0.3f) : lit(cloth, fold * weave);
        for (int32_t k = 0; k < emblems; ++k) {
            // The height is divided into equal shares and each emblem sits at 45 percent of its
            // own. Two emblems on a banner 300 high have shares of 150 and stand at 67.5 and
            // 217.5. The sizes follow the width, so a longer banner does not stretch them.
            const float ecx = x0 + w / 2.0f, ecy = y0 + (static_cast<float>(k) + 0.45f) * (h / static_cast<float>(emblems));
            const float dx = std::fabs(fx - ecx), dy = fy - ecy;
            // A gold diamond with a cross inside.
            if (dx / (w * 0.32f) + std::fabs(dy) / (w * 0.48f) < 1.0f) {
                // The emblem takes the same fold shading as the cloth, so it seems to hang with it
                // instead of lying on top.
                col = lit(k_gold, fold);
                if (dx < 1.8f || std::fabs(dy) < 1.8f) col = lit(cloth, 0.6f);
            }
        }
        return col;
    });
}

void write_main_menu_background(const fs::path& folder) {
    constexpr int32_t w = 640, h = 480;
    // The picture is built from back to front: wall, pillars, banners, glow, torches, the dark
    // floor edge and the text. Later steps shade or cover what is already there, so their order
    // shows in the result.
    canvas c(w, h);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const rgb wall = stone_wall(fx, fy, 64.0f, 32.0f, 11, k_stone);
        const float light = pool_of_light(fx, fy, 320.0f, 260.0f, 300.0f, 0.22f) * vignette(fx, fy, w, h, 0.5f);
        return torch_lit(wall, light * 1.05f);
    });
    // Pillars at either side.
    for (const float px : {20.0f, 548.0f}) {
        c.fill_shape([&](float x, float y) { return x >= px && x < px + 72.0f && y >= 0.0f && y < h; },
                     [&](int32_t x, int32_t y) {
                         const float u = (static_cast<float>(x) - px) / 72.0f;
                         // A sine across the pillar makes it look round: 0.45 at both sides and
                         // about 1.01 in the middle. The factor 1 - 0.5u pulls the brightest line
                         // a little to the left of the centre.
                         const float round = 0.45f + 0.75f * std::sin(u * pi) * (1.0f - 0.5f * u);
                         const rgb stone = stone_wall(static_cast<float>(x), static_cast<float>(y), 72.0f, 96.0f, 13, k_cold_stone);
                         return torch_lit(stone, round * pool_of_light(static_cast<float>(x), static_cast<float>(y), 320.0f, 240.0f, 360.0f, 0.35f));
                     });
    }
    // Banners between the pillars and the menu.
    paint_banner(c, 112.0f, 0.0f, 64.0f, 300.0f, k_cloth_red, 21, 2);
    paint_banner(c, 464.0f, 0.0f, 64.0f, 300.0f, k_cloth_red, 22, 2);
    // Torches on the pillars, with their glow.
    for (const float tx : {56.0f, 584.0f}) {
        // The glow multiplies what is already painted, by 1.9 at (tx, 190) and less outwards over
        // about 50 pixels. At the box's nearest side, 120 pixels away, the extra is below 0.003,
        // so the box leaves no visible edge. The torch comes after it and keeps its own colours.
        c.shade_shape([&](float x, float y) { return 1.0f + 0.9f * std::exp(-((x - tx) * (x - tx) + (y - 190.0f) * (y - 190.0f)) / 2500.0f); },
                      static_cast<int32_t>(tx) - 120, 70, static_cast<int32_t>(tx) + 120, 320);
        c.fill_rect(tx - 4.0f, 200.0f, tx + 4.0f, 260.0f, hex(0x4a2a12));
        c.fill_shape([&](float x, float y) {
            // up runs from 0 at the flame's foot, y 215, to 1 at its tip, y 175. The square root
            // moves the widest part down to about a quarter of the height, where the half width is
            // near 8 pixels. The range test stands first, so no negative value reaches the root.
            const float up = (215.0f - y) / 40.0f;
            return up > 0.0f && up < 1.0f && std::fabs(x - tx) < 9.0f * std::sin(pi * std::sqrt(up)) * (1.0f - 0.5f * up);
        }, [&](int32_t, int32_t y) { return mix(hex(0xffe070), hex(0xd04010), clamp01((215.0f - static_cast<float>(y)) / 40.0f)); });
    }
    // The floor's edge.
    c.shade_shape([&](float, float y) { return y > 440.0f ? 0.55f : 1.0f; }, 0, 440, w, h);
    // The text is measured before it is placed, since its width is needed to centre it. It comes
    // after the floor's shading, which would otherwise dim it.
    const lettering note = letter(serif, 11, "Talvane  (c) the Talvane developers");
    draw_lettering(c, note, (w - note.width) / 2, 458, [](float, float) { return hex(0xc8b890); }, k_black, 0, 1);
    save(c, folder / "copyright.bmp", false);
}

void write_logo(const fs::path& folder) {
    const lettering title = letter(serif_bold, 50, "TALVANE", 1);
    // The canvas is sized from the lettering: 8 pixels of margin at either side, and 34 more rows
    // for the bar and the line below it. A change of font size therefore carries through to the
    // bar's length and the text's place.
    canvas c(title.width + 16, title.height + 34);
    const int32_t tx = 8, ty = 4;
    // A bronze bar with pointed ends under the name.
    const float bar_y = static_cast<float>(ty + title.height) + 6.0f;
    const float x0 = 10.0f, x1 = static_cast<float>(c.width()) - 10.0f;
    std::vector<std::array<float, 2>> bar{{x0, bar_y}, {x0 + 14, bar_y - 5}, {x1 - 14, bar_y - 5}, {x1, bar_y}, {x1 - 14, bar_y + 5}, {x0 + 14, bar_y + 5}};
    c.fill_shape([&](float x, float y) { return in_polygon(x, y, bar); },
                 [&](int32_t, int32_t y) { return metal(k_bronze, (static_cast<float>(y) - bar_y + 5.0f) / 10.0f, 0.6f); });
    const lettering sub = letter(serif_bold, 13, "BLADES  OF  THE  REALM", 1);
    draw_lettering(c, sub, (c.width() - sub.width) / 2, static_cast<int32_t>(bar_y) + 7, [](float, float v) { return mix(hex(0xe8dcc0), hex(0xa08860), v); },
                   k_black, 1, 1);
    // The name is drawn last so that its outline and shadow lie over the bar where they meet.
    draw_lettering(c, title, tx, ty, gold_fill, hex(0x1a0e04), 2, 3);
    save(c, folder / "tlvnlogo.bmp");
}

void write_melee_background(const fs::path& folder, const char* name, uint32_t seed) {
    constexpr int32_t w = 640, h = 480;
    canvas c(w, h);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const rgb wall = stone_wall(fx, fy, 80.0f, 40.0f, seed, hex(0x7a6a5a));
        // The brighter of the two pools counts instead of their sum, so the wall between the
        // lights does not become brighter than the wall beneath them.
        float light = std::max(pool_of_light(fx, fy, 200.0f, 60.0f, 260.0f, 0.2f), pool_of_light(fx, fy, 520.0f, 60.0f, 260.0f, 0.2f));
        light *= vignette(fx, fy, w, h, 0.45f);
        // Sand at the foot of the wall.
        if (fy > 400.0f) {
            // The sand replaces the wall from row 400 down. Its brightness rises from 0.6 at the
            // wall's foot to nearly 1 at the picture's lower edge, which gives the ground depth.
            // The seed is shifted by 4 so that the sand's noise differs from that of the stones.
            const float n = sample::fbm(fx, fy, 1024, 64, 4, seed + 4);
            return torch_lit(mix(hex(0x8a7048), hex(0xb89868), n), light * (0.6f + 0.4f * (fy - 400.0f) / 80.0f));
        }
        return torch_lit(wall, light);
    });
    // An arch behind the middle.
    c.shade_shape([&](float x, float y) {
        // The arch is a rectangle from row 200 to 400 under an ellipse 42 by 60 around the same
        // centre line. Its top is at row 140, and the box given below has to contain the whole
        // shape, as the shading is limited to it.
        const float dx = (x - 372.0f) / 42.0f, dy = (y - 200.0f) / 60.0f;
        const bool arch = (y > 200.0f && std::fabs(x - 372.0f) < 42.0f && y < 400.0f) || (dx * dx + dy * dy < 1.0f);
        return arch ? 0.3f : 1.0f;
    }, 320, 130, 430, 400);
    save(c, folder / name, false);
}

void write_list_background(const fs::path& folder) {
    constexpr int32_t w = 640, h = 480;
    canvas c(w, h);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // Planks of a table, 60 pixels wide, each its own shade.
        const auto plank = static_cast<int32_t>(fy / 60.0f);
        // The planks lie across the table: the picture's 480 rows make eight of them, and in_plank
        // is the row within one.
        const float in_plank = std::fmod(fy, 60.0f);
        // Each plank reads the grain 137 pixels further along and with its own seed, so no grain
        // line runs on from one plank into the next.
        rgb wood = wood_grain(fx + static_cast<float>(plank) * 137.0f, fy * 0.3f, 31u + static_cast<uint32_t>(plank), k_wood);
        wood = lit(wood, 0.85f + 0.3f * sample::hash01(plank, 3, 31));
        // The first two rows of a plank are darkened to make the gap between the boards.
        if (in_plank < 2.0f) wood = lit(wood, 0.35f);
        const float light = pool_of_light(fx, fy, 340.0f, 220.0f, 320.0f, 0.3f) * vignette(fx, fy, w, h, 0.6f);
        return torch_lit(wood, light);
    });
    // A sheet of parchment where the lists lie, its edges ragged.
    c.fill_shape([&](float x, float y) {
        // One noise value shifts all four borders at a given point. It varies smoothly over the
        // sheet, so the edge wanders instead of breaking into single pixels.
        const float rag = 6.0f * sample::value_noise(x, y, 1024, 160, 160, 41);
        return x > 90.0f + rag && x < 596.0f - rag && y > 28.0f + rag && y < 440.0f - rag;
    }, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // Plain light: warmed by the torch the parchment's tan falls among
        // the palette's flesh tones and reads pink.
        return lit(parchment(fx, fy, 43), pool_of_light(fx, fy, 340.0f, 220.0f, 360.0f, 0.55f));
    });
    save(c, folder / "questbak.bmp", false);
}

void write_scroll_bar(const fs::path& folder) {
    // The canvas has the size of the whole page, so the coordinates below are page positions. Most
    // of it stays uncovered and is saved as the key.
    canvas c(640, 480);
    // The rail the scroll buttons ride on.
    c.fill_shape([](float x, float y) { return x >= 566.0f && x < 576.0f && y >= 60.0f && y < 404.0f; },
                 [](int32_t x, int32_t) { return metal(k_bronze, (static_cast<float>(x) - 566.0f) / 10.0f, 0.7f); });
    // Discs of radius 7 cap the rail. They are centred three pixels below y, at rows 63 and 401,
    // and so cover its square ends at 60 and 404.
    for (const float y : {60.0f, 398.0f})
        c.fill_shape([&](float x, float yy) { return (x - 571.0f) * (x - 571.0f) + (yy - y - 3.0f) * (yy - y - 3.0f) < 49.0f; },
                     [&](int32_t, int32_t yy) { return metal(k_gold, (static_cast<float>(yy) - y + 4.0f) / 14.0f, 0.8f); });
    // Gold brackets at the corners of the list.
    const std::array<std::array<float, 2>, 4> corners{{{105, 41}, {581, 41}, {105, 420}, {581, 420}}};
    for (const auto& [cx, cy] : corners) {
        // The signs turn u and v inwards at every corner, so one L shape serves all four. At (581,
        // 420) both are -1, and the pixel at x 560 has u = 21, inside the arm that runs from -4 to
        // 26.
        const float sx = cx < 300 ? 1.0f : -1.0f, sy = cy < 200 ? 1.0f : -1.0f;
        c.fill_shape([&](float x, float y) {
            const float u = (x - cx) * sx, v = (y - cy) * sy;
            return (u >= -4 && u < 26 && v >= -4 && v < 2) || (u >= -4 && u < 2 && v >= -4 && v < 26);
        }, [&](int32_t, int32_t y) { return metal(k_gold, clamp01(((static_cast<float>(y) - cy) * sy + 4.0f) / 8.0f), 0.8f); },
                     1.0f, static_cast<int32_t>(cx) - 30, static_cast<int32_t>(cy) - 30, static_cast<int32_t>(cx) + 30,
                     static_cast<int32_t>(cy) + 30);
    }
    save(c, folder / "scroller.bmp");
}

void write_loading(const fs::path& folder, const char* name) {
    constexpr int32_t w = 640, h = 480;
    const float cx = 342.0f, cy = 262.0f;
    canvas c(w, h);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        return torch_lit(stone_wall(fx, fy, 96.0f, 48.0f, 51, k_cold_stone),
                         pool_of_light(fx, fy, cx, cy, 260.0f, 0.15f) * vignette(fx, fy, w, h, 0.5f));
    });
    // Two swords crossed behind a round shield.
    canvas lying(420, 60);
    draw_sword(lying, 4.0f, 30.0f, 340.0f, 0.9f);
    // Each target pixel is turned back into the lying picture, whose middle (210, 30) belongs at
    // (cx, cy). Going from target to source leaves no holes, which turning the sword's own pixels
    // forward would.
    for (const float angle : {0.62f, -0.62f}) {
        const float ca = std::cos(angle), sa = std::sin(angle);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
                const float u = dx * ca + dy * sa + 210.0f, v = -dx * sa + dy * ca + 30.0f;
                const auto iu = static_cast<int32_t>(u), iv = static_cast<int32_t>(v);
                if (iu < 0 || iv < 0 || iu >= lying.width() || iv >= lying.height()) continue;
                // For the second sword the lying picture is read from right to left. Without this
                // one hilt would be at the top and the other at the bottom; so both hilts are up
                // and both points down.
                const int32_t mu = angle > 0 ? iu : lying.width() - 1 - iu;
                if (lying.coverage(mu, iv) > 0.0f) c.blend(x, y, lying.at(mu, iv), lying.coverage(mu, iv));
            }
    }
    // The shield comes after the swords and hides where they cross. Its rim is the ring from
    // radius 84 to 96, shaded over the full height of 192 so that both halves belong to one light.
    c.fill_shape([&](float x, float y) { return std::hypot(x - cx, y - cy) < 96.0f; }, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float d = std::hypot(fx - cx, fy - cy);
        if (d > 84.0f) return metal(k_bronze, (fy - cy + 96.0f) / 192.0f, 0.5f);
        // The wood is brightest 30 pixels up and left of the middle, at 1.1, and falls to 0.6 at
        // 120 pixels from there.
        const float light = 0.6f + 0.5f * clamp01(1.0f - std::hypot(fx - cx + 30.0f, fy - cy + 30.0f) / 120.0f);
        return lit(wood_grain(fx, fy * 0.5f, 53, hex(0x6a3a1a)), light);
    });
    // The boss, dark, where the word "Loading" stands.
    c.fill_shape([&](float x, float y) { return std::fabs(x - cx) < 62.0f && std::fabs(y - 273.0f) < 16.0f; },
                 [&](int32_t, int32_t y) { return metal(hex(0x303034), (static_cast<float>(y) - 257.0f) / 32.0f, 0.3f); });
    c.bevel(static_cast<int32_t>(cx) - 62, 257, static_cast<int32_t>(cx) + 62, 289, 2, 0.5f);
    save(c, folder / name, false);
}

void write_ring(const fs::path& folder) {
    constexpr int32_t size = 212;
    // The radius is 106, and the disc reaches to 104, which leaves a narrow keyed margin all
    // round. The metal lies between 80 and 104.
    const float r = size / 2.0f;
    canvas c(size, size);
    c.fill_shape([&](float x, float y) { return std::hypot(x - r, y - r) < 104.0f; }, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float d = std::hypot(fx - r, fy - r);
        const float angle = std::atan2(fy - r, fx - r);
        if (d < 80.0f) {
            // The dark middle where the title or "None" stands.
            const float k = 0.35f + 0.25f * (d / 80.0f);
            // k runs from 0.35 to 0.6 and is doubled, so the middle is shaded 0.7 and the edge
            // next to the metal 1.2.
            return lit(hex(0x2c2830), k * 2.0f);
        }
        const float v = (d - 80.0f) / 24.0f;
        // Folding v around the ring's middle line gives two highlights. metal is brightest at
        // 0.32, which is reached 0.2 to either side, at v 0.3 and 0.7.
        rgb m = metal(k_bronze, std::fabs(v - 0.5f) * 1.6f, 0.5f);
        // Runes: short notches around the ring.
        const float runes = std::fmod(angle / (2.0f * pi) * 48.0f + 48.0f, 1.0f);
        if (v > 0.3f && v < 0.7f && runes < 0.18f) m = lit(m, 0.45f);
        // Lit from the upper left.
        return lit(m, 0.8f + 0.35f * std::cos(angle + 2.4f));
    });
    save(c, folder / "ring05.bmp");
}

// --- Per character ----------------------------------------------------------------

// The portrait frame: bronze with a crest, a dark backdrop where the fighter
// stands (inset 7 pixels, 24 at the foot) and a name plate.
void write_portrait_frame(const fs::path& path, const std::string& title, int32_t state, int32_t w, int32_t h,
                          int32_t name_size) {
    canvas c(w, h);
    // States 1, 2 and 3 have their own colours; 0 and other values take plain bronze. write_cross
    // and write_arrow_buttons use the same order of gold, brown and grey, so the states should
    // stay in step between them.
    const rgb frame_colour = state == 1 ? hex(0xf0c050) : state == 2 ? hex(0x8a5a28) : state == 3 ? hex(0x6a6a6a) : k_bronze;
    const rgb backdrop_top = state == 1 ? hex(0x4a4060) : state == 2 ? hex(0x501818) : state == 3 ? hex(0x2a2a2a) : hex(0x2a3040);
    const rgb backdrop_bottom = state == 3 ? hex(0x141414) : hex(0x100c10);
    // The whole canvas is covered first. The picture is saved without a key, and the strip between
    // the backdrop and the name plate is painted by nothing else before the frame.
    c.fill_rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), frame_colour);
    c.fill_shape([&](float x, float y) { return x >= 7 && x < w - 7 && y >= 7 && y < h - 24; }, [&](int32_t x, int32_t y) {
        const float v = static_cast<float>(y) / static_cast<float>(h - 24);
        // A soft column of light stands behind the fighter: a bell across the width, 1 in the
        // middle and 1/e at 0.35 of the width from it. It does not depend on the row.
        const float glow = std::exp(-std::pow((static_cast<float>(x) - w / 2.0f) / (w * 0.35f), 2.0f));
        return lit(mix(backdrop_top, backdrop_bottom, v), 0.7f + 0.6f * glow);
    });
    bronze_frame(c, 0, 0, w, h, 7, frame_colour);
    // The name plate.
    const float py0 = static_cast<float>(h - 21), py1 = static_cast<float>(h - 5);
    // The plate follows the frame because it overlaps it: by one pixel at each side and two at the
    // foot. In a picture 112 high it covers rows 91 to 106, below the backdrop that ends at row
    // 88.
    c.fill_shape([&](float x, float y) { return x >= 6 && x < w - 6 && y >= py0 && y < py1; }, [&](int32_t x, int32_t y) {
        return lit(parchment(static_cast<float>(x), static_cast<float>(y), 61), state == 3 ? 0.6f : 1.0f);
    });
    c.bevel(6, static_cast<int32_t>(py0), w - 6, static_cast<int32_t>(py1), 1, 0.4f);
    const lettering name = letter(serif_bold, name_size, title);
    // The name is centred from its measured size in both directions, so the small portrait with
    // its smaller letters needs no positions of its own.
    draw_lettering(c, name, (w - name.width) / 2, static_cast<int32_t>((py0 + py1) / 2.0f) - name.height / 2,
                   [](float, float) { return k_ink; }, k_black, 0, 0);
    save(c, path, false);
}

void write_glow(const fs::path& path, int32_t variant, int32_t w, int32_t h) {
    static const std::array<rgb, 5> colours{hex(0xffd040), hex(0x4080ff), hex(0xff3020), hex(0x40e040), hex(0x909090)};
    // A variant outside 0 to 4 takes the nearest colour instead of reading past the array. The
    // last one, grey, is what write_front_end_art asks for with "None".
    const rgb colour = colours[static_cast<size_t>(std::clamp(variant, 0, 4))];
    canvas c(w, h);
    c.fill_shape([&](float x, float y) { return in_rounded_rect(x, y, 0, 0, static_cast<float>(w), static_cast<float>(h), 8.0f); },
                 [&](int32_t x, int32_t y) {
                     // e is the distance to the nearest side. The glow rises from 0.55 at the edge
                     // to 1.15 six pixels in and is even from there on.
                     const float e = std::min({static_cast<float>(x), static_cast<float>(w - 1 - x), static_cast<float>(y),
                                               static_cast<float>(h - 1 - y)});
                     return lit(colour, 0.55f + 0.6f * clamp01(e / 6.0f));
                 });
    save(c, path);
}

void write_victory(const fs::path& path) {
    constexpr int32_t w = 640, h = 480;
    canvas c(w, h);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // A sunset over the arena's wall.
        const float sky = fy / 300.0f;
        rgb col = mix(hex(0x1a2050), hex(0xe07030), clamp01(sky));
        // The sun's light is centred on the horizon at (320, 300) and ends 180 pixels away. It
        // mixes in at most 70 percent, so the sky's own colour stays visible.
        col = mix(col, hex(0xffd080), clamp01(1.0f - std::hypot(fx - 320.0f, fy - 300.0f) / 180.0f) * 0.7f);
        // The noise is read in row 0 whatever fy is, so every column has one height for the wall's
        // top. With fy in its place the skyline would break up into loose patches.
        if (fy > 300.0f - 30.0f * sample::value_noise(fx, 0, 1024, 24, 1, 71)) {
            col = lit(stone_wall(fx, fy, 60.0f, 30.0f, 73, hex(0x504038)), 0.55f + 0.2f * (fy - 300.0f) / 180.0f);
        }
        return col;
    });
    // Laurels: two arcs of leaves around the fighter's place.
    for (const float side : {-1.0f, 1.0f})
        for (int32_t k = 0; k < 11; ++k) {
            // The eleven leaves on a side run from -0.2 to 1.2 radians on a circle of radius 170
            // around (320, 300). The first lies near row 334, 167 pixels out, the last near row
            // 142, 62 pixels out, so the wreath stays open at the top.
            const float a = -0.2f + static_cast<float>(k) * 0.14f;
            const float lx = 320.0f + side * (170.0f * std::cos(a)), ly = 240.0f - 170.0f * std::sin(a) + 60.0f;
            c.fill_shape([&](float x, float y) {
                const float dx = (x - lx) / 14.0f, dy = (y - ly) / 6.0f;
                return dx * dx + dy * dy < 1.0f;
            }, [&](int32_t, int32_t y) { return metal(hex(0x40a030), (static_cast<float>(y) - ly + 6.0f) / 12.0f, 0.3f); });
        }
    save(c, path, false);
}

// --- Small pieces -------------------------------------------------------------------

void write_banner(const fs::path& folder) {
    canvas c(62, 450);
    // Three emblems share the 450 rows, 150 each. The cloth starts at row 0, and the rod painted
    // next covers its top six rows.
    paint_banner(c, 0.0f, 0.0f, 62.0f, 450.0f, k_cloth_red, 81, 3);
    // The rod at the top.
    c.fill_shape([](float, float y) { return y < 6.0f; }, [](int32_t, int32_t y) { return metal(k_wood, static_cast<float>(y) / 6.0f, 0.3f); },
                 1.0f, 0, 0, 62, 6);
    save(c, folder / "banner2.bmp");
}

void write_hourglass(const fs::path& folder) {
    canvas c(24, 40);
    c.fill_rect(2, 0, 22, 4, k_wood);
    c.fill_rect(2, 36, 22, 40, k_wood);
    c.fill_rect(2, 4, 4, 36, hex(0x5a3418));
    c.fill_rect(20, 4, 22, 36, hex(0x5a3418));
    c.fill_shape([](float x, float y) {
        // The glass is 1 pixel to either side at the neck in row 20 and widens in a straight line
        // to 8.5 at rows 4 and 36.
        const float half = 7.5f * std::fabs(y - 20.0f) / 16.0f + 1.0f;
        return y >= 4 && y < 36 && std::fabs(x - 12.0f) < half;
    }, [](int32_t x, int32_t y) {
        // Sand lies in rows 9 to 13 above and 27 to 35 below, with a stream down the middle from
        // row 21 on. The whole numbers make these limits exact; the rest of the glass shows pale
        // blue.
        const bool sand = (y > 26 && y < 36) || (y > 8 && y < 14) || (std::fabs(static_cast<float>(x) - 12.0f) < 1.0f && y > 20);
        return sand ? hex(0xe0c070) : hex(0xa0c0d0);
    });
    c.bevel(2, 0, 22, 4, 1, 0.5f);
    c.bevel(2, 36, 22, 40, 1, 0.5f);
    save(c, folder / "hourglas.bmp");
}

// --- The keys pictures: the frame of the battle statistics and of the
// control layout, with the keyboard's movement keys and the keypad of the
// sword arm in the margins beside the list ---------------------------------------

// A key of an old keyboard: an ivory cap on its dark well, its label cut in.
void draw_keycap(canvas& c, float cx, float cy, float w, float h, const std::string& label, float s) {
    const float x0 = cx - w / 2.0f, y0 = cy - h / 2.0f, x1 = cx + w / 2.0f, y1 = cy + h / 2.0f;
    const float r = std::max(1.0f, 2.5f * s);
    // The key is three shapes on top of one another: the well, wider than the cap by s and by 1.5s
    // at the foot, then the cap, then its upper face.
    c.fill_shape([&](float x, float y) { return in_rounded_rect(x, y, x0 - s, y0 - s, x1 + s, y1 + 1.5f * s, r); },
                 [](int32_t, int32_t) { return hex(0x140c06); });
    c.fill_shape([&](float x, float y) { return in_rounded_rect(x, y, x0, y0, x1, y1, r); }, [&](int32_t, int32_t y) {
        const float v = (static_cast<float>(y) - y0) / std::max(1.0f, h);
        return lit(hex(0xe6d8b8), 1.08f - 0.4f * v);
    });
    // The face is inset by 2.2s at the bottom but by s at the top. The darker strip of cap left
    // below it is the key's front edge.
    c.fill_shape([&](float x, float y) { return in_rounded_rect(x, y, x0 + 1.2f * s, y0 + s, x1 - 1.2f * s, y1 - 2.2f * s, r); },
                 [&](int32_t x, int32_t y) {
                     const float n = sample::fbm(static_cast<float>(x), static_cast<float>(y), 1024, 32, 2, 907);
                     return lit(hex(0xf4ead2), 0.95f + 0.1f * n);
                 });
    // Below 6 pixels a label would be a smudge.
    const auto size = static_cast<int32_t>(std::lround(9.0f * s));
    // The letters are 9s high. At full scale "W" has size 9 and "SPACE", drawn at 0.7, has 6 and
    // is kept. At the half scale of the small picture the size is 5, so those keys stay blank. The
    // keypad's keys pass an empty label and get an arrow instead.
    if (label.empty() || size < 6) return;
    const lettering l = letter(sans_bold, size, label);
    draw_lettering(c, l, static_cast<int32_t>(cx) - l.width / 2, static_cast<int32_t>(cy - s) - l.height / 2,
                   [](float, float) { return hex(0x3a2210); }, k_black, 0, 0);
}

// An arrow of length len centred on (cx, cy), pointing along (dx, dy).
void draw_arrow(canvas& c, float cx, float cy, float dx, float dy, float len, const rgb& colour) {
    const float n = std::hypot(dx, dy);
    // Without a direction there is nothing to divide by, so a dot is drawn. The middle key of the
    // keypad uses this: its direction is (0, 0).
    if (n <= 0.0f) {
        c.fill_shape([&](float x, float y) { return std::hypot(x - cx, y - cy) < len * 0.22f; },
                     [&](int32_t, int32_t) { return colour; });
        return;
    }
    const float ux = dx / n, uy = dy / n;
    c.fill_shape([&](float x, float y) {
        // u runs along the arrow and v across it, both from the centre, so the shape below is
        // written once for every direction.
        const float u = (x - cx) * ux + (y - cy) * uy, v = -(x - cx) * uy + (y - cy) * ux;
        // The head takes the front half: 0.45 of the length to either side at its base and nothing
        // at the tip. The shaft reaches 0.02 of the length into it, which keeps a seam from
        // opening between them.
        const bool head = u > 0.0f && u < len * 0.5f && std::fabs(v) < (len * 0.5f - u) * 0.9f;
        const bool shaft = u > -len * 0.5f && u <= 0.02f * len && std::fabs(v) < len * 0.11f;
        return head || shaft;
    }, [&](int32_t, int32_t) { return colour; });
}

// A band of dark leather with a gold edge, down a margin.
void leather_band(canvas& c, float x0, float y0, float x1, float y1, float s) {
    c.fill_shape([&](float x, float y) { return in_rounded_rect(x, y, x0, y0, x1, y1, 5.0f * s); },
                 [&](int32_t x, int32_t y) {
                     const float n = sample::fbm(static_cast<float>(x), static_cast<float>(y), 1024, 48, 4, 911);
                     const float e = std::min({static_cast<float>(x) - x0, x1 - static_cast<float>(x), static_cast<float>(y) - y0,
                                               y1 - static_cast<float>(y)});
                     // The border is 2s wide and is shaded by the distance to the nearest side, so
                     // its light runs round the band like a rounded moulding.
                     if (e < 2.0f * s) return metal(k_gold, clamp01(e / (2.0f * s)), 0.7f);
                     return lit(hex(0x4a2216), 0.75f + 0.35f * n);
                 });
    // Four studs, 8s in from the corners. That is well within the leather, clear of both the gold
    // edge and the corner's radius of 5s.
    for (const float y : {y0 + 8.0f * s, y1 - 8.0f * s})
        for (const float x : {x0 + 8.0f * s, x1 - 8.0f * s})
            c.fill_shape([&](float px, float py) { return std::hypot(px - x, py - y) < 2.2f * s; },
                         [&](int32_t, int32_t py) { return metal(k_gold, (static_cast<float>(py) - y + 2.2f * s) / (4.4f * s), 0.8f); });
}

// A sword standing point down, its hilt at the top.
void draw_upright_sword(canvas& c, float cx, float top, float length, float s) {
    // The factor fits the guard to a margin: it spans 60 times scale, and lh allows 64 times scale
    // and 4 pixels more, 30 pixels in all when s is 1.
    const float scale = 0.42f * s;
    const auto lw = static_cast<int32_t>(length + 8.0f * s);
    const auto lh = static_cast<int32_t>(64.0f * scale + 4.0f);
    canvas lying(lw, lh);
    // The blade is given what is left of the length after the hilt, so the whole sword comes out
    // close to the length asked for. With length 150 and s 1 the tip lies near 147 of the 158
    // columns.
    draw_sword(lying, 2.0f, static_cast<float>(lh) / 2.0f, length - 46.0f * scale, scale);
    const int32_t left = static_cast<int32_t>(cx) - lh / 2;
    for (int32_t y = 0; y < lw; ++y)
        for (int32_t x = 0; x < lh; ++x) {
            const int32_t tx = left + x, ty = static_cast<int32_t>(top) + y;
            // The sword may stand partly outside the picture; those pixels are skipped before they
            // are blended.
            if (tx < 0 || ty < 0 || tx >= c.width() || ty >= c.height()) continue;
            const float a = lying.coverage(y, x);
            if (a > 0.0f) c.blend(tx, ty, lying.at(y, x), a);
        }
}

// A heater shield with a cross, for the blocks.
void draw_shield(canvas& c, float cx, float cy, float w, float s) {
    // The height follows from the width, 1.2 times as much, and cy is the middle of the whole
    // shield.
    const float h = w * 1.2f;
    auto inside = [&](float x, float y) {
        const float u = (x - cx) / (w / 2.0f), v = (y - (cy - h / 2.0f)) / h;
        if (v < 0.0f || v > 1.0f) return false;
        // The sides are straight down to 45 percent of the height and then curve to the point; at
        // 72.5 percent the half width is 0.71. The max keeps a rounding error at the very tip from
        // giving a root of a negative number.
        const float half = v < 0.45f ? 1.0f : std::sqrt(std::max(0.0f, 1.0f - (v - 0.45f) / 0.55f));
        return std::fabs(u) < half;
    };
    c.fill_shape(inside, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // The cross-bar lies above the middle, by 0.12 of the height, where the shield is still at
        // its full width.
        const bool cross = std::fabs(fx - cx) < 2.0f * s || std::fabs(fy - (cy - h * 0.12f)) < 2.0f * s;
        if (cross) return metal(k_gold, (fy - cy + h / 2.0f) / h, 0.6f);
        return lit(k_cloth_red, 0.8f + 0.3f * (1.0f - (fx - cx + w / 2.0f) / w));
    });
}

// The curve a blow sweeps, as a trail of fading strokes.
void draw_swing(canvas& c, float cx, float cy, float radius, float from, float to, float s) {
    c.fill_shape([&](float x, float y) {
        const float d = std::hypot(x - cx, y - cy);
        // atan2 answers from -pi to pi, so from and to must lie within that range with from below
        // to. An arc across the left-hand side, where the angle jumps, cannot be asked for. Rows
        // count downwards, so negative angles are above the centre.
        const float a = std::atan2(y - cy, x - cx);
        return std::fabs(d - radius) < 1.6f * s && a > from && a < to;
    }, [&](int32_t x, int32_t y) {
        const float a = std::atan2(static_cast<float>(y) - cy, static_cast<float>(x) - cx);
        // The trail is dim where the blow begins, 0.5, and brightens to 1.1 where it ends, next to
        // the arrow head.
        return lit(hex(0xfff0c0), 0.5f + 0.6f * clamp01((a - from) / (to - from)));
    }, 0.85f);
    // The arrow sits at the arc's end and points along the tangent in the direction of growing
    // angles, the way the blow moves.
    const float ex = cx + radius * std::cos(to), ey = cy + radius * std::sin(to);
    draw_arrow(c, ex, ey, -std::sin(to), std::cos(to), 9.0f * s, hex(0xfff0c0));
}

// Where the keys picture puts its pieces: the list (or panel) it frames,
// the plaque's centre and the scale of the pieces (1 at 640x480).
struct keys_layout {
    float s = 1.0f;
    // The frame's corners in pixels of the canvas. draw_keys_art puts the key bands into the
    // margins outside x0 and x1 and turns the corner pieces by comparing with plaque_x, so
    // plaque_x has to lie between the two.
    float x0 = 60, y0 = 56, x1 = 574, y1 = 440;
    float plaque_x = 292, plaque_y = 35;
    // The small picture has room for fewer diagrams under the keys.
    bool diagrams = true;
};

// The frame that the statistics' panel and the control layout's list sit
// in: the plaque of the title, gold corners, and in the two margins the keys
// of the fighter's feet and of his sword arm.
void draw_keys_art(canvas& c, const keys_layout& l) {
    const float s = l.s;
    // Sizes pass through S, while the places taken from the layout are already in pixels and do
    // not. Scaling those as well would halve them twice in the small picture.
    auto S = [s](float v) { return v * s; };
    const float px0 = l.plaque_x - S(120), px1 = l.plaque_x + S(120), py0 = l.plaque_y - S(15), py1 = l.plaque_y + S(15);
    c.fill_shape([&](float x, float y) { return in_rounded_rect(x, y, px0, py0, px1, py1, S(6)); },
                 [&](int32_t, int32_t y) { return metal(hex(0x6a4a2a), (static_cast<float>(y) - py0) / (py1 - py0), 0.3f); });
    bronze_frame(c, static_cast<int32_t>(px0), static_cast<int32_t>(py0), static_cast<int32_t>(px1), static_cast<int32_t>(py1),
                 std::max(2, static_cast<int32_t>(S(3))), k_bronze, false);
    const std::array<std::array<float, 2>, 4> corners{{{l.x0, l.y0}, {l.x1, l.y0}, {l.x0, l.y1}, {l.x1, l.y1}}};
    for (const auto& [cx, cy] : corners) {
        // Each corner piece is turned towards the inside: the side of the plaque decides for x and
        // the middle of the frame for y.
        const float sx = cx < l.plaque_x ? 1.0f : -1.0f, sy = cy < (l.y0 + l.y1) / 2.0f ? 1.0f : -1.0f;
        c.fill_shape([&](float x, float y) {
            const float u = (x - cx) * sx, v = (y - cy) * sy;
            return (u >= -S(5) && u < S(40) && v >= -S(5) && v < S(2)) || (u >= -S(5) && u < S(2) && v >= -S(5) && v < S(40));
        }, [&](int32_t, int32_t y) { return metal(k_gold, clamp01(((static_cast<float>(y) - cy) * sy + S(5)) / S(10)), 0.8f); },
                     1.0f, static_cast<int32_t>(cx - S(45)), static_cast<int32_t>(cy - S(45)), static_cast<int32_t>(cx + S(45)),
                     static_cast<int32_t>(cy + S(45)));
    }
    const float band_top = l.y0 + S(20), band_bottom = l.y1 - S(16);
    // The bands are centred in the margins. With the default layout these are 30 and 607, so the
    // left band covers 5 to 55 and the right one 579 to 635. In the small picture they are 15 and
    // 303.5.
    const float left = l.x0 / 2.0f, right = (l.x1 + static_cast<float>(c.width())) / 2.0f;
    const float key = S(14), step = S(16);
    const rgb ink = hex(0xe8c878);
    // Left: the feet. W, A S D, Q and E, then where they take him, the bar
    // that jumps and the key that climbs.
    leather_band(c, left - S(25), band_top, left + S(25), band_bottom, s);
    const float col[3] = {left - step, left, left + step};
    // y is the row from which the pieces of both bands are placed. It is at the top key now, 104
    // in the large picture, and moves below the keys further down, so code that uses it depends on
    // where it stands.
    float y = band_top + S(28);
    draw_keycap(c, col[1], y, key, key, "W", s);
    draw_keycap(c, col[0], y + step + S(1), key, key, "A", s);
    draw_keycap(c, col[1], y + step + S(1), key, key, "S", s);
    draw_keycap(c, col[2], y + step + S(1), key, key, "D", s);
    draw_keycap(c, col[0], y + 2 * step + S(9), key, key, "Q", s);
    draw_keycap(c, col[2], y + 2 * step + S(9), key, key, "E", s);
    // Right: the sword arm. The keypad's eight directions around the middle.
    leather_band(c, right - S(28), band_top, right + S(28), band_bottom, s);
    const float pad[3] = {right - S(17), right, right + S(17)};
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) {
            // The pad starts 4 above the row of "W" and has a spacing of 17 for its arrows, one
            // more than the letter keys.
            const float ky = y + static_cast<float>(j) * S(17) - S(4);
            draw_keycap(c, pad[i], ky, key, key, "", s);
            // The key's place in the grid is its direction: i - 1 and j - 1 run from -1 to 1, so
            // the upper left key points up and left, and the middle one gets the dot.
            draw_arrow(c, pad[i], ky - S(1), static_cast<float>(i - 1), static_cast<float>(j - 1), S(9), hex(0x7a1408));
        }
    // Past the three rows of keys; in the large picture y goes from 104 to 182.
    y += 3 * step + S(30);
    if (!l.diagrams) {
        // The small picture: where the feet take him, the blade and the shield.
        draw_arrow(c, col[1], y, 0.0f, -1.0f, S(18), ink);
        draw_arrow(c, col[1], y + S(30), 0.0f, 1.0f, S(18), ink);
        draw_arrow(c, col[0], y + S(64), -1.0f, 0.0f, S(14), ink);
        draw_arrow(c, col[2], y + S(64), 1.0f, 0.0f, S(14), ink);
        draw_upright_sword(c, pad[1], y - S(24), S(110), s);
        draw_shield(c, pad[1], y + S(128), S(34), s);
        return;
    }
    draw_arrow(c, col[1], y, 0.0f, -1.0f, S(18), ink);
    draw_arrow(c, col[1], y + S(30), 0.0f, 1.0f, S(18), ink);
    draw_swing(c, col[1], y + S(15), S(17), -2.9f, -1.75f, s);
    draw_arrow(c, col[0], y + S(64), -1.0f, 0.0f, S(14), ink);
    draw_arrow(c, col[2], y + S(64), 1.0f, 0.0f, S(14), ink);
    // The cap is wide and low, and its scale of 0.7 makes the word small enough for it. The full
    // scale would set it half as large again.
    draw_keycap(c, col[1], y + S(106), S(42), S(12), "SPACE", s * 0.7f);
    draw_swing(c, col[1], y + S(154), S(15), -3.0f, -0.2f, s);
    draw_keycap(c, col[1], y + S(200), key, key, "C", s);
    draw_arrow(c, col[1], y + S(222), 0.0f, -1.0f, S(12), ink);
    // The blade the keypad steers, its swing and the shield of the parries.
    draw_upright_sword(c, pad[1], y - S(24), S(150), s);
    draw_swing(c, pad[1], y + S(52), S(22), -1.2f, 1.2f, s);
    draw_shield(c, pad[1], y + S(184), S(34), s);
}

void write_keys_pictures(const fs::path& menu) {
    canvas c(640, 480);
    draw_keys_art(c, keys_layout{});
    save(c, menu / "keys.bmp");
}

// The ladder's bar under the current round's opponents: their faces stand on
// its left (one, two or three of them, 85 pixels apart), so its name is cut
// into a bronze plate at the right end, which no face covers.
void engrave_head_bar(canvas& c) {
    const float x0 = 236.0f, x1 = 284.0f, y0 = 9.0f, y1 = 41.0f;
    c.fill_shape([&](float x, float y) { return in_rounded_rect(x, y, x0, y0, x1, y1, 4); },
                 [&](int32_t, int32_t y) { return metal(k_bronze, (static_cast<float>(y) - y0) / (y1 - y0), 0.5f); });
    c.bevel(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1), static_cast<int32_t>(y1), 1, 0.5f);
    const lettering name = letter(serif_bold, 12, "FOES");
    // Centred by the measured size of the word, so another word or font size would stay in the
    // plate's middle as long as it fits its 48 by 32 pixels.
    const int32_t tx = static_cast<int32_t>((x0 + x1) / 2.0f) - name.width / 2;
    const int32_t ty = static_cast<int32_t>((y0 + y1) / 2.0f) - name.height / 2;
    // Cut into the metal: a lit lower lip, then the dark groove.
    draw_lettering(c, name, tx + 1, ty + 1, [](float, float) { return hex(0xe8c890); }, k_black, 0, 0);
    draw_lettering(c, name, tx, ty, [](float, float) { return hex(0x2a1808); }, k_black, 0, 0);
}

void write_head_bar(const fs::path& folder) {
    canvas c(290, 50);
    c.fill_shape([](float x, float y) { return in_rounded_rect(x, y, 0, 0, 290, 50, 8); },
                 [](int32_t, int32_t y) { return lit(hex(0x3a2a1a), 0.9f + 0.3f * static_cast<float>(y) / 50.0f); });
    bronze_frame(c, 0, 0, 290, 50, 4, k_bronze, true);
    // The plate comes after the frame and stays inside it: the frame's inner edge is at 286 and
    // the plate ends at 284.
    engrave_head_bar(c);
    save(c, folder / "head_bar.bmp");
}

void write_skull(const fs::path& folder) {
    canvas c(32, 32);
    const rgb bone = hex(0xe8e0c8);
    // Crossed bones behind.
    for (const float s : {1.0f, -1.0f})
        c.fill_shape([&](float x, float y) {
            // The axes are turned by 45 degrees, 0.707 being the sine and cosine of that angle.
            // The sign s mirrors the turn, so the two passes draw the two crossing bones.
            const float u = (x - 16.0f) * 0.707f + s * (y - 16.0f) * 0.707f, v = -(x - 16.0f) * 0.707f * s + (y - 16.0f) * 0.707f;
            // A shaft 28 long and 4.4 thick with two round knobs at each end. Taking the absolute
            // value of u draws both ends at once.
            return (std::fabs(u) < 14.0f && std::fabs(v) < 2.2f) || std::hypot(std::fabs(u) - 13.0f, std::fabs(v) - 2.2f) < 2.6f ||
                   std::hypot(std::fabs(u) - 13.0f, std::fabs(v) + 2.2f) < 2.6f;
        }, [&](int32_t, int32_t) { return bone; });
    c.fill_shape([](float x, float y) { return std::hypot(x - 16.0f, (y - 13.0f) * 1.1f) < 9.5f || (std::fabs(x - 16.0f) < 5.5f && y > 16 && y < 25); },
                 [&](int32_t x, int32_t y) { return lit(bone, 1.1f - 0.02f * static_cast<float>(y) - 0.01f * static_cast<float>(x)); });
    for (const float ex : {12.0f, 20.0f})
        c.fill_shape([&](float x, float y) { return std::hypot(x - ex, y - 14.0f) < 2.8f; }, [](int32_t, int32_t) { return hex(0x100808); });
    c.fill_shape([](float x, float y) { return std::fabs(x - 16.0f) < 1.4f && y > 17 && y < 21; }, [](int32_t, int32_t) { return hex(0x100808); });
    // A dark rim so it reads on any frame.
    canvas rimmed(32, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            // The largest coverage among the pixel and its neighbours, with those outside the
            // square left out. Any pixel touching the skull turns dark, which widens the shape by
            // one pixel on every side.
            float near = 0.0f;
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t i = -1; i <= 1; ++i)
                    if (x + i >= 0 && y + j >= 0 && x + i < 32 && y + j < 32) near = std::max(near, c.coverage(x + i, y + j));
            if (near > 0.0f) rimmed.blend(x, y, hex(0x080404), near);
        }
    // The dark copy also lies beneath the skull itself, so the skull is drawn over it and only the
    // extra pixel around it stays visible.
    rimmed.draw(c, 0, 0);
    save(rimmed, folder / "skulbone.bmp");
}

void write_cross(const fs::path& folder) {
    for (int32_t state = 0; state < 4; ++state) {
        canvas c(40, 40);
        const rgb ring_colour = state == 1 ? hex(0xf8d060) : state == 2 ? hex(0x8a6028) : state == 3 ? hex(0x707070) : k_bronze;
        const rgb x_colour = state == 3 ? hex(0x505050) : state == 1 ? hex(0xff4030) : hex(0xb01810);
        c.fill_shape([](float x, float y) { return std::hypot(x - 20.0f, y - 20.0f) < 19.0f; },
                     [&](int32_t, int32_t y) { return metal(ring_colour, static_cast<float>(y) / 40.0f, 0.5f); });
        c.fill_shape([](float x, float y) { return std::hypot(x - 20.0f, y - 20.0f) < 14.0f; },
                     [](int32_t, int32_t) { return hex(0x201814); });
        for (const float s : {1.0f, -1.0f})
            c.fill_shape([&](float x, float y) {
                // u and v are not divided by the square root of 2, so the limits are larger than
                // the true sizes: 4 means 2.8 pixels to either side of a bar and 17 means 12
                // pixels along it, inside the dark disc of 14.
                const float u = (x - 20.0f) + s * (y - 20.0f), v = (x - 20.0f) - s * (y - 20.0f);
                return std::fabs(u) < 4.0f && std::fabs(v) < 17.0f && std::hypot(x - 20.0f, y - 20.0f) < 13.0f;
            }, [&](int32_t, int32_t y) { return metal(x_colour, static_cast<float>(y) / 40.0f, 0.4f); });
        save(c, folder / ("cross" + std::to_string(state) + ".bmp"));
    }
}

// --- The pictures of play ------------------------------------------------------

// Play shows pictures on the terrain's palette, keyed by its greenest entry
// (the colour the game page keys pictures by). The art never uses that entry.
struct play_palette {
    // The palette is filled before the key is looked for, because nearest_color searches what has
    // been set so far. The raw values are kept as well, for the search in nearest and for the
    // saved pictures.
    play_palette() {
        const std::array<uint8_t, 768> p = sample::game_palette6();
        palette.clear();
        for (int32_t i = 0; i < 256; ++i)
            palette.set_color(i, p[static_cast<size_t>(3 * i)], p[static_cast<size_t>(3 * i + 1)],
                              p[static_cast<size_t>(3 * i + 2)]);
        key = palette.nearest_color(0.0f, 255.0f, 0.0f, false);
        entries = p;
    }
    // The nearest entry of the colour (0 to 1 a channel) that is neither the
    // key nor black, which textures leave out.
    uint8_t nearest(const rgb& c) const {
        // The search begins at 1, which leaves entry 0 out. Should two entries be equally near,
        // the lower index wins, because the comparison below is strict.
        int32_t best = 1;
        float best_distance = 1e30f;
        for (int32_t i = 1; i < 256; ++i) {
            if (i == key) continue;
            // The colour is scaled to 63 since the palette's channels have six bits. Comparing on
            // the 0 to 1 scale would measure against values 63 times too large.
            const float dr = c.r * 63.0f - static_cast<float>(entries[static_cast<size_t>(3 * i)]);
            const float dg = c.g * 63.0f - static_cast<float>(entries[static_cast<size_t>(3 * i + 1)]);
            const float db = c.b * 63.0f - static_cast<float>(entries[static_cast<size_t>(3 * i + 2)]);
            const float d = dr * dr + dg * dg + db * db;
            if (d < best_distance) {
                best = i;
                best_distance = d;
            }
        }
        return static_cast<uint8_t>(best);
    }
    rgb_palette palette;
    int32_t key = 0;
    std::array<uint8_t, 768> entries{};
};

const play_palette& game_colours() {
    // Built at the first call and kept until the program ends, so the reference stays valid for
    // every caller and the palette is prepared once.
    static const play_palette p;
    return p;
}

void save_for_play(const canvas& c, const fs::path& path) {
    const play_palette& p = game_colours();
    writers::bmp_picture picture;
    picture.width = c.width();
    picture.height = c.height();
    picture.palette = p.entries;
    // The picture starts as nothing but the key, and the loop below sets the covered pixels. What
    // the art leaves empty is thereby transparent.
    picture.pixels.assign(static_cast<size_t>(c.width() * c.height()), static_cast<uint8_t>(p.key));
    // A pixel is either painted or left out, with the limit at half coverage. Since nearest passes
    // over the key, a painted pixel cannot turn transparent by its colour.
    for (int32_t y = 0; y < c.height(); ++y)
        for (int32_t x = 0; x < c.width(); ++x)
            if (c.coverage(x, y) >= 0.5f) picture.pixels[static_cast<size_t>(y * c.width() + x)] = p.nearest(c.at(x, y));
    // The folders of the single terrains are made here; write_front_end_art creates just the two
    // above them.
    fs::create_directories(path.parent_path());
    if (!writers::write_bmp_file(path, picture)) throw std::runtime_error("cannot write " + path.string());
}

// The in-game options menu's banner: a sword sliding in across the top of
// the view, large for 640x480 ("swordbg") and small for 320x200 ("swordsm").
void write_play_sword(const fs::path& folder, const char* base, float scale) {
    // Everything scales together, so the motion looks the same at both sizes. A scale of 1.2 gives
    // 480 by 108 pixels and 0.6 gives 240 by 54.
    const auto w = static_cast<int32_t>(400.0f * scale), h = static_cast<int32_t>(90.0f * scale);
    constexpr int32_t frames = 9;
    writers::ban_description ban;
    ban.comment = "the sword slides in over the in-game menu";
    // The bitmaps come from save_for_play, which fills with this key, so the menu's own key would
    // be wrong here.
    ban.transparent = game_colours().key;
    ban.rate = 24;
    ban.repeat = false;
    for (int32_t f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / static_cast<float>(frames - 1);
        const float offset = (1.0f - t) * (1.0f - t) * 420.0f * scale;
        canvas c(w, h);
        draw_sword(c, 16.0f * scale + offset, 45.0f * scale, 300.0f * scale, scale);
        const std::string name = base + std::to_string(f);
        save_for_play(c, folder / (name + ".bmp"));
        ban.frames.push_back(name);
    }
    if (!writers::write_ban_file(folder / (std::string(base) + ".ban"), ban))
        throw std::runtime_error(std::string("cannot write ") + base + ".ban");
}

using saver = void (*)(const canvas&, const fs::path&);

// Gives canvas::save the form of a saver, so that the same painting code can write for the menu
// or, with save_for_play, for play.
void save_menu_keyed(const canvas& c, const fs::path& path) { c.save(path, true); }

// Inside this function the parameter save hides the helper of the same name. Each picture
// therefore goes through the chosen saver, which settles both its palette and its key.
void write_divider_pieces(const fs::path& options, saver save = save_menu_keyed) {
    // Axe heads: a crescent blade on a haft stub, facing outward.
    for (const bool left : {true, false}) {
        canvas c(14, 16);
        c.fill_shape([&](float x, float y) {
            // The left axe is the right one mirrored: u counts from the haft's side outwards in
            // both.
            const float u = left ? 14.0f - x : x;
            const float crescent = std::hypot(u - 2.0f, y - 8.0f);
            // The blade is what lies inside the circle of radius 9 around (2, 8) but outside the
            // one of radius 6 around (0, 8). On the middle row that is from u 6 to 11. The haft
            // fills the part below 6, so the two meet there.
            return (crescent < 9.0f && crescent > 0.0f && u > 4.0f && std::hypot(u - 0.0f, y - 8.0f) > 6.0f) || (u < 6.0f && std::fabs(y - 8.0f) < 1.5f);
        }, [&](int32_t x, int32_t y) {
            const float u = left ? 14.0f - static_cast<float>(x) : static_cast<float>(x);
            return u < 6.0f ? metal(k_wood, static_cast<float>(y) / 16.0f, 0.2f) : metal(k_steel, static_cast<float>(y) / 16.0f, 0.9f);
        });
        save(c, options / (left ? "axeleft.bmp" : "axeright.bmp"));
    }
    canvas dagger(12, 8);
    dagger.fill_shape([](float x, float y) { return (std::fabs(y - 1.0f) < 1.2f && x > 2 && x < 10) || (std::fabs(x - 6.0f) < 1.0f && y < 8 && y > 1); },
                      [](int32_t, int32_t y) { return metal(k_gold, static_cast<float>(y) / 8.0f, 0.6f); });
    save(dagger, options / "dagger.bmp");
    canvas stud(6, 5);
    // A small triangle standing on its point: 3 pixels to either side at the top, losing half a
    // pixel with each row.
    stud.fill_shape([](float x, float y) { return std::fabs(x - 3.0f) < 3.0f - y * 0.5f && y < 5.0f; },
                    [](int32_t, int32_t y) { return metal(k_gold, static_cast<float>(y) / 5.0f, 0.8f); });
    save(stud, options / "tripoint.bmp");
}

// A terrain's thumbnail: a small painted scene of the level in a frame.
// The courtyard is seen from its gate; the training ground is a yard of
// beaten earth with a practice post, a plank fence and a lava pit.
void write_terrain_thumbnail(const fs::path& path, uint32_t seed, bool training) {
    constexpr int32_t w = 120, h = 64;
    canvas c(w, h);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // The sky is shared by both scenes and fills the first 22 rows; the rows below depend on
        // the terrain.
        if (fy < 22.0f) return mix(hex(0x5080c0), hex(0xb0d0f0), fy / 22.0f);
        if (training) {
            if (fy < 36.0f) {
                // The fence: upright planks on a rail.
                rgb fence = wood_grain(fx * 3.0f, fy * 0.6f, seed, hex(0x6a4424));
                if (std::fmod(fx, 9.0f) < 1.0f) fence = lit(fence, 0.45f);
                // Where the fence would rise above a wavy line, between rows 22 and 26, the sky's
                // colours are put back, which gives the planks uneven tops.
                if (fy < 24.0f + 2.0f * std::sin(fx * 0.9f)) fence = mix(hex(0x5080c0), hex(0xb0d0f0), fy / 22.0f);
                return fence;
            }
            const float n = sample::fbm(fx * 2.0f, fy * 2.0f, 1024, 16, 4, seed + 2);
            rgb ground = lit(hex(0x8a6a44), 0.6f + 0.35f * n + 0.25f * (fy - 36.0f) / 28.0f);
            // The lava pit on the right glows through a crust.
            const float dx = (fx - 92.0f) / 20.0f, dy = (fy - 50.0f) / 7.0f;
            const float pit = dx * dx + dy * dy;
            if (pit < 1.0f) {
                const float crust = sample::fbm(fx * 3.0f, fy * 3.0f, 1024, 8, 3, seed + 4);
                // The lava is yellow where the crust is thin and dark red where it is thick.
                // Adding 0.4 times pit, which grows from 0 in the middle to 1 at the rim, makes
                // the crust close up towards the edge.
                return mix(hex(0xffd040), hex(0x6a1000), clamp01(crust * 1.4f - 0.2f + 0.4f * pit));
            }
            // A ring around the pit catches its glow: 60 percent right at the rim, falling to
            // nothing where pit reaches 1.6, so it runs into the bare ground without a step.
            if (pit < 1.6f) return mix(ground, hex(0xc04010), 0.6f * (1.6f - pit) / 0.6f);
            return ground;
        }
        if (fy < 44.0f) {
            rgb wall = stone_wall(fx * 2.0f, fy * 2.0f, 24.0f, 12.0f, seed, hex(0x908070));
            // The gate in the middle.
            if (std::fabs(fx - 60.0f) < 10.0f && fy > 28.0f) wall = wood_grain(fx * 3.0f, fy, seed + 1, hex(0x5a3418));
            return wall;
        }
        // Rows of paving 5 pixels high with joints every 12 pixels. Odd rows are shifted by 6,
        // half a stone, so the joints do not line up: row 46 lies in course 9 and is shifted, row
        // 51 in course 10 and is not.
        const float tile = std::fmod(fx + (static_cast<int32_t>(fy / 5.0f) % 2) * 6.0f, 12.0f) < 1.0f || std::fmod(fy, 5.0f) < 0.8f ? 0.6f : 1.0f;
        return lit(hex(0x8a8478), tile * (0.7f + 0.3f * (fy - 44.0f) / 20.0f));
    });
    if (training) {
        // The practice post with its cross-bar, wrapped in straw.
        c.fill_shape([](float x, float y) { return std::fabs(x - 44.0f) < 3.0f && y > 18.0f && y < 54.0f; },
                     [&](int32_t x, int32_t y) {
                         return wood_grain(static_cast<float>(x) * 4.0f, static_cast<float>(y), seed + 6, hex(0x7a5028));
                     });
        c.fill_shape([](float x, float y) { return std::fabs(y - 27.0f) < 2.0f && std::fabs(x - 44.0f) < 12.0f; },
                     [&](int32_t x, int32_t y) {
                         return wood_grain(static_cast<float>(y) * 4.0f, static_cast<float>(x), seed + 7, hex(0x6a4420));
                     });
        c.fill_shape([](float x, float y) { return std::fabs(x - 44.0f) < 5.0f && y > 30.0f && y < 42.0f; },
                     [](int32_t x, int32_t y) {
                         // Every fourth diagonal is darker, which reads as straw wound round the
                         // post.
                         const bool band = (x + y) % 4 == 0;
                         return lit(hex(0xd8b860), band ? 0.7f : 1.0f);
                     });
        // The post's shadow lies on the ground at its foot, three pixels to the right of it. It
        // darkens the finished picture, post included, so it must come after both.
        c.shade_shape([](float x, float y) {
            const float dx = (x - 47.0f) / 9.0f, dy = (y - 55.0f) / 2.5f;
            return dx * dx + dy * dy < 1.0f ? 0.6f : 1.0f;
        }, 30, 50, 60, 60);
    }
    // The frame goes on last and covers the scene's outer three pixels.
    bronze_frame(c, 0, 0, w, h, 3, k_bronze, false);
    save(c, path, false);
}

// One thumbnail for each terrain of the hand-written list, by its index.
void write_terrain_thumbnails(const fs::path& text, const fs::path& menu) {
    std::ifstream in(text / "misc" / "terrains.lst");
    int32_t index = 0;
    // The index counts lines from 0, blank ones included, and becomes the number in the file's
    // name, so the order of the list decides which terrain a thumbnail belongs to.
    for (std::string line; std::getline(in, line); ++index) {
        // The folder is the text up to the first space, or the whole line if it has none.
        const std::string folder = line.substr(0, line.find(' '));
        // The seed moves with the index, so two terrains of the same kind still differ in their
        // stones and noise.
        write_terrain_thumbnail(menu / ("arenath" + std::to_string(index) + ".bmp"), 101u + static_cast<uint32_t>(index),
                                folder == "training");
    }
    // A list that cannot be opened gives no lines either, so this reports both a missing and an
    // empty list.
    if (index == 0) throw std::runtime_error("no terrains in misc/terrains.lst");
}

// The colour lookup of the palette, so the menu never builds it itself.
void write_colour_lookup(const fs::path& misc) {
    const std::array<uint8_t, 768> p = writers::front_end_palette();
    rgb_palette palette;
    palette.clear();
    for (int32_t i = 0; i < 256; ++i) palette.set_color(i, p[static_cast<size_t>(3 * i)], p[static_cast<size_t>(3 * i + 1)], p[static_cast<size_t>(3 * i + 2)]);
    color_lookup lookup;
    // The lookup is built from the finished palette, so all 256 entries must be set before this.
    // If the front end's palette changes, this file has to be written again to match it.
    lookup.build(palette);
    const std::string bytes = lookup.to_bytes();
    fs::create_directories(misc);
    // Binary mode keeps the bytes as they are; in text mode some platforms would change those that
    // look like line ends.
    std::ofstream out(misc / "rgblook.bin", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed opening makes the write fail too, so this one test covers both.
    if (!out) throw std::runtime_error("cannot write misc/rgblook.bin");
}

// The keys pictures of play, on the game's palette: the control layout over
// the fight at 640x480 and, smaller, at 320x200.
void write_play_keys_pictures(const fs::path& folder) {
    canvas large(640, 480);
    // The default layout is the one used for the menu's picture, so the two match in everything
    // but palette and key.
    draw_keys_art(large, keys_layout{});
    save_for_play(large, folder / "keys.bmp");
    canvas small(320, 200);
    keys_layout compact;
    // Half the scale for half the width. The height is not halved, as 200 rows are fewer than half
    // of 480: y1 is 180 where half of 440 would be 220, beyond the picture. That shorter band is
    // why the diagrams are reduced.
    compact.s = 0.5f;
    compact.x0 = 30;
    compact.y0 = 28;
    compact.x1 = 287;
    compact.y1 = 180;
    compact.plaque_x = 146;
    compact.plaque_y = 17;
    compact.diagrams = false;
    draw_keys_art(small, compact);
    save_for_play(small, folder / "keys_cfg.bmp");
}

// A menu picture moved onto the game's palette, colour for colour, its key
// becoming play's key.
writers::bmp_picture for_play(const writers::bmp_picture& menu) {
    const play_palette& p = game_colours();
    // One table for the 256 entries, worked out before the pixels are touched. The search through
    // the palette then runs at most 256 times, however large the picture is.
    std::array<uint8_t, 256> map{};
    for (int32_t i = 0; i < 256; ++i) {
        const auto e = static_cast<size_t>(3 * i);
        // The key is handled by its index and not by its colour, so an ordinary entry of the same
        // colour is still matched as a colour. Since nearest passes over play's key, a solid pixel
        // cannot become transparent. The division by 63 takes the six-bit channels to 0 to 1.
        map[static_cast<size_t>(i)] =
            i == writers::menu_colour::key
                ? static_cast<uint8_t>(p.key)
                : p.nearest({menu.palette[e] / 63.0f, menu.palette[e + 1] / 63.0f, menu.palette[e + 2] / 63.0f});
    }
    // A copy keeps the size and leaves the caller's picture as it was; palette and pixels are
    // replaced together, since either alone would show wrong colours.
    writers::bmp_picture out = menu;
    out.palette = p.entries;
    for (uint8_t& px : out.pixels) px = map[px];
    return out;
}

// Makes the picture's folder if it is not there and turns a failed write into an exception, as
// save_for_play does for canvases.
void save_picture(const writers::bmp_picture& picture, const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (!writers::write_bmp_file(path, picture)) throw std::runtime_error("cannot write " + path.string());
}

// The options menu's sliders and the control layout's scroll arrows over
// play, from the terrain's folder.
void write_play_option_pieces(const fs::path& folder) {
    // The painters take the size as 1 or 2, but the caps, stops and thumbs are named from 0: size
    // 2 becomes barcapl1.bmp.
    for (int32_t s = 1; s <= 2; ++s) {
        const std::string n = std::to_string(s - 1);
        save_picture(for_play(writers::bar_cap_picture(true, s)), folder / ("barcapl" + n + ".bmp"));
        save_picture(for_play(writers::bar_cap_picture(false, s)), folder / ("barcapr" + n + ".bmp"));
        save_picture(for_play(writers::bar_stop_picture(s)), folder / ("barstop" + n + ".bmp"));
        save_picture(for_play(writers::slider_thumb_picture(s)), folder / ("slider" + n + ".bmp"));
        for (int32_t state = 0; state < 4; ++state) {
            // The scroll arrows keep the size as 1 or 2 in their names and add the state: size 2
            // in state 3 is scrlup23.bmp.
            const std::string suffix = std::to_string(s) + std::to_string(state) + ".bmp";
            save_picture(for_play(writers::scroll_arrow_picture(true, state, s)), folder / ("scrlup" + suffix));
            save_picture(for_play(writers::scroll_arrow_picture(false, state, s)), folder / ("scrldn" + suffix));
        }
    }
}

// The credits' hall: a dark tapestry hangs down the middle, where the lines
// roll, between two torches on the stone.
void write_credits_background(const fs::path& folder) {
    constexpr int32_t w = 640, h = 480;
    constexpr float t0 = 150.0f, t1 = 490.0f;
    canvas c(w, h);
    c.paint([&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const rgb wall = stone_wall(fx, fy, 72.0f, 36.0f, 131, k_cold_stone);
        // The brighter torch counts at each point. Both pools are narrow, 150 pixels, with a low
        // floor of 0.12, so the hall stays dark away from them.
        const float light = std::max(pool_of_light(fx, fy, 70.0f, 190.0f, 150.0f, 0.12f),
                                     pool_of_light(fx, fy, 570.0f, 190.0f, 150.0f, 0.12f)) *
                            vignette(fx, fy, w, h, 0.5f);
        return torch_lit(wall, light);
    });
    // The tapestry: deep blue wool with a faint lattice, gold borders, and
    // a fringe at its foot.
    c.fill_shape([&](float x, float y) { return x >= t0 && x < t1 && y < h - 18.0f; }, [&](int32_t x, int32_t y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float weave = 0.9f + 0.1f * sample::hash01(x, y, 133);
        const float fold = 0.8f + 0.2f * std::sin((fx - t0) / (t1 - t0) * 2.0f * pi * 3.0f);
        // Cells of 40 pixels, with u and v measured from each cell's middle. Adding 1000, a
        // multiple of 40, keeps fmod's argument positive without moving the pattern.
        const float u = std::fmod(fx - t0 + 1000.0f, 40.0f) - 20.0f, v = std::fmod(fy + 1000.0f, 40.0f) - 20.0f;
        // The points where the two distances add up to 18 form a diamond in each cell, drawn two
        // pixels thick by this measure.
        const bool lattice = std::fabs(std::fabs(u) + std::fabs(v) - 18.0f) < 1.0f;
        // The distance to the nearer side decides first: gold below 10, a dark red strip to 14,
        // and the wool beyond. Both borders therefore mirror each other and cover the lattice.
        const float edge = std::min(fx - t0, t1 - fx);
        if (edge < 10.0f) return metal(k_gold, edge / 10.0f, 0.4f);
        if (edge < 14.0f) return lit(hex(0x3a0a0a), 0.8f);
        rgb wool = lit(hex(0x141c34), fold * weave);
        if (lattice) wool = lit(hex(0x3a3018), fold);
        return wool;
    });
    // The threads stand 10 apart from x 156 to 486 and are 3 wide, so the last ends at 489, just
    // inside the cloth. They begin in the row where the tapestry stops and vary in length by up to
    // three pixels with the hash.
    for (int32_t k = 0; k < 34; ++k) {
        const float fx = t0 + 6.0f + static_cast<float>(k) * 10.0f;
        c.fill_rect(fx, h - 18.0f, fx + 3.0f, h - 6.0f + 3.0f * sample::hash01(k, 1, 137), k_dark_gold);
    }
    // The rod it hangs from.
    c.fill_shape([&](float x, float y) { return x >= t0 - 12.0f && x < t1 + 12.0f && y < 8.0f; },
                 [](int32_t, int32_t y) { return metal(k_wood, static_cast<float>(y) / 8.0f, 0.3f); });
    // Torches and their flames.
    for (const float tx : {70.0f, 570.0f}) {
        c.fill_rect(tx - 4.0f, 200.0f, tx + 4.0f, 262.0f, hex(0x4a2a12));
        c.fill_rect(tx - 9.0f, 196.0f, tx + 9.0f, 204.0f, hex(0x2a1a0c));
        c.fill_shape([&](float x, float y) {
            const float up = (198.0f - y) / 42.0f;
            return up > 0.0f && up < 1.0f && std::fabs(x - tx) < 10.0f * std::sin(pi * std::sqrt(up)) * (1.0f - 0.5f * up);
        }, [&](int32_t, int32_t y) { return mix(hex(0xffe070), hex(0xd04010), clamp01((198.0f - static_cast<float>(y)) / 42.0f)); });
    }
    // The floor's shadow comes last, so that it falls on the tapestry's foot and the fringe as
    // well as on the wall.
    c.shade_shape([&](float, float y) { return y > 446.0f ? 0.6f : 1.0f; }, 0, 446, w, h);
    save(c, folder / "credits.bmp", false);
}

// The mark beside the chosen slot, move or serial setting.
void write_check(const fs::path& folder) {
    canvas c(24, 20);
    auto stroke = [](float x, float y, float ax, float ay, float bx, float by, float r) {
        const float dx = bx - ax, dy = by - ay;
        // The nearest point of the line from a to b, with t held to 0 to 1 so that the ends are
        // round. The two ends must differ, because the squared length divides.
        const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(x - ax - t * dx, y - ay - t * dy) < r;
    };
    // The two strokes meet at (9, 16), where their round ends join without a gap.
    auto mark = [&](float x, float y, float r) { return stroke(x, y, 4, 11, 9, 16, r) || stroke(x, y, 9, 16, 20, 3, r); };
    // The wide dark mark goes first and the narrower gold one on top, which leaves a rim of 1.4
    // pixels.
    c.fill_shape([&](float x, float y) { return mark(x, y, 3.4f); }, [](int32_t, int32_t) { return hex(0x1a0c04); });
    c.fill_shape([&](float x, float y) { return mark(x, y, 2.0f); },
                 [](int32_t, int32_t y) { return metal(k_gold, static_cast<float>(y) / 20.0f, 0.8f); });
    save(c, folder / "check.bmp");
}

// The two arrow buttons of the custom moves page, in their four states.
void write_arrow_buttons(const fs::path& folder) {
    for (const bool left : {true, false}) {
        for (int32_t state = 0; state < 4; ++state) {
            canvas c(44, 30);
            const rgb body = state == 1 ? hex(0xf8d060) : state == 2 ? hex(0x8a6028) : state == 3 ? hex(0x707070) : k_bronze;
            // One shape serves for the outline and the body: grow pushes its limits outwards. The
            // left arrow is the right one mirrored through u.
            auto arrow = [left](float x, float y, float grow) {
                const float u = left ? 44.0f - x : x;
                const bool shaft = u >= 3.0f - grow && u < 26.0f && std::fabs(y - 15.0f) < 5.0f + grow;
                // The head is about 14 pixels to either side at u 22 and closes at u 41. The shaft
                // runs on to 26, inside the head, so the two overlap.
                const bool head = u >= 22.0f && u < 41.0f + grow && std::fabs(y - 15.0f) < (41.0f + grow - u) * 0.75f;
                return shaft || head;
            };
            // The larger dark arrow is painted first; in the other order it would cover the body.
            c.fill_shape([&](float x, float y) { return arrow(x, y, 1.5f); }, [](int32_t, int32_t) { return hex(0x140a04); });
            c.fill_shape([&](float x, float y) { return arrow(x, y, 0.0f); },
                         [&](int32_t, int32_t y) { return metal(body, static_cast<float>(y) / 30.0f, 0.7f); });
            save(c, folder / ((left ? "sucklt" : "suckrt") + std::to_string(state) + ".bmp"));
        }
    }
}

// The frame of the custom moves page's list, laid over it from x 258: a
// thin bronze border round the rows and the groove the scroll arrows ride.
void write_thin_scroll(const fs::path& folder) {
    // The picture is 382 wide, which with its place at x 258 reaches exactly to the page's right
    // edge at 640.
    constexpr int32_t w = 382, h = 480;
    constexpr float x0 = 98, y0 = 18, x1 = 350, y1 = 446;
    canvas c(w, h);
    c.fill_shape([&](float x, float y) {
        return x >= x0 && x < x1 && y >= y0 && y < y1 && !(x >= x0 + 3 && x < x1 - 3 && y >= y0 + 3 && y < y1 - 3);
    }, [&](int32_t x, int32_t y) {
        // The distance to the nearest side, from 0 at the outer edge to 1 at the inner one, shades
        // the border alike on all four sides.
        const float v = std::min({static_cast<float>(x) - x0, x1 - static_cast<float>(x), static_cast<float>(y) - y0,
                                  y1 - static_cast<float>(y)}) / 3.0f;
        return metal(k_bronze, v, 0.6f);
    });
    c.fill_shape([&](float x, float y) { return x >= 320.0f && x < 344.0f && y >= 90.0f && y < 430.0f; },
                 [](int32_t x, int32_t) { return lit(hex(0x201410), 0.7f + 0.3f * std::fabs(static_cast<float>(x) - 332.0f) / 12.0f); });
    // Gold bars close the groove at both ends. They are 4 pixels wider than it on either side and
    // lie over its first and last rows.
    for (const float y : {90.0f, 430.0f})
        c.fill_rect(316.0f, y - 2.0f, 348.0f, y + 2.0f, k_gold);
    for (const float cx : {x0, x1})
        for (const float cy : {y0, y1})
            c.fill_shape([&](float x, float y) { return std::hypot(x - cx, y - cy) < 5.0f; },
                         [&](int32_t, int32_t y) { return metal(k_gold, (static_cast<float>(y) - cy + 5.0f) / 10.0f, 0.8f); });
    save(c, folder / "thinscro.bmp");
}

}  // namespace

// Data is written below paths.data, and the lists of terrains and characters are read from
// paths.text. The two main folders are made first because the writers below put their files
// straight into them. A failure that throws ends the run there, with the pictures before it
// already written.
void write_front_end_art(const sample_paths& paths) {
    const fs::path menu = paths.data / "mainmenu";
    const fs::path options = paths.data / "options";
    fs::create_directories(menu);
    fs::create_directories(options);
    write_main_menu_background(menu);
    write_logo(menu);
    write_main_menu_sword(menu);
    write_arena_swords(menu);
    write_melee_background(menu, "meleebak.bmp", 91);
    write_list_background(menu);
    write_scroll_bar(menu);
    // The same picture is stored under two names.
    write_loading(menu, "loadingm.bmp");
    write_loading(menu, "loading.bmp");
    write_ring(menu);
    write_banner(menu);
    write_hourglass(menu);
    write_keys_pictures(menu);
    write_head_bar(menu);
    write_skull(menu);
    write_cross(menu);
    write_divider_pieces(options);
    // Each terrain's own set for play, on the game's palette.
    for (const char* terrain : {"courtyard", "training"}) {
        const fs::path folder = options / terrain;
        // The same pieces as for the menu, but through save_for_play, which gives them the game's
        // palette and key and also makes the terrain's folder.
        write_divider_pieces(folder, save_for_play);
        write_play_sword(folder, "swordbg", 1.2f);
        write_play_sword(folder, "swordsm", 0.6f);
        write_play_keys_pictures(folder);
        write_play_option_pieces(folder);
    }
    write_credits_background(menu);
    write_check(menu);
    write_arrow_buttons(menu);
    write_thin_scroll(menu);
    write_terrain_thumbnails(paths.text, menu);
    const std::vector<character> cast = characters_of(paths.text);
    for (size_t i = 0; i < cast.size(); ++i) {
        const character& ch = cast[i];
        // The four states end in 000 to 003 after the prefix. The small portrait has a single
        // state and a name of its own, ending in "s".
        for (int32_t state = 0; state < 4; ++state)
            write_portrait_frame(menu / (ch.prefix + "00" + std::to_string(state) + ".bmp"), ch.title, state, 88, 112, 11);
        write_portrait_frame(menu / (ch.prefix + "s.bmp"), ch.title, 0, 64, 84, 9);
        // "None" gets four files like the others, all of them grey, so the names follow one rule
        // whichever character is chosen.
        for (int32_t v = 0; v < 4; ++v) write_glow(menu / (ch.prefix + "glo" + std::to_string(v) + ".bmp"), i == 0 ? 4 : v, 100, 124);
        // The number in the name is the place in the list, counted from 1 because "None" holds 0.
        // Reordering the list of characters therefore reassigns these files.
        if (i > 0) write_victory(menu / ("tvict" + std::to_string(i) + ".bmp"));
    }
    write_colour_lookup(paths.data / "misc");
}

TALVANE_SAMPLE_GENERATOR(335, write_front_end_art);
