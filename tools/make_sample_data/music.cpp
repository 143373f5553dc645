// The songs of "misc\songs.lst", composed and played here: each a score of
// a melody over a chord progression, accompanied by harp or lute, strings,
// a bass and drums as its style asks, rendered with plucked strings
// (Karplus-Strong), a breathy flute, bowed strings, horns, a choir, bells
// and timpani, and put in a small hall by a reverb. Track 9 is the title
// music the first logo starts: a minute and a half in D minor, the flute's
// theme, the horns' answer and the theme again over both.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/wav_writer.h"

namespace {

constexpr uint32_t rate = 22050;
const double pi = std::acos(-1.0);

using wave = std::vector<double>;

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A fixed noise source, so that every run writes the same files.
class noise {
public:
    explicit noise(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state_;
};

// --- Instruments ---------------------------------------------------------------

enum class instrument { harp, lute, flute, strings, horn, choir, bass, bells, timpani, drum, snare };

// A band-limited sawtooth step (polyBLEP): t the phase 0..1, dt its step.
double saw(double t, double dt) {
    double v = 2.0 * t - 1.0;
    if (t < dt) {
        const double x = t / dt;
        v -= x + x - x * x - 1.0;
    } else if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        v -= x * x + x + x + 1.0;
    }
    return v;
}

// A two-pole low-pass (state variable).
struct low_pass {
    double low = 0, band = 0;
    double run(double x, double cutoff) {
        const double f = 2.0 * std::sin(pi * std::min(cutoff, rate * 0.2) / rate);
        low += f * band;
        const double high = x - low - 0.7 * band;
        band += f * high;
        return low;
    }
};

// Attack, hold for `held` seconds, then release: the level at time t.
double envelope(double t, double attack, double held, double release) {
    if (t < attack) return t / attack;
    if (t < held) return 1.0;
    return std::exp(-(t - held) / release);
}

// A plucked string: a burst of noise circulating in a delay line whose
// length sets the pitch, each pass a little duller.
wave pluck(double hz, double seconds, double brightness, double decay, uint32_t seed) {
    wave out(static_cast<size_t>(seconds * rate), 0.0);
    const double period = rate / hz;
    const auto size = static_cast<size_t>(period) + 2;
    std::vector<double> line(size, 0.0);
    noise n(seed);
    // The pick: noise smoothed by the brightness, without a DC offset.
    double smooth = 0.0, mean = 0.0;
    for (size_t i = 0; i < size; ++i) {
        smooth += brightness * (n.next() - smooth);
        line[i] = smooth;
        mean += smooth;
    }
    mean /= static_cast<double>(size);
    for (double& v : line) v -= mean;
    // Fractional delay: the read point trails the write point by `period`.
    const double loss = std::pow(0.5, 1.0 / (decay * hz));
    size_t write = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double read = static_cast<double>(write) - period;
        while (read < 0.0) read += static_cast<double>(size);
        const auto r0 = static_cast<size_t>(read);
        const double frac = read - static_cast<double>(r0);
        const double a = line[r0 % size], b = line[(r0 + 1) % size];
        const double v = a + (b - a) * frac;
        const double prev = line[(r0 + size - 1) % size];
        line[write] = loss * (0.5 * v + 0.5 * (prev + (v - prev) * frac));
        out[i] = v;
        write = (write + 1) % size;
    }
    const size_t fade = std::min<size_t>(out.size(), rate / 50);
    for (size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    return out;
}

wave render_voice(instrument kind, double note, double held, double velocity, uint32_t seed) {
    const double hz = midi_hz(note);
    switch (kind) {
    case instrument::harp:
        return pluck(hz, std::max(held, 1.6) + 0.8, 0.55, 1.1, seed);
    case instrument::lute:
        return pluck(hz, std::max(held, 0.9) + 0.4, 0.35 + 0.2 * velocity, 0.55, seed);
    case instrument::bass:
        return pluck(hz, std::max(held, 1.0) + 0.5, 0.25, 0.9, seed);
    default:
        break;
    }
    const double release = kind == instrument::strings || kind == instrument::choir ? 0.45
                         : kind == instrument::bells                                  ? 2.5
                         : kind == instrument::timpani                                ? 1.4
                                                                                      : 0.14;
    const double tail = kind == instrument::drum || kind == instrument::snare ? 0.4 : release * 4.0;
    wave out(static_cast<size_t>((held + tail) * rate), 0.0);
    noise n(seed);
    low_pass filter, breath_filter;
    std::array<double, 4> phase{};
    // Formants of an open "ah", as resonators: frequency, width, level.
    const std::array<std::array<double, 3>, 3> formants{{{700.0, 110.0, 1.0}, {1220.0, 120.0, 0.5}, {2600.0, 160.0, 0.25}}};
    std::array<std::array<double, 2>, 3> resonance{};
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        switch (kind) {
        case instrument::flute: {
            const double vibrato = 1.0 + 0.0045 * std::sin(2.0 * pi * 5.2 * t) * std::min(1.0, std::max(0.0, t - 0.2) / 0.3);
            phase[0] += hz * vibrato / rate;
            const double p = 2.0 * pi * phase[0];
            const double breath = breath_filter.run(n.next(), 2400.0);
            v = (std::sin(p) + 0.22 * std::sin(2.0 * p) + 0.06 * std::sin(3.0 * p)) * (1.0 + 0.25 * breath) +
                0.5 * breath * std::exp(-t * 6.0);
            v *= envelope(t, 0.06, held, release);
            break;
        }
        case instrument::strings:
        case instrument::choir: {
            // Three saws a few cents apart: a section, not one player.
            const double vibrato = 1.0 + 0.003 * std::sin(2.0 * pi * 5.5 * t + note);
            double s = 0.0;
            for (size_t k = 0; k < 3; ++k) {
                const double dt = hz * vibrato * (1.0 + (static_cast<double>(k) - 1.0) * 0.0045) / rate;
                phase[k] += dt;
                phase[k] -= std::floor(phase[k]);
                s += saw(phase[k], dt);
            }
            if (kind == instrument::strings) {
                v = filter.run(s, 900.0 + 1600.0 * velocity) * 0.5;
                v *= envelope(t, 0.22, held, release);
            } else {
                for (size_t f = 0; f < formants.size(); ++f) {
                    const double r = std::exp(-pi * formants[f][1] / rate);
                    const double c = 2.0 * r * std::cos(2.0 * pi * formants[f][0] / rate);
                    const double y = s * 0.08 + c * resonance[f][0] - r * r * resonance[f][1];
                    resonance[f][1] = resonance[f][0];
                    resonance[f][0] = y;
                    v += formants[f][2] * y;
                }
                v *= 0.35 * envelope(t, 0.4, held, release);
            }
            break;
        }
        case instrument::horn: {
            const double swell = std::min(1.0, t / 0.08);
            phase[0] += hz * (1.0 + 0.003 * std::sin(2.0 * pi * 4.8 * t) * std::min(1.0, t / 0.4)) / rate;
            const double p = 2.0 * pi * phase[0];
            const double bright = 0.35 + 0.4 * velocity * swell;
            double level = 1.0;
            for (int h = 1; h <= 8; ++h) {
                v += std::sin(p * h) * level;
                level *= bright;
            }
            v = filter.run(v, 1800.0 + 1200.0 * velocity) * 0.55 * envelope(t, 0.07, held, release);
            break;
        }
        case instrument::bells: {
            const std::array<double, 5> ratios{1.0, 2.0, 2.76, 4.07, 5.4};
            const std::array<double, 5> levels{1.0, 0.55, 0.4, 0.25, 0.15};
            for (size_t k = 0; k < ratios.size(); ++k)
                v += levels[k] * std::sin(2.0 * pi * hz * ratios[k] * t) * std::exp(-t * (0.5 + 0.9 * static_cast<double>(k)));
            v *= 0.5 * std::min(1.0, t / 0.003);
            break;
        }
        case instrument::timpani: {
            const double f = hz * (1.0 + 0.04 * std::exp(-t * 18.0));
            phase[0] += f / rate;
            v = std::sin(2.0 * pi * phase[0]) * std::exp(-t / (held > 0.6 ? 1.2 : 0.55)) +
                0.35 * std::sin(2.0 * pi * phase[0] * 1.5) * std::exp(-t * 4.0);
            v += 0.4 * filter.run(n.next(), 500.0) * std::exp(-t * 30.0);
            v *= std::min(1.0, t / 0.002);
            break;
        }
        case instrument::drum: {
            // A frame drum: a thump that drops in pitch under a skin's slap.
            const double f = hz * (1.0 + 1.2 * std::exp(-t * 35.0));
            phase[0] += f / rate;
            v = std::sin(2.0 * pi * phase[0]) * std::exp(-t * 9.0) + 0.6 * filter.run(n.next(), 900.0) * std::exp(-t * 40.0);
            break;
        }
        case instrument::snare: {
            phase[0] += 190.0 / rate;
            const double rattle = n.next() - breath_filter.run(n.next(), 1500.0);
            v = 0.5 * std::sin(2.0 * pi * phase[0]) * std::exp(-t * 30.0) + 0.6 * rattle * std::exp(-t * 16.0);
            break;
        }
        default:
            break;
        }
        out[i] = v;
    }
    return out;
}

// The voice of one note, `held` seconds long, with its own tail, at a level
// that sits each instrument in the mix: a melody over its accompaniment,
// pads and drones under both.
wave render_note(instrument kind, double note, double held, double velocity, uint32_t seed) {
    // harp lute flute strings horn choir bass bells timpani drum snare
    static constexpr std::array<double, 11> level{2.6, 2.2, 1.0, 0.35, 1.3, 0.16, 1.6, 1.2, 0.7, 1.8, 1.2};
    wave w = render_voice(kind, note, held, velocity, seed);
    for (double& v : w) v *= level[static_cast<size_t>(kind)];
    return w;
}

// --- Scores --------------------------------------------------------------------

struct note_event {
    double beat = 0, length = 0;
    double pitch = 0;
    double velocity = 0.8;
};

struct part {
    instrument kind = instrument::harp;
    double pan = 0.5;     // 0 left .. 1 right
    double level = 1.0;
    double reverb = 0.3;  // what goes to the hall
    std::vector<note_event> notes;
};

int note_number(const std::string& name) {
    static const std::array<int, 7> steps{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad note " + name);
    int n = steps[static_cast<size_t>(name[0] - 'A')];
    size_t i = 1;
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i) n += name[i] == '#' ? 1 : -1;
    const int octave = i < name.size() ? name[i] - '0' : 3;
    return n + 12 * (octave + 1);
}

// A line of notes "A4/1.5 D5/.5 E5": each a name with its octave and its
// length in beats (1 unless given); "r" is a rest.
std::vector<note_event> melody(const std::string& text, double start, double shift = 0.0, double velocity = 0.8) {
    std::vector<note_event> out;
    std::istringstream in(text);
    std::string word;
    double beat = start;
    while (in >> word) {
        const size_t slash = word.find('/');
        const double length = slash == std::string::npos ? 1.0 : std::stod(word.substr(slash + 1));
        const std::string name = word.substr(0, slash);
        if (name != "r") out.push_back({beat, length, note_number(name) + shift, velocity});
        beat += length;
    }
    return out;
}

// A chord by its name ("Dm", "Bb", "C#dim", "A7", "Esus4"): its tones from
// the root in octave 3.
std::vector<int> chord_tones(const std::string& name) {
    size_t i = 1;
    while (i < name.size() && (name[i] == '#' || name[i] == 'b')) ++i;
    const int root = note_number(name.substr(0, i) + "3");
    const std::string quality = name.substr(i);
    if (quality == "m") return {root, root + 3, root + 7};
    if (quality == "dim") return {root, root + 3, root + 6};
    if (quality == "sus4") return {root, root + 5, root + 7};
    if (quality == "7") return {root, root + 4, root + 7, root + 10};
    return {root, root + 4, root + 7};
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// How an accompaniment plays each chord of a progression.
enum class figure {
    arpeggio,  // chord tones rising and falling, one per step
    pad,       // the chord held through the bar, close around the middle
    bass,      // the root low, on the steps given
    strum,     // the chord struck, string after string
    pulse,     // the root and its fifth repeated, for driving rhythm
    drone,     // the root two octaves down, held
};

// The progression's chords, one a bar of `bar` beats from `start`; the
// figure's steps are the beats within a bar where it plays, and `pattern`
// (for arpeggios) the tone of each step (0 the root, 3 the root an octave up).
std::vector<note_event> accompany(const std::string& progression, double start, double bar, figure f,
                                  const std::vector<double>& steps, const std::vector<int>& pattern = {},
                                  double velocity = 0.7) {
    std::vector<note_event> out;
    double at = start;
    for (const std::string& name : words(progression)) {
        const std::vector<int> tones = chord_tones(name);
        const auto tone = [&](int k) {
            const auto n = static_cast<int>(tones.size());
            return tones[static_cast<size_t>(k % n)] + 12 * (k / n);
        };
        for (size_t s = 0; s < steps.size(); ++s) {
            const double next = s + 1 < steps.size() ? steps[s + 1] : bar;
            const double length = next - steps[s];
            switch (f) {
            case figure::arpeggio:
                out.push_back({at + steps[s], length, static_cast<double>(tone(pattern[s % pattern.size()])), velocity});
                break;
            case figure::pad:
                // Each tone moved into the octave from E3, for smooth voice leading.
                for (int t : tones) {
                    while (t < 52) t += 12;
                    while (t >= 64) t -= 12;
                    out.push_back({at + steps[s], length, static_cast<double>(t), velocity});
                }
                break;
            case figure::bass:
                out.push_back({at + steps[s], length, static_cast<double>(tones[0] - 12), velocity});
                break;
            case figure::strum:
                for (size_t k = 0; k < 4; ++k)
                    out.push_back({at + steps[s] + 0.03 * static_cast<double>(k), length,
                                   static_cast<double>(tone(static_cast<int>(k) + 1)), velocity * (1.0 - 0.08 * static_cast<double>(k))});
                break;
            case figure::pulse:
                out.push_back({at + steps[s], length, static_cast<double>(s % 4 == 2 ? tones[0] + 7 : tones[0]), velocity});
                break;
            case figure::drone:
                out.push_back({at + steps[s], length, static_cast<double>(tones[0] - 24), velocity});
                break;
            }
        }
        at += bar;
    }
    return out;
}

// Drum hits from a pattern of one character a step ("x" hit, "o" soft,
// "." rest), repeated for `bars` bars.
std::vector<note_event> beat_pattern(const std::string& pattern, double start, double step, int bars, double pitch) {
    std::vector<note_event> out;
    const double bar = step * static_cast<double>(pattern.size());
    for (int b = 0; b < bars; ++b)
        for (size_t i = 0; i < pattern.size(); ++i)
            if (pattern[i] != '.')
                out.push_back({start + b * bar + step * static_cast<double>(i), step, pitch, pattern[i] == 'x' ? 0.9 : 0.5});
    return out;
}

std::vector<double> every(double step, double bar) {
    std::vector<double> out;
    for (double b = 0.0; b < bar - 1e-9; b += step) out.push_back(b);
    return out;
}

void append(std::vector<note_event>& to, const std::vector<note_event>& more) { to.insert(to.end(), more.begin(), more.end()); }

struct song {
    const char* file = "";
    double tempo = 100.0;  // beats a minute
    std::vector<part> parts;
};

part make_part(instrument kind, double pan, double level, double reverb, std::vector<note_event> notes) {
    part p;
    p.kind = kind;
    p.pan = pan;
    p.level = level;
    p.reverb = reverb;
    p.notes = std::move(notes);
    return p;
}

// --- The songs -------------------------------------------------------------------

const std::vector<int> k_harp_rise_fall{0, 2, 3, 4, 5, 4, 3, 2};

// Track 9, the title: intro (4 bars), the flute's theme (8), the horns'
// answer (8), the theme over a horn line (8), and a close (2).
song title_song() {
    const std::string intro = "Dm Bb C Dm";
    const std::string a = "Dm Bb F C Dm Gm A Dm";
    const std::string b = "Bb C Am Dm Gm C F A";
    const std::string theme =
        "A4/1.5 D5/.5 E5 F5 G5/1.5 F5/.5 E5 D5 C5/1.5 D5/.5 F5 A5 G5/3 E5 "
        "F5/1.5 E5/.5 D5 A4 Bb4 D5 G5/1.5 F5/.5 E5 C#5 E5 A5 D5/4";
    const std::string answer =
        "D5/2 F5 D5 E5/2 G5 E5 C5/1.5 E5/.5 A5/2 F5/1.5 E5/.5 D5/2 "
        "D5 G5 Bb5/1.5 A5/.5 G5 E5 C5/2 A5/1.5 G5/.5 F5 C5 E5/2 C#5 A4";
    const std::string counter = "F4/4 F4/4 F4/2 A4/2 G4/2 E4/2 F4/4 G4/2 Bb4/2 A4/2 E4/2 D4/4";
    const double bar = 4.0;
    const double a_at = 16.0, b_at = 48.0, a2_at = 80.0, close_at = 112.0;
    song s{"title.wav", 84.0, {}};
    std::vector<note_event> harp;
    append(harp, accompany(intro + " " + a + " " + b + " " + a, 0.0, bar, figure::arpeggio, every(0.5, bar), k_harp_rise_fall, 0.65));
    // The close: one rise over two octaves and the last chord.
    append(harp, melody("D3/.25 F3/.25 A3/.25 D4/.25 F4/.25 A4/.25 D5/.25 F5/.25 A5/.25 D6/5.75", close_at, 0.0, 0.6));
    s.parts.push_back(make_part(instrument::harp, 0.35, 0.85, 0.35, harp));
    std::vector<note_event> strings = accompany(intro + " " + a + " " + b + " " + a + " Dm Dm", 0.0, bar, figure::pad, {0.0}, {}, 0.6);
    s.parts.push_back(make_part(instrument::strings, 0.6, 0.5, 0.4, strings));
    std::vector<note_event> bass = accompany(a + " " + b + " " + a, a_at, bar, figure::bass, {0.0, 2.0}, {}, 0.8);
    append(bass, melody("D3/8", close_at, -12.0));
    s.parts.push_back(make_part(instrument::bass, 0.5, 0.9, 0.2, bass));
    std::vector<note_event> flute = melody(theme, a_at);
    append(flute, melody(theme, a2_at, 0.0, 0.85));
    append(flute, melody("A5/2 F5/2 D5/4", close_at));
    s.parts.push_back(make_part(instrument::flute, 0.45, 0.75, 0.35, flute));
    std::vector<note_event> horns = melody(answer, b_at, -12.0, 0.8);
    append(horns, melody(counter, a2_at, 0.0, 0.6));
    append(horns, melody("D4/8", close_at, 0.0, 0.7));
    s.parts.push_back(make_part(instrument::horn, 0.62, 0.7, 0.4, horns));
    const std::string roll = "A2/.25 A2/.25 A2/.25 A2/.25 A2/.25 A2/.25 A2/.25 A2/.25";
    std::vector<note_event> timpani = melody("D3/2 r/12 " + roll, 0.0, -12.0);
    append(timpani, melody("D3/4 r/24 " + roll + " " + roll, b_at, -12.0, 0.7));
    append(timpani, melody("D3/4", a2_at, -12.0, 0.7));
    append(timpani, melody(roll + " D3/6", close_at, -12.0, 0.9));
    s.parts.push_back(make_part(instrument::timpani, 0.5, 0.8, 0.3, timpani));
    s.parts.push_back(make_part(instrument::drum, 0.42, 0.45, 0.25, beat_pattern("x..o.x..", b_at, 0.5, 16, 50.0)));
    return s;
}

// Track 1: a plucked air in A minor over harp and strings.
song theme_song() {
    const std::string chords = "Am G Am Em F G Am Am C G Am Em F G E Am";
    const std::string tune =
        "A4 C5 E5/1.5 D5/.5 D5 B4 G4/2 A4 B4 C5 D5 E5/3 r "
        "F5 E5 D5 C5 B4 C5 D5/2 C5 B4 A4 G4 A4/4 "
        "E5 G5 E5 C5 D5 B4 G4 B4 C5/1.5 B4/.5 A4 C5 B4/2 G4/2 "
        "A4 C5 F5/1.5 E5/.5 D5 G5 D5/2 E5 D5 C5 B4 A4/4";
    song s{"theme.wav", 100.0, {}};
    s.parts.push_back(make_part(instrument::lute, 0.45, 1.8, 0.3, melody(tune, 0.0, 0.0, 0.85)));
    s.parts.push_back(make_part(instrument::harp, 0.3, 0.4, 0.35, accompany(chords, 0.0, 4.0, figure::arpeggio, every(0.5, 4.0), k_harp_rise_fall)));
    s.parts.push_back(make_part(instrument::strings, 0.65, 0.4, 0.4, accompany(chords, 0.0, 4.0, figure::pad, {0.0}, {}, 0.5)));
    s.parts.push_back(make_part(instrument::bass, 0.5, 0.8, 0.2, accompany(chords, 0.0, 4.0, figure::bass, {0.0, 2.0, 3.0})));
    return s;
}

// Track 2: a march for horns and drums in G.
song march_song() {
    const std::string chords = "G C G D G C D G Em C G D C G D G";
    const std::string tune =
        "G4 G4/.5 G4/.5 B4 D5 E5/2 C5 E5 D5/1.5 B4/.5 G4 B4 A4/3 r "
        "G4 G4/.5 G4/.5 B4 D5 G5/2 E5 C5 D5 C5 B4 A4 G4/3 r "
        "B4 B4/.5 B4/.5 E5 B4 C5 E5 G5/2 D5 G5 B4 D5 A4/2 F#4 A4 "
        "E5 E5/.5 E5/.5 G5 E5 D5 B4 G4/2 A4 B4 C5 A4 G4/4";
    song s{"march.wav", 108.0, {}};
    s.parts.push_back(make_part(instrument::horn, 0.45, 0.85, 0.3, melody(tune, 0.0, 0.0, 0.85)));
    s.parts.push_back(make_part(instrument::horn, 0.65, 0.45, 0.35, melody(tune, 0.0, -12.0, 0.6)));
    s.parts.push_back(make_part(instrument::strings, 0.35, 0.35, 0.35, accompany(chords, 0.0, 4.0, figure::pad, {0.0, 2.0}, {}, 0.55)));
    s.parts.push_back(make_part(instrument::bass, 0.5, 0.85, 0.15, accompany(chords, 0.0, 4.0, figure::bass, {0.0, 1.0, 2.0, 3.0})));
    s.parts.push_back(make_part(instrument::snare, 0.55, 0.45, 0.25, beat_pattern("..x...x.x.x...x.", 0.0, 0.25, 16, 60.0)));
    s.parts.push_back(make_part(instrument::timpani, 0.45, 0.7, 0.25, beat_pattern("x...o...", 0.0, 0.5, 16, 43.0)));
    return s;
}

// Track 3: a lament for flute over strings, in F minor.
song lament_song() {
    const std::string chords = "Fm Db Ab Eb Fm Bbm C7 Fm Db Eb Fm Fm";
    const std::string tune =
        "C5/2 Ab4 F4 F4/1.5 Ab4/.5 Db5/2 C5 Eb5 C5 Ab4 Bb4/3 G4 "
        "Ab4 C5 F5/2 F5 Eb5 Db5 Bb4 C5 E4 G4 Bb4 Ab4/4 "
        "Ab4 Db5 F5/1.5 Eb5/.5 Eb5 Db5 C5 Bb4 C5/2 Ab4 G4 F4/4";
    song s{"lament.wav", 63.0, {}};
    s.parts.push_back(make_part(instrument::flute, 0.5, 0.8, 0.45, melody(tune, 0.0, 0.0, 0.75)));
    s.parts.push_back(make_part(instrument::strings, 0.6, 0.55, 0.5, accompany(chords, 0.0, 4.0, figure::pad, {0.0}, {}, 0.45)));
    s.parts.push_back(make_part(instrument::harp, 0.3, 0.6, 0.45, accompany(chords, 0.0, 4.0, figure::arpeggio, every(1.0, 4.0), {0, 2, 3, 4})));
    s.parts.push_back(make_part(instrument::bass, 0.5, 0.6, 0.3, accompany(chords, 0.0, 4.0, figure::bass, {0.0})));
    return s;
}

// Track 4: a battle in D minor, driven by the strings' pulse and the drums.
song battle_song() {
    const std::string chords = "Dm Dm Bb C Dm Dm Bb A Gm Gm Dm Dm Bb C A A Dm Bb Gm A Dm Bb A Dm";
    const std::string tune =
        "D5/2 A4/2 D5 E5 F5/2 F5/1.5 E5/.5 D5/2 E5/2 C5/2 D5/2 A4/2 D5 F5 A5/2 G5 F5 D5/2 E5/4 "
        "G5/2 D5/2 Bb5 A5 G5/2 F5/2 A5/2 F5 E5 D5/2 D5 F5 Bb5/2 G5 E5 C5/2 C#5/2 E5/2 A5/4 "
        "A5/2 F5 D5 F5 G5 F5 D5 D5 G5 Bb5 G5 A5/2 E5/2 F5 E5 D5 A4 Bb4 D5 F5/2 E5 C#5 A4/2 D5/4";
    song s{"battle.wav", 138.0, {}};
    s.parts.push_back(make_part(instrument::horn, 0.45, 0.8, 0.3, melody(tune, 0.0, 0.0, 0.95)));
    s.parts.push_back(make_part(instrument::strings, 0.62, 0.6, 0.25, accompany(chords, 0.0, 4.0, figure::pulse, every(0.5, 4.0), {}, 0.8)));
    s.parts.push_back(make_part(instrument::strings, 0.35, 0.35, 0.35, accompany(chords, 0.0, 4.0, figure::pad, {0.0}, {}, 0.6)));
    s.parts.push_back(make_part(instrument::bass, 0.5, 0.8, 0.15, accompany(chords, 0.0, 4.0, figure::bass, every(1.0, 4.0))));
    s.parts.push_back(make_part(instrument::timpani, 0.5, 0.75, 0.25, beat_pattern("x..xx..x", 0.0, 0.5, 24, 38.0)));
    s.parts.push_back(make_part(instrument::snare, 0.55, 0.4, 0.25, beat_pattern("..x...x.", 0.0, 0.5, 24, 60.0)));
    return s;
}

// Track 5: a tavern jig in six-eight (the beat is an eighth).
song tavern_song() {
    const std::string chords = "C C G G C F G C C F C G Am F G C";
    const std::string tune =
        "E5 D5 C5 G4/2 C5 E5/2 G5 E5/2 C5 D5 C5 B4 G4/2 B4 D5/3 B4/2 G4 "
        "E5 D5 C5 G4/2 C5 F5/2 A5 F5/2 C5 D5 E5 D5 B4 G4 B4 C5/3 r/3 "
        "G5/2 E5 G5/2 E5 A5/2 F5 C5/2 F5 E5 F5 G5 E5/2 C5 D5/3 G4/3 "
        "C5 B4 A4 E5/2 A4 F5 E5 D5 C5/2 A4 G4 B4 D5 G5/2 F5 E5/3 C5/3";
    song s{"tavern.wav", 330.0, {}};
    s.parts.push_back(make_part(instrument::flute, 0.55, 0.75, 0.25, melody(tune + " " + tune, 0.0, 0.0, 0.8)));
    s.parts.push_back(make_part(instrument::lute, 0.35, 0.6, 0.2, accompany(chords + " " + chords, 0.0, 6.0, figure::strum, {0.0, 3.0}, {}, 0.6)));
    s.parts.push_back(make_part(instrument::bass, 0.5, 0.75, 0.15, accompany(chords + " " + chords, 0.0, 6.0, figure::bass, {0.0, 3.0})));
    s.parts.push_back(make_part(instrument::drum, 0.6, 0.5, 0.2, beat_pattern("x..o.o", 0.0, 1.0, 32, 55.0)));
    return s;
}

// Track 6: a crypt: a choir, bells far apart and a low drone, in A.
song crypt_song() {
    const std::string chords = "Am Bb Am Gm Am Bb Dm Am F Am";
    const std::string tune = "E5/2 r/2 F5/2 D5/2 E5 C5 A4/2 D5/2 Bb4/2 A4/2 E5/2 F5 G5 F5/2 D5/2 F5 E5 C5/4 A4/2 C5/2 A4/4";
    song s{"crypt.wav", 56.0, {}};
    s.parts.push_back(make_part(instrument::bells, 0.6, 0.55, 0.6, melody(tune, 0.0, 0.0, 0.7)));
    s.parts.push_back(make_part(instrument::choir, 0.4, 0.8, 0.55, accompany(chords, 0.0, 4.0, figure::pad, {0.0}, {}, 0.5)));
    s.parts.push_back(make_part(instrument::strings, 0.5, 0.5, 0.4, accompany(chords, 0.0, 4.0, figure::drone, {0.0}, {}, 0.4)));
    s.parts.push_back(make_part(instrument::timpani, 0.5, 0.45, 0.5, beat_pattern("x.......", 0.0, 0.5, 10, 33.0)));
    return s;
}

// Track 7: victory: a horn fanfare in B flat with timpani.
song victory_song() {
    const std::string chords = "Bb Eb Bb F Bb Eb F Bb Gm Eb F Bb";
    const std::string tune =
        "F4/.5 Bb4/.5 D5 F5/2 G5/1.5 F5/.5 Eb5 G5 F5 D5 Bb4/2 C5 D5 C5 A4 "
        "F4/.5 Bb4/.5 D5 F5/2 Bb5/2 G5 Eb5 F5 Eb5 D5 C5 Bb4/4 "
        "D5 G5 Bb5/1.5 A5/.5 G5 Eb5 Bb4/2 C5 F5 A5 C6 Bb5/4";
    song s{"victory.wav", 96.0, {}};
    s.parts.push_back(make_part(instrument::horn, 0.45, 0.85, 0.35, melody(tune, 0.0, 0.0, 0.95)));
    s.parts.push_back(make_part(instrument::horn, 0.62, 0.25, 0.35, accompany(chords, 0.0, 4.0, figure::pad, {0.0, 2.0}, {}, 0.6)));
    s.parts.push_back(make_part(instrument::strings, 0.35, 0.4, 0.4, accompany(chords, 0.0, 4.0, figure::pad, {0.0}, {}, 0.6)));
    s.parts.push_back(make_part(instrument::harp, 0.3, 0.5, 0.35, accompany(chords, 0.0, 4.0, figure::arpeggio, every(0.5, 4.0), k_harp_rise_fall)));
    s.parts.push_back(make_part(instrument::timpani, 0.5, 0.75, 0.3, beat_pattern("x...x.o.", 0.0, 0.5, 12, 34.0)));
    return s;
}

// Track 8: a journey in D: harp, flute and strings, walking on.
song journey_song() {
    const std::string chords = "D A Bm G D A G A Bm G D A G D A D";
    const std::string tune =
        "F#5/1.5 E5/.5 D5 A4 C#5 E5 A5/2 F#5 D5 B4/2 D5/1.5 E5/.5 G5/2 "
        "F#5/1.5 A5/.5 F#5 D5 E5 C#5 A4/2 B4 D5 G5 F#5 E5/4 "
        "D5 F#5 B5/2 B5 A5 G5/2 F#5 E5 D5 F#5 E5/3 C#5 "
        "D5 B4 G4 B4 A4 D5 F#5/2 E5 F#5 E5 C#5 D5/4";
    song s{"journey.wav", 92.0, {}};
    s.parts.push_back(make_part(instrument::flute, 0.55, 0.75, 0.35, melody(tune, 0.0, 0.0, 0.8)));
    s.parts.push_back(make_part(instrument::harp, 0.35, 0.75, 0.35, accompany(chords, 0.0, 4.0, figure::arpeggio, every(0.5, 4.0), k_harp_rise_fall)));
    s.parts.push_back(make_part(instrument::strings, 0.62, 0.4, 0.4, accompany(chords, 0.0, 4.0, figure::pad, {0.0}, {}, 0.5)));
    s.parts.push_back(make_part(instrument::bass, 0.5, 0.75, 0.2, accompany(chords, 0.0, 4.0, figure::bass, {0.0, 2.0, 3.5})));
    s.parts.push_back(make_part(instrument::drum, 0.45, 0.35, 0.25, beat_pattern("x..o.o..", 0.0, 0.5, 16, 52.0)));
    return s;
}

// --- Rendering -------------------------------------------------------------------

// A small hall: four damped combs into two all-passes a channel (the right
// channel's delays a little longer, for width).
struct hall {
    struct comb {
        std::vector<double> line;
        size_t at = 0;
        double store = 0;
        double run(double x, double feedback, double damp) {
            const double out = line[at];
            store = out * (1.0 - damp) + store * damp;
            line[at] = x + store * feedback;
            at = (at + 1) % line.size();
            return out;
        }
    };
    struct all_pass {
        std::vector<double> line;
        size_t at = 0;
        double run(double x) {
            const double held = line[at];
            line[at] = x + held * 0.5;
            at = (at + 1) % line.size();
            return held - x;
        }
    };
    std::array<comb, 4> combs;
    std::array<all_pass, 2> passes;
    explicit hall(size_t spread) {
        const std::array<size_t, 4> lengths{558, 594, 638, 678};
        for (size_t i = 0; i < 4; ++i) combs[i].line.assign(lengths[i] + spread, 0.0);
        passes[0].line.assign(278 + spread, 0.0);
        passes[1].line.assign(171 + spread, 0.0);
    }
    double run(double x) {
        double sum = 0.0;
        for (comb& c : combs) sum += c.run(x, 0.8, 0.3);
        for (all_pass& p : passes) sum = p.run(sum);
        return sum;
    }
};

// A hash of a note's place: the small unevenness of a player's timing.
double humanise(uint32_t k) {
    k ^= k >> 15;
    k *= 0x2c1b3c6du;
    k ^= k >> 12;
    return static_cast<double>(k & 0xFFFF) / 65535.0 - 0.5;
}

std::vector<int16_t> render(const song& s) {
    const double seconds_per_beat = 60.0 / s.tempo;
    double end = 0.0;
    for (const part& p : s.parts)
        for (const note_event& n : p.notes) end = std::max(end, (n.beat + n.length) * seconds_per_beat);
    const auto frames = static_cast<size_t>((end + 3.5) * rate);
    wave left(frames, 0.0), right(frames, 0.0), send(frames, 0.0);
    uint32_t seed = 1;
    for (const part& p : s.parts) {
        // Constant-power pan.
        const double gain_l = std::cos(p.pan * pi / 2.0) * p.level, gain_r = std::sin(p.pan * pi / 2.0) * p.level;
        for (const note_event& n : p.notes) {
            ++seed;
            const double held = n.length * seconds_per_beat;
            const double velocity = std::clamp(n.velocity * (1.0 + 0.12 * humanise(seed * 7u)), 0.05, 1.0);
            const wave voice = render_note(p.kind, n.pitch, held * 0.96, velocity, seed);
            const double late = p.kind == instrument::drum || p.kind == instrument::snare || p.kind == instrument::timpani
                                    ? 0.0
                                    : 0.006 * humanise(seed * 13u);
            const auto at = static_cast<size_t>(std::max(0.0, n.beat * seconds_per_beat + late) * rate);
            const double loud = 0.25 + 0.75 * velocity;
            for (size_t i = 0; i < voice.size() && at + i < frames; ++i) {
                const double v = voice[i] * loud;
                left[at + i] += v * gain_l;
                right[at + i] += v * gain_r;
                send[at + i] += v * p.level * p.reverb;
            }
        }
    }
    hall hall_l(0), hall_r(23);
    for (size_t i = 0; i < frames; ++i) {
        left[i] += 0.2 * hall_l.run(send[i]);
        right[i] += 0.2 * hall_r.run(send[i]);
    }
    // Below 25 Hz nothing plays; then the peak set to -3 dB, and a fade at the end.
    double peak = 1e-9;
    for (wave* w : {&left, &right}) {
        const double r = std::exp(-2.0 * pi * 25.0 / rate);
        double x1 = 0.0, y1 = 0.0;
        for (double& v : *w) {
            y1 = v - x1 + r * y1;
            x1 = v;
            v = y1;
            peak = std::max(peak, std::fabs(v));
        }
    }
    const double scale = 0.7 * 32767.0 / peak;
    std::vector<int16_t> out(2 * frames);
    const size_t fade = std::min<size_t>(frames, rate);
    for (size_t i = 0; i < frames; ++i) {
        const double tail = i + fade >= frames ? static_cast<double>(frames - i) / static_cast<double>(fade) : 1.0;
        out[2 * i] = static_cast<int16_t>(std::lround(left[i] * scale * tail));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(right[i] * scale * tail));
    }
    return out;
}

void write_sample_songs(const sample_paths& paths) {
    const std::filesystem::path music = paths.data / "music";
    std::filesystem::create_directories(music);
    // The folder is the songs' alone: songs of an earlier set go.
    for (const auto& item : std::filesystem::directory_iterator(music))
        if (item.path().extension() == ".wav") std::filesystem::remove(item.path());
    std::filesystem::create_directories(paths.data / "misc");
    // In the list's order: the pages and scripts ask for a song by its
    // number, the first logo for 9.
    const std::vector<song> songs{theme_song(), march_song(), lament_song(), battle_song(), tavern_song(),
                                  crypt_song(), victory_song(), journey_song(), title_song()};
    std::string list;
    for (const song& s : songs) {
        writers::wav_layout layout;
        layout.channels = 2;
        layout.data = writers::pcm16_bytes(render(s));
        if (!writers::save_wav(music / s.file, layout)) throw std::runtime_error(std::string("cannot write music/") + s.file);
        list += std::string(s.file) + "\n";
    }
    std::ofstream out(paths.data / "misc" / "songs.lst", std::ios::binary);
    out << list;
    if (!out) throw std::runtime_error("cannot write misc/songs.lst");
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(306, write_sample_songs);
