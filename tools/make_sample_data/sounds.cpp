// The sounds of the sample set, synthesised here: clangs for metal on metal,
// thuds for blows on flesh, clacks on rock and bone, rustles on straw,
// swishes and scrapes for blades, a click and an error tone for the menus,
// short grunts for the hero's voice and a stereo wind that is long enough to
// be streamed. With them the sound information list, the impact list and the
// hero's speech list; the songs have a generator of their own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/wav_writer.h"

namespace {

constexpr uint32_t rate = 22050;
const double pi = std::acos(-1.0);

using wave = std::vector<double>;  // mono, -1..1

// A fixed noise source, so that every run writes the same files.
class noise {
public:
    explicit noise(uint32_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state_;
};

wave silence(double seconds) { return wave(static_cast<std::size_t>(seconds * rate), 0.0); }

double envelope(double t, double attack, double decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Struck metal: inharmonic partials that ring away at their own speeds.
wave clang(double f0, double seconds, double brightness, uint32_t seed) {
    wave w = silence(seconds);
    const std::array<double, 5> ratios{1.0, 2.76, 5.40, 8.93, 13.34};
    const std::array<double, 5> levels{1.0, 0.6 * brightness, 0.4 * brightness, 0.25 * brightness, 0.12 * brightness};
    noise n(seed);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (std::size_t p = 0; p < ratios.size(); ++p)
            v += levels[p] * std::sin(2.0 * pi * f0 * ratios[p] * t) * std::exp(-t * (3.0 + 4.0 * p));
        v += 0.5 * n.next() * std::exp(-t * 200.0);
        w[i] = 0.5 * v;
    }
    return w;
}

// A one-pole low-pass over noise: the body of thuds, rustles and swishes.
wave filtered_noise(double seconds, double cutoff, uint32_t seed, const std::function<double(double)>& level) {
    wave w = silence(seconds);
    noise n(seed);
    const double a = 1.0 - std::exp(-2.0 * pi * cutoff / rate);
    double y = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        y += a * (n.next() - y);
        w[i] = y * level(static_cast<double>(i) / rate);
    }
    return w;
}

// A blow on something soft: a falling low tone under a dull noise burst.
wave thud(double f_start, double f_end, double seconds, uint32_t seed) {
    wave w = filtered_noise(seconds, 400.0, seed, [](double t) { return 2.5 * envelope(t, 0.002, 0.04); });
    double phase = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = f_end + (f_start - f_end) * std::exp(-t * 25.0);
        phase += 2.0 * pi * f / rate;
        w[i] += 0.8 * std::sin(phase) * envelope(t, 0.003, 0.08);
    }
    return w;
}

// Something hard and dry: a sharp click with a short woody resonance.
wave clack(double f0, double seconds, uint32_t seed) {
    wave w = filtered_noise(seconds, 3000.0, seed, [](double t) { return 1.2 * std::exp(-t * 120.0); });
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        w[i] += 0.6 * std::sin(2.0 * pi * f0 * t) * std::exp(-t * 40.0);
    }
    return w;
}

// A blade through the air: noise that swells and fades, its colour rising.
wave swish(double seconds, double cutoff, uint32_t seed) {
    return filtered_noise(seconds, cutoff, seed, [seconds](double t) {
        const double x = t / seconds;
        return 1.8 * std::sin(pi * x) * std::sin(pi * x);
    });
}

wave mix(const wave& a, const wave& b, double gain_b) {
    wave out(std::max(a.size(), b.size()), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) out[i] += a[i];
    for (std::size_t i = 0; i < b.size(); ++i) out[i] += gain_b * b[i];
    return out;
}

// A metal scrape: a blade drawn along a sheath, ending in a ring.
wave scrape(double seconds, uint32_t seed) {
    wave body = filtered_noise(seconds, 6000.0, seed, [seconds](double t) { return t < seconds * 0.7 ? 0.6 : 0.2; });
    return mix(body, clang(2200.0, seconds, 0.5, seed + 1), 0.4);
}

// A plucked rope that snaps.
wave twang(double f0, double seconds, uint32_t seed) {
    wave w = silence(seconds);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h) v += std::sin(2.0 * pi * f0 * h * t) / h * std::exp(-t * (4.0 + 3.0 * h));
        w[i] = 0.5 * v;
    }
    return mix(w, filtered_noise(0.05, 5000.0, seed, [](double) { return 1.0; }), 0.8);
}

// A short tone with soft ends.
wave tone(double f, double seconds, double level, bool square) {
    wave w = silence(seconds);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = std::sin(2.0 * pi * f * t);
        if (square) v = v >= 0.0 ? 0.6 : -0.6;
        const double edge = std::min({1.0, t / 0.005, (seconds - t) / 0.005});
        w[i] = level * v * edge;
    }
    return w;
}

wave join(std::initializer_list<wave> parts) {
    wave out;
    for (const wave& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A voice: a buzzing glottal pulse through two vowel resonances.
wave grunt(double f0, double f_end, double seconds, double formant1, double formant2) {
    wave w = silence(seconds);
    double phase = 0.0;
    std::array<double, 2> y1{}, y2{};
    const auto resonator = [](double f, double bw, std::array<double, 2>& y, double x) {
        const double r = std::exp(-pi * bw / rate);
        const double c = 2.0 * r * std::cos(2.0 * pi * f / rate);
        const double out = x + c * y[0] - r * r * y[1];
        y[1] = y[0];
        y[0] = out;
        return out;
    };
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = f0 + (f_end - f0) * (t / seconds);
        phase += f / rate;
        const double pulse = 2.0 * (phase - std::floor(phase)) - 1.0;
        const double v = resonator(formant1, 90.0, y1, pulse) * 0.02 + resonator(formant2, 120.0, y2, pulse) * 0.012;
        w[i] = v * std::sin(pi * t / seconds);
    }
    return w;
}

// Takes out what lies below about 30 Hz (the drift of low-passed noise),
// which no speaker plays and which shows as a DC offset, and fades the last
// 10 ms, so that a sound cut while it still rings ends without a click.
wave finished(const wave& w) {
    const double r = std::exp(-2.0 * pi * 30.0 / rate);
    wave out(w.size(), 0.0);
    double x1 = 0.0;
    double y1 = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        y1 = w[i] - x1 + r * y1;
        x1 = w[i];
        out[i] = y1;
    }
    const std::size_t fade = std::min<std::size_t>(out.size(), rate / 100);
    for (std::size_t i = 0; i < fade; ++i)
        out[out.size() - 1 - i] *= 0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / static_cast<double>(fade));
    return out;
}

std::vector<int16_t> to_pcm(const wave& raw, double gain = 1.0) {
    const wave w = finished(raw);
    double peak = 1e-9;
    for (double v : w) peak = std::max(peak, std::fabs(v));
    // Loud but never clipped.
    const double scale = gain * 0.85 * 32767.0 / peak;
    std::vector<int16_t> out(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) out[i] = static_cast<int16_t>(std::lround(w[i] * scale));
    return out;
}

void save(const std::filesystem::path& path, const writers::wav_layout& layout) {
    if (!writers::save_wav(path, layout)) throw std::runtime_error("cannot write " + path.string());
}

void save_mono(const std::filesystem::path& path, const wave& w, double gain = 1.0) {
    writers::wav_layout layout;
    layout.data = writers::pcm16_bytes(to_pcm(w, gain));
    save(path, layout);
}

void save_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Stereo from two mono waves of the same length.
std::vector<int16_t> interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
    std::vector<int16_t> out(2 * left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return out;
}

// The impact sound of a striking material on a struck one.
wave impact(int striker, int struck, uint32_t seed) {
    // rock hammer sword spear shield flesh armor bone straw
    const bool metal_striker = striker == 1 || striker == 2 || striker == 4;
    const bool metal_struck = struck == 1 || struck == 2 || struck == 4 || struck == 6;
    const double shift = 1.0 + 0.07 * striker - 0.03 * struck;
    if (struck == 5) return thud(150.0 * shift, 55.0, 0.35, seed);             // on flesh
    if (struck == 8) return filtered_noise(0.3, 1500.0 * shift, seed, [](double t) { return 1.5 * envelope(t, 0.01, 0.07); });
    if (striker == 5) return thud(110.0 * shift, 45.0, 0.3, seed);             // flesh striking
    if (metal_striker && metal_struck) return clang(520.0 * shift, 0.9, 1.0, seed);
    if (struck == 7) return clack(900.0 * shift, 0.2, seed);                   // on bone
    if (striker == 3) return clack(600.0 * shift, 0.25, seed);                 // wooden spear shaft
    if (metal_striker || metal_struck) return mix(clack(1400.0 * shift, 0.3, seed), clang(900.0 * shift, 0.4, 0.5, seed), 0.5);
    return clack(400.0 * shift, 0.25, seed);                                   // rock on rock
}

// A brass voice: bright harmonics that swell in, with a slow vibrato, and
// fade when the note is let go.
wave brass(double f0, double seconds) {
    wave w = silence(seconds + 0.25);
    double phase = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += f0 * (1.0 + 0.004 * std::sin(2.0 * pi * 5.0 * t) * std::min(1.0, t / 0.3)) / rate;
        // The upper harmonics come in with the swell, as a horn's do.
        const double swell = std::min(1.0, t / 0.06);
        double v = 0.0;
        for (int h = 1; h <= 9; ++h) v += std::sin(2.0 * pi * phase * h) * std::pow(0.72, h - 1) * (h == 1 ? 1.0 : swell);
        const double release = t < seconds ? 1.0 : std::exp(-(t - seconds) / 0.06);
        w[i] = 0.3 * v * swell * (0.85 + 0.15 * std::exp(-t * 3.0)) * release;
    }
    return w;
}

// --- Missiles in flight and their launches ---------------------------------
// A thrown stone tumbling past: a dull whoosh that rises and falls as it
// comes and goes, beating as its faces turn into the air.
wave stone_whoosh(uint32_t seed) {
    const double seconds = 0.75;
    wave w = silence(seconds);
    noise n(seed);
    double low = 0.0, band = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double x = t / seconds;
        // The colour climbs as it nears and sinks as it leaves.
        const double cutoff = 350.0 + 1100.0 * std::sin(pi * std::min(1.0, x * 1.3));
        const double a = 1.0 - std::exp(-2.0 * pi * cutoff / rate);
        low += a * (n.next() - low);
        band += 0.5 * a * (low - band);
        const double tumble = 0.55 + 0.45 * std::fabs(std::sin(2.0 * pi * 7.5 * t + 1.2 * x));
        w[i] = (low - band) * 3.0 * std::pow(std::sin(pi * x), 1.5) * tumble;
    }
    return w;
}

// A fireball rushing by: a roar of low noise that swells, a hiss over it and
// the snaps and pops of burning.
wave fire_roar(double seconds, uint32_t seed) {
    wave roar = filtered_noise(seconds, 260.0, seed, [seconds](double t) {
        const double x = t / seconds;
        return 4.0 * std::sin(pi * x) * (0.75 + 0.25 * std::sin(2.0 * pi * 5.3 * t));
    });
    wave hiss = filtered_noise(seconds, 4200.0, seed + 1, [seconds](double t) {
        return 0.35 * std::sin(pi * t / seconds);
    });
    wave pops = silence(seconds);
    noise n(seed + 2);
    for (std::size_t i = 0; i < pops.size(); ++i) {
        // About forty pops a second, each a short bright burst.
        if (n.next() > 1.0 - 2.0 * 40.0 / rate) {
            const double level = 0.5 + 0.5 * std::fabs(n.next());
            for (std::size_t k = 0; k < rate / 200 && i + k < pops.size(); ++k)
                pops[i + k] += level * n.next() * std::exp(-static_cast<double>(k) / (rate / 2000.0));
        }
    }
    return mix(mix(roar, hiss, 1.0), pops, 0.9);
}

// A spell let go: a rising shimmer of a few bright partials over a burst of
// fire.
wave casting(uint32_t seed) {
    const double seconds = 0.6;
    wave w = silence(seconds);
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = 300.0 + 900.0 * t / seconds;
        double v = 0.0;
        for (int h = 1; h <= 4; ++h) v += std::sin(2.0 * pi * f * (1.0 + 0.51 * (h - 1)) * t) / h;
        w[i] = 0.3 * v * envelope(t, 0.05, 0.18) * (0.7 + 0.3 * std::sin(2.0 * pi * 13.0 * t));
    }
    return mix(w, fire_roar(0.45, seed), 0.6);
}

void write_missile_sounds(const std::filesystem::path& sounds) {
    save_mono(sounds / "z_whoosh.wav", stone_whoosh(700), 0.7);
    save_mono(sounds / "z_fireball.wav", fire_roar(1.1, 710), 0.75);
    // The launches: an arm's sharp swing, and the casting of a spell.
    save_mono(sounds / "z_throw.wav", mix(swish(0.22, 2400.0, 720), thud(160.0, 110.0, 0.08, 721), 0.3), 0.6);
    save_mono(sounds / "z_cast.wav", casting(730), 0.7);
}

void write_sample_sounds(const sample_paths& paths) {
    const std::filesystem::path sounds = paths.data / "sounds";
    const std::filesystem::path misc = paths.data / "misc";

    // The shared sounds of start-up and the menus.
    for (int i = 0; i < 6; ++i) {
        const uint32_t seed = 100u + static_cast<uint32_t>(i);
        const wave cut = mix(swish(0.18, 2500.0 + 300.0 * i, seed), thud(140.0 + 15.0 * i, 60.0, 0.3, seed), 0.7);
        save_mono(sounds / ("z_limb" + std::to_string(i) + ".wav"), cut);
    }
    // Two variants of the first severing sound: the sound list gives it a pitch
    // spread and two files.
    save_mono(sounds / "z_limb0-a.wav", mix(swish(0.2, 3200.0, 150), thud(120.0, 50.0, 0.3, 151), 0.7));
    save_mono(sounds / "s_snikt.wav", scrape(0.45, 200));
    save_mono(sounds / "s_blades.wav", mix(scrape(0.3, 210), clang(1700.0, 0.6, 0.7, 211), 0.6));
    save_mono(sounds / "z_ropcut.wav", twang(180.0, 0.6, 220));
    write_missile_sounds(sounds);
    // The menus' own: a wooden click for a choice made, the ring's swoosh as
    // the pointer comes onto a portrait, a ringing blade when a fighter joins
    // the arena, the hourglass's soft knock, and the horns of a tournament won.
    save_mono(sounds / "s_click1.wav", mix(clack(1100.0, 0.05, 260), tone(1800.0, 0.01, 0.5, false), 0.4), 0.7);
    save_mono(sounds / "s_swoosh.wav", swish(0.32, 1800.0, 261), 0.6);
    save_mono(sounds / "s_add_player.wav", mix(clang(1320.0, 0.5, 0.5, 262), scrape(0.2, 263), 0.4), 0.7);
    save_mono(sounds / "s_hourglass.wav", mix(clack(600.0, 0.08, 264), thud(220.0, 90.0, 0.12, 265), 0.6), 0.6);
    save_mono(sounds / "hro_tourney_vict.wav", join({brass(392.0, 0.25), brass(523.25, 0.25), brass(659.25, 0.7)}), 0.6);
    // Water: a body falling in, a lighter slap, a wading step, the thrashing
    // of a drowning body (looped) and the hero's last gulps under water.
    save_mono(sounds / "z_splash.wav", mix(swish(0.6, 1800.0, 230), thud(90.0, 40.0, 0.35, 231), 0.8));
    save_mono(sounds / "z_splish.wav", mix(swish(0.35, 2600.0, 232), thud(130.0, 70.0, 0.2, 233), 0.5));
    save_mono(sounds / "z_wade1.wav", mix(swish(0.3, 900.0, 234), thud(70.0, 50.0, 0.25, 235), 0.6));
    save_mono(sounds / "z_flail.wav", join({swish(0.25, 1500.0, 236), swish(0.2, 2200.0, 237), swish(0.3, 1200.0, 238)}));
    save_mono(sounds / "hro_drwn.wav", join({mix(grunt(150.0, 110.0, 0.4, 500.0, 900.0), swish(0.4, 700.0, 239), 0.7),
                                             mix(grunt(120.0, 80.0, 0.6, 400.0, 800.0), swish(0.6, 500.0, 240), 0.9)}));
    // Lava and the floor's zap, each looped at a fighter while it burns or
    // stands on a charged floor: a bubbling rumble under crackles, and a
    // buzzing hiss that pulses.
    {
        wave rumble = filtered_noise(1.2, 160.0, 241, [](double t) { return 3.0 * (0.7 + 0.3 * std::sin(2.0 * pi * 3.0 * t)); });
        wave crackle = filtered_noise(1.2, 3000.0, 242, [](double t) {
            const double phase = std::fmod(t * 7.3, 1.0);
            return phase < 0.08 ? 1.4 * (1.0 - phase / 0.08) : 0.15;
        });
        save_mono(sounds / "z_lava1.wav", mix(rumble, crackle, 0.6));
        wave hiss = filtered_noise(0.9, 5000.0, 243, [](double t) { return 0.8 * (0.6 + 0.4 * std::sin(2.0 * pi * 11.0 * t)); });
        save_mono(sounds / "z_flrzp.wav", mix(hiss, join({clack(900.0, 0.3, 244), clack(1300.0, 0.3, 245), clack(700.0, 0.3, 246)}), 0.5));
    }
    {
        // The click carries a LIST chunk before its data, as many editors write.
        writers::wav_layout layout;
        layout.chunks_before_data.emplace_back("LIST", writers::list_info_chunk("ISFT", "make_sample_data"));
        layout.data = writers::pcm16_bytes(to_pcm(join({tone(2000.0, 0.012, 1.0, false), silence(0.01)}), 0.6));
        save(sounds / "s_click0.wav", layout);
    }
    save_mono(sounds / "s_error.wav", join({tone(440.0, 0.12, 1.0, true), tone(330.0, 0.18, 1.0, true)}), 0.5);
    // Wind in stereo, two and a half seconds: longer than the streaming threshold.
    {
        const wave left = filtered_noise(2.5, 500.0, 300, [](double t) { return 1.0 + 0.5 * std::sin(2.0 * pi * 0.6 * t); });
        const wave right = filtered_noise(2.5, 500.0, 301, [](double t) { return 1.0 + 0.5 * std::cos(2.0 * pi * 0.6 * t); });
        writers::wav_layout layout;
        layout.channels = 2;
        layout.data = writers::pcm16_bytes(interleave(to_pcm(left, 0.5), to_pcm(right, 0.5)));
        save(sounds / "s_wind.wav", layout);
    }
    save_text(sounds / "soundinf.lst",
              "z_limb0 0.1 1.0 2\n"
              "s_blades 0.05 0.9 1\n"
              "s_wind 0.0 0.6 1\n");

    // The impact sounds: nine for each sounding material.
    static const std::array<const char*, 9> codes{"rk", "hm", "sw", "sp", "sh", "fl", "ar", "bn", "st"};
    std::string list = "lst 1\n";
    for (int striker = 0; striker < 6; ++striker) {
        for (int struck = 0; struck < 9; ++struck) {
            const std::string name = std::string("i_") + codes[static_cast<std::size_t>(striker)] +
                                     codes[static_cast<std::size_t>(struck)];
            save_mono(sounds / (name + ".wav"), impact(striker, struck, 400u + static_cast<uint32_t>(9 * striker + struck)));
            list += name + "\n";
        }
    }
    save_text(sounds / "sounds.lst", list);

    // The hero's voice and the speech list: eighteen lines, so that the death
    // cry sits at line 17.
    save_mono(sounds / "h_pain0.wav", grunt(180.0, 120.0, 0.35, 700.0, 1200.0));
    save_mono(sounds / "h_pain1.wav", grunt(200.0, 140.0, 0.3, 600.0, 1000.0));
    save_mono(sounds / "h_effort.wav", grunt(130.0, 150.0, 0.4, 500.0, 1500.0));
    save_mono(sounds / "h_death.wav", grunt(160.0, 70.0, 0.9, 650.0, 1100.0));
    save_mono(sounds / "h_taunt.wav", join({grunt(140.0, 170.0, 0.25, 400.0, 2000.0), grunt(170.0, 110.0, 0.35, 700.0, 1100.0)}));
    std::string speech = "lst 1\n";
    const auto line = [&speech](const std::string& name, const std::vector<std::pair<std::string, double>>& parts,
                                int mode, double chance, const std::vector<std::pair<std::string, double>>& sounds_of) {
        speech += "\"" + name + "\"\n" + std::to_string(parts.size()) + "\n";
        for (const auto& [text, seconds] : parts) speech += "\"" + text + "\"\n" + std::to_string(seconds) + "\n";
        speech += std::to_string(mode) + "\n" + std::to_string(chance) + "\n" + std::to_string(sounds_of.size()) + "\n";
        for (const auto& [sound, weight] : sounds_of) speech += sound + " " + std::to_string(weight) + "\n";
    };
    for (int i = 0; i < 17; ++i) {
        switch (i % 4) {
            case 0: line("pain" + std::to_string(i), {}, 2, 0.7, {{"h_pain0", 0.5}, {"h_pain1", 0.5}}); break;
            case 1: line("effort" + std::to_string(i), {}, 2, 0.4, {{"h_effort", 1.0}}); break;
            case 2: line("taunt" + std::to_string(i), {{"Is that all you have?", 3.0}}, 3, 0.3, {{"h_taunt", 1.0}}); break;
            default: line("first_blood" + std::to_string(i), {{"First blood!", 2.0}}, 0, 0.0, {{"h_effort", 1.0}}); break;
        }
    }
    line("death", {}, 0, 0.0, {{"h_death", 1.0}});
    speech += "\"EOF\"\n";
    save_text(misc / "speech.lst", speech);

}

}  // namespace

TALVANE_SAMPLE_GENERATOR(300, write_sample_sounds);
