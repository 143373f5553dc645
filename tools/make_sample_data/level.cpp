// "courtyard\": the sample level, a walled courtyard joined through a gate
// to a hall (tools/writers/ter_writer.h), as a version 1 terrain file with
// a version 2 copy and the models it names; and its look: the texture set,
// the terrain palette and tables, and the pictures of its sprites (a red
// banner with a gold hem and emblem, and a burning torch); and the second
// sample level, the training ground "training\", with the same look and a
// texture of glowing lava of its own; and the crash of the crate breaking.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tools/make_sample_data/game_palette.h"
#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/procedural.h"
#include "tools/make_sample_data/textures.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/ter_writer.h"
#include "tools/writers/training_ground.h"
#include "tools/writers/wav_writer.h"

namespace {

using namespace sample;

// A picture of w x h texels, each set by f(x, y, texel).
template <typename F>
ramp_picture paint(int32_t w, int32_t h, F&& f) {
    ramp_picture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) f(x, y, p.at(x, y));
    return p;
}

// A banner hanging from a pole: red cloth swallow-tailed at the bottom, a
// gold hem, a gold diamond in the middle, folds shading it across.
ramp_picture make_banner() {
    constexpr int32_t w = 32, h = 64;
    return paint(w, h, [](int32_t x, int32_t y, texel& t) {
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        if (y < 3) {
            // The pole, lit from above, with knobs at its ends.
            t = {wood, 0.75f - 0.2f * fy};
            return;
        }
        if (y < 5 && (x < 2 || x >= w - 2)) {
            t = {gold, 0.7f};
            return;
        }
        // The swallow tail: a notch rising from the bottom edge.
        const float notch = std::max(0.0f, 12.0f - std::fabs(fx - (w - 1) / 2.0f));
        if (x < 2 || x >= w - 2 || fy > static_cast<float>(h - 1) - notch) {
            t.hole = true;
            return;
        }
        const float fold = 0.5f + 0.5f * std::sin(fx * 0.55f + 0.4f);
        const float cloth = 0.38f + 0.30f * fold + 0.06f * (value_noise(fx, fy, 64, 16, 16, 211) - 0.5f);
        const bool hem = x < 5 || x >= w - 5 || y < 7 || fy > static_cast<float>(h - 5) - notch;
        const float dx = std::fabs(fx - (w - 1) / 2.0f), dy = std::fabs(fy - 30.0f);
        const bool emblem = dx / 7.0f + dy / 11.0f < 1.0f;
        const bool emblem_core = dx / 3.0f + dy / 5.0f < 1.0f;
        if ((hem || emblem) && !emblem_core)
            t = {gold, 0.35f + 0.5f * fold};
        else
            t = {blood, cloth};
    });
}

// A torch: a flame brightest at its core above an iron cup on a wooden
// shaft.
ramp_picture make_torch() {
    constexpr int32_t w = 16, h = 32;
    return paint(w, h, [](int32_t x, int32_t y, texel& t) {
        const float fx = static_cast<float>(x) - (w - 1) / 2.0f, fy = static_cast<float>(y);
        if (y >= 16) {
            if (y < 19 && std::fabs(fx) < 4.0f)
                t = {steel, 0.25f + 0.1f * static_cast<float>(19 - y)};
            else if (std::fabs(fx) < 2.0f)
                t = {wood, 0.35f + 0.15f * (fx < 0 ? 1.0f : 0.0f)};
            else
                t.hole = true;
            return;
        }
        // The flame: a teardrop narrowing upward, flickering at its edge.
        const float up = (16.0f - fy) / 16.0f;
        const float half = 6.5f * std::sqrt(std::max(0.0f, 1.0f - up)) * (0.55f + 0.45f * up * (1.0f - up) * 4.0f) *
                           (0.85f + 0.3f * value_noise(static_cast<float>(x), fy, 16, 4, 8, 223));
        const float d = std::fabs(fx) / std::max(half, 0.01f);
        if (d >= 1.0f || up > 0.98f) {
            t.hole = true;
            return;
        }
        t = {fire, std::clamp(1.05f - 0.55f * d - 0.25f * up, 0.2f, 1.0f)};
    });
}

// The shared look of both levels: the game's palette and its tables, from
// the terrain folder every level reads them from.
void copy_level_tables(const sample_paths& paths, const std::filesystem::path& folder) {
    const std::filesystem::path terrain = paths.data / "arena1";
    for (const char* shared : {"palette.iff", "alpha.bin", "lvafire.txm"})
        std::filesystem::copy_file(terrain / shared, folder / shared, std::filesystem::copy_options::overwrite_existing);
}

void write_sample_level(const sample_paths& paths) {
    namespace level = writers::sample_level;
    if (!level::write(paths.data)) throw std::runtime_error("cannot write the sample level");
    const std::filesystem::path folder = paths.data / level::folder;
    // The surfaces' textures with their reduced levels.
    for (const texture_design& d : texture_designs()) {
        const std::vector<std::string> used = level::texture_names();
        if (std::find(used.begin(), used.end(), d.name) != used.end()) write_texture(folder / d.name, d.make(), d.ramps);
    }
    write_picture(folder / "banner.bmp", make_banner());
    write_picture(folder / "torch.bmp", make_torch());
    // Every terrain shows the game's palette: the level loader reads the
    // palette picture and the tables of the level's own folder.
    copy_level_tables(paths, folder);
}

// Lava: a dark cooling crust broken by bright cracks of molten rock, the
// cracks widest where the crust is thinnest.
ramp_picture make_lava() {
    constexpr int32_t n = texture_side;
    return paint(n, n, [](int32_t x, int32_t y, texel& t) {
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float crust = value_noise(fx, fy, n, 8, 8, 307);
        const float vein = std::fabs(value_noise(fx, fy, n, 16, 16, 311) - 0.5f);
        const float glow = std::clamp(1.0f - vein * (6.0f + 6.0f * crust), 0.0f, 1.0f);
        if (glow > 0.35f)
            t = {fire, std::clamp(0.45f + 0.55f * glow, 0.0f, 1.0f)};
        else
            t = {blood, 0.18f + 0.3f * crust + 0.4f * glow};
    });
}

void write_training_ground(const sample_paths& paths) {
    namespace level = writers::training_ground;
    if (!level::write(paths.data)) throw std::runtime_error("cannot write the training ground");
    const std::filesystem::path folder = paths.data / level::folder;
    const std::vector<std::string> used = level::texture_names();
    for (const texture_design& d : texture_designs())
        if (std::find(used.begin(), used.end(), d.name) != used.end()) write_texture(folder / d.name, d.make(), d.ramps);
    write_texture(folder / "lava", make_lava(), {fire, blood});
    copy_level_tables(paths, folder);
    // The courtyard's sky over the yard.
    const std::filesystem::path courtyard = paths.data / writers::sample_level::folder;
    for (const char* sky : {"courtyard_sky.bmp", "courtyard_sky.ban"})
        std::filesystem::copy_file(courtyard / sky, folder / sky, std::filesystem::copy_options::overwrite_existing);
}

// A crate giving way: the dull knock of the blow on its boards, a hollow
// boom from inside, then boards and splinters clattering down, each a short
// burst of noise ringing at a wooden pitch of its own.
std::vector<int16_t> crate_crash() {
    constexpr uint32_t rate = 22050;
    constexpr double seconds = 1.1;
    const double pi = std::acos(-1.0);
    std::vector<double> w(static_cast<size_t>(seconds * rate), 0.0);
    uint32_t state = 4207u;
    const auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    };
    // One knock: noise through a resonance at f, dying at the given rate.
    const auto knock = [&](double start, double f, double decay, double level) {
        const double r = std::exp(-2.0 * pi * 180.0 / rate);
        const double c = 2.0 * r * std::cos(2.0 * pi * f / rate);
        double y1 = 0.0, y2 = 0.0;
        for (size_t i = static_cast<size_t>(start * rate); i < w.size(); ++i) {
            const double t = static_cast<double>(i) / rate - start;
            const double excite = noise() * std::exp(-t * 90.0);
            const double y = excite + c * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            w[i] += level * y * std::exp(-t * decay);
        }
    };
    knock(0.0, 180.0, 18.0, 1.0);
    knock(0.01, 95.0, 9.0, 0.9);
    const double clatter[][3] = {{0.12, 620.0, 40.0}, {0.19, 410.0, 35.0}, {0.27, 780.0, 45.0}, {0.33, 520.0, 38.0},
                                 {0.45, 690.0, 50.0}, {0.52, 350.0, 30.0}, {0.66, 880.0, 55.0}, {0.78, 460.0, 45.0}};
    for (const auto& k : clatter) knock(k[0], k[1], k[2], 0.45);
    // Below 30 Hz out: the resonances leave no offset behind.
    const double r = std::exp(-2.0 * pi * 30.0 / rate);
    double x1 = 0.0, y1 = 0.0;
    for (double& v : w) {
        y1 = v - x1 + r * y1;
        x1 = v;
        v = y1;
    }
    double peak = 1e-9;
    for (const double v : w) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> out(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
        // A short fade at the end: no click.
        const double tail = std::min(1.0, static_cast<double>(w.size() - i) / (0.02 * rate));
        out[i] = static_cast<int16_t>(std::lround(w[i] / peak * 0.8 * 32767.0 * tail));
    }
    return out;
}

void write_crash_sound(const sample_paths& paths) {
    writers::wav_layout layout;
    layout.data = writers::pcm16_bytes(crate_crash());
    std::filesystem::create_directories(paths.data / "sounds");
    if (!writers::save_wav(paths.data / "sounds" / writers::sample_level::crash_sound, layout))
        throw std::runtime_error("cannot write the crate's crash");
}

void write_sample_levels(const sample_paths& paths) {
    write_sample_level(paths);
    write_crash_sound(paths);
    write_training_ground(paths);
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(420, write_sample_levels);
