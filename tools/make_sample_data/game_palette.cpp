/*
 * Builds a 256-entry palette from sixteen three-colour ramps and turns ramp positions or free
 * colours into indices of it. Every entry comes from entry_colour, which splits the index into
 * ramp and step and lets ramp_colour interpolate; the 6-bit palette, its 8-bit form and
 * ramp_matcher all start there, so a change to the ramp table reaches them together. Pictures
 * already hold indices when write_picture saves them, so their colours follow the table too.
 */
#include "tools/make_sample_data/game_palette.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/make_sample_data/procedural.h"
#include "tools/writers/bmp_writer.h"

namespace sample {

namespace {

struct ramp_def {
    rgb dark, mid, light;
};

// Dark, middle (two thirds up) and bright ends of each ramp, 8-bit.
const std::array<ramp_def, ramp_count> k_ramps = {{
    {{0, 0, 0}, {150, 150, 150}, {255, 255, 255}},      // grey
    {{22, 20, 17}, {136, 126, 112}, {214, 206, 190}},   // stone
    {{14, 16, 22}, {98, 106, 122}, {176, 184, 198}},    // slate
    {{26, 15, 6}, {146, 96, 50}, {220, 172, 112}},      // wood
    {{24, 9, 6}, {132, 58, 34}, {206, 124, 84}},        // mahogany
    {{8, 20, 6}, {72, 134, 40}, {170, 210, 96}},        // grass
    {{18, 20, 6}, {118, 116, 42}, {196, 192, 110}},     // moss
    {{4, 10, 30}, {38, 92, 164}, {150, 200, 236}},      // water
    {{4, 20, 22}, {28, 124, 122}, {140, 220, 206}},     // teal
    {{44, 22, 16}, {206, 146, 114}, {252, 216, 192}},   // skin
    {{28, 14, 8}, {134, 82, 46}, {206, 156, 104}},      // leather
    {{12, 14, 18}, {124, 132, 146}, {236, 242, 250}},   // steel
    {{32, 22, 4}, {196, 154, 52}, {255, 238, 156}},     // gold
    {{30, 4, 4}, {172, 30, 24}, {244, 124, 104}},       // blood
    {{30, 20, 10}, {154, 114, 72}, {226, 200, 156}},    // earth
    {{64, 10, 0}, {236, 124, 20}, {255, 250, 184}},     // fire
}};

rgb mix(const rgb& a, const rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float distance(const rgb& a, const rgb& b) {
    // Weighted the way the eye weighs the components.
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    // The squared distance is left without a root, since only the order of distances matters.
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

rgb entry_colour(int index) {
    // Index 37 is ramp 2, step 5, so t is 5/15. Dividing by 15 puts the last step exactly on the
    // bright end.
    return ramp_colour(static_cast<ramp_id>(index / ramp_size), static_cast<float>(index % ramp_size) / (ramp_size - 1));
}

}  // namespace

rgb ramp_colour(ramp_id ramp, float t) {
    const ramp_def& d = k_ramps[std::min<size_t>(ramp, ramp_count - 1)];
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float knee = 2.0f / 3.0f;
    // The middle colour sits at t = 2/3, so t = 1/3 is halfway from dark to middle: red 79 for
    // stone.
    return t <= knee ? mix(d.dark, d.mid, t / knee) : mix(d.mid, d.light, (t - knee) / (1 - knee));
}

uint8_t ramp_entry(ramp_id ramp, float t) {
    // Step 0 is raised to 1 in every ramp, not just the first. For wood, t = 0.5 gives 7.5,
    // rounded to step 8, which is entry 56.
    const int step = std::clamp(static_cast<int>(std::lround(t * (ramp_size - 1))), 1, ramp_size - 1);
    return static_cast<uint8_t>(ramp * ramp_size + step);
}

std::array<uint8_t, 768> game_palette6() {
    std::array<uint8_t, 768> out{};
    for (int i = 0; i < 256; ++i) {
        const rgb c = entry_colour(i);
        // Dropping the low two bits takes 150 to 37; game_palette8 widens 37 back to 150.
        out[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(std::lround(c.r) >> 2);
        out[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(std::lround(c.g) >> 2);
        out[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(std::lround(c.b) >> 2);
    }
    return out;
}

std::vector<uint8_t> game_palette8() {
    const std::array<uint8_t, 768> six = game_palette6();
    std::vector<uint8_t> out(768);
    // 6-bit values widened so that 63 becomes 255.
    for (size_t i = 0; i < 768; ++i) out[i] = static_cast<uint8_t>(six[i] << 2 | six[i] >> 4);
    return out;
}

ramp_matcher::ramp_matcher(std::vector<ramp_id> ramps) {
    for (ramp_id r : ramps)
        for (int s = 1; s < ramp_size; ++s) entries_.push_back(static_cast<uint8_t>(r * ramp_size + s));
}

uint8_t ramp_matcher::nearest(const rgb& c) const {
    // A matcher made without ramps answers entry 1, which still avoids entry 0.
    uint8_t best = entries_.empty() ? 1 : entries_.front();
    float best_distance = 1e30f;
    for (uint8_t e : entries_) {
        // Compares with the ramp colour before its reduction to 6 bits. On a tie the entry listed
        // first stays, so the order of the ramps given to the constructor can matter.
        const float d = distance(c, entry_colour(e));
        if (d < best_distance) {
            best_distance = d;
            best = e;
        }
    }
    return best;
}

void write_picture(const std::filesystem::path& file, const ramp_picture& picture) {
    writers::bmp_picture bmp;
    bmp.width = picture.width();
    bmp.height = picture.height();
    bmp.pixels = picture.indices();
    bmp.palette = game_palette6();
    if (!writers::write_bmp_file(file, bmp)) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace sample
