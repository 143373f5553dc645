// The sample level's sky ("courtyard\courtyard_sky.ban", the name its
// terrain file gives): a panorama of 640 x 200 on the game's palette that
// wraps around at its left and right edges (the game stretches it over a
// full turn): a blue sky paling towards the horizon, drifting clouds, a range
// of slate mountains and green foothills in front of them. The .ban holds
// the one picture as its single frame.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "tools/make_sample_data/game_palette.h"
#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/procedural.h"
#include "tools/writers/ban_writer.h"
#include "tools/writers/bmp_writer.h"

namespace {

constexpr int32_t k_width = 640;
constexpr int32_t k_height = 200;
// The panorama's own horizon, its middle row: the sky keeps that row on the
// view's horizon at any pitch. The play camera looks down on the fighters, so
// only the band of some twenty rows above it shows over the walls: the range,
// the low clouds and the sky between them are kept within that band.
constexpr float k_horizon = 100.0f;

sample::ramp_picture paint_sky() {
    using namespace sample;
    ramp_picture p(k_width, k_height);
    for (int32_t y = 0; y < k_height; ++y)
        for (int32_t x = 0; x < k_width; ++x) {
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            texel& t = p.at(x, y);
            // Ridges: noise that wraps around the turn, peaks sharpened.
            const float ridge = fbm(fx, 0.0f, k_width, 6, 4, 31);
            const float mountain = k_horizon - 4.0f - 45.0f * std::max(0.0f, ridge - 0.3f);
            const float hill = k_horizon + 2.0f - 8.0f * fbm(fx, 40.0f, k_width, 10, 3, 47);
            if (fy >= hill) {
                const float shade = 0.25f + 0.35f * fbm(fx, fy, k_width, 40, 3, 53) - 0.004f * (fy - hill);
                t = {grass, std::clamp(shade, 0.05f, 1.0f)};
            } else if (fy >= mountain) {
                // Lit from the left: the slope's sign picks the side.
                const float slope = ridge - fbm(fx + 2.0f, 0.0f, k_width, 6, 4, 31);
                const float snow = fy < mountain + 6.0f && mountain < k_horizon - 16.0f ? 0.35f : 0.0f;
                const float shade = 0.45f + 6.0f * slope + snow + 0.1f * value_noise(fx, fy, k_width, 64, 64, 59);
                t = {slate, std::clamp(shade, 0.1f, 1.0f)};
            } else {
                const float height = fy / k_horizon;
                const float cloud = fbm(fx, fy * 2.5f, k_width, 8, 4, 71);
                const float band = std::clamp(1.0f - std::fabs(fy - 70.0f) / 40.0f, 0.0f, 1.0f);
                if (cloud * band > 0.42f) {
                    t = {grey, std::clamp(0.55f + 0.9f * (cloud * band - 0.42f) - 0.2f * height, 0.3f, 1.0f)};
                } else {
                    t = {water, std::clamp(0.35f + 0.55f * height, 0.0f, 1.0f)};
                }
            }
        }
    return p;
}

void write_sample_sky(const sample_paths& paths) {
    const std::filesystem::path folder = paths.data / "courtyard";
    std::filesystem::create_directories(folder);
    writers::bmp_picture picture;
    picture.width = k_width;
    picture.height = k_height;
    picture.pixels = paint_sky().indices();
    picture.palette = sample::game_palette6();
    const std::filesystem::path file = folder / "courtyard_sky.bmp";
    if (!writers::write_bmp_file(file, picture)) throw std::runtime_error("cannot write " + file.string());
    writers::ban_description ban;
    ban.frames = {"courtyard_sky"};
    const std::filesystem::path ban_file = folder / "courtyard_sky.ban";
    if (!writers::write_ban_file(ban_file, ban)) throw std::runtime_error("cannot write " + ban_file.string());
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(345, write_sample_sky);
