/*
 * Reads speakers and their lines from speech files, queues lines by name and says them from a
 * per-frame update. A command sets a line's countdown; the update lowers it and, at zero, decides
 * by mode, chance and the actor's state whether the line is said, then draws a sound by weight,
 * plays it and queues the subtitles. Speakers live in one shared list and are looked up by name.
 * The actor and subtitle services are function pointers that may be unset, so each use tests them
 * first. Lines can be queued only once their speaker is loaded.
 */
#include "platform/speech.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/global.h"
#include "base/name_compare.h"
#include "base/token_file.h"
#include "platform/positional_sound.h"

speech_speaker* g_hero_speaker = nullptr;
int32_t g_log_speech = 0;

namespace {

constexpr float random_range = 16834.0f;
// 18 frames a second times the global scale 1.3.
constexpr float default_rate_per_second = 23.4f;

speech_actor_services g_actors{};
subtitle_queue g_subtitles{};
// "speech.log" is a data file written line by line, open while speakers exist.
token_file& speech_log() {
    // Allocated once and not deleted, so the log stays usable while other statics are torn down at
    // exit.
    static auto* log = new token_file(1);
    return *log;
}

void log_line(const std::string& text) {
    if (speech_log().open_flag == 0) return;
    speech_log().write_line(text.c_str());
}

// The log names the first alternative because it is written before the draw; the sound actually
// played may be another.
const char* first_sound(const speech_line& line) {
    return line.alternative_count > 0 ? line.alternatives[0].sound.data() : "";
}

// No actor, or no service to ask, counts as alive, so a speaker without an actor can still talk.
bool actor_alive(const actor* a) {
    return a == nullptr || g_actors.is_alive == nullptr || g_actors.is_alive(*a) != 0;
}

// Here a missing actor, service or voice counts as silent, which lets the line go ahead.
bool actor_speaking(actor* a) {
    if (a == nullptr || g_actors.voice == nullptr) return false;
    const sound_handle* voice = g_actors.voice(*a);
    return voice != nullptr && voice->is_playing() != 0;
}

float rate_per_second() {
    return g_actors.rate_per_second != nullptr ? g_actors.rate_per_second() : default_rate_per_second;
}

[[noreturn]] void bad_file(const char* what, const token_file& file) {
    throw file_error(std::string(what) + " in " + file.name.data());
}

// A quoted text or a word into a field of size bytes; longer ones are refused.
template <std::size_t N>
void read_text(token_file& file, std::array<char, N>& out, bool quoted) {
    char text[token_file::line_size]{};
    if (quoted) {
        file.read_quoted(text);
    } else {
        file.next_token(text);
    }
    // The length must stay below N to leave room for the terminator copied below: a sound name
    // field of 20 bytes takes 19 characters at most.
    if (std::strlen(text) >= N) bad_file("Name too long", file);
    std::memcpy(out.data(), text, std::strlen(text) + 1);
}

// The bound is checked before the caller loops, since the count then indexes fixed arrays in the
// line.
int32_t read_count(token_file& file, int32_t capacity, const char* what) {
    int32_t count = 0;
    file.read_int(count);
    if (count < 0 || count > capacity) bad_file(what, file);
    return count;
}

// For callers that need the speaker to exist. The dereference at the end relies on fatal_error not
// returning.
speech_speaker& speaker_named(const char* name) {
    speech_speaker* speaker = speech_set::find(name);
    if (speaker == nullptr) {
        const std::string text = std::string("Bad speaker name: ") + name;
        fatal_error(text.c_str());
    }
    return *speaker;
}

}  // namespace

void set_speech_actor_services(const speech_actor_services& services) { g_actors = services; }
void set_subtitle_queue(const subtitle_queue& queue) { g_subtitles = queue; }

std::vector<speech_speaker*>& speech_set::speakers() {
    // Never destroyed: speakers left at exit stay reachable.
    static auto* list = new std::vector<speech_speaker*>;
    return *list;
}

// Reads records until one is named "EOF" in any case. Each record holds a quoted name, the
// subtitle parts with their seconds, the mode, the chance, and the sounds with their weights, in
// that order. The capacity test follows the "EOF" test, so a file of exactly 256 lines is
// accepted.
speech_speaker::speech_speaker(const char* speaker_name, const char* file_name, actor* a, int32_t speaker_flags)
    : speaking_actor(a), flags(speaker_flags) {
    std::snprintf(name.data(), name.size(), "%s", speaker_name);
    token_file file(1);
    file.open(file_name);
    for (;;) {
        speech_line line;
        read_text(file, line.name, true);
        if (equal_no_case(line.name.data(), "EOF")) break;
        if (static_cast<int32_t>(lines.size()) >= speech_line_capacity) bad_file("More than 256 lines", file);
        line.part_count = read_count(file, speech_part_capacity, "More than 8 parts");
        for (int32_t p = 0; p < line.part_count; ++p) {
            read_text(file, line.parts[static_cast<std::size_t>(p)], true);
            file.read_float(line.seconds[static_cast<std::size_t>(p)]);
        }
        file.read_int(line.mode);
        file.read_float(line.chance);
        line.alternative_count = read_count(file, speech_alternative_capacity, "More than 16 sounds");
        float sum = 0.0f;
        for (int32_t j = 0; j < line.alternative_count; ++j) {
            speech_alternative& alternative = line.alternatives[static_cast<std::size_t>(j)];
            read_text(file, alternative.sound, false);
            float weight = 0.0f;
            file.read_float(weight);
            sum += weight;
            // Weights are stored as running sums so that one random number can pick a sound: 0.5,
            // 0.3 and 0.2 become about 0.5, 0.8 and 1.0.
            alternative.running_weight = sum;
        }
        lines.push_back(line);
    }
}

speech_speaker* load_speech(const char* name, const char* file, actor* speaking_actor, int32_t flags) {
    std::vector<speech_speaker*>& list = speech_set::speakers();
    if (static_cast<int32_t>(list.size()) >= speaker_capacity)
        throw file_error(std::string("More than 256 speakers at ") + file);
    // If the constructor throws on a bad file, nothing has been added to the list yet.
    auto* speaker = new speech_speaker(name, file, speaking_actor, flags);
    list.push_back(speaker);
    if (g_log_speech != 0 && speech_log().open_flag == 0) speech_log().open_mode("speech.log", "w");
    return speaker;
}

// Deletes the object itself, so it must have come from new, and the pointer is dead afterwards. It
// also erases from the shared list, so it must not be called from inside a loop over speakers().
void speech_speaker::destroy() {
    std::vector<speech_speaker*>& list = speech_set::speakers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == this) {
            list.erase(it);
            break;
        }
    }
    if (g_hero_speaker == this) g_hero_speaker = nullptr;
    if (list.empty() && speech_log().open_flag != 0) speech_log().close();
    delete this;
}

int32_t speech_speaker::find_line(const char* line_name) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (equal_no_case(lines[i].name.data(), line_name)) return static_cast<int32_t>(i);
    }
    return -1;
}

void speech_speaker::say_command_line(actor* a, int32_t index, float delay, int32_t priority, int32_t subtitles) {
    if (a != nullptr) speaking_actor = a;
    // The hero's speaker talks only for an actor whose folder is "the_hero\". A missing actor or
    // folder service gives an empty name, and the command is dropped.
    if (this == g_hero_speaker) {
        const char* folder = speaking_actor != nullptr && g_actors.folder != nullptr ? g_actors.folder(*speaking_actor) : "";
        if (!equal_no_case(folder != nullptr ? folder : "", "the_hero\\")) return;
    }
    if (index >= 0 && index < static_cast<int32_t>(lines.size())) {
        speech_line& line = lines[static_cast<std::size_t>(index)];
        // A line already waiting keeps its first countdown; asking again does not restart it.
        if (actor_alive(speaking_actor) && line.countdown <= 0) {
            log_line(std::string("command_to_say:\"") + first_sound(line) + "\".");
            // Priority 0 is dropped while the actor talks. A higher one is queued, but does not
            // cut the voice off: say_line waits for it to end.
            if (priority > 0 || !actor_speaking(speaking_actor)) {
                // The added 1 makes even a zero delay wait for the next update. At 23.4 a second,
                // a delay of 2 gives 46.8 + 1, cut to 47 updates.
                line.countdown = static_cast<int32_t>(delay * rate_per_second() + 1.0f);
                line.speaking_actor = speaking_actor;
                line.priority = priority;
            }
        }
    }
    // Kept per speaker, not per line, so the latest command also decides for lines still waiting.
    subtitles_only = subtitles;
}

int32_t speech_speaker::say_line(int32_t index) {
    speech_line& line = lines[static_cast<std::size_t>(index)];
    log_line(std::string("attempt_to_say:\"") + first_sound(line) + "\".");
    // Both numbers are drawn before any test, so each attempt uses two, even one that is put off.
    // r1 decides whether the line is said, r2 which sound it gets.
    const float r1 = static_cast<float>(safe_random(0)) / random_range;
    const float r2 = static_cast<float>(safe_random(0)) / random_range;
    if (speaking_actor != nullptr && actor_speaking(speaking_actor)) {
        line.countdown = 0;
        // Leaves before said is set, so a postponed attempt does not use up a mode 0 line.
        return 1;
    }
    bool says = false;
    switch (line.mode) {
        case 0: says = line.said == 0; break;
        case 2: says = line.chance > r1; break;
        case 3: says = line.said == 0 || line.chance > r1; break;
        // Mode 1 waits on a flag that nothing sets: never said.
        default: break;
    }
    if (!actor_alive(speaking_actor)) {
        const bool hero = speaking_actor != nullptr && g_actors.is_hero_directory != nullptr &&
                          g_actors.is_hero_directory(*speaking_actor) != 0;
        if (!(index == hero_death_line && hero)) says = false;
    }
    if ((flags & speaker_muted) != 0) says = false;
    // Set even when the line was held back, so a mode 0 line silenced by muting or death is not
    // tried again.
    line.said = 1;
    if (says) {
        const speech_alternative* chosen = nullptr;
        for (int32_t j = 0; j < line.alternative_count; ++j) {
            // The first running weight above r2 wins: with sums 0.5 and 0.8, 0.6 picks the second
            // sound. If r2 reaches the last sum, nothing is chosen and the subtitles are skipped
            // too.
            if (line.alternatives[static_cast<std::size_t>(j)].running_weight > r2) {
                chosen = &line.alternatives[static_cast<std::size_t>(j)];
                break;
            }
        }
        if (chosen != nullptr) {
            if (subtitles_only == 0) {
                const sample_ref sample = find_or_load_sample(chosen->sound.data(), 0, 0);
                if (speaking_actor != nullptr) {
                    const int32_t entity = g_actors.entity_id != nullptr ? g_actors.entity_id(*speaking_actor) : -1;
                    const float rate =
                        g_actors.inverse_scale != nullptr ? g_actors.inverse_scale(*speaking_actor) : 1.0f;
                    positional_sound sound(sample, sound_position{vec3{}, entity}, near_curve);
                    line.handle = sound.play(32767, 0, rate, 0);
                    if (g_actors.voice != nullptr) {
                        // Storing the handle as the actor's voice is what makes actor_speaking
                        // hold back later lines, whichever speaker they belong to.
                        if (sound_handle* voice = g_actors.voice(*speaking_actor)) *voice = line.handle;
                    }
                } else {
                    line.handle = sample.play(32767.0f, 0, 0x8000, 0, 1.0f, 0);
                }
            }
            for (int32_t p = 0; p < line.part_count; ++p) {
                // Fractions are cut off, so 2.9 seconds shows for 2.
                const auto seconds = static_cast<int32_t>(line.seconds[static_cast<std::size_t>(p)]);
                line.message_ids[static_cast<std::size_t>(p)] =
                    g_subtitles.add != nullptr ? g_subtitles.add(line.parts[static_cast<std::size_t>(p)].data(), seconds)
                                               : -1;
            }
        }
    }
    line.countdown = 0;
    return 0;
}

// A line is active while it waits, sounds, or has a subtitle still in the queue, so it can outlast
// its sound.
bool speech_speaker::line_active(const speech_line& line) const {
    if (line.countdown > 0 || line.handle.is_playing() != 0) return true;
    if (g_subtitles.find == nullptr) return false;
    for (int32_t p = 0; p < line.part_count; ++p) {
        const int32_t id = line.message_ids[static_cast<std::size_t>(p)];
        if (id >= 0 && g_subtitles.find(id) != 0) return true;
    }
    return false;
}

void speech_speaker::stop_line(speech_line& line) {
    for (int32_t& id : line.message_ids) {
        if (id >= 0 && g_subtitles.remove != nullptr) g_subtitles.remove(id);
    }
    line.handle.stop();
}

// With duplicate names the speaker loaded first is found.
speech_speaker* speech_set::find(const char* speaker) {
    for (speech_speaker* s : speakers()) {
        if (equal_no_case(s->name.data(), speaker)) return s;
    }
    return nullptr;
}

void speech_set::say(const char* speaker, const char* line, actor* a, float delay, int32_t priority,
                     int32_t subtitles_only) {
    speech_speaker& s = speaker_named(speaker);
    log_line(std::string(s.name.data()) + ": \"" + line + "\".");
    const int32_t index = s.find_line(line);
    if (index < 0) {
        const std::string text = std::string("Bad line name: ") + line;
        fatal_error(text.c_str());
    }
    s.say_command_line(a, index, delay, priority, subtitles_only);
}

void speech_set::stop(const char* speaker, const char* line) {
    speech_speaker& s = speaker_named(speaker);
    const int32_t index = s.find_line(line);
    // An unknown line is ignored here, whereas say treats it as fatal.
    if (index >= 0) s.stop_line(s.lines[static_cast<std::size_t>(index)]);
}

int32_t speech_set::stop_speaker(const char* speaker) {
    speech_speaker& s = speaker_named(speaker);
    for (speech_line& line : s.lines) s.stop_line(line);
    return 1;
}

void speech_set::stop_all() {
    for (speech_speaker* s : speakers()) {
        for (speech_line& line : s->lines) s->stop_line(line);
    }
}

int32_t speech_set::is_speaking(const char* speaker, const char* line) {
    speech_speaker& s = speaker_named(speaker);
    const int32_t index = s.find_line(line);
    return index >= 0 && s.line_active(s.lines[static_cast<std::size_t>(index)]) ? 1 : 0;
}

// Gives the priority of the first active line in file order. Compare with -1, since 0 is a valid
// priority of a busy speaker.
int32_t speech_set::is_speaker_busy(const char* speaker) {
    speech_speaker& s = speaker_named(speaker);
    for (const speech_line& line : s.lines) {
        if (s.line_active(line)) return line.priority;
    }
    return -1;
}

void speech_set::update() {
    for (speech_speaker* s : speakers()) {
        for (std::size_t i = 0; i < s->lines.size(); ++i) {
            speech_line& line = s->lines[i];
            if (line.countdown <= 0) continue;
            // say_line runs only when the countdown reaches 0. If the actor was still talking, 1
            // is put back and the line is tried again at the next update.
            if (--line.countdown == 0 && s->say_line(static_cast<int32_t>(i)) != 0) line.countdown = 1;
        }
    }
}
