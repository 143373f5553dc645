// The test terrain's look: a set of tileable textures made from noise,
// bricks and planks on the game's palette, the terrain palette picture and
// its shade and translucency tables, two Targa forms for 16-bit colour and the
// animated flames of a body burning in lava.
#include "tools/make_sample_data/textures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "render/palette_manager.h"
#include "tools/make_sample_data/generators.h"
#include "tools/writers/ban_writer.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/iff_writer.h"
#include "tools/writers/le_writer.h"
#include "tools/writers/tga_writer.h"
#include "tools/writers/txm_writer.h"

namespace sample {

namespace {

constexpr int32_t N = texture_side;
constexpr float k_pi = 3.14159265f;

template <typename F>
ramp_picture paint(F&& f) {
    ramp_picture p(N, N);
    for (int32_t y = 0; y < N; ++y)
        for (int32_t x = 0; x < N; ++x) f(static_cast<float>(x), static_cast<float>(y), x, y, p.at(x, y));
    return p;
}

int32_t wrap(int32_t v) { return ((v % N) + N) % N; }

// Rough-hewn blocks in three courses with mortar joints and worn edges.
ramp_picture make_stone() {
    struct course {
        int32_t top, height, offset;
        int32_t widths[3];
    };
    const course courses[3] = {{0, 20, 0, {26, 20, 18}}, {20, 22, 13, {18, 24, 22}}, {42, 22, 6, {30, 16, 18}}};
    return paint([&](float fx, float fy, int32_t x, int32_t y, texel& t) {
        int32_t r = 0;
        while (r < 2 && y >= courses[r + 1].top) ++r;
        const course& c = courses[r];
        const int32_t y_in = y - c.top;
        int32_t xs = wrap(x - c.offset), b = 0;
        while (b < 2 && xs >= c.widths[b]) xs -= c.widths[b++];
        const int32_t x_in = xs, w = c.widths[b];
        const float grain = fbm(fx, fy, N, 4, 4, 5);
        const float fine = value_noise(fx, fy, N, 32, 32, 9);
        if (x_in < 2 || y_in < 2) {
            t = {grey, 0.22f + 0.12f * fine};
            return;
        }
        const int32_t id = r * 4 + b;
        const float tone = 0.52f + 0.18f * (hash01(id, 0, 11) - 0.5f);
        const int32_t dl = x_in - 2, dt = y_in - 2, dr = w - 1 - x_in, db = c.height - 1 - y_in;
        float bevel = 0;
        if (dt < 3) bevel += 0.10f * static_cast<float>(3 - dt) / 3;
        if (dl < 3) bevel += 0.06f * static_cast<float>(3 - dl) / 3;
        if (db < 3) bevel -= 0.16f * static_cast<float>(3 - db) / 3;
        if (dr < 3) bevel -= 0.09f * static_cast<float>(3 - dr) / 3;
        float v = tone + 0.38f * (grain - 0.5f) + 0.12f * (fine - 0.5f) + bevel;
        if (hash01(x, y, 77) < 0.025f) v -= 0.14f;
        t = {hash01(id, 5, 19) < 0.2f ? slate : stone, v};
    });
}

// Red-brown bricks in staggered courses with thin grey mortar.
ramp_picture make_brick() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const int32_t course = y / 8, y_in = y % 8;
        const int32_t xs = wrap(x + (course % 2 != 0 ? 8 : 0));
        const int32_t x_in = xs % 16, id = course * 4 + xs / 16;
        const float noise = fbm(fx, fy, N, 8, 3, 21);
        if (y_in == 7 || x_in == 15) {
            t = {stone, 0.46f + 0.12f * (noise - 0.5f)};
            return;
        }
        float v = 0.50f + 0.20f * (hash01(id, 0, 23) - 0.5f) + 0.24f * (noise - 0.5f);
        const float speck = hash01(x, y, 25);
        if (speck < 0.06f) v -= 0.12f;
        if (speck > 0.97f) v += 0.08f;
        if (y_in == 0) v += 0.07f;
        if (y_in == 6) v -= 0.09f;
        if (x_in == 14) v -= 0.05f;
        t = {mahogany, v};
    });
}

// Irregular floor slabs with dark joints.
ramp_picture make_flags() {
    return paint([](float fx, float fy, int32_t, int32_t, texel& t) {
        const cell_distance cd = cells(fx + 0.5f, fy + 0.5f, N, 4, 31);
        const float edge = cd.f2 - cd.f1;
        const float noise = fbm(fx, fy, N, 4, 4, 33);
        if (edge < 1.6f) {
            t = {earth, 0.16f + 0.10f * noise};
            return;
        }
        float v = 0.50f + 0.22f * (cd.id - 0.5f) + 0.30f * (noise - 0.5f);
        if (edge < 4) v -= 0.09f * (4 - edge) / 4;
        t = {cd.id > 0.78f ? stone : slate, v};
    });
}

// Four boards with grain, rings, knots, end joints and nails.
ramp_picture make_planks() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const int32_t plank = x / 16, x_in = x % 16;
        const auto joint = static_cast<int32_t>(hash01(plank, 0, 41) * N);
        const int32_t yy = wrap(y - joint);
        if (x_in == 0 || yy == 0) {
            t = {wood, 0.10f};
            return;
        }
        const bool nail = (yy == 2 || yy == N - 2) && (x_in == 4 || x_in == 12);
        if (nail) {
            t = {steel, 0.40f};
            return;
        }
        const float grain = value_noise(fx, fy, N, 16, 2, 43u + static_cast<uint32_t>(plank));
        const float streak = value_noise(fx, fy, N, 32, 4, 45);
        const float rings = std::sin((static_cast<float>(x_in) * 0.9f + 7 * grain) * 1.4f + static_cast<float>(plank));
        float v = 0.54f + 0.16f * (hash01(plank, 1, 47) - 0.5f) + 0.09f * rings + 0.16f * (streak - 0.5f);
        // One knot per board.
        const float kx = 4 + 8 * hash01(plank, 2, 49), ky = static_cast<float>(N) * hash01(plank, 3, 49);
        float dy = std::fabs(fy - ky);
        dy = std::min(dy, static_cast<float>(N) - dy);
        const float d = std::hypot(static_cast<float>(x_in) - kx, dy * 0.7f);
        if (d < 3) v -= 0.28f * (1 - d / 3);
        else if (d < 4.5f) v += 0.06f;
        if (x_in == 1) v += 0.08f;
        if (x_in == 15) v -= 0.10f;
        if (yy == 1) v -= 0.06f;
        t = {wood, v};
    });
}

// Solid timber: long grain with a few dark streaks and rings, for crates,
// doors and beams.
ramp_picture make_wood() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float warp = value_noise(fx, fy, N, 4, 2, 131);
        const float grain = value_noise(fx, fy, N, 32, 2, 133);
        const float rings = std::sin((fx + 10 * warp) * 2 * k_pi / 8);
        float v = 0.52f + 0.10f * rings + 0.20f * (grain - 0.5f) + 0.06f * (hash01(x, y, 135) - 0.5f);
        if (value_noise(fx, fy, N, 16, 1, 137) > 0.8f) v -= 0.12f;
        t = {wood, v};
    });
}

// Grass with blades and patches of dry grass.
ramp_picture make_grass() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float base = fbm(fx, fy, N, 4, 4, 51);
        const float blades = value_noise(fx, fy, N, 32, 6, 53);
        const float fine_blades = value_noise(fx, fy, N, 64, 16, 54);
        const float fine = hash01(x, y, 55);
        const float patch = value_noise(fx, fy, N, 4, 4, 57) + 0.12f * (hash01(x, y, 59) - 0.5f);
        const float v = 0.44f + 0.30f * (base - 0.5f) + 0.22f * (blades - 0.5f) + 0.22f * (fine_blades - 0.5f) +
                        0.10f * (fine - 0.5f);
        t = {patch > 0.74f ? moss : grass, v + (patch > 0.74f ? 0.06f : 0.0f)};
    });
}

// Earth with a few pebbles lit from the upper left.
ramp_picture make_dirt() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float base = fbm(fx, fy, N, 4, 4, 61);
        const cell_distance cd = cells(fx, fy, N, 8, 63);
        const float radius = 1.2f + 9.0f * cd.id;
        if (cd.id < 0.25f && cd.f1 < radius) {
            const float lit = -(cd.dx + cd.dy) / (1.41f * radius);
            t = {cd.id < 0.1f ? slate : stone, 0.50f + 0.22f * lit + 0.2f * cd.id};
            return;
        }
        float v = 0.40f + 0.36f * (base - 0.5f) + 0.10f * (hash01(x, y, 65) - 0.5f);
        // The shadow a pebble casts to its lower right.
        if (cd.id < 0.25f && cd.f1 < radius + 1.5f && cd.dx + cd.dy > 0) v -= 0.12f;
        t = {earth, v};
    });
}

// Blue water with waves and soft, wandering caustic lines.
ramp_picture make_water() {
    return paint([](float fx, float fy, int32_t, int32_t, texel& t) {
        const float w1 = fbm(fx, fy, N, 2, 3, 71);
        const float w2 = fbm(fx, fy, N, 2, 3, 72);
        const float wx = fx + 10 * (w1 - 0.5f), wy = fy + 10 * (w2 - 0.5f);
        const cell_distance big = cells(wx, wy, N, 4, 73);
        const cell_distance small = cells(wy, wx, N, 8, 75);
        float c1 = std::clamp(1 - (big.f2 - big.f1) / 2.2f, 0.0f, 1.0f);
        float c2 = std::clamp(1 - (small.f2 - small.f1) / 1.6f, 0.0f, 1.0f);
        c1 *= c1;
        c2 *= c2;
        const float waves = std::sin(2 * k_pi * (fy + 8 * w1) / 16);
        t = {water, 0.34f + 0.30f * (w1 - 0.5f) + 0.05f * waves + 0.30f * c1 + 0.14f * c2};
    });
}

// Even skin with faint mottling.
ramp_picture make_skin() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        float v = 0.62f + 0.10f * (fbm(fx, fy, N, 4, 3, 81) - 0.5f) + 0.04f * (hash01(x, y, 83) - 0.5f);
        if (hash01(x, y, 85) < 0.012f) v -= 0.08f;
        t = {skin, v};
    });
}

// Creased leather with a stitched seam.
ramp_picture make_leather() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const cell_distance cd = cells(fx, fy, N, 16, 91);
        const float crease = std::clamp(1 - (cd.f2 - cd.f1) / 1.0f, 0.0f, 1.0f);
        float v = 0.52f + 0.24f * (fbm(fx, fy, N, 4, 3, 93) - 0.5f) - 0.07f * crease +
                  0.05f * (hash01(static_cast<int32_t>(fx), static_cast<int32_t>(fy), 95) - 0.5f);
        if (y == 52 && x % 6 < 3) {
            t = {earth, 0.78f};
            return;
        }
        if (y == 49 || y == 55) v -= 0.14f;
        if (y == 50 || y == 56) v += 0.06f;
        t = {leather, v};
    });
}

// Brushed steel panels with seams and rivets.
ramp_picture make_metal() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float streak = value_noise(fx, fy, N, 2, 48, 101);
        float v = 0.56f + 0.14f * (streak - 0.5f) + 0.06f * (fbm(fx, fy, N, 4, 3, 103) - 0.5f);
        const int32_t px = x % 32, py = y % 32;
        if (px == 0 || py == 0) {
            t = {steel, 0.20f};
            return;
        }
        if (px == 1 || py == 1) v += 0.12f;
        if (px == 31 || py == 31) v -= 0.10f;
        for (const float cx : {5.0f, 26.0f})
            for (const float cy : {5.0f, 26.0f}) {
                const float dx = static_cast<float>(px) - cx, dy = static_cast<float>(py) - cy;
                const float d = std::hypot(dx, dy);
                if (d < 2.3f) v = 0.62f - 0.10f * (dx + dy);
                else if (d < 3.2f && dx + dy > 0) v -= 0.14f;
            }
        t = {steel, v};
    });
}

// A grate of round bars: the holes are transparent.
ramp_picture make_grate() {
    return paint([](float, float, int32_t x, int32_t y, texel& t) {
        const int32_t px = x % 16, py = y % 16;
        const bool bar_x = px < 4, bar_y = py < 4;
        if (!bar_x && !bar_y) {
            t.hole = true;
            return;
        }
        // The bar running on top lights as a cylinder across its width.
        const float across = bar_y ? static_cast<float>(py) : static_cast<float>(px);
        float v = 0.34f + 0.30f * std::cos((across - 1.2f) / 4 * k_pi * 0.9f);
        if (bar_x && bar_y) v += 0.05f;
        if (hash01(x, y, 121) < 0.06f) {
            t = {earth, 0.30f + 0.2f * hash01(x, y, 123)};
            return;
        }
        t = {steel, v};
    });
}

// Flames of a body standing in lava: tongues licking up from a burning base,
// yellow-white at the core and deep red at their edges, clear air around
// them; frame f moves the tongues so that the fire flickers.
ramp_picture make_fire(int32_t frame) {
    return paint([frame](float fx, float fy, int32_t, int32_t, texel& t) {
        const float f = static_cast<float>(frame);
        const float up = 1.0f - fy / static_cast<float>(N - 1);
        const float across = fx / static_cast<float>(N - 1) * 2.0f - 1.0f;
        // The fire narrows toward the top; each column's tongue reaches its
        // own height, the tongues swaying from frame to frame.
        const float sway = 0.12f * up * std::sin(up * 7.0f + f * 2.1f);
        const float x = (across + sway) / (1.0f - 0.35f * up);
        const float wave = 0.5f + 0.5f * std::sin(x * 7.5f + f * 1.9f + 2.5f * fbm(fx, fy + 11.0f * f, N, 4, 2, 331));
        const float reach = 0.45f + 0.5f * wave * (0.7f + 0.3f * fbm(fx + 5.0f * f, 0.0f, N, 8, 2, 337));
        const float edge = std::fabs(x);
        const float h = up / reach;
        if (edge >= 0.92f || h >= 1.0f) {
            t.hole = true;
            return;
        }
        const float heat = (1.0f - h) * (1.0f - edge / 0.92f);
        const float flicker = 0.15f * (fbm(fx, fy - 9.0f * f, N, 8, 3, 347) - 0.5f);
        if (heat + flicker < 0.18f)
            t = {blood, 0.45f + 1.5f * heat};
        else
            t = {fire, std::clamp(0.3f + 0.95f * (heat + flicker), 0.0f, 1.0f)};
    });
}

void check(bool written, const std::filesystem::path& path) {
    if (!written) throw std::runtime_error("cannot write " + path.string());
}

writers::bmp_picture bmp_of(int32_t w, int32_t h, std::vector<uint8_t> pixels) {
    writers::bmp_picture p;
    p.width = w;
    p.height = h;
    p.pixels = std::move(pixels);
    p.palette = game_palette6();
    return p;
}

// Level 0 and levels 1 to 3 of one picture, one after another.
std::vector<uint8_t> all_levels(const ramp_picture& p, const ramp_matcher& matcher) {
    std::vector<uint8_t> out = p.indices();
    for (int32_t k = 1; k <= 3; ++k) {
        const std::vector<uint8_t> level = p.reduced(k, matcher);
        out.insert(out.end(), level.begin(), level.end());
    }
    return out;
}

}  // namespace

const std::vector<texture_design>& texture_designs() {
    static const std::vector<texture_design> designs = {
        {"stone", make_stone, {stone, slate, earth}},
        {"brick", make_brick, {mahogany, stone}},
        {"flags", make_flags, {slate, stone, earth}},
        {"planks", make_planks, {wood, steel}},
        {"wood", make_wood, {wood}},
        {"grass", make_grass, {grass, moss}},
        {"dirt", make_dirt, {earth, stone}},
        {"water", make_water, {water}},
        {"skin", make_skin, {skin}},
        {"leather", make_leather, {leather, earth}},
        {"metal", make_metal, {steel}},
        {"grate", make_grate, {steel, earth}},
    };
    return designs;
}

ramp_picture make_texture(const char* name) {
    for (const texture_design& d : texture_designs())
        if (std::string(d.name) == name) return d.make();
    throw std::runtime_error(std::string("no texture design ") + name);
}

void write_texture(const std::filesystem::path& base, const ramp_picture& picture, const std::vector<ramp_id>& ramps) {
    const ramp_matcher matcher(ramps);
    check(writers::write_bmp_file(base.string() + ".bmp", bmp_of(N, N, picture.indices())), base);
    for (int32_t k = 1; k <= 3; ++k) {
        const std::filesystem::path level = base.string() + ".bm" + std::to_string(k + 1);
        check(writers::write_bmp_file(level, bmp_of(N >> k, N >> k, picture.reduced(k, matcher))), level);
    }
}

void write_txm_texture(const std::filesystem::path& file, const ramp_picture& picture, const std::vector<ramp_id>& ramps) {
    const ramp_matcher matcher(ramps);
    writers::txm_texture txm;
    txm.width = picture.width();
    txm.height = picture.height();
    std::vector<uint8_t> all = picture.indices();
    for (int32_t k = 1; k <= 3; ++k) {
        const std::vector<uint8_t> level = picture.reduced(k, matcher);
        all.insert(all.end(), level.begin(), level.end());
    }
    txm.frames.push_back(all);
    if (!writers::write_txm_file(file, txm)) throw std::runtime_error("cannot write " + file.string());
}

void write_texture_set(const std::filesystem::path& folder) {
    for (const texture_design& d : texture_designs()) write_texture(folder / d.name, d.make(), d.ramps);
}

}  // namespace sample

namespace {

constexpr const char* k_terrain = "arena1";

void write_sample_textures(const sample_paths& paths) {
    using namespace sample;
    const std::filesystem::path terrain = paths.data / k_terrain;
    // Fixtures of the level find their textures in the terrain folder, bodies
    // of the models folder in the terrain's folder under it.
    write_texture_set(terrain);
    write_texture_set(paths.data / "models" / k_terrain);

    // The terrain's palette picture: the 256 colours as 8x8 swatches, packed
    // as paint programs write it ("palette.iff") and plain ("palraw.iff").
    writers::iff_picture swatches;
    swatches.width = swatches.height = 128;
    swatches.cmap = game_palette8();
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x) swatches.pixels.push_back(static_cast<uint8_t>((y / 8) * 16 + x / 8));
    check(writers::write_iff_file(terrain / "palette.iff", swatches), terrain / "palette.iff");
    writers::iff_layout plain;
    plain.byte_run = false;
    check(writers::write_iff_file(terrain / "palraw.iff", swatches, plain), terrain / "palraw.iff");

    // True-colour forms of two textures for 16-bit colour, one of each type.
    for (const auto& [name, type] : {std::pair{"stone", uint8_t{2}}, std::pair{"metal", uint8_t{10}}}) {
        const ramp_picture p = make_texture(name);
        writers::tga_picture tga{N, N, p.bgr()};
        writers::tga_layout layout;
        layout.type = type;
        const std::filesystem::path path = terrain / (std::string(name) + ".tga");
        check(writers::write_tga_file(path, tga, layout), path);
    }

    // The fire of a body standing in lava, drawn as a sprite at its feet:
    // two frames with their levels, one frame a step of play, the air
    // around the flames clear.
    writers::txm_texture flames;
    flames.width = flames.height = N;
    flames.animation_kind = 3;
    flames.transparent = 1;
    const ramp_matcher fire_matcher({fire, blood});
    for (int32_t f = 0; f < 2; ++f) flames.frames.push_back(all_levels(make_fire(f), fire_matcher));
    check(writers::write_txm_file(terrain / "lvafire.txm", flames), terrain / "lvafire.txm");

    // Colour variants of the leather for fighters in other colours: the
    // loader looks for them in "color<n>" beside the plain texture.
    for (const auto& [colour, ramp] : {std::pair{1, blood}, std::pair{2, teal}}) {
        ramp_picture p = make_texture("leather");
        for (int32_t y = 0; y < N; ++y)
            for (int32_t x = 0; x < N; ++x)
                if (p.at(x, y).ramp == leather) p.at(x, y).ramp = ramp;
        const std::filesystem::path folder = terrain / ("color" + std::to_string(colour));
        std::filesystem::create_directories(folder);
        write_texture(folder / "leather", p, {ramp, earth});
    }

    // Rippling water: an animated bitmap of two frames, each with its
    // reduced levels, the second the first moved on by two texels.
    writers::ban_description ripple;
    ripple.comment = "rippling water, two frames";
    ripple.rate = 4;
    const ramp_picture still = make_texture("water");
    for (int32_t f = 0; f < 2; ++f) {
        ramp_picture p(N, N);
        for (int32_t y = 0; y < N; ++y)
            for (int32_t x = 0; x < N; ++x) p.at(x, y) = still.at((x + 2 * f) % N, (y + 2 * f) % N);
        const std::string name = "ripple" + std::to_string(f);
        write_texture(terrain / name, p, {water});
        ripple.frames.push_back(name);
    }
    check(writers::write_ban_file(terrain / "ripple.ban", ripple), terrain / "ripple.ban");

    // The terrain's shade and translucency tables for the game's palette.
    palette_manager_object.base.entries = game_palette6();
    palette_manager_object.build_translucency_tables();
    palette_manager_object.build_shade_tables();
    const std::string tables = palette_manager_object.tables_to_bytes();
    check(writers::save_bytes(terrain / "alpha.bin", tables.data(), tables.size()), terrain / "alpha.bin");
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(340, write_sample_textures);
