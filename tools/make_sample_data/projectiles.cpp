// Thrown and cast missiles of the sample set, in "projectiles\": a throwing
// stone flown as the rock model with a blunt weapon of its own (rock.PRJ,
// rock.WPN), and a fireball of two pictures (fireball.PRJ): a burning core
// and the glow that swells about it as it flies. Missile packs fire the
// fireball.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/make_sample_data/game_palette.h"
#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/procedural.h"
#include "tools/make_sample_data/textures.h"
#include "tools/writers/actor_writer.h"
#include "tools/writers/bmp_writer.h"

using namespace sample;

namespace {

// A round picture of the fire ramp: t(d, x, y) is the brightness at the
// distance d (0 centre .. 1 rim) from the centre; outside the rim a hole.
template <class Shade>
ramp_picture fire_disc(int32_t side, Shade shade) {
    ramp_picture p(side, side);
    const float c = (static_cast<float>(side) - 1.0f) / 2.0f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
            const float d = std::sqrt(dx * dx + dy * dy) / (c + 0.5f);
            const float v = d < 1.0f ? shade(d, x, y) : -1.0f;
            if (v < 0.0f)
                p.at(x, y).hole = true;
            else
                p.at(x, y) = {fire, std::clamp(v, 0.05f, 1.0f)};
        }
    return p;
}

// The core: white-hot at the heart, tongues of flame licking at a ragged rim.
ramp_picture fireball_core() {
    return fire_disc(32, [](float d, int32_t x, int32_t y) {
        const float flicker = value_noise(static_cast<float>(x), static_cast<float>(y), 32, 8, 8, 611);
        const float rim = 0.75f + 0.25f * flicker;
        if (d > rim) return -1.0f;
        return 1.05f - 0.7f * d / rim + 0.15f * (flicker - 0.5f);
    });
}

// The glow: a dim haze, thinning outward, in rings of embers.
ramp_picture fireball_glow() {
    return fire_disc(32, [](float d, int32_t x, int32_t y) {
        const float n = fbm(static_cast<float>(x), static_cast<float>(y), 32, 4, 3, 612);
        if (d > 0.55f + 0.45f * n) return -1.0f;
        return 0.55f - 0.35f * d + 0.25f * (n - 0.5f);
    });
}

// The throwing stone's face: a weathered fieldstone, grey-brown and mottled,
// pitted, with a hairline crack or two and specks of lichen; no mortar joints,
// for it is one stone and not a wall.
ramp_picture fieldstone() {
    constexpr int32_t n = texture_side;
    ramp_picture p(n, n);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float mottle = fbm(fx, fy, n, 4, 4, 621);
            const float grain = value_noise(fx, fy, n, 32, 32, 622);
            const cell_distance pits = cells(fx, fy, n, 6, 623);
            const cell_distance veins = cells(fx, fy, n, 3, 624);
            float v = 0.50f + 0.40f * (mottle - 0.5f) + 0.14f * (grain - 0.5f);
            // Pits: small hollows lit from the upper left.
            if (pits.id < 0.35f && pits.f1 < 2.5f) v -= 0.16f + 0.08f * (pits.dx + pits.dy) / 2.5f;
            // A few hairline cracks: where two cells of a coarse grid meet,
            // and only along some of them.
            if (veins.f2 - veins.f1 < 0.7f && veins.id < 0.3f) v -= 0.15f;
            // Patches of dried earth in the hollows.
            ramp_id ramp = mottle > 0.68f ? earth : stone;
            if (ramp == earth) v -= 0.12f;
            if (hash01(x / 2, y / 2, 625) < 0.04f && mottle < 0.45f) {
                ramp = moss;
                v = 0.45f + 0.2f * grain;
            }
            p.at(x, y) = {ramp, std::clamp(v, 0.06f, 0.95f)};
        }
    return p;
}

void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void write_sample_projectiles(const sample_paths& paths) {
    const std::filesystem::path folder = paths.data / "projectiles";
    std::filesystem::create_directories(folder);
    // The pictures are looked for in the level's own folder beside the
    // file's: the same fire in every sample level.
    for (const char* level : {"", "courtyard", "arena1"}) {
        const std::filesystem::path pictures = folder / level;
        std::filesystem::create_directories(pictures);
        write_picture(pictures / "fireball.bmp", fireball_core());
        write_picture(pictures / "fireglow.bmp", fireball_glow());
    }
    // Count and pictures, type, the two sizes (width, height, unused), no
    // weapon, speed, damage, mass, lifetime and reload (s), the AI's three
    // ranges, the flight sound (a roar; the stone's a tumbling whoosh).
    write_text(folder / "fireball.PRJ",
               "PRJ 1\n"
               "2 projectiles\\fireball.bmp projectiles\\fireglow.bmp\n"
               "MAGIC_BULLET\n"
               "18 18 0\n"
               "22 22 0\n"
               "none\n"
               "320.0 18.0 1.0\n"
               "4.0 2.0\n"
               "150.0 400.0 120.0\n"
               "z_fireball.wav\n");
    write_text(folder / "rock.PRJ",
               "PRJ 1\n"
               "1 models\\rock.off\n"
               "THROWN_OBJECT\n"
               "projectiles\\rock.WPN\n"
               "250.0 14.0 3.0\n"
               "3.0 1.5\n"
               "120.0 350.0 100.0\n"
               "z_whoosh.wav\n");
    // The stone strikes with its whole body: from one corner of the rock
    // model to the opposite one, blunt and one-sided.
    writers::wpn_file stone;
    stone.name = "stone";
    stone.type = 3;
    stone.mass = 1.5f;
    stone.weapon_tip = {9.0f, 1.5f, -1.0f};
    stone.blade_tip = {1.0f, 8.0f, 1.5f};
    stone.base_point = {-7.5f, -1.0f, 2.0f};
    stone.dist_to_blade_base = 0.0f;
    stone.double_sided = 0;
    stone.edged = 0;
    stone.damage_factors = {0.3f, 0.0f, 0.9f};
    stone.directory = "models";
    stone.color_file = "misc\\pal172.col";
    stone.rigid_file = "rock.off";
    if (!stone.save(folder / "rock.WPN")) throw std::runtime_error("cannot write the stone's weapon");
    // The rock model's texture ("stone"): in the courtyard's folder under the
    // models, where it is looked for first in that level, and in the models'
    // own folder for any level without one of its own.
    const ramp_picture face = fieldstone();
    for (const std::filesystem::path& models : {paths.data / "models" / "courtyard", paths.data / "models"}) {
        std::filesystem::create_directories(models);
        write_texture(models / "stone", face, {sample::stone, sample::earth, sample::moss});
    }
}

}  // namespace

// After the models (410): the stone flies the rock model.
TALVANE_SAMPLE_GENERATOR(460, write_sample_projectiles);
