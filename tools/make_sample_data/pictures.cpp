// An animated page background: a stone wall lit by a torch whose flame and
// light flicker between two frames, on the game's palette.
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/textures.h"
#include "tools/writers/ban_writer.h"
#include "tools/writers/bmp_writer.h"

namespace {

using namespace sample;

constexpr int32_t k_width = 640;
constexpr int32_t k_height = 480;
constexpr float k_torch_x = 320;
constexpr float k_flame_y = 190;

// Each pixel is painted in layers: wall, then handle or collar, then flame. A later layer replaces
// the whole texel, so the order matters, and handle and flame keep their own brightness because
// the torch light is applied to the wall alone.
ramp_picture torch_wall(int32_t frame) {
    const ramp_picture stones = make_texture("stone");
    ramp_picture p(k_width, k_height);
    const float sigma = frame == 0 ? 125.0f : 145.0f;
    const float flame_height = frame == 0 ? 46.0f : 54.0f;
    const float sway = frame == 0 ? -3.0f : 3.0f;
    for (int32_t y = 0; y < k_height; ++y) {
        for (int32_t x = 0; x < k_width; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // The wall at twice the texture's size.
            texel t = stones.at((x / 2) % texture_side, (y / 2) % texture_side);
            const float dx = fx - k_torch_x, dy = fy - k_flame_y;
            // Gaussian falloff from the flame over a dim floor of 0.16. At 125 pixels the factor
            // is about 0.80 in frame 0 and 0.88 in frame 1, which makes the flicker. Near the
            // flame it exceeds 1; indices() clamps the result.
            const float light = 0.16f + 1.05f * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
            t.v *= light;
            // The torch: a wooden handle below the flame.
            if (std::fabs(dx) < 7 && fy > k_flame_y + 20 && fy < k_flame_y + 130) {
                t = {wood, 0.35f + 0.25f * (1 - std::fabs(dx) / 7) - (fy - k_flame_y) / 900};
            } else if (std::fabs(dx) < 11 && fy > k_flame_y + 14 && fy < k_flame_y + 26) {
                t = {steel, 0.45f + 0.2f * (1 - std::fabs(dx) / 11)};
            }
            // The flame: a tear drop narrowing upward, hottest at its root.
            const float up = (k_flame_y + 18 - fy) / flame_height;
            // Rows count downward, so up runs from 0 at row 208 to 1 at row 162 in frame 0, or row
            // 154 in frame 1.
            if (up > 0 && up < 1) {
                // The square root puts the sine's peak at up = 0.25, where half is about 11.2
                // pixels. It shrinks towards zero at both ends, hence the 0.01 floor in the
                // division below.
                const float half = 13 * std::sin(3.14159f * std::sqrt(up)) * (1 - up * 0.55f);
                const float across = std::fabs(dx - sway * up * 3) / std::max(half, 0.01f);
                if (across < 1) {
                    const float heat = (1 - across) * (1 - up * 0.8f);
                    t = {fire, 0.45f + 0.6f * heat};
                }
            }
            p.at(x, y) = t;
        }
    }
    return p;
}

void write_sample_page_background(const sample_paths& paths) {
    const std::filesystem::path folder = paths.data / "mainmenu";
    writers::ban_description ban;
    ban.comment = "torch-lit wall, two frames";
    ban.transparent = -1;
    ban.rate = 6;
    ban.repeat = true;
    for (int32_t f = 0; f < 2; ++f) {
        const std::string name = "torchbg" + std::to_string(f);
        writers::bmp_picture bmp;
        bmp.width = k_width;
        bmp.height = k_height;
        bmp.pixels = torch_wall(f).indices();
        bmp.palette = game_palette6();
        if (!writers::write_bmp_file(folder / (name + ".bmp"), bmp))
            throw std::runtime_error("cannot write mainmenu/" + name + ".bmp");
        // The name goes in without folder or extension, and after its bitmap is written: a failure
        // throws before the .ban is reached.
        ban.frames.push_back(name);
    }
    if (!writers::write_ban_file(folder / "torchbg.ban", ban)) throw std::runtime_error("cannot write mainmenu/torchbg.ban");
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(350, write_sample_page_background);
