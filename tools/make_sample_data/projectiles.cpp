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
    // ranges, the flight sound.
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
               "none\n");
    write_text(folder / "rock.PRJ",
               "PRJ 1\n"
               "1 models\\rock.off\n"
               "THROWN_OBJECT\n"
               "projectiles\\rock.WPN\n"
               "250.0 14.0 3.0\n"
               "3.0 1.5\n"
               "120.0 350.0 100.0\n"
               "none\n");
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
}

}  // namespace

// After the models (410): the stone flies the rock model.
TALVANE_SAMPLE_GENERATOR(460, write_sample_projectiles);
