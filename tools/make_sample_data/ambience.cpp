// The sounds the levels' scripts play in the world: the hall's bronze bell,
// the courtyard pool's fountain (a loop without a seam), and a gust of wind;
// and the water a fighter wades through and the puffs of a fighter who
// vanishes and comes back, which play wherever there is water or a respawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/wav_writer.h"

namespace {

constexpr uint32_t rate = 22050;
const double pi = std::acos(-1.0);

using wave = std::vector<double>;

class noise {
public:
    explicit noise(uint32_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }
    double unit() { return 0.5 * (next() + 1.0); }

private:
    uint32_t state_;
};

std::size_t frames(double seconds) { return static_cast<std::size_t>(seconds * rate); }

// A struck bronze bell: the hum an octave below, the prime, the minor third
// that gives a bell its colour, the fifth and the nominal, each ringing away
// at its own speed, and a clank of the clapper at the start.
wave bell(double f0, double seconds) {
    struct partial {
        double ratio, level, decay;
    };
    const std::array<partial, 7> partials{{{0.5, 0.5, 1.6},
                                           {1.0, 0.8, 1.1},
                                           {1.19, 0.55, 0.9},
                                           {1.5, 0.35, 0.7},
                                           {2.0, 0.6, 0.6},
                                           {2.51, 0.25, 0.4},
                                           {3.01, 0.2, 0.3}}};
    wave w(frames(seconds));
    noise n(51);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (const partial& p : partials)
            v += p.level * std::sin(2.0 * pi * f0 * p.ratio * t + p.ratio) * std::exp(-t / p.decay);
        v += 0.6 * n.next() * std::exp(-t * 90.0);
        // A slow beat between the two halves of the prime, and the last
        // fifth of a second fading to rest.
        const double tail = std::min(1.0, (seconds - t) / 0.2);
        w[i] = 0.3 * v * (1.0 + 0.08 * std::sin(2.0 * pi * 2.2 * t)) * tail;
    }
    return w;
}

// Noise through a one-pole low-pass whose cut-off follows the shape.
template <typename Shape>
wave breath(double seconds, double cutoff, uint32_t seed, Shape shape) {
    wave w(frames(seconds));
    noise n(seed);
    double y = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double a = std::exp(-2.0 * pi * cutoff * (0.6 + 0.4 * shape(t)) / rate);
        y = a * y + (1.0 - a) * n.next();
        w[i] = 3.0 * y * shape(t);
    }
    return w;
}

// Water falling into the pool: a wash of low noise and many small bubbles
// (rising chirps that die at once). The end is folded into the start, so
// the loop has no seam.
wave fountain(double seconds) {
    const double fold = 0.25;
    wave w = breath(seconds + fold, 900.0, 61, [](double t) { return 0.25 + 0.05 * std::sin(2.0 * pi * 0.7 * t); });
    noise n(62);
    const int bubbles = static_cast<int>(seconds * 55.0);
    for (int b = 0; b < bubbles; ++b) {
        const std::size_t start = static_cast<std::size_t>(n.unit() * static_cast<double>(w.size() - frames(0.05)));
        const double f = 500.0 + 1700.0 * n.unit();
        const double level = 0.08 + 0.18 * n.unit();
        for (std::size_t k = 0; k < frames(0.05); ++k) {
            const double t = static_cast<double>(k) / rate;
            w[start + k] += level * std::sin(2.0 * pi * f * (1.0 + 6.0 * t) * t) * std::exp(-t * 70.0);
        }
    }
    const std::size_t body = frames(seconds);
    const std::size_t tail = w.size() - body;
    for (std::size_t k = 0; k < tail; ++k) {
        const double g = static_cast<double>(k) / static_cast<double>(tail);
        w[k] = w[k] * g + w[body + k] * (1.0 - g);
    }
    w.resize(body);
    // The loop's point at rest: a few milliseconds' fade at each end, too
    // short to hear in the wash.
    const std::size_t fade = frames(0.004);
    for (std::size_t k = 0; k < w.size(); ++k) {
        if (k < fade) w[k] *= static_cast<double>(k) / fade;
        if (w.size() - k <= fade) w[k] *= static_cast<double>(w.size() - 1 - k) / fade;
    }
    return w;
}

void save(const std::filesystem::path& path, wave w, double gain) {
    // Low-passed noise drifts: the file is centred on zero.
    double mean = 0.0;
    for (const double v : w) mean += v;
    mean /= static_cast<double>(w.size());
    for (double& v : w) v -= mean;
    const double peak =
        std::max(1e-9, std::fabs(*std::max_element(w.begin(), w.end(), [](double a, double b) {
            return std::fabs(a) < std::fabs(b);
        })));
    std::vector<int16_t> pcm(w.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(w[i] / peak * gain, -1.0, 1.0) * 32767.0));
    std::filesystem::create_directories(path.parent_path());
    if (!writers::save_wav(path, writers::wav_layout{1, 1, rate, 16, 16, {}, "data", writers::pcm16_bytes(pcm)}))
        throw std::runtime_error("cannot write " + path.string());
}

// A foot through shallow water: a splash of bright noise that falls away,
// with a few bubbles.
wave wade(uint32_t seed) {
    wave w = breath(0.35, 2600.0, seed, [](double t) { return std::exp(-t * 9.0) * std::min(1.0, t / 0.015); });
    noise n(seed + 1);
    for (int b = 0; b < 6; ++b) {
        const std::size_t start = static_cast<std::size_t>((0.02 + 0.15 * n.unit()) * rate);
        const double f = 700.0 + 900.0 * n.unit();
        for (std::size_t k = 0; k < frames(0.04) && start + k < w.size(); ++k) {
            const double t = static_cast<double>(k) / rate;
            w[start + k] += 0.15 * std::sin(2.0 * pi * f * (1.0 + 5.0 * t) * t) * std::exp(-t * 80.0);
        }
    }
    return w;
}

// A puff of air and a glassy shimmer that rises (the fighter vanishing) or
// falls (coming back).
wave bamf(bool rising, uint32_t seed) {
    const double seconds = 0.7;
    wave w = breath(seconds, 1800.0, seed, [seconds](double t) { return std::sin(pi * t / seconds); });
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = t / seconds;
        const double f = rising ? 600.0 + 1400.0 * u : 2000.0 - 1400.0 * u;
        w[i] = 0.6 * w[i] + 0.35 * std::sin(2.0 * pi * f * t) * std::sin(pi * u) * std::sin(pi * u);
    }
    return w;
}

void write_ambience(const sample_paths& paths) {
    const std::filesystem::path sounds = paths.data / "sounds";
    save(sounds / "e_bell.wav", bell(196.0, 3.2), 0.8);
    save(sounds / "e_water.wav", fountain(3.0), 0.6);
    save(sounds / "e_gust.wav", breath(2.2, 420.0, 71, [](double t) {
             return std::sin(pi * std::min(t / 2.2, 1.0)) * (0.8 + 0.2 * std::sin(2.0 * pi * 1.7 * t));
         }),
         0.8);
    save(sounds / "z_wade.wav", wade(81), 0.7);
    save(sounds / "z_bamfa.wav", bamf(true, 91), 0.75);
    save(sounds / "z_bamfb.wav", bamf(false, 92), 0.75);
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(305, write_ambience);
