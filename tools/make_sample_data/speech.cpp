// The narrator and the yard's trainer: their spoken lines as sounds, and the
// lines with their subtitles in the speech list the sounds generator wrote
// for the hero ("misc\speech.lst"), so that a level's script can make them
// speakers of their own.
//
// The voices are spoken by espeak-ng when it is installed (a deep, slow
// voice, then a little of a stone hall's echo); without it each line is a
// murmur shaped from the text's syllables, and the generator says so.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/wav_writer.h"

extern char** environ;

namespace {

constexpr uint32_t rate = 22050;
const double pi = std::acos(-1.0);

using wave = std::vector<double>;  // mono, -1..1

struct spoken_line {
    const char* name;       // the line's name in the list
    const char* sound;      // the sound file, at most 19 characters
    const char* text;       // what is said
    std::vector<std::pair<const char*, double>> subtitles;  // parts and their seconds
};

// The quest's narrator, then the training yard's master. Each line is short
// enough to be held whole by the sound system, as the other effects are.
const std::vector<spoken_line>& lines() {
    static const std::vector<spoken_line> all = {
        {"courtyard_1", "n_yard1", "Talvane has fallen.", {{"Talvane has fallen.", 2.0}}},
        {"courtyard_2", "n_yard2", "The orcs hold the castle of your fathers.",
         {{"The orcs hold the castle of your fathers.", 3.0}}},
        {"courtyard_3", "n_yard3", "One guard bars the gate to the great hall.",
         {{"One guard bars the gate to the great hall.", 3.0}}},
        {"courtyard_4", "n_yard4", "Cut him down, and the hall is yours.",
         {{"Cut him down, and the hall is yours.", 3.0}}},
        {"yard_welcome", "t_welcome", "Welcome to the yard.", {{"Welcome to the yard.", 2.0}}},
        {"yard_sword", "t_sword", "Draw your sword, and learn its weight.",
         {{"Draw your sword, and learn its weight.", 3.0}}},
        {"yard_arcade", "t_arcade", "Parry low, then strike high.", {{"Parry low, then strike high.", 3.0}}},
        {"yard_qelm", "t_qelm", "Your hand is the blade. Sweep it through.",
         {{"Your hand is the blade. Sweep it through.", 3.0}}},
        {"yard_done", "t_done", "Enough for today. Come back stronger.",
         {{"Enough for today. Come back stronger.", 3.0}}},
    };
    return all;
}

// ---------------------------------------------------------------- espeak-ng

// Runs the program with its arguments, no shell between; its output and
// errors go nowhere. True when it ran and ended with status 0.
bool run_quietly(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint32_t u32(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The 16-bit mono samples of a plain WAVE file at our rate; empty when it
// is anything else.
wave read_pcm16(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return {};
    bool format_ok = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
        // A size past the end (a stream's header) means "to the end".
        const std::size_t size = std::min<std::size_t>(u32(b, at + 4), b.size() - at - 8);
        if (id == "fmt " && size >= 16) {
            const uint16_t tag = static_cast<uint16_t>(b[at + 8] | b[at + 9] << 8);
            const uint16_t channels = static_cast<uint16_t>(b[at + 10] | b[at + 11] << 8);
            const uint16_t bits = static_cast<uint16_t>(b[at + 22] | b[at + 23] << 8);
            format_ok = tag == 1 && channels == 1 && bits == 16 && u32(b, at + 12) == rate;
        } else if (id == "data") {
            if (!format_ok) return {};
            wave w(size / 2);
            for (std::size_t i = 0; i < w.size(); ++i)
                w[i] = static_cast<int16_t>(b[at + 8 + 2 * i] | b[at + 9 + 2 * i] << 8) / 32768.0;
            return w;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// The line spoken by espeak-ng: an English voice, low and unhurried. Empty
// when the program is not there or fails.
wave espeak(const std::string& text, const std::filesystem::path& scratch, bool deep) {
    const std::filesystem::path out = scratch / "espeak_line.wav";
    std::filesystem::remove(out);
    if (!run_quietly({"espeak-ng", "-v", deep ? "en-gb+m3" : "en-gb+m1", "-s", deep ? "132" : "145", "-p",
                      deep ? "28" : "40", "-g", "3", "-w", out.string(), text}))
        return {};
    wave w = read_pcm16(out);
    std::filesystem::remove(out);
    return w;
}

// ---------------------------------------------------------------- the murmur

// Where espeak-ng is missing: one voiced syllable per vowel group of the
// text, a pulse train through two formant resonators whose vowel follows
// the letters, with a hiss for the consonants between and a pause at each
// comma and full stop; the pitch falls over each phrase.
wave murmur(const std::string& text, bool deep) {
    wave w;
    const double base = deep ? 98.0 : 120.0;
    double phrase_pos = 0.0;
    uint32_t noise_state = 12345u;
    auto noise = [&noise_state] {
        noise_state = noise_state * 1664525u + 1013904223u;
        return static_cast<double>(noise_state >> 8) / 8388608.0 - 1.0;
    };
    // Formants of a, e, i, o, u.
    const std::array<std::pair<double, double>, 5> formants{{{730, 1090}, {530, 1840}, {300, 2200}, {570, 840}, {440, 1020}}};
    const std::string vowels = "aeiou";
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (c == ',' || c == '.' || c == '!' || c == '?') {
            w.insert(w.end(), static_cast<std::size_t>((c == ',' ? 0.18 : 0.35) * rate), 0.0);
            if (c != ',') phrase_pos = 0.0;
            ++i;
            continue;
        }
        const std::size_t v = vowels.find(c);
        if (v == std::string::npos) {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                // A short hiss or stop for the consonant.
                const auto n = static_cast<std::size_t>(0.035 * rate);
                for (std::size_t k = 0; k < n; ++k) w.push_back(0.08 * noise() * std::sin(pi * static_cast<double>(k) / n));
            } else if (c == ' ') {
                w.insert(w.end(), static_cast<std::size_t>(0.04 * rate), 0.0);
            }
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && vowels.find(static_cast<char>(std::tolower(static_cast<unsigned char>(text[end])))) !=
                                        std::string::npos)
            ++end;
        const auto n = static_cast<std::size_t>((0.11 + 0.04 * static_cast<double>(end - i)) * rate);
        const auto [f1, f2] = formants[v];
        // Two resonators (second-order, unit gain at their peak).
        auto make = [](double f, double bw) {
            const double r = std::exp(-pi * bw / rate);
            return std::array<double, 2>{2.0 * r * std::cos(2.0 * pi * f / rate), -r * r};
        };
        const auto a1 = make(f1, 90.0), a2 = make(f2, 120.0);
        double y1a = 0, y1b = 0, y2a = 0, y2b = 0, phase = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double t = static_cast<double>(k) / n;
            const double pitch = base * (1.1 - 0.25 * std::min(phrase_pos, 1.0)) * (1.0 + 0.04 * std::sin(2.0 * pi * t));
            phase += pitch / rate;
            double source = 0.0;
            if (phase >= 1.0) {
                phase -= 1.0;
                source = 1.0;
            }
            const double o1 = source + a1[0] * y1a + a1[1] * y1b;
            y1b = y1a;
            y1a = o1;
            const double o2 = source + a2[0] * y2a + a2[1] * y2b;
            y2b = y2a;
            y2a = o2;
            const double envelope = std::sin(pi * t);
            w.push_back(0.02 * (o1 + 0.6 * o2) * envelope);
        }
        phrase_pos += 0.08;
        i = end;
    }
    return w;
}

// ---------------------------------------------------------------- the room

// A stone hall's echo: a few feedback combs of prime lengths mixed in under
// the dry voice, then a gentle fade at both ends and the level set.
wave finish(const wave& dry, double room) {
    wave w(dry);
    w.resize(dry.size() + static_cast<std::size_t>(0.4 * rate), 0.0);
    wave wet(w.size(), 0.0);
    for (const int delay : {1109, 1327, 1543, 1777}) {
        wave comb(w.size(), 0.0);
        for (std::size_t i = 0; i < w.size(); ++i) {
            const double back = i >= static_cast<std::size_t>(delay) ? comb[i - static_cast<std::size_t>(delay)] : 0.0;
            comb[i] = (i < dry.size() ? dry[i] : 0.0) + 0.55 * back;
            wet[i] += 0.25 * comb[i];
        }
    }
    for (std::size_t i = 0; i < w.size(); ++i) w[i] += room * wet[i];
    const double peak = std::max(1e-9, std::fabs(*std::max_element(w.begin(), w.end(), [](double a, double b) {
        return std::fabs(a) < std::fabs(b);
    })));
    const double gain = 0.8 / peak;
    const auto fade = static_cast<std::size_t>(0.01 * rate);
    for (std::size_t i = 0; i < w.size(); ++i) {
        double g = gain;
        if (i < fade) g *= static_cast<double>(i) / fade;
        if (w.size() - i < fade) g *= static_cast<double>(w.size() - i) / fade;
        w[i] *= g;
    }
    return w;
}

void save_voice(const std::filesystem::path& path, const wave& w) {
    std::vector<int16_t> pcm(w.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(w[i], -1.0, 1.0) * 32767.0));
    std::filesystem::create_directories(path.parent_path());
    if (!writers::save_wav(path, writers::wav_layout{1, 1, rate, 16, 16, {}, "data", writers::pcm16_bytes(pcm)}))
        throw std::runtime_error("cannot write " + path.string());
}

void write_speech(const sample_paths& paths) {
    const std::filesystem::path sounds = paths.data / "sounds";
    const std::filesystem::path list_file = paths.data / "misc" / "speech.lst";
    bool murmured = false;
    std::string entries;
    for (const spoken_line& line : lines()) {
        const bool narrator = std::string(line.name).rfind("yard_", 0) != 0;
        wave voice = espeak(line.text, paths.data, narrator);
        if (voice.empty()) {
            voice = murmur(line.text, narrator);
            murmured = true;
        }
        save_voice(sounds / (std::string(line.sound) + ".wav"), finish(voice, narrator ? 0.35 : 0.2));
        // Said once each, always with its one sound: the draw that picks a
        // sound goes past 1, so its weight is 2.
        entries += "\"" + std::string(line.name) + "\"\n" + std::to_string(line.subtitles.size()) + "\n";
        for (const auto& [text, seconds] : line.subtitles)
            entries += "\"" + std::string(text) + "\"\n" + std::to_string(seconds) + "\n";
        entries += "0\n0.0\n1\n" + std::string(line.sound) + " 2.0\n";
    }
    if (murmured)
        std::fprintf(stderr, "make_sample_data: espeak-ng not found (or it failed); the spoken lines are murmurs\n");

    // The lines join the hero's, before the list's end.
    std::ifstream in(list_file, std::ios::binary);
    std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string end = "\"EOF\"\n";
    if (list.size() < end.size() || list.compare(list.size() - end.size(), end.size(), end) != 0)
        throw std::runtime_error("the speech list does not end with \"EOF\": " + list_file.string());
    list.resize(list.size() - end.size());
    std::ofstream out(list_file, std::ios::binary);
    out << list << entries << end;
    if (!out) throw std::runtime_error("cannot write " + list_file.string());
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(310, write_speech);
