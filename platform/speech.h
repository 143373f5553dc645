#pragma once
// Speech lines: speakers say named lines, each a set of alternative sounds
// chosen at random by weight, spoken at the speaking actor, with subtitles
// through the on-screen message queue. Lines are queued with a delay and
// said by the per-frame update.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/sound_system.h"

// Actors are subsystem 5's; speech reaches them through these services,
// which the actor code fills.
class actor;
struct speech_actor_services {
    int32_t (*entity_id)(const actor& a) = nullptr;
    int32_t (*is_alive)(const actor& a) = nullptr;
    // The hero, with the data folder "the_hero\".
    int32_t (*is_hero_directory)(const actor& a) = nullptr;
    const char* (*folder)(const actor& a) = nullptr;
    // The actor's voice: the handle of its current speech sound.
    sound_handle* (*voice)(actor& a) = nullptr;
    float (*inverse_scale)(const actor& a) = nullptr;
    // Frames per second times the global scale.
    float (*rate_per_second)() = nullptr;
};
void set_speech_actor_services(const speech_actor_services& services);

// The on-screen message queue sits above this layer and fills these when it
// is built; without them subtitles are not shown (ids -1).
struct subtitle_queue {
    int32_t (*add)(const char* text, int32_t seconds) = nullptr;
    int32_t (*find)(int32_t id) = nullptr;
    void (*remove)(int32_t id) = nullptr;
};
void set_subtitle_queue(const subtitle_queue& queue);

inline constexpr int32_t speech_line_capacity = 256;
inline constexpr int32_t speech_part_capacity = 8;
inline constexpr int32_t speech_alternative_capacity = 16;
inline constexpr int32_t speaker_capacity = 256;
inline constexpr std::size_t speech_name_size = 80;
inline constexpr std::size_t speech_sound_name_size = 20;
// Said after the hero's death.
inline constexpr int32_t hero_death_line = 17;

struct speech_alternative {
    std::array<char, speech_sound_name_size> sound{};
    float running_weight = 0.0f;
};

struct speech_line {
    std::array<char, speech_name_size> name{};
    int32_t alternative_count = 0;
    std::array<speech_alternative, speech_alternative_capacity> alternatives{};
    int32_t mode = 0;
    int32_t countdown = 0;
    int32_t said = 0;
    actor* speaking_actor = nullptr;
    sound_handle handle{};
    float chance = 0.0f;
    int32_t part_count = 0;
    std::array<std::array<char, speech_name_size>, speech_part_capacity> parts{};
    std::array<float, speech_part_capacity> seconds{};
    std::array<int32_t, speech_part_capacity> message_ids{-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t priority = 0;
};

inline constexpr int32_t speaker_muted = 1;

class speech_speaker {
public:
    // Reads the speech file (token file, version 1); a damaged one throws
    // file_error naming it.
    speech_speaker(const char* name, const char* file, actor* speaking_actor, int32_t flags);

    void destroy();
    // line is 0-based in file order; delay in seconds.
    void say_command_line(actor* speaking_actor, int32_t line, float delay, int32_t priority, int32_t subtitles_only);
    // 1 when the actor was still speaking (try again), 0 when done.
    int32_t say_line(int32_t line);
    bool line_active(const speech_line& line) const;
    void stop_line(speech_line& line);
    int32_t find_line(const char* line_name) const;

    std::array<char, speech_name_size> name{};
    std::vector<speech_line> lines;
    actor* speaking_actor = nullptr;
    int32_t subtitles_only = 0;
    int32_t flags = 0;
};

// Creates a speaker and adds it to the speech set.
speech_speaker* load_speech(const char* name, const char* file, actor* speaking_actor, int32_t flags);

class speech_set {
public:
    static void say(const char* speaker, const char* line, actor* speaking_actor, float delay, int32_t priority,
                    int32_t subtitles_only);
    static void stop(const char* speaker, const char* line);
    static int32_t stop_speaker(const char* speaker);
    static void stop_all();
    static int32_t is_speaking(const char* speaker, const char* line);
    static int32_t is_speaker_busy(const char* speaker);
    static void update();
    // Null when no speaker has the name (compared without regard to case).
    static speech_speaker* find(const char* speaker);
    static std::vector<speech_speaker*>& speakers();
};

// The speaker "hero"; the game sets it when it makes the speaker.
extern speech_speaker* g_hero_speaker;
// "logspeech": "speech.log" is kept while speakers exist.
extern int32_t g_log_speech;
