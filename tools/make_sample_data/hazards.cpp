// The level's hazards (tools/writers/hazard_models.h): the hemp rope
// "ROPES\ROPE1.OFF" with its braided picture, and the pit tentacle "tent\"
// with its skin (a mottled, slimy green hide with pale sucker pads down its
// inner side), its ichor for wounds and its stats.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "tools/make_sample_data/game_palette.h"
#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/procedural.h"
#include "tools/make_sample_data/textures.h"
#include "tools/writers/hazard_models.h"

namespace {

using namespace sample;

constexpr int32_t T = texture_side;

template <typename F>
ramp_picture paint(F&& f) {
    ramp_picture p(T, T);
    for (int32_t y = 0; y < T; ++y)
        for (int32_t x = 0; x < T; ++x) f(static_cast<float>(x), static_cast<float>(y), p.at(x, y));
    return p;
}

// Three strands twisted about each other: bright ridges running
// diagonally, dark grooves between them, fibres along each strand.
ramp_picture rope_picture() {
    return paint([](float fx, float fy, texel& t) {
        // Three twists across the picture either way, so that it tiles.
        const float twist = std::fmod(fx + fy, 64.0f / 3.0f) / (64.0f / 3.0f);
        const float ridge = std::sin(twist * 3.14159265f);
        const float fibre = value_noise(fx, fy, T, 32, 8, 401);
        const float v = 0.3f + 0.55f * ridge * ridge + 0.2f * (fibre - 0.5f);
        t = {ridge < 0.3f ? mahogany : leather, std::clamp(v, 0.1f, 0.95f)};
    });
}

// A mottled green hide, blotched with slate, glistening in streaks, with
// rows of pale sucker pads (a bright rim round a dark centre) down the
// middle of the picture.
ramp_picture tentacle_skin() {
    return paint([](float fx, float fy, texel& t) {
        const float mottle = fbm(fx, fy, T, 8, 3, 433);
        const float grain = value_noise(fx, fy, T, 32, 32, 439);
        const float sheen = std::pow(std::max(0.0f, std::sin(fx * 0.196f + 6.0f * mottle)), 8.0f);
        t = {moss, 0.2f + 0.3f * mottle + 0.1f * grain + 0.3f * sheen};
        if (mottle > 0.62f) t = {earth, 0.15f + 0.3f * (mottle - 0.62f) + 0.08f * grain};
        // Sucker pads in two staggered columns.
        for (const float cx : {26.0f, 38.0f}) {
            const float offset = cx < 32.0f ? 0.0f : 8.0f;
            const float cy = std::floor((fy + offset) / 16.0f) * 16.0f + 8.0f - offset;
            const float d = std::hypot(fx - cx, fy - cy);
            if (d < 1.6f)
                t = {earth, 0.12f};
            else if (d < 4.0f)
                t = {skin, 0.35f + 0.25f * (4.0f - d) / 2.4f};
        }
    });
}

// Dark ichor and torn grey flesh.
ramp_picture tentacle_ichor() {
    return paint([](float fx, float fy, texel& t) {
        const float n = fbm(fx, fy, T, 8, 4, 443);
        t = {n > 0.62f ? slate : moss, 0.12f + 0.55f * n};
    });
}

void write_hazards(const sample_paths& paths) {
    namespace hz = writers::hazards;
    if (!hz::write_rope(paths.data, hz::rope_texture)) throw std::runtime_error("cannot write the rope");
    write_texture(paths.data / hz::rope_folder / hz::rope_texture, rope_picture(), {leather, mahogany});

    // The tentacle never speaks: its sound stems are the orc's.
    const std::array<std::string, 7> sounds{"orc_cry1", "orc_hurt1", "orc_die1", "orc_grunt1",
                                            "orc_step1", "orc_splash1", "orc_swim1"};
    if (!hz::write_tentacle(paths.data, hz::tentacle_name, hz::tentacle_texture, {}, sounds))
        throw std::runtime_error("cannot write the tentacle");
    const std::filesystem::path folder = paths.data / hz::tentacle_name;
    write_texture(folder / hz::tentacle_texture, tentacle_skin(), {moss, slate, skin, earth});
    write_txm_texture(folder / "GORE.TXM", tentacle_ichor(), {moss, slate});
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(436, write_hazards);
